/*
 * Converts element counts to slider positions, one per ten elements, paints the selected part
 * beside the handle and reports finished thumb movements. The two free functions do the
 * arithmetic; CApeSlider only stores and draws the result. CAPESliderDlgBar brackets each movement
 * with BeginMove and EndMove and emits thumbMoved when the position differs. Values set by program
 * trigger no action and so no report.
 */
#include "monitors/protocol_monitor/ape_slider_bar.h"

#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "common/res_text.h"
#include "monitors/protocol_monitor/ape_string_ids.h"

namespace vx::ui {

namespace {
using ui::ResText;
}  // namespace

int ApeSliderSelectionEnd(uint64_t n, int p, uint64_t v) {
  const uint64_t r = n / 10;
  if (r == 0) return p;
  if (n < v) return static_cast<int>(r);
  // With n = 1000, p = 20 and v = 100, r is 100 and the end is 20 + 10 = 30. From p = 95 the sum
  // 105 is cut to 100.
  const uint64_t end = static_cast<uint64_t>(std::max(p, 0)) + v * r / n;
  return static_cast<int>(std::min(r, end));
}

int ApeSliderThumb(uint64_t before, uint64_t n, int r) {
  if (n == 0 || r <= 0) return 0;
  // Multiplies before dividing to keep precision: 250 of 1000 on a range of 100 gives 25.
  return static_cast<int>(std::min<uint64_t>(uint64_t(r) * before / n, uint64_t(r)));
}

CApeSlider::CApeSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
  setObjectName(QStringLiteral("ApeSlider"));
  setAccessibleName(ResText(ape_ids::kSliderName));
  setRange(0, 0);
  setInvertedAppearance(true);  // the oldest elements at the top
  setInvertedControls(true);    // Down and Page Down move towards the newest
  setTickPosition(QSlider::TicksRight);
  // One tick per 10000 elements.
  setTickInterval(1000);
  setMinimumWidth(26);  // room for the selection beside the handle
  setEnabled(false);
  setToolTip(ToolTipText());
}

void CApeSlider::sliderChange(SliderChange change) {
  QSlider::sliderChange(change);
  // Also when the window places the thumb with its signals blocked.
  if (change == SliderValueChange) setToolTip(ToolTipText());
}

// Widened before the multiplication, so large positions don't overflow int.
QString CApeSlider::ToolTipText() const { return QString::number(uint64_t(std::max(value(), 0)) * 10); }

void CApeSlider::SetSelection(int from, int to) {
  if (from == selFrom_ && to == selTo_) return;
  selFrom_ = from;
  selTo_ = to;
  update();
}

void CApeSlider::paintEvent(QPaintEvent* e) {
  QSlider::paintEvent(e);
  // An empty or reversed selection draws nothing.
  if (selTo_ <= selFrom_ || maximum() <= minimum()) return;
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  const int len = handle.height();
  // The distance the handle can travel, at least 1.
  const int span = std::max(groove.height() - len, 1);
  // Maps a value to the handle's centre. With a groove of 200 and a handle of 20, the middle value
  // lies 10 + 90 pixels below the top.
  auto y = [&](int v) {
    return groove.top() + len / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), std::clamp(v, minimum(), maximum()), span,
                                           opt.upsideDown);
  };
  const int y1 = y(selFrom_), y2 = y(selTo_);
  QPainter p(this);
  const QColor band = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
  // Beside the handle, on the tick side.
  const int x = std::min(handle.right() + 2, width() - 3);
  // The extra pixel keeps a selection visible when both ends fall on the same row.
  p.fillRect(QRect(x, std::min(y1, y2), 3, std::abs(y2 - y1) + 1), band);
}

CAPESliderDlgBar::CAPESliderDlgBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SliderBar"));
  setFixedWidth(36);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(3, 4, 3, 4);
  back_ = new QPushButton(ResText(ape_ids::kPageBack), this);
  forward_ = new QPushButton(ResText(ape_ids::kPageForward), this);
  back_->setAccessibleName(ResText(ape_ids::kPageBack));
  forward_->setAccessibleName(ResText(ape_ids::kPageForward));
  back_->setObjectName(QStringLiteral("PageBack"));
  forward_->setObjectName(QStringLiteral("PageForward"));
  back_->setEnabled(false);
  forward_->setEnabled(false);
  slider_ = new CApeSlider(this);
  lay->addWidget(back_);
  lay->addWidget(slider_, 1, Qt::AlignHCenter);
  lay->addWidget(forward_);
  // A drag ends at the release; a key or a click on the groove moves the
  // thumb in one action, whose value is set after the signal.
  connect(slider_, &QSlider::sliderPressed, this, &CAPESliderDlgBar::BeginMove);
  connect(slider_, &QSlider::sliderReleased, this, &CAPESliderDlgBar::EndMove);
  connect(slider_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    // Drags are covered by the press and release signals.
    if (action == QAbstractSlider::SliderMove || slider_->isSliderDown()) return;
    BeginMove();
    // Waits for the event loop, by which time the slider has taken its new value.
    QTimer::singleShot(0, this, &CAPESliderDlgBar::EndMove);
  });
}

void CAPESliderDlgBar::BeginMove() { startPosition_ = slider_->value(); }

void CAPESliderDlgBar::EndMove() {
  if (slider_->value() == startPosition_) return;  // released where it was
  // Lets a second pending EndMove find no difference and stay silent.
  startPosition_ = slider_->value();
  emit thumbMoved(startPosition_);
}

}  // namespace vx::ui
