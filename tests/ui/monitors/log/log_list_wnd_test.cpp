#include "monitors/log/log_list_wnd.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "ui/monitors/log/log_test_support.h"
#include "monitors/log/log_list_model.h"
#include "monitors/log/log_list_view.h"
#include "monitors/log/log_string_ids.h"
#include "core/recording_host.h"
#include "core/text_format.h"
#include "files/node_map.h"
#include "monitors/log/log_export.h"
#include "settings/log_properties.h"
#include "settings/log_view_filter_properties.h"

namespace vx::ui {
namespace {

class LogListWndTest : public test::LogFixture {
 protected:
  // The window with its machine driven by the test: each Pump is one tick.
  CLogListWnd& Open() {
    wnd_ = std::make_unique<CLogListWnd>();
    wnd_->Machine().Stop();
    wnd_->Machine().SetClock([] { return int64_t{0}; });  // every tick may read until it has to wait
    return *wnd_;
  }
  void Pump(int ticks = 3) {
    for (int i = 0; i < ticks; ++i) wnd_->Machine().Tick();
  }
  CLogListModel& Model() { return *wnd_->Model(); }
  uint32_t Number(int row) { return *Model().NumberAt(row); }
  void TearDown() override {
    wnd_.reset();
    test::LogFixture::TearDown();
  }
  std::unique_ptr<CLogListWnd> wnd_;
};

TEST_F(LogListWndTest, PagesOverALogOf25000Entries) {
  OpenLog();
  Append(25'000, 1'000'000);
  Open();
  Pump();
  ASSERT_EQ(wnd_->PageCombo()->count(), 3);
  EXPECT_EQ(Model().rowCount(), 10'000);
  EXPECT_EQ(Number(0), 0u);
  EXPECT_EQ(Number(9'999), 9'999u);
  EXPECT_EQ(wnd_->Machine().CurrentState(), LogUpdateMachine::kPaused);  // a full page waits

  wnd_->OnPageSelChange(2);
  Pump();
  ASSERT_EQ(Model().rowCount(), 5'000);
  EXPECT_EQ(Number(0), 20'000u);
  EXPECT_EQ(Number(4'999), 24'999u);
  EXPECT_EQ(Model().CellText(0, LogColumn::Sender), QString::number(20'000 % 250 + 1));

  wnd_->OnPageSelChange(1);
  Pump();
  ASSERT_EQ(Model().rowCount(), 10'000);
  EXPECT_EQ(Number(0), 10'000u);
  const auto pages = g_Log.Pages();
  EXPECT_EQ(wnd_->PageCombo()->itemText(1), CLogListWnd::PageText(pages[1].FirstTime, pages[1].LastTime));
  EXPECT_EQ(wnd_->PageCombo()->currentIndex(), 1);
}

TEST_F(LogListWndTest, EntriesArrivingWithinOneTickLandOnTheirPages) {
  OpenLog();
  Append(1, 1'000'000, 0, LOG_LOGSTART);
  Open();
  Pump();
  EXPECT_EQ(Model().rowCount(), 1);
  EXPECT_EQ(wnd_->PageCombo()->count(), 1);

  Append(15'000, 2'000'000);
  Pump(1);
  EXPECT_EQ(Model().rowCount(), 10'000);
  EXPECT_EQ(Number(9'999), 9'999u);
  Pump(2);
  EXPECT_EQ(wnd_->PageCombo()->count(), 2);  // exactly one text per page
  EXPECT_EQ(Model().rowCount(), 10'000);     // the shown page stays without "newest visible"

  wnd_->OnNewestVisible();  // on: the list follows the newest page
  Pump();
  ASSERT_EQ(Model().rowCount(), 5'001);
  EXPECT_EQ(Number(0), 10'000u);
  EXPECT_EQ(Number(5'000), 15'000u);
  EXPECT_EQ(wnd_->PageCombo()->currentIndex(), 1);

  // Growing into a third page moves the list there, the combo gains a text.
  Append(5'000, 9'000'000);
  Pump();
  EXPECT_EQ(wnd_->PageCombo()->count(), 3);
  EXPECT_EQ(Number(0), 20'000u);
  EXPECT_EQ(Model().rowCount(), 1);

  // An older page chosen by the user stays while the log grows.
  wnd_->OnPageSelChange(0);
  Pump();
  Append(10'000, 20'000'000);
  Pump();
  EXPECT_EQ(wnd_->PageCombo()->count(), 4);
  EXPECT_EQ(wnd_->Machine().CurrentPage(), 0u);
  EXPECT_EQ(Number(0), 0u);
}

TEST_F(LogListWndTest, AnEntryThatCannotBeReadYetIsTriedAgainAtTheNextTick) {
  OpenLog();
  Append(3, 1'000'000);
  g_LogItemCount.store(4);  // one more than the file holds
  Open();
  EXPECT_EQ(wnd_->Machine().Tick(), LogUpdateMachine::kPollMs);  // waits, no busy loop
  EXPECT_EQ(Model().rowCount(), 3);
  const uint64_t reads = wnd_->Machine().EntriesRead();
  EXPECT_EQ(wnd_->Machine().Tick(), LogUpdateMachine::kPollMs);
  EXPECT_EQ(wnd_->Machine().EntriesRead(), reads);
  S_LOG_ENTRY e{5'000'000, LOG_RECON};
  ASSERT_TRUE(g_Log.Write(e, LogFilter{true, 0xF}));  // now it is there
  Pump(1);
  ASSERT_EQ(Model().rowCount(), 4);
  EXPECT_EQ(Number(3), 3u);
}

TEST_F(LogListWndTest, ViewFilterByClassShowsOnlyThatClassWithTheEntriesNumbers) {
  OpenLog();
  for (int i = 0; i < 30; ++i) {
    const uint32_t types[] = {LOG_NODE_IN, LOG_RECON, LOG_CRC_ERROR};
    S_LOG_ENTRY e{1'000'000u + static_cast<uint64_t>(i), types[i % 3]};
    ASSERT_TRUE(WriteLogEntry(e, LogFilter{true, 0xF}));
  }
  Open();
  Pump();
  EXPECT_EQ(Model().rowCount(), 30);
  ui::CLogViewFilterProperties dlg(0);
  dlg.MoveClass(LOGCLASS_ERROR, true);
  wnd_->ApplyViewFilter(dlg.Filter());
  EXPECT_EQ(g_Parameters.LogViewFilter, dlg.Filter());
  Pump();
  ASSERT_EQ(Model().rowCount(), 10);
  for (int r = 0; r < 10; ++r) EXPECT_EQ(Number(r), static_cast<uint32_t>(3 * r + 2));
  EXPECT_EQ(Model().CellText(0, LogColumn::EventType), "CRC-Error");
}

TEST_F(LogListWndTest, NodeIdModeRefillsTheShownPageInTheNewFormat) {
  OpenLog();
  Append(25'000, 1'000'000);
  Open();
  Pump();
  wnd_->OnPageSelChange(2);
  Pump();
  emit wnd_->View()->nodeIdColumnClicked();  // a click on "ID/Sender": decimal -> hexadecimal
  EXPECT_EQ(g_Parameters.LogIdDisplayMode, kLogIdHex);
  EXPECT_EQ(Model().rowCount(), 0);  // cleared at once
  Pump();
  ASSERT_EQ(Model().rowCount(), 5'000);
  EXPECT_EQ(Number(0), 20'000u);
  EXPECT_EQ(Model().CellText(0, LogColumn::Sender), "0x01");
  EXPECT_TRUE(wnd_->Action(log_ids::kCmdNodeIdHex)->isChecked());
}

TEST_F(LogListWndTest, ARunStartedWhileTheWindowShows25000EntriesRestartsTheList) {
  OpenLog();
  Append(25'000, 1'000'000);
  Open();
  Pump();
  wnd_->OnPageSelChange(2);
  Pump();
  ASSERT_EQ(Number(0), 20'000u);

  // The run's start as the fetch thread does it: the log emptied and
  // reopened, a new first page, "Logstart".
  g_ConnectState.store(RUN_ONLINE);
  g_Log.Close();
  g_LogItemCount.store(0);
  uint32_t count = 0;
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), &count, false));
  g_Log.ResetPages(50'000'000);
  Append(1, 50'000'000, 0, LOG_LOGSTART);
  Append(4, 50'000'100);
  Pump();
  ASSERT_EQ(Model().rowCount(), 5);
  EXPECT_EQ(Number(0), 0u);
  EXPECT_EQ(Model().CellText(0, LogColumn::EventType), "Logstart");
  EXPECT_EQ(wnd_->Machine().CurrentPage(), 0u);
  EXPECT_EQ(wnd_->PageCombo()->count(), 1);
  EXPECT_FALSE(wnd_->Action(log_ids::kCmdLoad)->isEnabled());  // the toolbar follows the run
  EXPECT_FALSE(wnd_->Action(log_ids::kCmdSave)->isEnabled());
  EXPECT_TRUE(wnd_->Action(log_ids::kCmdViewFilter)->isEnabled());
  EXPECT_TRUE(wnd_->Action(log_ids::kCmdSyncToApe)->isEnabled());

  // The host's notice that follows changes nothing more.
  wnd_->OnLogReset(static_cast<int32_t>(g_Log.Generation()));
  Pump();
  EXPECT_EQ(Model().rowCount(), 5);
}

TEST_F(LogListWndTest, TheMachineDoesNoWorkWithTheWindowClosed) {
  OpenLog();
  Append(10, 1'000'000);
  auto* wnd = new CLogListWnd;
  wnd->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<CLogListWnd> alive(wnd);
  QSignalSpy rows(wnd->Model(), &QAbstractItemModel::rowsInserted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Model()->rowCount() == 10; }, 5000));
  EXPECT_TRUE(wnd->Machine().Running());
  wnd->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  const int before = static_cast<int>(rows.count());
  Append(10, 2'000'000);
  QTest::qWait(300);
  EXPECT_EQ(rows.count(), before);
}

TEST_F(LogListWndTest, LoadShowsAnotherLogFromItsFirstEntryAndAFailedLoadKeepsTheView) {
  OpenLog();
  Append(5, 1'000'000);
  std::vector<S_LOG_ENTRY> other;
  for (uint32_t i = 0; i < 12'000; ++i) other.push_back(S_LOG_ENTRY{7'000'000u + i, LOG_RECON});
  const std::string file = WriteLogFile("other.qal", other);
  Open();
  Pump();
  ASSERT_TRUE(wnd_->LoadLog(QString::fromStdString(file)));
  Pump();
  EXPECT_EQ(wnd_->FileNameEdit()->text(), QString::fromStdString(file));
  EXPECT_EQ(wnd_->PageCombo()->count(), 2);
  EXPECT_EQ(Model().rowCount(), 10'000);
  EXPECT_EQ(Model().CellText(0, LogColumn::EventType), "Reconfiguration");
  EXPECT_EQ(g_LogItemCount.load(), 12'000u);

  // A missing file and a file that is no log (a node map, an empty file)
  // change nothing: the loaded log stays open and shown.
  const std::string nodeMap = dir_.File("nodes.qnm");
  ASSERT_TRUE(SaveNodeAliasFile(nodeMap, DefaultNodeMap()));
  const std::string empty = WriteLogFile("empty.qal", {});
  for (const std::string& bad : {dir_.File("missing.qal"), nodeMap, empty}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(wnd_->LoadLog(QString::fromStdString(bad)));
    Pump();
    EXPECT_EQ(wnd_->FileNameEdit()->text(), QString::fromStdString(file));
    EXPECT_EQ(wnd_->PageCombo()->count(), 2);
    EXPECT_EQ(Model().rowCount(), 10'000);
    EXPECT_EQ(Model().CellText(0, LogColumn::EventType), "Reconfiguration");
    EXPECT_EQ(g_Log.Path(), file);
    EXPECT_EQ(g_LogItemCount.load(), 12'000u);
    EXPECT_TRUE(wnd_->Action(log_ids::kCmdSave)->isEnabled());
  }
}

// A log whose end a crash zeroed shows its entries up to the zeros.
TEST_F(LogListWndTest, ALogWithAZeroedEndShowsItsEntriesUpToTheZeros) {
  OpenLog();
  std::vector<S_LOG_ENTRY> entries;
  for (uint32_t i = 0; i < 700; ++i) entries.push_back(S_LOG_ENTRY{5'000'000u + i, LOG_RECON});
  entries.resize(entries.size() + 171);  // 4 KB of zeros, and the entry they begin in
  const std::string file = WriteLogFile("crashed.qal", entries);
  Open();
  Pump();
  ASSERT_TRUE(wnd_->LoadLog(QString::fromStdString(file)));
  Pump();
  EXPECT_EQ(wnd_->FileNameEdit()->text(), QString::fromStdString(file));
  EXPECT_EQ(g_LogItemCount.load(), 700u);
  EXPECT_EQ(Model().rowCount(), 700);
  EXPECT_EQ(Model().CellText(699, LogColumn::EventType), "Reconfiguration");
}

// A log damaged inside shows its entries on both sides of the damage and
// nothing of it: the rows go on in number where the damage was, the pages,
// the export and the search by time see the same entries, and the box says
// how many entries were left out and where.
TEST_F(LogListWndTest, ALogDamagedInsideShowsTheEntriesOnBothSidesAndSaysWhere) {
  OpenLog();
  Append(5, 1'000'000);
  constexpr uint32_t kFile = 12'000;
  auto time = [](uint64_t fileEntry) { return 7'000'000'000u + fileEntry * 1'000; };
  std::vector<S_LOG_ENTRY> entries;
  for (uint32_t i = 0; i < kFile; ++i) {
    entries.push_back(S_LOG_ENTRY{time(i), LOG_NODE_IN});
    entries.back().Param2 = LogNode(static_cast<uint8_t>(i % 250 + 1));
  }
  std::string file = WriteLogFile("damaged.qal", entries);
  {
    // 4 KB of garbage from the type of entry 4,000 (entries 4,000-4,170) and
    // a type of no log entry at 11,500.
    std::vector<uint8_t> bytes(kFile * kLogEntrySize);
    for (uint32_t i = 0; i < kFile; ++i) vx::WriteLogEntry(entries[i], bytes.data() + i * kLogEntrySize);
    for (std::size_t i = 0; i < 4'096; ++i) bytes[4'000 * kLogEntrySize + 8 + i] = static_cast<uint8_t>(0x35 + i * 7);
    bytes[11'500 * kLogEntrySize + 11] = 0x40;  // bit 30 beside bit 1
    test::WriteAll(file, bytes);
  }
  RecordingHost host;
  SetHost(&host);
  Open();
  Pump();
  const bool loaded = wnd_->LoadLog(QString::fromStdString(file));
  SetHost(nullptr);
  ASSERT_TRUE(loaded);
  Pump();
  const auto boxes = host.CallsOf(HostCall::Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "The log file is damaged inside:\n172 entries were left out:\n"
            "file entries 4000-4170, between entries 3999 and 4000 of the list\n"
            "file entry 11500, between entries 11328 and 11329 of the list.");

  constexpr uint32_t kShown = kFile - 172;
  EXPECT_EQ(g_LogItemCount.load(), kShown);
  ASSERT_EQ(wnd_->PageCombo()->count(), 2);
  auto stamp = [&](uint64_t fileEntry) { return QString::fromStdString(FormatTimeStamp(time(fileEntry), true)); };
  // Page 1: the rows on both sides of the garbage, in number.
  ASSERT_EQ(Model().rowCount(), 10'000);
  EXPECT_EQ(Number(3'999), 3'999u);
  EXPECT_EQ(Model().CellText(3'999, LogColumn::Timestamp), stamp(3'999));
  EXPECT_EQ(Number(4'000), 4'000u);
  EXPECT_EQ(Model().CellText(4'000, LogColumn::Timestamp), stamp(4'171));
  EXPECT_EQ(Model().CellText(4'000, LogColumn::Sender), QString::number(4'171 % 250 + 1));
  // Page 2: its first row is the 10,000th entry shown, the bad entry is gone.
  wnd_->OnPageSelChange(1);
  Pump();
  ASSERT_EQ(Model().rowCount(), static_cast<int>(kShown - 10'000));
  EXPECT_EQ(Number(0), 10'000u);
  EXPECT_EQ(Model().CellText(0, LogColumn::Timestamp), stamp(10'171));
  EXPECT_EQ(Model().CellText(1'328, LogColumn::Timestamp), stamp(11'499));
  EXPECT_EQ(Model().CellText(1'329, LogColumn::Timestamp), stamp(11'501));
  EXPECT_EQ(Model().CellText(static_cast<int>(kShown - 10'001), LogColumn::Timestamp), stamp(kFile - 1));
  const auto pages = g_Log.Pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].FirstTime, time(10'171));
  EXPECT_EQ(pages[1].LastTime, time(kFile - 1));
  // Every row shown is a log entry: a "Node in" of the file's times.
  for (int row = 0; row < Model().rowCount(); ++row) {
    const S_LOG_ENTRY e = *Model().EntryAt(row);
    ASSERT_EQ(e.Type, uint32_t{LOG_NODE_IN}) << row;
    ASSERT_TRUE(e.Time >= time(0) && e.Time <= time(kFile - 1) && e.Time % 1'000 == 0) << row;
  }
  // The search by time finds an entry after the garbage by its new number.
  EXPECT_EQ(FindLogEntryAtTime(g_Log, kShown, time(4'171)), 4'000);
  EXPECT_EQ(FindLogEntryAtTime(g_Log, kShown, time(4'100)), 3'999);
}

TEST_F(LogListWndTest, LoadSaveSettingsAndPrintWaitForIdleButNotTheViewFilterOrSync) {
  OpenLog();
  Open();
  for (uint32_t state : {RUN_ONLINE, RUN_SIMULATION}) {
    g_ConnectState.store(state);
    wnd_->UpdateToolbar();
    for (uint32_t id : {log_ids::kCmdLoad, log_ids::kCmdSave, log_ids::kCmdSettings, log_ids::kCmdPrint})
      EXPECT_FALSE(wnd_->Action(id)->isEnabled()) << id;
    EXPECT_TRUE(wnd_->Action(log_ids::kCmdViewFilter)->isEnabled());
    EXPECT_FALSE(wnd_->LoadLog(QString::fromStdString(path_)));
  }
  g_ConnectState.store(RUN_IDLE);
  wnd_->UpdateToolbar();
  for (uint32_t id : {log_ids::kCmdLoad, log_ids::kCmdSave, log_ids::kCmdSettings, log_ids::kCmdPrint})
    EXPECT_TRUE(wnd_->Action(id)->isEnabled()) << id;
  EXPECT_FALSE(wnd_->Action(log_ids::kCmdClear)->isEnabled());  // "Clear" has no handler
}

}  // namespace
}  // namespace vx::ui
