// How a monitor window follows the parameter block: it names the groups whose
// values it shows, and its refresh runs whenever one of them (or a loaded
// parameter file, which changes them all) was committed. The refresh reads
// the block and compares it with what the window shows; it never writes it.
//
// Thread: the GUI thread.
#pragma once

#include <QObject>
#include <functional>
#include <initializer_list>

#include "core/parameters.h"
#include "settings/settings_changes.h"

namespace vx::ui {

// refresh runs for SettingsGroup::All and for each of groups, as long as
// context lives.
void FollowSettings(QObject* context, std::initializer_list<SettingsGroup> groups, std::function<void()> refresh);

}  // namespace vx::ui
