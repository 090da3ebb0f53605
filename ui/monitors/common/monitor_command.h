// A monitor window's commands: the table a window builds its actions from,
// and the window-wide keys of those actions.
//
// GUI thread.
#pragma once

#include <QKeySequence>

#include <cstdint>

class QAction;
class QWidget;

namespace vx::ui {

struct MonitorCommand {
  uint32_t id;        // its text is the tooltip
  uint32_t menuText;  // 0: toolbar only
  const char* icon;   // 0: menu only
  QKeySequence key;   // empty: none
  bool checkable;
};

// The command's action, a child of the window: object name "cmd<id>",
// checkable as the table says, its key (if any) a window-wide key. Texts
// and icon are the window's own.
QAction* MakeCommandAction(QWidget& window, const MonitorCommand& command);

// The key triggers the action wherever the focus is in the window (the menu
// texts name their keys already).
void AddWindowKey(QWidget& window, const QKeySequence& key, QAction& action);

}  // namespace vx::ui
