// The splash window shown while the program starts: the splash picture with
// "v5.2" at its lower right corner, centred on its owner (on the screen while
// the owner is not shown yet). It goes after 750 ms or at the first key or
// mouse button press in the application.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace vx::ui {

class CSplashWnd : public QWidget {
  Q_OBJECT

 public:
  static void EnableSplash(bool enable = true);
  // Nothing when the splash is not enabled or already shown.
  static void ShowSplash(QWidget* owner);
  static void HideSplash();
  // The splash shown now, or none.
  static CSplashWnd* Current();

  static constexpr int kShowMs = 750;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CSplashWnd(QWidget* owner, QPixmap picture);
  ~CSplashWnd() override;

  QPixmap picture_;
  QPointer<QWidget> owner_;
};

}  // namespace vx::ui
