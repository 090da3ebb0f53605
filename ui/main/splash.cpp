// The splash window.
#include "main/splash.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

#include "common/icons.h"
#include "main/ui_version.h"

namespace vx::ui {

namespace {
bool g_bSplashEnabled = false;
// The QPointer turns null by itself when the window is destroyed, so Current() cannot return a
// dangling pointer.
QPointer<CSplashWnd> g_pSplashWnd;

QPixmap LoadSplashPicture(qreal ratio) {
  QSvgRenderer renderer(IconPath(icon::kSplash));
  if (!renderer.isValid()) return {};
  const QSize size = renderer.defaultSize();
  // The pixmap is sized in device pixels, while the painter and the render rectangle use logical
  // ones. A 400 x 300 picture at ratio 1.5 gets 600 x 450 pixels, and the device pixel ratio makes
  // the painter scale the drawing to fill them.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}
}  // namespace

void CSplashWnd::EnableSplash(bool enable) { g_bSplashEnabled = enable; }

CSplashWnd* CSplashWnd::Current() { return g_pSplashWnd.data(); }

void CSplashWnd::ShowSplash(QWidget* owner) {
  if (!g_bSplashEnabled || g_pSplashWnd) return;
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap picture = LoadSplashPicture(ratio);
  if (picture.isNull()) return;
  g_pSplashWnd = new CSplashWnd(owner, std::move(picture));
}

// Clears the global pointer before it touches the window, so a nested or repeated call finds
// nothing to hide. The deletion is deferred because this also runs from the splash's own event
// filter, which must not lose its object while it is still executing. The owner is copied to a
// guarded local and repainted at once where the splash was.
void CSplashWnd::HideSplash() {
  CSplashWnd* splash = g_pSplashWnd.data();
  if (!splash) return;
  g_pSplashWnd = nullptr;
  QPointer<QWidget> owner = splash->owner_;
  splash->hide();
  splash->deleteLater();
  if (owner) owner->repaint();
}

CSplashWnd::CSplashWnd(QWidget* owner, QPixmap picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(std::move(picture)),
      owner_(owner) {
  setObjectName(QStringLiteral("splash"));
  setAccessibleName(QStringLiteral("VELMORANTIX splash"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::ArrowCursor);
  // Back to logical pixels for the widget's size: 600 x 450 at ratio 1.5 gives 400 x 300.
  const QSize size = picture_.size() / picture_.devicePixelRatio();
  setFixedSize(size);
  const QRect area = (owner && owner->isVisible())
                         ? owner->frameGeometry()
                         : (screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), size));
  move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  show();
  // Paints immediately, without waiting for the event loop to deliver a paint event.
  repaint();
  qApp->installEventFilter(this);
  // With this as the context object, the timer is dropped when the splash is destroyed earlier.
  QTimer::singleShot(kShowMs, this, [] { HideSplash(); });
}

CSplashWnd::~CSplashWnd() {
  if (qApp) qApp->removeEventFilter(this);
  // HideSplash has normally cleared the pointer already, and because deletion is deferred it may
  // by now refer to a newer splash, which must stay registered.
  if (g_pSplashWnd == this) g_pSplashWnd = nullptr;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(32);
  font.setWeight(QFont::Bold);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(0, 0, -12, -8), Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("v") + QLatin1String(ProgramVersionText()));
}

// Installed on the application object, so it sees events for the other widgets as well as for the
// splash.
bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // The filter runs before the owner handles its Show event, so raising waits for the next turn
    // of the event loop.
    case QEvent::Show:
      // The owner shown after the splash does not cover it.
      if (watched == owner_.data()) QTimer::singleShot(0, this, [this] { raise(); });
      break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      // The input that ends the splash goes no further.
      HideSplash();
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vx::ui
