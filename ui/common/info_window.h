// The small window with one line of text ("Please wait....") that an
// operation shows while it runs. Escape and the hidden "Cancel" do nothing:
// only its owner closes it.
#pragma once

#include <QDialog>

class QLabel;

namespace vx::ui {

class CInfoWindow : public QDialog {
  Q_OBJECT

 public:
  explicit CInfoWindow(QWidget* parent = nullptr, const QString& text = {});

  void SetInfoText(const QString& text);
  QString InfoText() const;

  // Shows the window and paints it at once, so that it is seen before the
  // caller goes on with work that keeps the event loop busy. It lets the
  // pending events run: call it right before such work, not from a handler
  // that still has bookkeeping to do (there a plain show() is enough).
  void ShowNow();

 public slots:
  void reject() override;

 protected:
  // Centred on the owner's window (on the screen without one).
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* label_;
};

}  // namespace vx::ui
