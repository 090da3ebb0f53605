// The "Please wait...." window.
#include "common/info_window.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "common/icons.h"
#include "common/res_text.h"
#include "core/string_ids.h"

namespace vx::ui {

// Builds the label before SetInfoText runs, because that call writes to it. An empty text falls
// back to the string-table text.
CInfoWindow::CInfoWindow(QWidget* parent, const QString& text)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("infoWindow"));
  setModal(false);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Raised);
  frame->setLineWidth(1);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(18, 14, 24, 14);
  layout->setSpacing(12);
  auto* icon = new QLabel(frame);
  icon->setPixmap(Icon(icon::kApplication).pixmap(32, 32));
  icon->setAccessibleName(QStringLiteral("VELMORANTIX"));
  layout->addWidget(icon);
  label_ = new QLabel(frame);
  label_->setObjectName(QStringLiteral("static1127"));
  label_->setMinimumWidth(220);
  layout->addWidget(label_, 1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), frame);
  // Never shown; a click made by code would end in reject(), which does nothing.
  cancel->hide();
  connect(cancel, &QPushButton::clicked, this, &CInfoWindow::reject);
  SetInfoText(text.isEmpty() ? ResText(vx::ids::kPleaseWait) : text);
  setWindowTitle(QStringLiteral("VELMORANTIX"));
}

// Fits the window to the new text and paints the label at once, so the change is seen even while
// the caller keeps the event loop busy.
void CInfoWindow::SetInfoText(const QString& text) {
  label_->setText(text);
  label_->setAccessibleName(text);
  // The window has no caption: it is named by its text.
  setAccessibleName(text);
  adjustSize();
  label_->repaint();
}

QString CInfoWindow::InfoText() const { return label_->text(); }

void CInfoWindow::showEvent(QShowEvent* event) {
  adjustSize();
  // A hidden parent has no useful place on the screen, so it counts as no owner.
  const QWidget* owner = parentWidget() && parentWidget()->isVisible() ? parentWidget()->window() : nullptr;
  const QRect area = owner ? owner->frameGeometry()
                           : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
  // Subtracts the window's own middle from the area's: a 300 x 80 window in the 800 x 600 fallback
  // goes to (399, 299) - (149, 39) = (250, 260).
  move(area.center() - rect().center());
  QDialog::showEvent(event);
}

void CInfoWindow::ShowNow() {
  show();
  raise();
  repaint();
  // Mouse and key events stay queued, so the user cannot start something else from inside this
  // call.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// QDialog sends Escape and close requests here, so close() leaves a visible window open; the owner
// has to hide or delete it.
void CInfoWindow::reject() {
  // Only the owner closes the window.
}

}  // namespace vx::ui
