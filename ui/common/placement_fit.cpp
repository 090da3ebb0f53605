#include "common/placement_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace vx::ui {

namespace {

// A frame's borders and title bar, as a window manager draws them.
constexpr QSize kFrameAllowance(16, 40);

int64_t Area(const QRect& r) { return r.isEmpty() ? 0 : int64_t(r.width()) * r.height(); }

// The stored rectangle as a QRect, computed without overflow: the file's
// values may be anything.
QRect StoredRect(const PlacementRect& p, QSize size) {
  const auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); };
  return QRect(clampInt(p.left), clampInt(p.top), size.width(), size.height());
}

}  // namespace

PlacementRect FitPlacement(const PlacementRect& stored, QSize defaultSize, std::span<const QRect> screens) {
  const QRect fallback(0, 0, 800, 600);
  const std::span<const QRect> areas = screens.empty() ? std::span<const QRect>(&fallback, 1) : screens;

  const int64_t width = int64_t(stored.right) - stored.left;
  const int64_t height = int64_t(stored.bottom) - stored.top;
  QSize size(static_cast<int>(std::clamp<int64_t>(width, 0, 1 << 28)),
             static_cast<int>(std::clamp<int64_t>(height, 0, 1 << 28)));

  // The screen that holds most of the window at its stored place.
  const QRect* best = &areas.front();
  int64_t bestArea = 0;
  for (const QRect& s : areas) {
    const int64_t a = Area(StoredRect(stored, size).intersected(s));
    if (a > bestArea) {
      bestArea = a;
      best = &s;
    }
  }
  const QRect& screen = *best;

  // Room for the window manager's frame, which is not counted in the size.
  const QSize room = (screen.size() - kFrameAllowance).expandedTo(QSize(1, 1));
  if (size.width() <= 0 || size.height() <= 0 || size.width() > room.width() || size.height() > room.height())
    size = defaultSize.boundedTo(room);

  // Moved onto the screen as far as needed: every control stays reachable.
  QRect r = StoredRect(stored, size);
  r.moveLeft(std::clamp(r.left(), screen.left(), screen.left() + room.width() - r.width()));
  r.moveTop(std::clamp(r.top(), screen.top(), screen.top() + room.height() - r.height()));
  return PlacementRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

std::vector<QRect> AvailableScreenAreas() {
  std::vector<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens.push_back(s->availableGeometry());
  return screens;
}

void PlaceWindow(QWidget* window, const PlacementRect& stored, QSize defaultSize, bool fixedSize) {
  const std::vector<QRect> screens = AvailableScreenAreas();
  PlacementRect wanted = stored;
  if (fixedSize) {
    wanted.right = wanted.left + defaultSize.width();
    wanted.bottom = wanted.top + defaultSize.height();
  }
  const PlacementRect r = FitPlacement(wanted, defaultSize, screens);
  const QSize size(r.Width(), r.Height());
  if (fixedSize)
    window->setFixedSize(size);
  else
    window->resize(size);
  PlaceFrameAt(window, QPoint(r.left, r.top));
}

void PlaceFrameAt(QWidget* window, QPoint at) {
  // Before the window exists on the screen a move places its frame, as long
  // as its size does not change while it is shown.
  window->move(at);
}

PlacementRect StoredPlacement(const QWidget* window) {
  // The window's own frame position: the widget's position can still hold
  // where it was asked to go before the window manager framed it.
  const QWindow* handle = window->windowHandle();
  const QPoint at = handle && window->isVisible() ? handle->framePosition() : window->pos();
  return PlacementRect{at.x(), at.y(), at.x() + window->width(), at.y() + window->height()};
}

}  // namespace vx::ui
