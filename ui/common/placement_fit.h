// Where a window with a stored placement opens: the stored rectangle is
// checked against the screens, so a damaged placement file or one written
// on a larger screen or at another scale factor still gives a window on a
// screen, every control reachable.
//
// Thread: the GUI thread (PlaceWindow); FitPlacement is a pure function.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <span>
#include <vector>

#include "common/window_placements.h"

class QWidget;

namespace vx::ui {

// The rectangle (frame position, client size) a window opens at, given the
// screens' available areas in logical pixels:
// - a size that is empty or does not fit the screen becomes defaultSize
//   (itself cut to the screen when even that does not fit);
// - a window that is not wholly on the screen that holds most of it (the
//   first screen when none does) is moved onto it as far as needed.
// Room is left for the window manager's frame (the stored size is the
// client area's).
PlacementRect FitPlacement(const PlacementRect& stored, QSize defaultSize, std::span<const QRect> screens);

// The available areas of the screens that exist now.
std::vector<QRect> AvailableScreenAreas();

// Moves and sizes a top-level window by its stored placement, fitted to the
// screens that exist now. A fixed-size window has defaultSize whatever is
// stored. Call it before the window is shown: the position is the frame's,
// as stored.
void PlaceWindow(QWidget* window, const PlacementRect& stored, QSize defaultSize, bool fixedSize = false);

// Puts the window's frame at a position on the screen. Give the window its
// full size before it is shown: one that still grows while it is shown has
// the position taken for its client area's.
void PlaceFrameAt(QWidget* window, QPoint at);

// What is stored of a shown window: its frame's position on the screen, as
// the window system has it, and its client size. The restore (PlaceWindow)
// takes the same.
PlacementRect StoredPlacement(const QWidget* window);

}  // namespace vx::ui
