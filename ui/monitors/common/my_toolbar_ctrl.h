// The toolbar of the monitor windows: icon buttons whose tooltips are the
// commands' string-table texts; each button is named by its tooltip for
// keyboard and assistive users. GUI thread only.
#pragma once

#include <QToolBar>

class QAction;

class CMyToolBarCtrl : public QToolBar {
  Q_OBJECT

 public:
  explicit CMyToolBarCtrl(const QString& title, QWidget* parent = nullptr);

  // Adds the command's button: its tooltip and accessible name are the
  // action's tooltip.
  QAction* AddCommand(QAction* action);
  // Shows or hides every button's tooltip (the program's tooltip setting).
  void SetToolTipsOn(bool on);
  bool ToolTipsOn() const { return toolTipsOn_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Names the button that offers the buttons a narrow window cannot show
  // ("More buttons"), in every window's tool bar, and lets the keyboard
  // reach it.
  void SetUpOverflowButton();

  bool toolTipsOn_ = true;
};
