// Keys that open a monitor window's menus: Alt and Alt with a popup's
// underlined letter (the menu bar's own), and F10 for the first popup in the
// windows where F10 is no command of their own. GUI thread only.
#pragma once

class QMainWindow;

namespace vx::ui {

// F10 opens the window's first menu popup (its entries then by the arrows).
void OpenFirstMenuByF10(QMainWindow& window);

}  // namespace vx::ui
