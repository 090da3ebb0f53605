// The replay slider: the replay points of the simulation file set its range,
// every change of it moves the replay start, and the time shown is that start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QSlider>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "common/qt_host.h"
#include "core/element_stream.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "core/run_state.h"
#include "core/text_format.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "main/connect_control.h"
#include "main/main_dialog.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

namespace vx::ui {
namespace {

// A record file with `count` replay points one minute apart, set as the
// simulation file; the globals the dialog changes come back afterwards.
class ReplayControls : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Parameters;
    src_.startTime = 1'700'000'000ull * kTicksPerSecond;
    src_.networkType = 1;
    src_.pageSizeIndex = 1;
    src_.nodeMap = DefaultNodeMap();
  }
  void TearDown() override {
    // Also covers a test that ended early at a failed ASSERT with its host still set.
    SetHost(nullptr);
    FreeReplayPoints();
    g_FileInfo.Set(S_FILE_INFO{});
    g_Parameters = saved_;
  }
  // Writes header, node list, trailer and end time in that order, then makes the file the
  // simulation file. Needs a count of at least 1, as the end time comes from the last point.
  // Changes to src_ have to be made before the call.
  void WriteFile(const std::string& path, int count) {
    points_.resize(count);
    for (int i = 0; i < count; ++i) {
      // For a count of 3 the points lie 60, 120 and 180 s after the start, at positions 1000, 2000
      // and 3000; the end time is 181 s after the start.
      points_[i].Time = src_.startTime + (i + 1) * 60 * kTicksPerSecond;
      points_[i].FilePos = 1000u * (i + 1);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // An ASSERT only leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WriteRecordFileHeader(f, src_));
    ASSERT_TRUE(WriteNodeList(f, NodeTable{}));
    ASSERT_TRUE(WriteTrailer(f, NodeTable{}, points_));
    ASSERT_TRUE(WriteEndTime(f, points_[count - 1].Time + kTicksPerSecond));
    // Closing writes out what is still buffered, before the dialog reads the file.
    std::fclose(f);
    SetDefaultParameters(g_Parameters);
    g_Parameters.OperatingMode = MODE_SIMULATION;
    g_Parameters.SimulationAutoName = 0;
    SetParamText(g_Parameters.SimulationFileName, path);
    // Drops file info, points and index of an earlier file, so that what a test sees comes from
    // its own opening.
    g_FileInfo.Set(S_FILE_INFO{});
    FreeReplayPoints();
    g_ReplayPointIndex.store(0);
  }

  S_PARAMETERS saved_{};
  RecordHeaderSource src_;
  std::vector<S_REPLAY_POINT> points_;
  test::TempFolder dir_;
};

TEST_F(ReplayControls, TheSliderFollowsTheFilesReplayPoints) {
  src_.bitRateIndex = 2;
  ASSERT_NO_FATAL_FAILURE(WriteFile(dir_.File("points.qar"), 3));
  const RecordHeaderSource& src = src_;
  const std::vector<S_REPLAY_POINT>& points = points_;

  CQtHost host;
  CQarnDlg dialog(&host);
  dialog.OpenSimulationFile(true);
  auto* slider = dialog.ControlAs<QSlider>(IDC_SLIDER);
  // Three points give four positions: 0 is the start of the file and n is points[n - 1].
  EXPECT_EQ(slider->maximum(), 3);
  EXPECT_TRUE(slider->isEnabled());
  auto shown = [&] { return dialog.ControlAs<QLineEdit>(IDC_SIMULTIME)->text(); };
  EXPECT_EQ(shown(), QString::fromStdString(FormatTimeStamp(src.startTime, true)).left(19));

  slider->setValue(2);  // as a drag does
  EXPECT_EQ(g_ReplayPointIndex.load(), 2);
  // Position 2 is points[1], 120 s after the start.
  EXPECT_EQ(g_TimeBase.load(), points[1].Time);
  EXPECT_EQ(shown(), QString::fromStdString(FormatTimeStamp(points[1].Time, true)).left(19));
  // left(19) would also accept a shorter text on both sides; this fixes the length.
  EXPECT_EQ(shown().size(), 19);

  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_PageUp);  // page keys move the replay start too
  EXPECT_EQ(g_ReplayPointIndex.load(), slider->value());
  // The size of a page step is not assumed: the expected time is worked out from wherever the
  // slider landed.
  EXPECT_EQ(g_TimeBase.load(), slider->value() == 0 ? src.startTime : points[slider->value() - 1].Time);
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(g_ReplayPointIndex.load(), 0);
  EXPECT_EQ(g_TimeBase.load(), src.startTime);
}

TEST_F(ReplayControls, InfoShowsTheFilesVersionsAndKeepsTheReplayStart) {
  const std::string path = dir_.File("info.qar");
  ASSERT_NO_FATAL_FAILURE(WriteFile(path, 2));
  const std::vector<S_REPLAY_POINT>& points = points_;

  CQtHost host;
  // Set before the dialog is used, as the messages are looked up on this host later.
  SetHost(&host);
  CQarnDlg dialog(&host);
  dialog.OpenSimulationFile(true);
  dialog.UpdateControls();
  dialog.ControlAs<QSlider>(IDC_SLIDER)->setValue(2);
  auto* info = dialog.ControlAs<QPushButton>(IDC_SIMULATION_INFO);
  ASSERT_TRUE(info->isEnabled());
  QString shownTitle;
  // The click does not return while the Info dialog is open. The timer set beforehand fires in the
  // dialog's own event loop, notes the title and closes it.
  QTimer::singleShot(0, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      shownTitle = box->windowTitle();
      box->close();
    }
  });
  info->click();
  EXPECT_EQ(shownTitle, "Info (Simulation file)");
  EXPECT_EQ(g_TimeBase.load(), points[1].Time);  // the header read again, the start kept
  EXPECT_EQ(dialog.ControlAs<QSlider>(IDC_SLIDER)->value(), 2);

  // A file that is gone: the warning, no dialog.
  std::remove(path.c_str());
  shownTitle.clear();
  // Tells a timer that ran and found no dialog from one that has not run yet; without it an empty
  // title would prove nothing.
  bool looked = false;
  QTimer::singleShot(0, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) shownTitle = box->windowTitle();
    looked = true;
  });
  info->click();
  // The checks below tell when the wait ran out.
  static_cast<void>(QTest::qWaitFor([&] { return looked && host.MessageBoxShown() != nullptr; }, 30000));
  EXPECT_EQ(shownTitle, "");
  ASSERT_NE(host.MessageBoxShown(), nullptr);
  EXPECT_EQ(host.MessageBoxShown()->text(), QString::fromStdString("Simulation file\n\"" + path + "\"\nnot found"));
  host.MessageBoxShown()->close();

  // The host is a local, so the global pointer is cleared before it goes out of scope.
  SetHost(nullptr);
}

TEST_F(ReplayControls, AFifoOrFolderAsTheSimulationFileIsRefusedWithAMessageNotWaitedOn) {
  const struct {
    const char* name;
    bool fifo;
  } cases[] = {{"pipe.qar", true}, {"folder.qar", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File(c.name);
    if (c.fifo) ASSERT_TRUE(test::MakeFifo(path));
    else std::filesystem::create_directory(path);
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // guard is in place before the dialog first touches the path.
    const test::HangGuard guard;
    SetDefaultParameters(g_Parameters);
    g_Parameters.OperatingMode = MODE_SIMULATION;
    g_Parameters.SimulationAutoName = 0;
    SetParamText(g_Parameters.SimulationFileName, path);
    const QString expected = QString::fromStdString("Simulation file\n\"" + path + "\"\nNot a regular file");

    CQtHost host;
    SetHost(&host);
    CQarnDlg dialog(&host);
    dialog.OpenSimulationFile(true);  // as choosing it in the dialog does
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.MessageBoxShown() != nullptr; }, 30000));
    EXPECT_EQ(host.MessageBoxShown()->text(), expected);
    host.MessageBoxShown()->close();
    // The refused path must not leave file info that counts as valid.
    EXPECT_FALSE(g_FileInfo.Get().Valid);

    dialog.UpdateControls();
    auto* info = dialog.ControlAs<QPushButton>(IDC_SIMULATION_INFO);
    // Either state of the button is accepted; if it can be clicked, it has to give the same
    // message.
    if (info->isEnabled()) {
      // The first box has to be gone, or the next wait would be met by the old one.
      ASSERT_TRUE(QTest::qWaitFor([&] { return host.MessageBoxShown() == nullptr; }, 30000));
      info->click();
      ASSERT_TRUE(QTest::qWaitFor([&] { return host.MessageBoxShown() != nullptr; }, 30000));
      EXPECT_EQ(host.MessageBoxShown()->text(), expected);
      host.MessageBoxShown()->close();
    }

    // Connect: the replay cannot read the file and ends at once; no replay
    // time is shown for it.
    auto* simTime = dialog.ControlAs<QLineEdit>(IDC_SIMULTIME);
    // Created before connecting, because the run may end at once.
    QSignalSpy ended(&dialog.Connection(), &CConnectControl::runEnded);
    dialog.Connection().ConnectDisconnect(&dialog);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // Closes a message that comes up during the run, so that it cannot hold up the end being
          // waited for.
          if (QWidget* box = host.MessageBoxShown()) box->close();
          return ended.count() > 0;
        },
        30000));
    // Lets updates queued by the end of the run reach the time field before it is checked.
    QApplication::processEvents();
    EXPECT_TRUE(simTime->text().isEmpty()) << simTime->text().toStdString();
    if (QWidget* box = host.MessageBoxShown()) box->close();
    SetHost(nullptr);
  }
}

}  // namespace
}  // namespace vx::ui

namespace vx::ui {
namespace {

TEST_F(ReplayControls, AFileThatCannotBeOpenedLeavesNothingOfTheFileBefore) {
  ASSERT_NO_FATAL_FAILURE(WriteFile(dir_.File("points.qar"), 3));
  CQtHost host;
  SetHost(&host);
  CQarnDlg dialog(&host);
  dialog.OpenSimulationFile(true);
  auto* slider = dialog.ControlAs<QSlider>(IDC_SLIDER);
  // Moves away from 0, so that the later return to 0 shows a real reset.
  slider->setValue(2);
  // A time has to be shown first, or the empty field at the end would say nothing.
  ASSERT_FALSE(dialog.ControlAs<QLineEdit>(IDC_SIMULTIME)->text().isEmpty());

  // Another name, as typed: no such file.
  dialog.ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->setText(QString::fromStdString(dir_.File("gone.qar")));
  EXPECT_EQ(slider->maximum(), 0);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_FALSE(slider->isEnabled());
  EXPECT_EQ(g_ReplayPointIndex.load(), 0);
  // The points themselves are gone too, not just the slider's range.
  EXPECT_EQ(ReplayPointCount(), 0);
  EXPECT_TRUE(dialog.ControlAs<QLineEdit>(IDC_SIMULTIME)->text().isEmpty());
}

}  // namespace
}  // namespace vx::ui
