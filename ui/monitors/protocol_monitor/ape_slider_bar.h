// The protocol monitor's slider bar at the window's left edge: a vertical
// position slider whose range counts the elements that pass the view filter
// in steps of ten, with a painted selection that marks the part of the
// elements the list shows, and the "<<" and ">>" page buttons. The window
// computes range, thumb and selection (ApeSliderSelectionEnd,
// ApeSliderThumb); the bar reports the end of a thumb movement that left
// the thumb somewhere new.
//
// GUI thread only.
#pragma once

#include <QSlider>
#include <QWidget>

#include <cstdint>

class QPushButton;

namespace vx::ui {

// The end of the slider's selection for n kept (view-filtered) elements,
// thumb p and v rows a page: p with fewer than ten elements; else, when the
// page holds fewer rows than there are elements, min(r, p + v x r / n)
// (r = n / 10, in 64 bits); else r.
int ApeSliderSelectionEnd(uint64_t n, int p, uint64_t v);
// The thumb for `before` view-filtered elements ahead of the page out of n
// kept ones on a range 0..r: r x before / n, 0 when nothing is kept.
int ApeSliderThumb(uint64_t before, uint64_t n, int r);

class CApeSlider : public QSlider {
  Q_OBJECT

 public:
  explicit CApeSlider(QWidget* parent = nullptr);

  void SetSelection(int from, int to);
  int SelectionStart() const { return selFrom_; }
  int SelectionEnd() const { return selTo_; }
  // The tooltip: the number of view-filtered elements before the page.
  QString ToolTipText() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void sliderChange(SliderChange change) override;

 private:
  int selFrom_ = 0;
  int selTo_ = 0;
};

class CAPESliderDlgBar : public QWidget {
  Q_OBJECT

 public:
  explicit CAPESliderDlgBar(QWidget* parent = nullptr);

  CApeSlider* Slider() const { return slider_; }
  QPushButton* PageBack() const { return back_; }
  QPushButton* PageForward() const { return forward_; }

 signals:
  // A thumb movement ended at a position other than the one it started at.
  void thumbMoved(int position);

 private:
  void BeginMove();
  void EndMove();

  CApeSlider* slider_;
  QPushButton* back_;
  QPushButton* forward_;
  int startPosition_ = 0;
};

}  // namespace vx::ui
