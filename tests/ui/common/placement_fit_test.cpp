// Stored window placements checked against the screens: a damaged placement
// file, a larger screen or another scale factor still give windows on a
// screen; a sound placement is kept as it was.
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <climits>
#include <fstream>
#include <random>

#include "common/placement_fit.h"
#include "common/window_placements.h"
#include "main/monitor_registry.h"
#include "ui/main/dialog_fixture.h"

namespace vx::ui {
namespace {

// Two rules can be read from the numbers. A size that is empty, negative or larger than the screen
// gives way to the default size, and a window that sticks out is moved, ending at most 16 pixels
// before the right edge and 40 before the bottom. So 1000..1500 on a width of 1280 becomes
// 764..1264. On the 640 x 400 screen even the default width of 700 is too much and shrinks to 624,
// while top 920 becomes 360 - 300 = 60.
TEST(PlacementFit, KeepsWhatFitsAndBringsTheRestOntoAScreen) {
  const QRect wide(0, 0, 1280, 800);
  const QRect scaled(0, 0, 640, 400);  // 1280 x 800 at a scale factor of 2
  const QRect second(1280, 0, 1920, 1080);
  const struct {
    const char* what;
    std::vector<QRect> screens;
    PlacementRect stored;
    QSize defaultSize;
    PlacementRect expected;
  } cases[] = {
      {"kept", {wide}, {100, 100, 800, 400}, {700, 300}, {100, 100, 800, 400}},
      {"kept at the top left corner", {wide}, {0, 0, 700, 300}, {700, 300}, {0, 0, 700, 300}},
      {"kept on the second screen", {wide, second}, {2000, 500, 2600, 900}, {700, 300}, {2000, 500, 2600, 900}},
      {"damaged: far off, huge", {wide}, {-32767, -32767, 32767, 32767}, {700, 300}, {0, 0, 700, 300}},
      {"damaged: extreme values", {wide}, {INT_MIN, INT_MAX, INT_MAX, INT_MIN}, {700, 500}, {0, 260, 700, 760}},
      {"empty size", {wide}, {50, 60, 50, 60}, {760, 460}, {50, 60, 810, 520}},
      {"partly off the right and bottom edges", {wide}, {1000, 700, 1500, 900}, {700, 300}, {764, 560, 1264, 760}},
      {"title bar above the screen", {wide}, {200, -10, 900, 290}, {700, 300}, {200, 0, 900, 300}},
      {"larger screen at scale factor 2", {scaled}, {0, 920, 2000, 1960}, {700, 300}, {0, 60, 624, 360}},
      {"off every screen: the first one", {wide, second}, {-5000, 4000, -4300, 4300}, {700, 300}, {0, 460, 700, 760}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The extreme case also guards the arithmetic: INT_MAX - INT_MIN does not fit in an int, so
    // the width can't be worked out in that type.
    const PlacementRect r = FitPlacement(c.stored, c.defaultSize, c.screens);
    EXPECT_EQ(r, c.expected) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

class PlacementOnScreen : public test::DialogFixture {
 protected:
  static constexpr MonitorKind kKinds[] = {MonitorKind::NetMap, MonitorKind::ProtocolMonitor,
                                           MonitorKind::GlobalStatistics, MonitorKind::Log};
  void SetUp() override {
    DialogFixture::SetUp();
    // Plain widgets stand in for the monitors: only the position and size they are given count
    // here, not their contents.
    for (MonitorKind kind : kKinds) RegisterMonitorFactory(kind, [](CMonitorOwner*) { return new QWidget; });
  }
  void TearDown() override {
    DialogFixture::TearDown();
    // Factories are registered for the whole program, so they are cleared again after each test.
    for (MonitorKind kind : kKinds) RegisterMonitorFactory(kind, nullptr);
  }
  static bool OnScreen(const QWidget* w) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // pos() includes the window frame and size() does not, so the rectangle runs from the frame's
    // corner with the size of the contents.
    return area.contains(QRect(w->pos(), w->size()));
  }
  // Called before Start(), so that the file is already there when the dialog comes up.
  void WritePlacementFile(const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(Data());
    std::ofstream(Data() + "/velmorantix.def", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(PlacementOnScreen, ADamagedPlacementFileGivesEveryWindowOnTheScreen) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated. The file has
  // its full length; only its contents are damaged.
  std::mt19937 random(20261217);
  std::vector<uint8_t> bytes(kPlacementFileSize);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  WritePlacementFile(bytes);
  Start();
  EXPECT_TRUE(OnScreen(dialog_.get())) << dialog_->x() << "," << dialog_->y();
  for (MonitorKind kind : kKinds) {
    SCOPED_TRACE(SpecOf(kind).checkBoxId);
    dialog_->ControlAs<QCheckBox>(SpecOf(kind).checkBoxId)->click();
    QWidget* window = dialog_->Monitors().Window(kind);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(OnScreen(window)) << window->x() << "," << window->y() << " " << window->width() << "x"
                                  << window->height();
  }
}

TEST_F(PlacementOnScreen, APlacementFromALargerScreenOpensOnThisOneAtItsDefaultSize) {
  Start();
  // Set in memory after the start, so the window takes it when it is opened. At 2000 x 1040 it is
  // larger than the screen, which is why the default size is expected below and not a cut-down
  // one.
  g_WindowPlacements.Protocol = {0, 920, 2000, 1960};
  dialog_->ControlAs<QCheckBox>(SpecOf(MonitorKind::ProtocolMonitor).checkBoxId)->click();
  QWidget* window = dialog_->Monitors().Window(MonitorKind::ProtocolMonitor);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(OnScreen(window)) << window->y();
  const PlacementRect def = DefaultPlacements().Protocol;
  EXPECT_EQ(window->size(), QSize(def.Width(), def.Height()));
}

}  // namespace
}  // namespace vx::ui
