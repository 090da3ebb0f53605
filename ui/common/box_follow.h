// Check boxes and radio buttons whose handlers follow the box's state,
// whatever changed it: a click, a key, an assistive tool's Toggle action
// (which toggles without a click) or code.
//
// Thread: the GUI thread.
#pragma once

#include <functional>

class QAbstractButton;
class QObject;

namespace vx::ui {

// When the box's new state differs from what isOn() says the setting holds,
// change() runs (it switches the setting over). A box set to what the setting
// holds already (a refresh) changes nothing. A radio button calls change()
// only when it becomes checked.
void FollowBoxState(QAbstractButton* box, QObject* context, std::function<bool()> isOn, std::function<void()> change);

}  // namespace vx::ui
