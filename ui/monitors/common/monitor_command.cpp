/*
 * Turns a command table row into a window-owned action and hangs its key on a separate shortcut
 * that fires the action.
 */
#include "monitors/common/monitor_command.h"

#include <QAction>
#include <QShortcut>
#include <QWidget>

namespace vx::ui {

QAction* MakeCommandAction(QWidget& window, const MonitorCommand& command) {
  auto* a = new QAction(&window);
  a->setObjectName(QStringLiteral("cmd%1").arg(command.id));
  a->setCheckable(command.checkable);
  if (!command.key.isEmpty()) AddWindowKey(window, command.key, *a);
  return a;
}

void AddWindowKey(QWidget& window, const QKeySequence& key, QAction& action) {
  auto* sc = new QShortcut(key, &window);
  sc->setContext(Qt::WindowShortcut);
  // trigger() flips a checkable action before it emits triggered, so the key works like a click.
  QObject::connect(sc, &QShortcut::activated, &action, &QAction::trigger);
}

}  // namespace vx::ui
