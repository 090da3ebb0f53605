/*
 * Gives a main window a plain central widget with a vertical layout; the window owns the widget,
 * which owns the layout.
 */
#include "monitors/common/central_column.h"

#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidget>

namespace vx::ui {

QVBoxLayout* SetCentralColumn(QMainWindow& window) {
  auto* central = new QWidget(&window);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  window.setCentralWidget(central);
  return column;
}

}  // namespace vx::ui
