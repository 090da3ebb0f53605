// One pane of the common status bar: a 16 x 16 icon (or the node-count text)
// in a sunken frame, with its tool tip. Each pane is a child widget so that
// the accessibility tree shows it, named by its tool tip.
#pragma once

#include <QWidget>

#include "common/status_pane_look.h"

namespace vx::ui {

class CCommonStatusBar;

class CStatusPane : public QWidget {
  Q_OBJECT

 public:
  CStatusPane(CCommonStatusBar* bar, int index);

  int Index() const { return index_; }
  const PaneLook& Look() const { return look_; }
  // Takes a new look; repaints only when it differs.
  void SetLook(const PaneLook& look);
  // The accessible name: the tool tip, else the text, else the pane's name.
  QString AccessibleName() const;
  // Whether a click on this pane can do something.
  bool Clickable() const;
  void Click();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CCommonStatusBar* bar_;
  int index_;
  PaneLook look_;
};

// Installs the accessibility factory of the status bar and its panes (once).
void InstallStatusBarAccessibility();

}  // namespace vx::ui
