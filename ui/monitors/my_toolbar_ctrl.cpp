/*
 * Builds a fixed, icon-only tool bar whose buttons can be reached with Tab, and swallows the
 * buttons' tool tip events while tips are switched off.
 */
#include "monitors/my_toolbar_ctrl.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>

CMyToolBarCtrl::CMyToolBarCtrl(const QString& title, QWidget* parent) : QToolBar(title, parent) {
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(17, 15));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setAccessibleName(title);
  setObjectName(QStringLiteral("MonitorToolBar"));
}

QAction* CMyToolBarCtrl::AddCommand(QAction* action) {
  addAction(action);
  if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
    button->setAccessibleName(action->toolTip());
    button->setFocusPolicy(Qt::TabFocus);
    // Tool tip events go to the button itself, so the filter has to sit there and not on the bar.
    button->installEventFilter(this);
  }
  return action;
}

void CMyToolBarCtrl::SetToolTipsOn(bool on) { toolTipsOn_ = on; }

bool CMyToolBarCtrl::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ToolTip && !toolTipsOn_) return true;
  return QToolBar::eventFilter(watched, e);
}
