/*
 * Ties the settings change signal to a caller's refresh, filtered by group; the groups are copied
 * into a vector because an initializer_list's elements do not outlive the call.
 */
#include "monitors/common/settings_follow.h"

#include <algorithm>
#include <vector>

namespace vx::ui {

void FollowSettings(QObject* context, std::initializer_list<SettingsGroup> groups, std::function<void()> refresh) {
  QObject::connect(&CSettingsChanges::Instance(), &CSettingsChanges::changed, context,
                   [wanted = std::vector<SettingsGroup>(groups), refresh = std::move(refresh)](SettingsGroup group) {
                     if (group == SettingsGroup::All || std::ranges::find(wanted, group) != wanted.end()) refresh();
                   });
}

}  // namespace vx::ui
