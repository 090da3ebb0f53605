// The one place where the windows change the parameter block: a change is
// written under ParamsMutex (the settings generation bumped), then every open
// window hears which group changed and refreshes what shows it. A loaded
// parameter file changes every group. A dialog edits its own copy and
// commits it on OK, so its Cancel has nothing to put back.
//
// Thread: the GUI thread (the signal is delivered there, directly).
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "core/parameters.h"

namespace vx::ui {

// What a change touched, so a window can pass over what it does not show.
// A window that is unsure refreshes everything it shows from the block; a
// refresh that finds its controls already showing the values changes nothing.
enum class SettingsGroup {
  All,              // a parameter file was loaded: everything may differ
  Capture,          // bus speed, time-outs, network type, the adapter's extended settings
  Options,          // tool tips, always on top, context help
  Mode,             // online/simulation, recording, realtime, file names, auto names
  Recording,        // recording filters, triggers, hardware trigger, timed recording
  Alarm,            // alarm output, sounds
  NodeMap,          // node map file, global node map, node ID display
  ProtocolMonitor,  // the protocol monitor's view, columns, buffer and update
  Log,              // log capture, classes, view filter, ID display, scrolling
  Statistics,       // statistics levels, export, sort key
  NetMap,           // net map display and data selection
  Fingerprint,      // the fingerprint window's ID display
};

class CSettingsChanges : public QObject {
  Q_OBJECT

 public:
  static CSettingsChanges& Instance();

  // What every block the program takes in from a file must obey on this
  // machine (without a usable adapter: simulation only). Set by the start-up.
  using BlockRule = std::function<void(S_PARAMETERS&)>;
  void SetBlockRule(BlockRule rule) { rule_ = std::move(rule); }
  void ApplyBlockRule(S_PARAMETERS& block) const {
    if (rule_) rule_(block);
  }

 signals:
  void changed(vx::ui::SettingsGroup group);

 private:
  BlockRule rule_;
};

// A copy of the block, taken under ParamsMutex.
S_PARAMETERS SettingsSnapshot();

// Edits g_Parameters under ParamsMutex, then tells the windows. The edit
// changes only fields of the group (settings/settings_groups.h files every
// field under one); debug builds check it. A dialog whose fields belong to
// several groups commits each group's fields under its own group.
void CommitSettings(SettingsGroup group, const std::function<void(S_PARAMETERS&)>& edit);

// Loads a parameter file as the user's choice: a file that cannot be read or
// is corrupt reports itself (or, unopenable, says nothing) and changes
// nothing (false). Otherwise the block takes the file's values (with the
// block rule applied), the file counts as loaded (g_ParameterFileLoaded,
// g_ParameterFilePath; g_ParametersCopy is what the exit compares with) and
// every window refreshes.
bool LoadParameterFile(const std::string& path);

}  // namespace vx::ui
