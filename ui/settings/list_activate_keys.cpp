/*
 * Turns activation keys on a list into a call of a given action, through an event filter that sits
 * on the list and passes other events on.
 */
#include "settings/list_activate_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace vx::ui {

namespace {

class ListActivateKeys : public QObject {
 public:
  ListActivateKeys(QObject* parent, std::function<void()> action, bool withSpace)
      : QObject(parent), action_(std::move(action)), withSpace_(withSpace) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || (withSpace_ && key == Qt::Key_Space)) {
        action_();
        // Swallowing the key keeps Enter from reaching the dialog, where it would press the
        // default button.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> action_;
  bool withSpace_;
};

}  // namespace

void InstallListActivateKeys(QWidget* list, std::function<void()> action, bool withSpace) {
  // The list is the filter's parent and deletes it; whatever action captures must live as long as
  // the list.
  list->installEventFilter(new ListActivateKeys(list, std::move(action), withSpace));
}

}  // namespace vx::ui
