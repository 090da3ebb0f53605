// The application object: prepares the process (program directory, data
// folder, title suffix), then runs the main dialog; the program ends when
// the dialog closes.
//
// Thread: the GUI thread.
#pragma once

#include <QStringList>
#include <string>

namespace vx::ui {

// The data folder: all per-user files (default parameter file, placement
// file) live there; the program directory when it cannot be created.
const std::string& DataDir();
void SetDataDir(std::string dir);

// The data folder's files.
std::string DefaultParameterFilePath();
std::string PlacementFilePath();

// Reads the placement file (a missing one leaves the defaults; the default
// parameter file is read by the engine's start-up). Writes the default
// parameter file and the placement file (exit).
void LoadStartupPlacements();
bool SaveStartupSettings();

// The adapter emulator, when chosen, takes the devices' place; its FPGA
// images go into the program directory (the per-user working folder). A
// failure is told on standard error.
void InstallChosenEmulator();

class CQarnApp {
 public:
  // Program directory, data folder and title suffix (the file in the
  // working directory), in this order.
  void InitInstance();
  // Runs the main dialog with the command-line arguments after the program
  // name; returns the process's exit code.
  int Run(const QStringList& arguments);
};

}  // namespace vx::ui
