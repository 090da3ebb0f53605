// A monitor window's central area: one column of widgets, edge to edge.
//
// GUI thread.
#pragma once

class QMainWindow;
class QVBoxLayout;

namespace vx::ui {

// Makes a widget the window's central one and returns its column layout,
// without margins or spacing; the caller adds the bars and the view to it.
QVBoxLayout* SetCentralColumn(QMainWindow& window);

}  // namespace vx::ui
