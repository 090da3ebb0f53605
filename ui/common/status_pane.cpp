// One pane of the common status bar and its accessibility interface.
#include "common/status_pane.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include "common/common_status_bar.h"
#include "common/icons.h"

namespace vx::ui {

namespace {

constexpr int kIconSize = 16;

// Presents a pane as a button or as static text; the role is fixed at creation from Clickable,
// which depends on the pane's index alone.
class StatusPaneAccessible : public QAccessibleWidget {
 public:
  explicit StatusPaneAccessible(CStatusPane* pane)
      : QAccessibleWidget(pane, pane->Clickable() ? QAccessible::Button : QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    auto* p = static_cast<CStatusPane*>(widget());
    switch (t) {
      case QAccessible::Name:
        return p->AccessibleName();
      case QAccessible::Description:
        return PaneName(p->Index());
      case QAccessible::Value:
        return p->Look().text;
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QStringList actionNames() const override {
    auto* p = static_cast<CStatusPane*>(widget());
    if (p->Clickable()) return {pressAction()};
    return {};
  }

  void doAction(const QString& action) override {
    // Ends in the same Click as the mouse, so assistive tools and the pointer trigger the same
    // action.
    if (action == pressAction()) static_cast<CStatusPane*>(widget())->Click();
  }
};

class StatusBarAccessible : public QAccessibleWidget {
 public:
  explicit StatusBarAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
};

// Qt passes the class names from the meta-objects, namespace included. Renaming or moving either
// class needs the same change here, or its accessible interface silently falls back to a default
// one; nullptr leaves the object to other factories.
QAccessibleInterface* StatusFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String("vx::ui::CStatusPane"))
    return new StatusPaneAccessible(static_cast<CStatusPane*>(object));
  if (className == QLatin1String("vx::ui::CCommonStatusBar"))
    return new StatusBarAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

void InstallStatusBarAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(StatusFactory);
}

CStatusPane::CStatusPane(CCommonStatusBar* bar, int index)
    : QWidget(bar), bar_(bar), index_(index) {
  setMinimumHeight(20);
}

void CStatusPane::SetLook(const PaneLook& look) {
  if (look == look_) return;
  // Read before look_ is replaced, since the name is derived from it.
  const QString oldName = AccessibleName();
  look_ = look;
  setToolTip(look_.tip);
  update();
  // An icon change with the same tip repaints the pane but sends no name event.
  if (AccessibleName() != oldName && QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QString CStatusPane::AccessibleName() const {
  if (!look_.tip.isEmpty()) return look_.tip;
  if (!look_.text.isEmpty()) return look_.text.trimmed();
  return PaneName(index_);
}

// True for panes 0 to 8 and 11, which get the button role and a press action. The mouse path does
// not ask this; it hands the index to ClickPane in any case.
bool CStatusPane::Clickable() const { return index_ <= 8 || index_ == 11; }

void CStatusPane::Click() { bar_->ClickPane(index_); }

QSize CStatusPane::sizeHint() const { return {22, 20}; }

void CStatusPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  // A sunken frame, as status panes have.
  painter.setPen(palette().color(QPalette::Mid));
  // The dark lines stop one pixel short, leaving the top right and bottom left corners to the
  // light lines.
  painter.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
  painter.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
  if (index_ == kNodeCountPane) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, look_.text);
    return;
  }
  // Centres the icon: at the hinted size of 22 x 20 it starts at (3, 2).
  const QRect iconRect(r.x() + (r.width() - kIconSize) / 2, r.y() + (r.height() - kIconSize) / 2,
                       kIconSize, kIconSize);
  Icon(look_.icon).paint(&painter, iconRect);
}

void CStatusPane::mouseReleaseEvent(QMouseEvent* event) {
  // The pane under the released button decides, its edges included.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace vx::ui
