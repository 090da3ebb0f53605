// The protocol monitor window of a test: its update machine stopped and
// driven by hand on a fake clock, on a ring of the test (or the program's).
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "decode/ape_ring.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

class ApeWndFixture : public ApeParamsFixture {
 protected:
  void OpenWindow(ApeRing* ring) {
    wnd_ = std::make_unique<CAPEListWnd>(ring);
    wnd_->Machine().Stop();
    wnd_->Machine().SetClock([this] { return now_; });
    wnd_->resize(900, 600);
  }
  // Steps of the update machine, the clock moved on to each next one.
  void Settle(int steps = 60) {
    for (int i = 0; i < steps; ++i) now_ += std::max<int64_t>(wnd_->Machine().Tick(), 1);
  }
  // Rings outlive the window, which frees their pre-trigger buffer.
  ApeRing& MakeRing(uint32_t capacity) { return *rings_.emplace_back(std::make_unique<ApeRing>(capacity)); }
  CApeListModel& Model() { return *wnd_->Model(); }

  int64_t now_ = 0;
  std::vector<std::unique_ptr<ApeRing>> rings_;
  std::unique_ptr<CAPEListWnd> wnd_;
};

}  // namespace vx::test
