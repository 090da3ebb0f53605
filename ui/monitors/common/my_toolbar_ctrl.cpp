#include "monitors/common/my_toolbar_ctrl.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>

#include <memory>

#include "common/res_text.h"

namespace {
constexpr uint32_t kMoreButtonsText = 26071;  // "More buttons"
}  // namespace

CMyToolBarCtrl::CMyToolBarCtrl(const QString& title, QWidget* parent) : QToolBar(title, parent) {
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(17, 15));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setAccessibleName(title);
  setObjectName(QStringLiteral("MonitorToolBar"));
  SetUpOverflowButton();
}

QAction* CMyToolBarCtrl::AddCommand(QAction* action) {
  addAction(action);
  if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
    button->setAccessibleName(action->toolTip());
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(this);
    // Assistive tools toggle a checkable button without clicking it; the
    // button then changes the action's state first (a click or a state set
    // by the window change the button first). Such a toggle runs the
    // command as a click would, once the toggle is over.
    auto first = std::make_shared<int>(0);  // 1 button first, 2 action first
    connect(button, &QAbstractButton::toggled, action, [first] { *first = *first == 2 ? 0 : 1; });
    connect(action, &QAction::toggled, button, [action, first](bool on) {
      if (*first == 1) {
        *first = 0;
        return;
      }
      *first = 2;
      QMetaObject::invokeMethod(action, [action, on] { emit action->triggered(on); }, Qt::QueuedConnection);
    });
  }
  return action;
}

void CMyToolBarCtrl::SetUpOverflowButton() {
  if (auto* more = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly)) {
    const QString name = vx::ui::ResText(kMoreButtonsText);
    more->setAccessibleName(name);
    more->setToolTip(name);
    more->setFocusPolicy(Qt::TabFocus);
    // The toolbar opens on the button's click; an assistive tool's "Toggle"
    // only changes its state, and is then taken as the click.
    auto clicked = std::make_shared<bool>(false);
    connect(more, &QAbstractButton::clicked, this, [clicked] { *clicked = true; });
    connect(more, &QAbstractButton::toggled, this, [more, clicked](bool on) {
      *clicked = false;
      QMetaObject::invokeMethod(
          more,
          [more, clicked, on] {
            if (*clicked || more->isChecked() != on) return;
            *clicked = true;
            emit more->clicked(on);
          },
          Qt::QueuedConnection);
    });
  }
}

void CMyToolBarCtrl::SetToolTipsOn(bool on) { toolTipsOn_ = on; }

bool CMyToolBarCtrl::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ToolTip && !toolTipsOn_) return true;
  return QToolBar::eventFilter(watched, e);
}
