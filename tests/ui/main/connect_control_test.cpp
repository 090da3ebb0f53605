// Connect and disconnect from the main dialog, offscreen: the disk check,
// a replay of a small record file, an online run against the emulated
// adapter with its driver calls in order, a stop that returns at once and an
// immediate reconnect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <tuple>
#include <mutex>
#include <vector>

#include "acquisition/data_fetch.h"
#include "acquisition/disk_check.h"
#include "common/qt_host.h"
#include "core/element_stream.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "decode/ape_ring_create.h"
#include "driver/adapter_bringup.h"
#include "driver/driver_interface.h"
#include "emulator/adapter_identity.h"
#include "emulator/emulated_adapter.h"
#include "emulator/scenario.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "main/connect_control.h"
#include "main/main_dialog.h"
#include "main/monitor_registry.h"
#include "monitors/protocol_monitor/ape_monitor_registration.h"
#include "network/statistics.h"
#include "platform/driver_codes.h"
#include "platform/folders.h"
#include "support/temp_folder.h"

namespace vx::ui {
namespace {

using namespace std::chrono_literals;

// The emulated adapter, with a list of the driver requests it got.
class LoggingAdapter : public Device {
 public:
  explicit LoggingAdapter(const emu::Scenario& s) : adapter_(emu::AdapterVariant::Usb, s) {}
  // Notes the function number, then hands the request on to the emulated adapter. Requests come
  // from the fetch thread too, so the list is guarded.
  DeviceResult Request(uint32_t function, std::span<const uint8_t> in, std::span<uint8_t> out) override {
    {
      // The lock covers only the list, so a request that takes its time in the adapter does not
      // hold up a test that calls Calls().
      std::lock_guard lock(m_);
      calls_.push_back(function);
    }
    // The override needs room for its two bytes; with a smaller buffer the request goes to the
    // adapter as usual. The code is written low byte first, so 0x20 becomes 0x20, 0x00.
    if (function == kFnGetBitRate && detected && out.size() >= 2) {
      out[0] = static_cast<uint8_t>(*detected);
      out[1] = static_cast<uint8_t>(*detected >> 8);
      return {true, 0, DevicePhase::Immediate, 2};
    }
    return adapter_.Request(function, in, out);
  }
  // What the bit-rate detection answers instead of the network's rate.
  std::optional<uint16_t> detected;
  // Returns a copy, so a test can walk through it while the fetch thread goes on adding requests.
  std::vector<uint32_t> Calls() const {
    std::lock_guard lock(m_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard lock(m_);
    calls_.clear();
  }

 private:
  emu::EmulatedAdapter adapter_;
  mutable std::mutex m_;
  std::vector<uint32_t> calls_;
};

// What the disk check sees instead of the real disk. Left empty, it stands for free space that
// could not be found out.
std::optional<DiskSpace> g_injectedSpace;
std::optional<DiskSpace> InjectedSpace(const std::string&) { return g_injectedSpace; }

// Polls the condition while serving events. A plain sleep would not do: the end of a run reaches
// the GUI thread as a queued event and would never be delivered. Gives false once the timeout has
// passed.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(5);
  }
  return true;
}

class ConnectControlTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fetch thread left from an earlier test must be gone before the global parameters are saved
    // and overwritten without a lock.
    JoinDataFetchThread();
    saved_ = g_Parameters;
    SetDefaultParameters(g_Parameters);
    // Log, trigger and recording start switched off, so a test that needs one of them turns it on
    // itself.
    g_Parameters.LogActive = 0;
    g_Parameters.TriggerSettings.TriggerActive = 0;
    g_Parameters.RecordToFile = 0;
    SetHost(&host_);
    dialog_ = std::make_unique<CQarnDlg>(&host_);
    // With the injected query the verdict does not depend on the machine the test runs on.
    dialog_->Connection().SetDiskQuery(&InjectedSpace);
  }
  void TearDown() override {
    // A test that failed early may leave its run going. It is stopped here, with a bounded wait,
    // before anything it uses is taken down.
    if (DataFetchActive()) {
      RequestDataFetchStop();
      WaitDataFetchFinished(30s);
    }
    QTest::qWait(1);  // the queued end of the run
    JoinDataFetchThread();
    // The dialog was built on the host and goes first. It must still exist in the wait above,
    // where the queued end of the run is delivered to it.
    dialog_.reset();
    host_.AnswerOpenQuestions();
    DrvClose();
    SetHost(nullptr);
    g_ConnectState.store(RUN_IDLE);
    // No lock is needed, as the fetch thread has been joined.
    g_Parameters = saved_;
    g_injectedSpace.reset();
  }
  void SetMode(uint32_t mode) {
    ParamsWriteLock w;
    g_Parameters.OperatingMode = mode;
  }
  // Opens the driver on an emulated network of three nodes and returns the adapter for a look at
  // its requests. The driver layer takes ownership, so the pointer may be used only until TearDown
  // closes the driver.
  LoggingAdapter* OpenEmulator() {
    emu::Scenario s;
    s.nodes = {1, 2, 3};
    auto device = std::make_unique<LoggingAdapter>(s);
    LoggingAdapter* adapter = device.get();
    DrvOpen(std::move(device), "velmoran-usb");
    EXPECT_TRUE(DrvInit(emu::EmulatorImage(emu::AdapterVariant::Usb), false, kMainWindow));
    {
      ParamsWriteLock w;
      // The setting is made to match the network's rate. Otherwise each connect would stop at the
      // modal question about a wrong bit rate.
      g_Parameters.BitRateIndex = static_cast<uint32_t>(s.bitRateIndex);
    }
    // Drops the requests of the initialisation, so a test sees only what its own connect causes.
    adapter->ClearCalls();
    return adapter;
  }
  void RecordTo(const std::string& name) {
    ParamsWriteLock w;
    g_Parameters.RecordToFile = 1;
    SetParamText(g_Parameters.RecordFileName, dir_.File(name));
  }
  // A small record file: `src`'s header, an empty node list, `timeWraps`
  // time-wrap words and, with `dataWord`, one data word.
  std::string WriteReplayFile(const std::string& name, const RecordHeaderSource& src, int timeWraps = 1,
                              bool dataWord = true) {
    // The order is that of the file: header, node list, then stream elements of four bytes each,
    // with the kind in the first byte. Four time wraps and a data word thus add 20 bytes.
    std::vector<uint8_t> bytes = BuildRecordFileHeader(src);
    const std::vector<uint8_t> nodes = BuildNodeList(NodeTable{});
    bytes.insert(bytes.end(), nodes.begin(), nodes.end());
    for (int i = 0; i < timeWraps; ++i) bytes.insert(bytes.end(), {ELEM_TIME_WRAP, 0, 0, 0});
    if (dataWord) bytes.insert(bytes.end(), {0xF1, 0x0A, 0, 0});
    const std::string path = dir_.File(name);
    test::WriteAll(path, bytes);
    return path;
  }
  // Empty when no box is shown, so a text check fails cleanly instead of using a null pointer.
  QString MessageText() const {
    return host_.MessageBoxShown() ? host_.MessageBoxShown()->text() : QString();
  }

  S_PARAMETERS saved_{};
  // Declared before the dialog, so it is destroyed after it even if TearDown does not get to run.
  CQtHost host_;
  std::unique_ptr<CQarnDlg> dialog_;
  test::TempFolder dir_;
};

// Below 5 MB is too low; below 20 MB or below a tenth of the disk is low. A tenth of 200 MB is
// exactly 20 MB and still enough, but one byte more in total makes it low. 100 MB of 2000 MB is
// only 5 percent and low as well.
TEST(DiskSpaceVerdict, Table) {
  constexpr uint64_t MB = 1'048'576;
  const struct {
    std::optional<DiskSpace> space;
    DiskVerdict verdict;
  } cases[] = {
      {std::nullopt, DiskVerdict::Unknown},
      {DiskSpace{0, 0}, DiskVerdict::TooLow},
      {DiskSpace{5 * MB - 1, 1000 * MB}, DiskVerdict::TooLow},
      {DiskSpace{5 * MB, 10 * MB}, DiskVerdict::Low},
      {DiskSpace{20 * MB - 1, 30 * MB}, DiskVerdict::Low},
      {DiskSpace{20 * MB, 200 * MB}, DiskVerdict::Enough},     // exactly a tenth
      {DiskSpace{20 * MB, 200 * MB + 1}, DiskVerdict::Low},    // just under a tenth
      {DiskSpace{100 * MB, 2000 * MB}, DiskVerdict::Low},
      {DiskSpace{UINT64_MAX, UINT64_MAX}, DiskVerdict::Enough},
  };
  // The UINT64_MAX row catches an overflow: free space times ten would wrap to UINT64_MAX - 9,
  // less than the total, and a full-size free disk would be judged low.
  for (const auto& c : cases) EXPECT_EQ(JudgeDiskSpace(c.space), c.verdict);
  EXPECT_EQ(DiskVerdictText(DiskVerdict::TooLow, "/data"),
            "Disk space extremely low on drive /data (< 5 MB)\nRecording not possible!");
  EXPECT_EQ(DiskVerdictText(DiskVerdict::Low, "/data"), "Disk space low on drive /data\n(<20MB or <10%)");
  EXPECT_EQ(RecordFileFolder("/data/run/x.qar"), "/data/run");
}

TEST_F(ConnectControlTest, TooLittleDiskSpaceRefusesARecordingStart) {
  OpenEmulator();
  SetMode(MODE_ONLINE);
  RecordTo("rec.qar");
  // 4,000,000 bytes are below 5 * 1,048,576 = 5,242,880, so the verdict is too low.
  g_injectedSpace = DiskSpace{4'000'000, 1'000'000'000};
  dialog_->OnConnect();
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  EXPECT_FALSE(DataFetchActive());
  // The message is not necessarily up when OnConnect returns, so events are served until it is.
  ASSERT_TRUE(WaitFor([&] { return host_.MessageBoxShown() != nullptr; }));
  EXPECT_TRUE(MessageText().startsWith("Disk space extremely low on drive "));
  EXPECT_EQ(dialog_->ControlAs<QPushButton>(IDC_CONNECT)->text(), "&Connect");
}

TEST_F(ConnectControlTest, ARecordingOntoTheSimulationFileIsRefused) {
  OpenEmulator();
  SetMode(MODE_ONLINE);
  RecordTo("sample1.qar");
  RecordHeaderSource src;
  src.startTime = 1'700'000'000ull * kTicksPerSecond;
  const std::string sample = WriteReplayFile("sample1.qar", src);
  const auto before = test::ReadAll(sample);
  // Plenty of space, so the disk check passes and the clash of the two files is the one reason
  // left to refuse.
  g_injectedSpace = DiskSpace{1ull << 40, 1ull << 40};
  // The same file by two spellings of its path.
  for (const std::string& replay : {sample, dir_.Path().string() + "/./sample1.qar"}) {
    SCOPED_TRACE(replay);
    {
      ParamsWriteLock w;
      SetParamText(g_Parameters.SimulationFileName, replay);
      g_Parameters.SimulationAutoName = 0;
    }
    dialog_->OnConnect();
    EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
    EXPECT_FALSE(DataFetchActive());
    ASSERT_TRUE(WaitFor([&] { return host_.MessageBoxShown() != nullptr; }));
    EXPECT_TRUE(MessageText().startsWith("The record file is the simulation file")) << MessageText().toStdString();
    host_.MessageBoxShown()->close();
    // The box must be gone before the next pass, or that pass would find the old message and
    // succeed without a new one.
    ASSERT_TRUE(WaitFor([&] { return host_.MessageBoxShown() == nullptr; }));
  }
  // Equal bytes show that the refusal came before the file was opened for writing, which would
  // have emptied it.
  EXPECT_EQ(test::ReadAll(sample), before);
}

TEST_F(ConnectControlTest, UnknownFreeSpaceWarnsOnceAndStarts) {
  OpenEmulator();
  SetMode(MODE_ONLINE);
  RecordTo("rec.qar");
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  // No space was injected, so the verdict is unknown. That warns but does not refuse: the run is
  // online at once, with the message following.
  dialog_->OnConnect();
  EXPECT_EQ(g_ConnectState.load(), RUN_ONLINE);
  ASSERT_TRUE(WaitFor([&] { return host_.MessageBoxShown() != nullptr; }));
  EXPECT_TRUE(MessageText().endsWith(" unknown"));
  host_.MessageBoxShown()->close();
  // On a running connection the same call disconnects.
  dialog_->OnConnect();
  ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));
  // Same name: no second warning.
  dialog_->OnConnect();
  EXPECT_EQ(g_ConnectState.load(), RUN_ONLINE);
  // That nothing appears cannot be waited for, so a warning gets 50 ms to show up. The queue is
  // checked as well as the visible box.
  QTest::qWait(50);
  EXPECT_EQ(host_.QueuedMessages(), 0);
  EXPECT_EQ(host_.MessageBoxShown(), nullptr);
}

TEST_F(ConnectControlTest, AReplayOfASmallRecordFileRunsToItsEnd) {
  RecordHeaderSource src;
  src.startTime = 500 * kTicksPerSecond;
  src.bitRateIndex = 2;
  src.networkType = 1;
  src.pageSizeIndex = 1;
  src.nodeMap = DefaultNodeMap();
  const std::string path = WriteReplayFile("small.qar", src, 4);
  {
    ParamsWriteLock w;
    g_Parameters.OperatingMode = MODE_SIMULATION;
    SetParamText(g_Parameters.SimulationFileName, path);
  }
  QSignalSpy started(&dialog_->Connection(), &CConnectControl::runStarted);
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  dialog_->OnConnect();
  // The start is signalled inside OnConnect, so no wait is needed here. The end comes later,
  // without a disconnect, when the file has been read through.
  EXPECT_EQ(started.count(), 1);
  ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  EXPECT_FALSE(DataFetchActive());
  // The replay took its start time from the file header, in ticks.
  EXPECT_EQ(g_FileInfo.Get().StartTime, 500 * kTicksPerSecond);
  EXPECT_TRUE(dialog_->Control(IDC_CONNECT)->isEnabled());
  EXPECT_EQ(dialog_->ControlAs<QPushButton>(IDC_CONNECT)->text(), "&Connect");
}

TEST_F(ConnectControlTest, TheShutdownEndsARunStillGoingBeforeItsStoresGo) {
  RecordHeaderSource src;
  src.startTime = 500 * kTicksPerSecond;
  src.bitRateIndex = 2;
  src.networkType = 1;
  src.pageSizeIndex = 1;
  src.nodeMap = DefaultNodeMap();
  const std::string path = WriteReplayFile("long.qar", src, 20'000, false);  // about a minute paced
  {
    ParamsWriteLock w;
    g_Parameters.OperatingMode = MODE_SIMULATION;
    // The pacing keeps the replay going. Unpaced, it could reach its end before the shutdown call
    // and the test would prove nothing.
    g_Parameters.RealtimeReplay = 1;
    SetParamText(g_Parameters.SimulationFileName, path);
  }
  QSignalSpy started(&dialog_->Connection(), &CConnectControl::runStarted);
  dialog_->OnConnect();
  ASSERT_EQ(started.count(), 1);
  ASSERT_TRUE(DataFetchActive());
  // The call itself has to wait for the fetch to end: the next check follows directly, with no
  // events served in between.
  EXPECT_TRUE(dialog_->EndRunForShutdown());
  EXPECT_FALSE(DataFetchActive());
}

// Kept at namespace scope because the shift query is a plain function and cannot capture a local.
bool g_shiftHeld = false;
bool ShiftHeldForTest() { return g_shiftHeld; }

TEST_F(ConnectControlTest, ReorganizeIsAskedOnlyWithShiftHeld) {
  RecordHeaderSource src;
  src.startTime = 500 * kTicksPerSecond;
  src.networkType = 1;
  src.pageSizeIndex = 1;
  src.nodeMap = DefaultNodeMap();
  const std::string path = dir_.File("reorganize.qar");
  {
    ParamsWriteLock w;
    g_Parameters.OperatingMode = MODE_SIMULATION;
    SetParamText(g_Parameters.SimulationFileName, path);
  }
  dialog_->Connection().SetShiftQuery(&ShiftHeldForTest);
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    // Written anew for each pass, so the second does not depend on what the first left of the
    // file.
    WriteReplayFile("reorganize.qar", src);
    g_shiftHeld = shift;
    QString asked;
    // Queued before OnConnect because the question is modal and holds that call. The timer fires
    // in the box's own event loop and answers it. Without shift there is no box, the timer finds
    // none in the wait below, and `asked` stays empty.
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
      }
    });
    dialog_->OnConnect();
    // The spy counts over both passes: one end after the first, two after the second.
    ASSERT_TRUE(WaitFor([&] { return ended.count() == (shift ? 2 : 1); }));
    EXPECT_EQ(asked, shift ? "Reorganize record file?" : "");
    EXPECT_EQ(g_bReorganizeRecordFile.load(), shift ? 1u : 0u);
  }
  // TearDown does not reset these two globals, so it is done here.
  g_shiftHeld = false;
  g_bReorganizeRecordFile.store(0);
}

TEST_F(ConnectControlTest, OnlineStartSetsUpTheAdapterAndAStopReturnsAtOnce) {
  LoggingAdapter* adapter = OpenEmulator();
  SetMode(MODE_ONLINE);
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  dialog_->OnConnect();
  ASSERT_EQ(g_ConnectState.load(), RUN_ONLINE);
  EXPECT_TRUE(DataFetchActive());
  EXPECT_NE(dialog_->ControlAs<QPushButton>(IDC_CONNECT)->text(), "&Connect");

  // Reset, bit rate, speed, alarm output, event mask; then the fetch
  // thread's own reset and the data; nothing else in between.
  auto readsData = [adapter] {
    const std::vector<uint32_t> calls = adapter->Calls();
    return std::find(calls.begin(), calls.end(), kFnGetData) != calls.end();
  };
  ASSERT_TRUE(WaitFor(readsData));
  // The requests before the first data block, without the registrations, so the order of the setup
  // can be compared exactly. The last reset in the list is the fetch thread's own.
  std::vector<uint32_t> setup;
  for (uint32_t c : adapter->Calls()) {
    if (c == kFnGetData) break;
    if (c != kFnRegister) setup.push_back(c);
  }
  EXPECT_EQ(setup, (std::vector<uint32_t>{kFnReset, kFnGetBitRate, kFnSetSpeed, kFnGetAlarmOutput,
                                          kFnSetEventMask, kFnReset}));

  // The stop: flag set, connect disabled, the info window, no wait.
  dialog_->OnConnectDisconnectKey();
  EXPECT_TRUE(dialog_->Connection().Stopping());
  EXPECT_FALSE(dialog_->Control(IDC_CONNECT)->isEnabled());
  ASSERT_NE(dialog_->Connection().StopInfoWindow(), nullptr);
  EXPECT_TRUE(dialog_->Connection().StopInfoWindow()->isVisible());
  dialog_->OnConnect();  // ignored while stopping
  // No events have been served since the stop, so its end cannot have arrived. This shows that the
  // stop did not wait for it.
  EXPECT_EQ(ended.count(), 0);

  ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  EXPECT_FALSE(dialog_->Connection().Stopping());
  EXPECT_TRUE(dialog_->Control(IDC_CONNECT)->isEnabled());
  // The stop request is the last one the adapter gets, so no data is asked for after it.
  EXPECT_EQ(adapter->Calls().back(), static_cast<uint32_t>(kFnStop));

  // An immediate reconnect runs on.
  adapter->ClearCalls();
  dialog_->OnConnect();
  ASSERT_EQ(g_ConnectState.load(), RUN_ONLINE);
  // Counts the data requests of the new run. Twenty of them show that it keeps fetching and is not
  // ended by a stop flag left from the run before.
  const auto blocks = [&] {
    const std::vector<uint32_t> c = adapter->Calls();
    return std::count(c.begin(), c.end(), static_cast<uint32_t>(kFnGetData));
  };
  ASSERT_TRUE(WaitFor([&] { return blocks() >= 20; }));
  EXPECT_TRUE(DataFetchActive());
  EXPECT_EQ(g_ConnectState.load(), RUN_ONLINE);
  // Still the one end from before: the second run has not ended by itself.
  EXPECT_EQ(ended.count(), 1);
  dialog_->OnConnect();
  ASSERT_TRUE(WaitFor([&] { return ended.count() == 2; }));
}

TEST_F(ConnectControlTest, AWrongBitRateIsOfferedAndTakenOnYes) {
  OpenEmulator();  // the network runs at 2.5 MBit/s
  SetMode(MODE_ONLINE);
  // Cancel comes first because it leaves the state idle with index 5 kept, ready for another try.
  // Yes takes the detected index 2 and leaves a run going, which is stopped after the loop.
  for (const auto& [button, started, index] :
       {std::tuple{QMessageBox::Cancel, false, 5u}, std::tuple{QMessageBox::Yes, true, 2u}}) {
    {
      ParamsWriteLock w;
      g_Parameters.BitRateIndex = 5;
    }
    QString asked;
    QTimer::singleShot(0, [&, button = button] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        asked = box->text();
        box->button(button)->click();
      }
    });
    dialog_->OnConnect();
    EXPECT_EQ(asked, "Wrong bit rate set.\nDetected:  2.5 MBit/s\nUse detected?");
    EXPECT_EQ(g_ConnectState.load(), started ? RUN_ONLINE : RUN_IDLE);
    EXPECT_EQ(g_Parameters.BitRateIndex, index);
  }
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  dialog_->OnConnect();
  ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));
}

TEST_F(ConnectControlTest, SettingsOutsideTheirRangesNeverReachTheAdapter) {
  LoggingAdapter* adapter = OpenEmulator();  // the network runs at 2.5 MBit/s
  SetMode(MODE_ONLINE);
  {
    // As a parameter file may hold them; kept, they made the speed word 0x7C.
    ParamsWriteLock w;
    // 12 also differs from the detected rate, so the question comes first. Answering No keeps the
    // 12, and only then does the range check refuse the start.
    g_Parameters.BitRateIndex = 12;
    g_Parameters.ExtTimeoutIndex = 7;
  }
  QString asked;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = box->text();
      box->button(QMessageBox::No)->click();
    }
  });
  dialog_->OnConnect();
  EXPECT_EQ(asked, "Wrong bit rate set.\nDetected:  2.5 MBit/s\nUse detected?");
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  EXPECT_FALSE(DataFetchActive());
  // The list ends with the detection: both refused settings would have gone out in later requests.
  const std::vector<uint32_t> calls = adapter->Calls();
  EXPECT_EQ(calls, (std::vector<uint32_t>{kFnReset, kFnGetBitRate}));  // no speed word, no event mask
  ASSERT_TRUE(WaitFor([&] { return host_.MessageBoxShown() != nullptr; }));
  EXPECT_EQ(MessageText(), "Bit rate index 12 is out of range (0 to 9).\nChoose a bit rate in the settings.");
  EXPECT_EQ(dialog_->ControlAs<QPushButton>(IDC_CONNECT)->text(), "&Connect");
}

TEST_F(ConnectControlTest, ADetectedCodeOutsideTheNameTableShowsAsUnspecified) {
  LoggingAdapter* adapter = OpenEmulator();
  // Set before the connect, since the adapter reads it without a lock.
  adapter->detected = 0x20;
  SetMode(MODE_ONLINE);
  QString asked;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = box->text();
      box->button(QMessageBox::Yes)->click();
    }
  });
  dialog_->OnConnect();
  EXPECT_EQ(asked, "Wrong bit rate set.\nDetected:  Unspecified bit rate\nUse detected?");
  // Yes starts the run all the same, with the setting as it was.
  EXPECT_EQ(g_Parameters.BitRateIndex, 2u);  // a code without a name is not taken
  EXPECT_EQ(g_ConnectState.load(), RUN_ONLINE);
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  dialog_->OnConnect();
  ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));
}

TEST_F(ConnectControlTest, AReplayMarksTheRowsItsFileDidNotCapture) {
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  // Each pair is what a file header says about its capture. A mark of 0 means captured and 3 means
  // not: {false, true} gives 3 for the ITT rows and 0 for the first-node rows.
  const struct { bool allItt, firstNode; } files[] = {{false, true}, {true, false}, {true, true}};
  for (const auto& f : files) {
    SCOPED_TRACE(testing::Message() << f.allItt << f.firstNode);
    RecordHeaderSource src;
    src.startTime = 500 * kTicksPerSecond;
    src.networkType = 1;
    src.pageSizeIndex = 1;
    src.nodeMap = DefaultNodeMap();
    src.ittAlwaysOn = f.allItt;
    src.ittFirstNodeAlwaysOn = f.firstNode;
    const std::string path = WriteReplayFile("capture.qar", src);
    {
      ParamsWriteLock w;
      g_Parameters.OperatingMode = MODE_SIMULATION;
      g_Parameters.IttAlwaysOn = 1;  // the settings do not count in a replay
      g_Parameters.IttFirstNodeAlwaysOn = 1;
      SetParamText(g_Parameters.SimulationFileName, path);
    }
    dialog_->OnSimul();  // the file's header
    // The spy outlives the loop, so each pass waits for one more end than it found.
    const int before = ended.count();
    dialog_->OnConnect();
    ASSERT_TRUE(WaitFor([&] { return ended.count() == before + 1; }));
    const uint32_t itt = f.allItt ? 0 : 3;
    const uint32_t first = f.firstNode ? 0 : 3;
    EXPECT_EQ(StatMark(g_StatGlobal[GS_ITT]), itt);
    // The file's node list is empty, yet the rows of node 7 are marked, so marking does not depend
    // on the nodes present.
    EXPECT_EQ(StatMark(g_StatNode[7][NS_ITT_RX]), itt);
    EXPECT_EQ(StatMark(g_StatGlobal[GS_ITT_FIRST_NODE]), first);
    // Round trip and load follow the first-node flag, not the one for all ITTs.
    EXPECT_EQ(StatMark(g_StatGlobal[GS_ROUNDTRIP_MAX]), first);
    for (int row : {NS_LOAD_ACTUAL, NS_LOAD_AVG, NS_LOAD_PEAK}) EXPECT_EQ(StatMark(g_StatNode[200][row]), first);
  }
}

TEST_F(ConnectControlTest, APluginRequestTogglesTheRun) {
  OpenEmulator();
  SetMode(MODE_ONLINE);
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  host_.RequestRunControl({0});
  // The request is carried out later from the event loop, so each effect is waited for. The same
  // request starts the run and then stops it.
  ASSERT_TRUE(WaitFor([] { return g_ConnectState.load() == RUN_ONLINE; }));
  host_.RequestRunControl({0});
  ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
}

TEST_F(ConnectControlTest, ARecordFileOfAnOnlineRunCarriesTheAdaptersIdentity) {
  // The adapter as the start-up brings it up, with its own versions and serial.
  struct Restore {
    std::string programDir = ProgramDir();
    // Runs even when an ASSERT leaves the test early, so the provider, program folder and identity
    // do not reach later tests.
    ~Restore() {
      SetDeviceProvider(nullptr);
      SetProgramDirForTesting(programDir);
      g_AdapterIdentity.Set(AdapterIdentity{});
    }
  } restore;
  SetProgramDirForTesting(dir_.Path().string());
  ASSERT_TRUE(emu::WriteEmulatorImagesTo(dir_.Path().string()));
  const emu::ScenarioParse parsed = emu::ParseScenario(
      "nodes 1 2 3\ndriver-version 0x0104\nfpga-version 0x0121\nhardware-version 0x0203\nserial 24955123\n");
  ASSERT_TRUE(parsed.scenario);
  // The scenario is captured by value, so the provider does not depend on `parsed`. Each open gets
  // a new adapter, and a name other than the USB one is reported as not found.
  SetDeviceProvider([scenario = *parsed.scenario](std::string_view name) -> DeviceOpenResult {
    if (name != "velmoran-usb") return {nullptr, DeviceOpenError::NotFound, {}};
    return {std::make_unique<emu::EmulatedAdapter>(emu::AdapterVariant::Usb, scenario), DeviceOpenError::None, {}};
  });
  ASSERT_TRUE(BringUpAnalyzerAdapter(kMainWindow));
  dialog_->SetAdapterUsable(true);
  const std::string path = dir_.File("online.qar");
  {
    ParamsWriteLock w;
    g_Parameters.OperatingMode = MODE_ONLINE;
    g_Parameters.RecordToFile = 1;
    g_Parameters.RecordAutoName = 0;
    SetParamText(g_Parameters.RecordFileName, path);
  }
  // Enough space for the recording to start without a disk message.
  g_injectedSpace = DiskSpace{1ull << 40, 1ull << 40};
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  dialog_->OnConnect();
  ASSERT_EQ(g_ConnectState.load(), RUN_ONLINE);
  const uint64_t start = g_TimeBase.load();
  // Waits until the time base has moved on by a quarter of a second, so the run has really taken
  // in data before it is stopped.
  ASSERT_TRUE(WaitFor([&] { return g_TimeBase.load() > start + kTicksPerSecond / 4; }));
  dialog_->OnConnect();
  // The file is read only after the run has ended, when nothing writes to it any more.
  ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));

  // Closes the file on a failed ASSERT too. If the open failed, fclose is not called, as
  // unique_ptr skips its deleter for null.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  ASSERT_TRUE(file);
  S_FILE_INFO info{};
  NodeMapTable nodeMap{};
  ASSERT_TRUE(ParseRecordFileHeader(file.get(), info, nodeMap));
  EXPECT_EQ(info.DriverVersion, 0x0104);
  EXPECT_EQ(info.FpgaVersion, 0x0121);
  EXPECT_EQ(info.HardwareVersion, 0x0203);
  EXPECT_EQ(info.Serial, 24955123u);
  EXPECT_EQ(info.FpgaAccess, 1);
  EXPECT_EQ(info.ComAccess, 1);
}

TEST_F(ConnectControlTest, RecordingFollowsConnectOnlyWhenARunStarted) {
  ASSERT_TRUE(CreateProgramApeRing(1000, std::nullopt).created);
  RegisterProtocolMonitor();
  ASSERT_TRUE(dialog_->Monitors().Open(MonitorKind::ProtocolMonitor));
  {
    ParamsWriteLock w;
    g_Parameters.RecordingFollowsConnect = 1;
  }
  // Cleared first, so a 1 seen later can only come from a connect in this test.
  g_bApeRecording.store(0);

  // A recording start refused for its disk: the monitor does not record.
  {
    ParamsWriteLock w;
    g_Parameters.OperatingMode = MODE_ONLINE;
    g_Parameters.RecordToFile = 1;
  }
  // 1,000,000 bytes are below the 5 MB limit, so the start is refused.
  g_injectedSpace = DiskSpace{1'000'000, 1ull << 40};
  dialog_->OnConnect();
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  EXPECT_EQ(g_bApeRecording.load(), 0u);

  // A replay that starts: the monitor records.
  RecordHeaderSource src;
  src.startTime = 500 * kTicksPerSecond;
  src.networkType = 1;
  src.pageSizeIndex = 1;
  src.nodeMap = DefaultNodeMap();
  const std::string path = WriteReplayFile("follow.qar", src);
  {
    ParamsWriteLock w;
    // Recording to a file is still on and the disk still too full, yet the replay starts: these
    // refuse an online start but not a replay.
    g_Parameters.OperatingMode = MODE_SIMULATION;
    SetParamText(g_Parameters.SimulationFileName, path);
  }
  QSignalSpy ended(&dialog_->Connection(), &CConnectControl::runEnded);
  dialog_->OnConnect();
  // Set within OnConnect, so it can be checked before the replay has run out.
  EXPECT_EQ(g_bApeRecording.load(), 1u);
  ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));

  // The monitors close first and pending events are served, so no window is left to use the ring
  // when it is destroyed. The factory is then unregistered for later tests.
  dialog_->Monitors().CloseAll();
  QTest::qWait(1);
  g_bApeRecording.store(0);
  DestroyApeRing();
  RegisterMonitorFactory(MonitorKind::ProtocolMonitor, nullptr);
}

}  // namespace
}  // namespace vx::ui
