// The program's start-up and end, the same for every front end: the run
// state reset (idle, no network seen, statistics rows from their template),
// the settings (defaults, then the default parameter file), the element
// ring, the log file, the node map and the plug-in connection server. What could not be
// done comes back as a value; each front end words it in its own texts.
//
// Thread: the controlling thread (the GUI thread of the windows, the main
// thread of the program without windows), with no run active and no engine
// lock held.
#pragma once

#include <functional>
#include <string>

#include "decode/ape_ring_create.h"

namespace vx {

struct ProgramStartOptions {
  std::string parameterFile;          // the default parameter file
  bool writeMissingNodeMap = false;   // a missing node map file is written with the decimal IDs
  bool startPluginServer = true;
  // Threads the front end may start beside a run's (the windows' drawing
  // pool): the element ring leaves room for their stacks too.
  uint32_t frontEndThreads = 0;
  // The front end's own start-up, once the stores and the node map are
  // there and before plug-ins may connect (the windows: their controls, the
  // adapter, the plug-in list).
  std::function<void(const struct ProgramStart&)> beforePluginServer;
};

struct ProgramStart {
  bool settingsRead = false;         // the parameter file replaced the defaults (a bad one has been told)
  ApeRingCreation ring;              // the element ring (ApeRingCreationWarning words it)
  bool logOpened = false;            // the log file could be opened
  uint32_t logEntries = 0;           // the entries it holds
  bool nodeMapRead = false;          // the node map file was read (else the decimal IDs)
  bool pluginServerStarted = false;  // asked for and started
  // The private runtime folder (plug-in sockets, the emulator's lock) when
  // it is refused ("<folder>: <why>", PrivateFolderRefusedText words it);
  // the plug-in server is then not started. Checked before the front
  // end's own start-up.
  std::string runtimeFolderRefused;
};

ProgramStart StartUpProgram(const ProgramStartOptions& options);

// The node map of the settings: the file's descriptions, or the decimal IDs
// (written as the file when it is missing and writeMissing is set). Also
// after a parameter file has been loaded. True when the file was read.
bool LoadProgramNodeMap(bool writeMissing = false);

struct ProgramEndOptions {
  bool stopPluginServer = false;  // the start-up started it
  // The front end's own end, after the plug-in server and before the stores
  // go (the windows: placements, monitor windows, fingerprints).
  std::function<void()> beforeStoresGo;
  bool freeStores = true;         // false while a run that did not end may still use them
  std::string parameterFile;      // the settings are written there (empty: the front end saves them)
};

// The end: the log file closed, the plug-in server stopped, the element ring
// and the replay points freed, the settings written. False when the settings
// could not be written (the writer has told).
bool EndProgram(const ProgramEndOptions& options);

}  // namespace vx
