// Puts the shared status pieces into a window.
#include "main/status_bar_setup.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QProgressBar>

#include "common/common_status_bar.h"
#include "common/help_window.h"
#include "common/status_indicators.h"

namespace vx::ui {

namespace {
constexpr int kStatusBarId = 185;
}

CCommonStatusBar* AttachStatusBar(QWidget* area) {
  auto* bar = new CCommonStatusBar(area);
  SetControlId(bar, kStatusBarId);
  // An existing layout keeps its margins; only one made here is set to zero. Adding the bar to the
  // layout also makes it a child of the area.
  QLayout* layout = area->layout();
  if (!layout) {
    layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(bar);
  return bar;
}

CSramLoadBars* AttachLoadBars(QProgressBar* current, QProgressBar* peak, QAbstractButton* reset) {
  auto* bars = new CSramLoadBars(current, peak, current);
  CStatusIndicators::Instance().SetLoadBars(bars);
  // The reset button may be null. The connection ends when either the button or the bars object is
  // destroyed.
  if (reset) QObject::connect(reset, &QAbstractButton::clicked, bars, &CSramLoadBars::ResetPeak);
  // Gives the bars their first values without waiting for a refresh.
  bars->Update();
  return bars;
}

}  // namespace vx::ui
