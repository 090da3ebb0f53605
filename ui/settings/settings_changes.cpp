#include "settings/settings_changes.h"

#include "files/parameter_file.h"
#include "settings/settings_dialog.h"

namespace vx::ui {

CSettingsChanges& CSettingsChanges::Instance() {
  static CSettingsChanges changes;
  return changes;
}

S_PARAMETERS SettingsSnapshot() {
  std::lock_guard lock(ParamsMutex());
  return g_Parameters;
}

void CommitSettings(SettingsGroup group, const std::function<void(S_PARAMETERS&)>& edit) {
  {
    vx::ParamsWriteLock lock;
    edit(g_Parameters);
  }
  emit CSettingsChanges::Instance().changed(group);
}

bool LoadParameterFile(const std::string& path) {
  S_PARAMETERS loaded{};
  if (!CParameterFile().Read(path, loaded)) return false;
  CSettingsChanges::Instance().ApplyBlockRule(loaded);
  {
    vx::ParamsWriteLock lock;
    g_Parameters = loaded;
    // The exit asks to save only what the user changed after this.
    g_ParametersCopy = loaded;
  }
  g_ParameterFileLoaded = true;
  g_ParameterFilePath = path;
  emit CSettingsChanges::Instance().changed(SettingsGroup::All);
  return true;
}

}  // namespace vx::ui
