#include "monitors/common/settings_follow.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vx::ui {

void FollowSettings(QObject* context, std::initializer_list<SettingsGroup> groups, std::function<void()> refresh) {
  QObject::connect(&CSettingsChanges::Instance(), &CSettingsChanges::changed, context,
                   [wanted = std::vector<SettingsGroup>(groups), refresh = std::move(refresh)](SettingsGroup group) {
                     if (group == SettingsGroup::All || std::ranges::find(wanted, group) != wanted.end()) refresh();
                   });
}

S_PARAMETERS SettingsSnapshot() {
  std::lock_guard lock(ParamsMutex());
  return g_Parameters;
}

}  // namespace vx::ui
