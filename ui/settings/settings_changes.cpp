#include "settings/settings_changes.h"

#include <QString>
#include <QtGlobal>

#include "files/parameter_file.h"
#include "settings/settings_dialog.h"
#include "settings/settings_groups.h"

namespace vx::ui {

CSettingsChanges& CSettingsChanges::Instance() {
  static CSettingsChanges changes;
  return changes;
}

S_PARAMETERS SettingsSnapshot() {
  std::lock_guard lock(ParamsMutex());
  return g_Parameters;
}

namespace {

// A commit announces one group; a field of another group changed with it
// would not be shown again by the windows that show it.
[[maybe_unused]] void CheckCommitGroup(SettingsGroup group, const S_PARAMETERS& before, const S_PARAMETERS& after) {
  const auto outside = FieldsOutsideGroup(group, before, after);
  if (outside.empty()) return;
  QString names;
  for (const SettingsField* f : outside) names += QLatin1Char(' ') + QLatin1String(f->name);
  qCritical("CommitSettings: group %d changed fields of other groups:%s", static_cast<int>(group), qPrintable(names));
  Q_ASSERT_X(false, "CommitSettings", "a commit changed fields outside its group");
}

}  // namespace

void CommitSettings(SettingsGroup group, const std::function<void(S_PARAMETERS&)>& edit) {
  {
    vx::ParamsWriteLock lock;
#ifndef NDEBUG
    const S_PARAMETERS before = g_Parameters;
#endif
    edit(g_Parameters);
#ifndef NDEBUG
    CheckCommitGroup(group, before, g_Parameters);
#endif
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
