// The settings that the exit stores. Without a loaded parameter file: the
// default parameter file and the placement file in the data folder. With one
// (a path in g_ParameterFilePath): neither of those; when the block differs
// from what was loaded, the user is asked whether to write it back there.
//
// Thread: the GUI thread.
#pragma once

class QWidget;

namespace vx::ui {

// The parameter block differs in any byte from g_ParametersCopy.
bool ParametersChangedSinceLoad();

// Stores the settings as above; the question is owned by owner. Without
// ask (an end by a signal) the question is answered No without being shown.
// False when a file could not be written (its failure is reported by the
// host).
bool SaveSettingsAtExit(QWidget* owner, bool ask = true);

}  // namespace vx::ui
