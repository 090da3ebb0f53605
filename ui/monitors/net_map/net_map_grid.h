// The net map's 16 x 16 cells: one painted widget (cell i at column i mod 16,
// row i div 16), with a current cell for the keyboard, the quick information
// as tool tip (also while the right button is held) and one accessible child
// per cell named by its quick information.
//
// Thread: the GUI thread.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "monitors/net_map/net_map_cell.h"

namespace vx::ui {

class CNetMapGrid : public QWidget {
  Q_OBJECT

 public:
  // The window supplies what a cell shows.
  struct Source {
    std::function<QColor(int cell)> color;
    std::function<QString(int cell)> text;
    std::function<QString(int cell)> quickInfo;  // empty: no node in the cell
    std::function<bool()> descriptions;          // texts are node descriptions
  };
  CNetMapGrid(Source source, QWidget* parent = nullptr);
  ~CNetMapGrid() override;

  QRect CellRect(int cell) const;
  int CellAt(QPoint p) const;  // -1 outside
  int Current() const { return current_; }
  void SetCurrent(int cell);
  QString QuickInfo(int cell) const { return source_.quickInfo(cell); }
  QColor Color(int cell) const { return source_.color(cell); }
  // The right button's pop-up is open: its text is refreshed with the cells.
  int QuickInfoShown() const { return quickInfoCell_; }
  void RefreshQuickInfo();

 signals:
  void cellActivated(int cell);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ShowQuickInfo(int cell);
  void HideQuickInfo();

  Source source_;
  int current_ = 0;
  int quickInfoCell_ = -1;
};

}  // namespace vx::ui
