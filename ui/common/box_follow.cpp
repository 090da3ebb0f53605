/*
 * Connects one lambda to the box's toggled signal; it asks isOn() afresh at each toggle, and the
 * connection ends when the box or the context is destroyed.
 */
#include "common/box_follow.h"

#include <QAbstractButton>
#include <QRadioButton>

namespace vx::ui {

void FollowBoxState(QAbstractButton* box, QObject* context, std::function<bool()> isOn, std::function<void()> change) {
  const bool radio = qobject_cast<QRadioButton*>(box) != nullptr;
  QObject::connect(box, &QAbstractButton::toggled, context,
                   [radio, isOn = std::move(isOn), change = std::move(change)](bool on) {
                     // When the choice moves within a group, the button that loses it toggles too;
                     // only the newly checked one may act.
                     if (radio && !on) return;
                     if (on != isOn()) change();
                   });
}

}  // namespace vx::ui
