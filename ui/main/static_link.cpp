// A static text that behaves as a hyperlink.
#include "main/static_link.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

#include "core/string_table.h"

namespace vx::ui {

CStaticLink::CStaticLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Text interaction is off so that the label does not handle mouse and keys for text or links
  // itself; the handlers below do that.
  setTextInteractionFlags(Qt::NoTextInteraction);
  ApplyColor();
}

void CStaticLink::ApplyColor() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color_);
  setPalette(p);
  update();
}

bool CStaticLink::OpenLink() {
  // One attempt at a target. Blank or invalid text counts as a failure and leaves the link and its
  // colour alone; on success the target is stored, so the next OpenLink tries it first.
  // fromUserInput also accepts an address typed without its scheme.
  auto tryOpen = [this](const QString& target) {
    if (target.trimmed().isEmpty()) return false;
    const QUrl url = QUrl::fromUserInput(target.trimmed());
    if (!url.isValid() || !QDesktopServices::openUrl(url)) return false;
    link_ = target;
    color_ = VisitedColor();
    ApplyColor();
    return true;
  };
  if (tryOpen(link_)) return true;
  // A control ID of 0 means that none was set, so the string table is skipped.
  if (controlId_ != 0) {
    if (auto t = vx::FindResString(static_cast<uint32_t>(controlId_)); t && tryOpen(QString::fromUtf8(t->data(), t->size())))
      return true;
  }
  if (tryOpen(text())) return true;
  QApplication::beep();
  return false;
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event) {
  // The release must be inside the label: dragging off it before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    OpenLink();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void CStaticLink::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    OpenLink();
    return;
  }
  QLabel::keyPressEvent(event);
}

void CStaticLink::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  // A dotted focus rectangle around the text.
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  // Measured with the label's own alignment, so the frame follows the text and not the whole
  // widget, then widened by one pixel on each side.
  const QRect textRect = fontMetrics().boundingRect(contentsRect(), int(alignment()), text());
  option.rect = textRect.adjusted(-1, -1, 1, 1);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

}  // namespace vx::ui
