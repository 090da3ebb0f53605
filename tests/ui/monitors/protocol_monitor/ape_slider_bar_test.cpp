#include "monitors/protocol_monitor/ape_slider_bar.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "ui/monitors/protocol_monitor/ape_wnd_fixture.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_string_ids.h"

namespace vx::ui {
namespace {

TEST(ApeSliderMath, SelectionEndAndThumb) {
  struct Case {
    uint64_t n;
    int p;
    uint64_t v;
    int end;
  };
  const Case cases[] = {
      {0, 0, 1000, 0},       // nothing kept: p to p
      {9, 0, 1000, 0},       // range 0: p to p
      {25, 1, 1000, 2},      // the page holds everything: up to r
      {1000, 0, 100, 10},    // a tenth of the elements: a tenth of the range
      {1000, 95, 100, 100},  // never past r
      // 10,000,000 kept on pages of 5,000,000: v x r overflows 32 bits.
      {10'000'000, 0, 5'000'000, 500'000},
      {4'000'000'000ull, 7, 10'000'000, 7 + 1'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(ApeSliderSelectionEnd(c.n, c.p, c.v), c.end);
  }
  EXPECT_EQ(ApeSliderThumb(0, 0, 0), 0);     // nothing kept: 0, no division
  EXPECT_EQ(ApeSliderThumb(50, 0, 10), 0);
  EXPECT_EQ(ApeSliderThumb(30, 100, 10), 3);
  EXPECT_EQ(ApeSliderThumb(3'000'000'000ull, 4'000'000'000ull, 400'000'000), 300'000'000);
}

TEST(ApeSliderBar, ReleasingTheThumbWhereItWasDoesNothing) {
  CAPESliderDlgBar bar;
  bar.resize(36, 400);
  bar.show();
  CApeSlider* s = bar.Slider();
  s->setRange(0, 20);
  s->setEnabled(true);
  QSignalSpy moved(&bar, &CAPESliderDlgBar::thumbMoved);
  emit s->sliderPressed();
  emit s->sliderReleased();
  EXPECT_EQ(moved.count(), 0);
  emit s->sliderPressed();
  s->setValue(7);
  emit s->sliderReleased();
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved[0][0].toInt(), 7);
  EXPECT_EQ(s->toolTip(), "70");
  // A key moves it in one action.
  s->setFocus();
  QTest::keyClick(s, Qt::Key_PageDown);  // down: towards the newest
  if (moved.count() < 2) moved.wait(5000);  // reported from the event loop
  ASSERT_EQ(moved.count(), 2);
  EXPECT_EQ(moved[1][0].toInt(), 17);
}

class ApeSliderWndTest : public test::ApeWndFixture {
 protected:
  void Open(uint32_t capacity) {
    ring_ = &MakeRing(capacity);
    OpenWindow(ring_);
  }
  // Records n elements: every third an ITT, the others PACs.
  void Record(uint32_t n) {
    wnd_->Action(ape_ids::kCmdStartStop)->trigger();
    for (uint32_t k = 0; k < n; ++k) {
      const uint16_t type = k % 3 == 0 ? APE_TYPE_ITT : APE_TYPE_PAC;
      ring_->Store(test::Element(type, 1, 2, 1'000'000 + k * 10), nullptr, true);
    }
    Settle();
    if (g_bApeRecording.load()) wnd_->Action(ape_ids::kCmdStartStop)->trigger();
    Settle();
  }
  CApeSlider* Slider() { return wnd_->SliderBar()->Slider(); }
  ApeRing* ring_ = nullptr;
};

TEST_F(ApeSliderWndTest, RangeCountsViewFilteredElementsInTens) {
  Open(1000);
  EXPECT_FALSE(Slider()->isEnabled());  // empty ring
  Record(9);
  EXPECT_EQ(Slider()->maximum(), 0);
  EXPECT_FALSE(Slider()->isEnabled());
  EXPECT_FALSE(wnd_->findChild<QPushButton*>("PageBack")->isEnabled());
  Record(25);
  EXPECT_EQ(Slider()->maximum(), 2);
  EXPECT_TRUE(Slider()->isEnabled());
  Record(60);  // 20 ITTs and 40 PACs
  EXPECT_EQ(Slider()->maximum(), 6);
  wnd_->Action(ape_ids::kCmdViewPac)->trigger();  // only the ITTs
  EXPECT_EQ(wnd_->KeptCount(), 20u);
  EXPECT_EQ(Slider()->maximum(), 2);
  // The list is rebuilt at once from the oldest element without PAC rows.
  Settle();
  ASSERT_EQ(Model().rowCount(), 21);
  const int type = Model().ColumnOf(ApeColumn::Type);
  for (int r = 0; r < 20; ++r) EXPECT_EQ(Model().data(Model().index(r, type), Qt::DisplayRole).toString(), "ITT");
  EXPECT_EQ(*Model().NumberAt(1), 3u);  // numbered by position: every third element is an ITT
}

TEST_F(ApeSliderWndTest, KeptCountFollowsTheRingAfterARestartAndAsItGrows) {
  Open(1000);
  Record(30);
  wnd_->Action(ape_ids::kCmdViewPac)->trigger();  // only the ITTs
  EXPECT_EQ(wnd_->KeptCount(), 10u);
  for (uint32_t k = 0; k < 20; ++k) ring_->Store(test::Element(APE_TYPE_PAC, 1, 2, 1'500'000 + k), nullptr, true);
  wnd_->RefreshView(0);
  EXPECT_EQ(wnd_->KeptCount(), 10u);
  Record(60);  // a new start clears the ring: nothing of the count before is kept
  EXPECT_EQ(wnd_->KeptCount(), 20u);
  for (uint32_t k = 0; k < 9; ++k) ring_->Store(test::Element(APE_TYPE_ITT, 1, 2, 2'000'000 + k), nullptr, true);
  ring_->Store(test::Element(APE_TYPE_PAC, 1, 2, 3'000'000), nullptr, true);
  wnd_->RefreshView(0);
  EXPECT_EQ(wnd_->KeptCount(), 29u);
}

TEST_F(ApeSliderWndTest, SelectionMarksThePageAndTheThumbStartsIt) {
  g_Parameters.ApeMaxViewElements = 100;
  Open(2000);
  Record(1000);
  ASSERT_EQ(Slider()->maximum(), 100);
  EXPECT_EQ(Slider()->SelectionStart(), 0);
  EXPECT_EQ(Slider()->SelectionEnd(), 10);  // 100 rows of 1000
  // A thumb at 3 starts the list at the 31st filtered element.
  Slider()->setValue(3);
  wnd_->RefreshView(0);
  Settle();
  EXPECT_EQ(*Model().NumberAt(0), 30u);
  EXPECT_EQ(Slider()->SelectionStart(), 3);
  EXPECT_EQ(Slider()->SelectionEnd(), 13);
  // ">>" moves thumb and selection with the page.
  wnd_->OnPageForward();
  Settle();
  EXPECT_EQ(*Model().NumberAt(0), 130u);
  EXPECT_EQ(Slider()->value(), 13);
  EXPECT_EQ(Slider()->toolTip(), "130");  // placed by the window, signals blocked
  EXPECT_EQ(Slider()->SelectionEnd(), 23);
}

TEST_F(ApeSliderWndTest, ThumbAtTheEndOfTheSelectionShowsTheLastPage) {
  g_Parameters.ApeMaxViewElements = 100;
  Open(2000);
  Record(1000);
  Slider()->setValue(Slider()->SelectionEnd());  // dragged onto the end of the shown part
  wnd_->RefreshView(0);
  Settle();
  EXPECT_EQ(*Model().NumberAt(0), 900u);
  EXPECT_EQ(Model().rowCount(), 101);  // the last 100 and the end-of-buffer row
  EXPECT_EQ(Slider()->value(), 90);
  EXPECT_EQ(Slider()->SelectionEnd(), 100);
}

TEST_F(ApeSliderWndTest, ReleasedThumbRebuildsOnlyWhenItMoved) {
  g_Parameters.ApeMaxViewElements = 50;
  Open(1000);
  Record(300);
  CApeSlider* s = Slider();
  emit s->sliderPressed();
  emit s->sliderReleased();
  Settle();
  EXPECT_EQ(*Model().NumberAt(0), 0u);
  emit s->sliderPressed();
  s->setValue(7);
  emit s->sliderReleased();
  Settle();
  EXPECT_EQ(*Model().NumberAt(0), 70u);
  EXPECT_EQ(s->toolTip(), "70");
}

}  // namespace
}  // namespace vx::ui
