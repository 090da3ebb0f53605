#include "monitors/common/menu_keys.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace vx::ui {

void OpenFirstMenuByF10(QMainWindow& window) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F10), &window);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, &window, [&window] {
    QMenuBar* bar = window.menuBar();
    for (QAction* popup : bar->actions()) {
      if (!popup->isVisible() || !popup->isEnabled()) continue;
      bar->setActiveAction(popup);
      // As Alt and a letter open it: on its first entry, for the arrows and Return.
      if (QMenu* menu = popup->menu()) {
        for (QAction* entry : menu->actions()) {
          if (entry->isSeparator() || !entry->isEnabled() || !entry->isVisible()) continue;
          menu->setActiveAction(entry);
          break;
        }
      }
      return;
    }
  });
}

}  // namespace vx::ui
