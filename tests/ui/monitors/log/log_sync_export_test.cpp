// The log window's synchronisation with the protocol monitor (both ways),
// its text export and its printing.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSignalSpy>

#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "main/monitor_registry.h"
#include "main/monitor_sync.h"
#include "core/text_format.h"
#include "files/node_map.h"
#include "ui/monitors/log/log_test_support.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_string_ids.h"
#include "monitors/log/log_export.h"
#include "monitors/log/log_list_model.h"
#include "monitors/log/log_list_view.h"
#include "monitors/log/log_list_wnd.h"
#include "monitors/log/log_monitor_registration.h"
#include "monitors/log/log_string_ids.h"
#include "settings/settings_texts.h"
#include "support/special_files.h"

namespace vx::ui {
namespace {

// Runs the log window and the protocol monitor on a real log file and a small ring, and checks how
// each selects the entry nearest in time to the other's selection, then what the log exports and
// prints. Both windows have their machines stopped, so data moves from file or ring into a list
// when a test ticks them by hand through Pump or ApeSettle. A test opens the log first, appends
// entries, opens the windows it needs and ticks again before it reads a selection that may need
// loading. Messages to the user are caught by a spy on the windows' informed signal, with the text
// as argument 0.
class LogWindowTest : public test::LogFixture {
 protected:
  // The base set-up comes first because it resets the whole parameter block to defaults, which
  // would overwrite the two filters set here. The base tear-down puts the saved block back, so
  // they need no restore of their own.
  void SetUp() override {
    test::LogFixture::SetUp();
    g_Parameters.ApeRecordFilter = 0xFF;
    g_Parameters.ApeViewFilter = 0xFF;
  }
  // The windows go before the base closes the log they read. The recording flag is cleared as
  // well, so a test that ended in the middle of a recording leaves no running state to the next
  // one.
  void TearDown() override {
    log_.reset();
    ape_.reset();
    g_bApeRecording.store(0);
    test::LogFixture::TearDown();
  }
  // Stopping the machine and fixing its clock at 0 leaves Pump as the means to advance it, so the
  // result doesn't depend on real time. Entries already in the log are taken up by the first Pump
  // here.
  CLogListWnd& OpenLogWindow() {
    log_ = std::make_unique<CLogListWnd>();
    log_->Machine().Stop();
    log_->Machine().SetClock([] { return int64_t{0}; });
    log_->resize(900, 600);
    Pump();
    return *log_;
  }
  // Needs log_ to be set: a test that gets its window from the registry has to tick that window
  // itself.
  void Pump() {
    for (int i = 0; i < 4; ++i) log_->Machine().Tick();
  }
  // A protocol monitor with n PACs recorded, times 1,000,000 + i x 1,000.
  CAPEListWnd& OpenMonitor(uint32_t n) {
    // The monitor keeps using ring_, which is declared before ape_ and so outlives it even without
    // the reset in TearDown.
    ape_ = std::make_unique<CAPEListWnd>(&ring_);
    ape_->Machine().Stop();
    // The clock reads now_ at each call, so the time ApeSettle adds is seen by the next tick.
    ape_->Machine().SetClock([this] { return now_; });
    ape_->resize(900, 600);
    // The same command starts and stops the recording, hence two triggers with the PACs stored
    // between them. With n = 0 nothing is recorded and the ring stays empty. With n = 50 the last
    // element has the time 1,049,000.
    if (n > 0) {
      ape_->Action(ape_ids::kCmdStartStop)->trigger();
      test::StorePacs(ring_, n, 1'000'000, true);
      ApeSettle();
      ape_->Action(ape_ids::kCmdStartStop)->trigger();
      ApeSettle();
    }
    return *ape_;
  }
  // Moves the clock on by what each tick returns, but by at least 1, so time advances even when a
  // tick returns 0 or less.
  void ApeSettle() {
    for (int i = 0; i < 40; ++i) now_ += std::max<int64_t>(ape_->Machine().Tick(), 1);
  }
  // Without a selection this gives UINT64_MAX, which can't be mistaken for element 0 or another
  // number a test expects.
  uint64_t ApeSelectedNumber() {
    const auto row = ape_->View()->GetSelectedElement();
    return row ? row->number : UINT64_MAX;
  }
  void SelectLogRow(int row) { log_->View()->SelectRow(row); }
  int LogSelectedRow() { return log_->View()->FirstSelectedRow(); }

  ApeRing ring_{1000};
  int64_t now_ = 0;
  std::unique_ptr<CAPEListWnd> ape_;
  std::unique_ptr<CLogListWnd> log_;
};

TEST_F(LogWindowTest, ProtocolMonitorSynchronisesToTheLogsSelectedEntryByTime) {
  OpenLog();
  const uint64_t times[] = {500'000, 1'005'000, 1'020'500, 9'000'000};
  for (uint64_t t : times) Append(1, t);
  OpenLogWindow();
  OpenMonitor(50);
  // Log entries exist but no row is selected yet; a missing log window gives the same answer.
  EXPECT_EQ(SyncProtocolMonitorToLog(*ape_, log_.get()), LogSyncResult::SelectFirst);
  EXPECT_EQ(SyncProtocolMonitorToLog(*ape_, nullptr), LogSyncResult::SelectFirst);

  struct Case {
    int row;
    LogSyncResult result;
    uint64_t number;
  };
  // The 50 elements span 1,000,000 to 1,049,000. Entry 1 at 1,005,000 meets element 5 exactly,
  // entry 2 at 1,020,500 lies between 20 and 21, and entries 0 and 3 fall outside the span, where
  // no nearest element is taken.
  const Case cases[] = {
      {1, LogSyncResult::Done, 5},          // the same time: that element
      {2, LogSyncResult::Done, 20},         // between two elements: the earlier
      {0, LogSyncResult::NotPossible, 0},   // before every element
      {3, LogSyncResult::NotPossible, 0},   // after every element
  };
  for (const Case& c : cases) {
    SelectLogRow(c.row);
    EXPECT_EQ(SyncProtocolMonitorToLog(*ape_, log_.get()), c.result) << c.row;
    if (c.result == LogSyncResult::Done) {
      // The monitor gets its ticks before the selection is read, as its machine doesn't run by
      // itself here.
      ApeSettle();
      EXPECT_EQ(ApeSelectedNumber(), c.number) << c.row;
    }
  }
}

TEST_F(LogWindowTest, TheMonitorsSyncCommandTellsWhenThereIsNoLogEntry) {
  OpenMonitor(20);
  // This monitor wasn't opened through the registry, so the test connects its command to the
  // synchronisation itself.
  ConnectProtocolMonitorSync(ape_.get());
  QSignalSpy told(ape_.get(), &CAPEListWnd::informed);
  ape_->Action(ape_ids::kCmdSyncToLog)->trigger();  // no log window open
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.at(0).at(0).toString(), "Select a log entry first");
  EXPECT_EQ(told.at(0).at(1).toString(), "Information");
}

TEST_F(LogWindowTest, TheLogWindowTheMainDialogOpensIsWiredForTheSynchronisation) {
  OpenLog();
  Append(1, 1'000'000);
  // The registrations are global and would outlast the test. A destructor undoes them even when an
  // ASSERT returns early, and since this object is declared before the registry, it does so after
  // the registry is gone.
  struct Registered {
    Registered() {
      RegisterLogWindow();
      RegisterMonitorSync();
    }
    ~Registered() {
      RegisterMonitorFactory(MonitorKind::Log, nullptr);
      SetMonitorSetUp(MonitorKind::Log, nullptr);
      SetMonitorSetUp(MonitorKind::ProtocolMonitor, nullptr);
    }
  } registered;
  QWidget owner;
  CMonitorRegistry registry(&owner);
  ASSERT_TRUE(registry.Open(MonitorKind::Log));
  auto* log = qobject_cast<CLogListWnd*>(registry.Window(MonitorKind::Log));
  ASSERT_NE(log, nullptr);
  // The registry owns this window and log_ stays null, so the steps of OpenLogWindow and Pump are
  // repeated on it directly.
  log->Machine().Stop();
  log->Machine().SetClock([] { return int64_t{0}; });
  for (int i = 0; i < 4; ++i) log->Machine().Tick();
  QSignalSpy told(log, &CLogListWnd::informed);
  log->Action(log_ids::kCmdSyncToApe)->trigger();  // no protocol monitor open
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.at(0).at(0).toString(), "Select a protocol item first");
  EXPECT_EQ(told.at(0).at(1).toString(), "Information");
  registry.CloseAll();
}

TEST_F(LogWindowTest, SynchronisingWithAnEmptyRingOrAnEmptyLogDoesNothing) {
  OpenLog();
  OpenLogWindow();
  OpenMonitor(0);
  // Nothing is selected either, yet the answer is Nothing and not SelectFirst: having no data
  // counts before having no selection.
  EXPECT_EQ(SyncProtocolMonitorToLog(*ape_, log_.get()), LogSyncResult::Nothing);
  QSignalSpy told(log_.get(), &CLogListWnd::informed);
  // The reading position is kept to show that a synchronisation without a target doesn't move it.
  const uint32_t next = log_->Machine().NextEntry();
  EXPECT_EQ(log_->SyncToTime(1'000'000), LogSyncResult::Nothing);
  EXPECT_EQ(told.count(), 0);
  EXPECT_EQ(log_->Machine().NextEntry(), next);
}

TEST_F(LogWindowTest, LogSynchronisesToTheProtocolMonitorsSelectedElementAcrossPages) {
  OpenLog();
  Append(25'000, 500'000, 10);  // times 500,000 .. 749,990
  Append(1, 1'010'000);         // entry 25,000: element 10's time
  Append(1, 1'020'400);         // between elements 20 and 21
  OpenLogWindow();
  OpenMonitor(50);
  QSignalSpy told(log_.get(), &CLogListWnd::informed);

  // Both sides hold data, so here the missing selection decides, and the user is told.
  EXPECT_EQ(SyncLogToProtocolMonitor(*log_, ape_.get()), LogSyncResult::SelectFirst);  // nothing selected
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.at(0).at(0).toString(), "Select a protocol item first");

  ape_->View()->SelectRowByNumber(10);
  SyncLogToProtocolMonitor(*log_, ape_.get());
  // The target may be on a page that isn't loaded, so the machine needs ticks before the row
  // exists and can be selected.
  Pump();
  EXPECT_EQ(log_->Machine().CurrentPage(), 2u);  // switched to the entry's page
  // Stops the test at -1, since the next line dereferences the number of that row.
  ASSERT_GE(LogSelectedRow(), 0);
  EXPECT_EQ(*log_->Model()->NumberAt(LogSelectedRow()), 25'000u);

  // Element 21 has the time 1,021,000, and the last entry is at 1,020,400.
  ape_->View()->SelectRowByNumber(21);  // after the log's last entry: the latest before it
  SyncLogToProtocolMonitor(*log_, ape_.get());
  Pump();
  EXPECT_EQ(*log_->Model()->NumberAt(LogSelectedRow()), 25'001u);

  // Element 0 has the time 1,000,000, which lies between entry 24,999 at 749,990 and entry 25,000
  // at 1,010,000.
  ape_->View()->SelectRowByNumber(0);  // before entry 25,000, after every other: entry 24,999
  SyncLogToProtocolMonitor(*log_, ape_.get());
  Pump();
  EXPECT_EQ(log_->Machine().CurrentPage(), 2u);
  EXPECT_EQ(*log_->Model()->NumberAt(LogSelectedRow()), 24'999u);
  // Still the one message from the start: a synchronisation that finds its entry says nothing.
  EXPECT_EQ(told.count(), 1);
}

TEST_F(LogWindowTest, SynchronisationFindsEntriesWhoseTimesGoBackwards) {
  // A log whose times go backwards in its second half: every entry is
  // still a candidate.
  const std::string file = WriteLogFile("backwards.qal", {{3'000, LOG_RECON},
                                                          {5'000, LOG_RECON},
                                                          {4'000, LOG_CRC_ERROR},
                                                          {1'000, LOG_RECON},
                                                          {4'500, LOG_NODE_IN}});
  OpenLogWindow();
  ASSERT_TRUE(log_->LoadLog(QString::fromStdString(file)));
  Pump();
  ASSERT_EQ(log_->Model()->rowCount(), 5);  // the list shows them all, in file order
  struct Case {
    uint64_t time;
    int64_t entry;
  };
  // The entry with the latest time not after the wanted one wins, wherever it stands: 4,700 gives
  // entry 4 at 4,500, although entry 1 at 5,000 comes earlier in the file. A search that relies on
  // rising times would miss this. Before all times the result is entry 0, not entry 3 with the
  // earliest time.
  for (const Case& c : {Case{4'000, 2}, Case{4'700, 4}, Case{1'500, 3}, Case{500, 0}, Case{9'999, 1}})
    EXPECT_EQ(FindLogEntryAtTime(g_Log, g_LogItemCount.load(), c.time), c.entry) << c.time;
  log_->SyncToTime(4'600);
  EXPECT_EQ(*log_->Model()->NumberAt(LogSelectedRow()), 4u);
}

TEST_F(LogWindowTest, SyncTargetHiddenByTheViewFilterIsReportedOnce) {
  OpenLog();
  Append(3, 1'000, 1000, LOG_NODE_IN);
  Append(1, 10'000, 0, LOG_CRC_ERROR);
  OpenLogWindow();
  // The filter is a mask of type bits, so clearing one bit hides entry 3 and leaves entries 0 to 2
  // in the list.
  log_->ApplyViewFilter(0xFFFFFFFF & ~LOG_CRC_ERROR);
  Pump();
  QSignalSpy told(log_.get(), &CLogListWnd::informed);
  // Entry 3 matches the time exactly. Being hidden, it is reported rather than replaced by its
  // visible neighbour, entry 2.
  EXPECT_EQ(log_->SyncToTime(10'000), LogSyncResult::NotVisible);
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.at(0).at(0).toString(), "Synchronized item not visible");
  EXPECT_FALSE(log_->View()->SelectByNumber(3));
}

// ---------------------------------------------------------------------------
// Export

std::vector<std::string> Lines(const std::string& path) {
  // Splits at CR LF and marks a rest without one, so that a missing line end fails the comparison:
  // "a\r\nb" gives "a" and "b<no CR LF>". A final CR LF adds no empty line, and an empty file
  // gives no lines.
  const std::vector<uint8_t> bytes = test::ReadAll(path);
  std::vector<std::string> lines;
  std::string text(bytes.begin(), bytes.end());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST_F(LogWindowTest, ExportWritesEveryEntryLineByLineAlsoWhenTimesGoBackwards) {
  S_LOG_ENTRY nodeIn{1'000'000'000'000'000ull, LOG_NODE_IN};
  nodeIn.Param2 = LogNode(0x2A);
  S_LOG_ENTRY timeout{nodeIn.Time + 10'000'000, LOG_TIMEOUT};
  timeout.Param1 = 0x02;  // ACK: an error entry
  timeout.Param2 = LogNode(0);
  timeout.Param3 = LogNode(7);
  // Earlier than the three entries before it, yet expected as the last line: the export keeps the
  // file's order and numbering.
  S_LOG_ENTRY backwards{nodeIn.Time - 10'000'000, LOG_RECON};
  const std::string file = WriteLogFile("export.qal", {S_LOG_ENTRY{nodeIn.Time, LOG_LOGSTART}, nodeIn, timeout, backwards});
  OpenLogWindow();
  ASSERT_TRUE(log_->LoadLog(QString::fromStdString(file)));
  // Set after the window has loaded the file, so the export has to use the mode in force when it
  // runs.
  g_Parameters.LogIdDisplayMode = kLogIdHex;
  const std::string out = dir_.File("export.txt");
  EXPECT_EQ(log_->SaveLog(QString::fromStdString(out)), LogExportResult::Written);
  const std::vector<std::string> lines = Lines(out);
  // Expected times come from the program's own formatter, so the test checks where the time stands
  // in the line and not how it is written.
  const std::string t0 = FormatTimeStamp(nodeIn.Time, true);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "0;LOGSTARTSTOP;Logstart;" + t0 + ";;;");
  EXPECT_EQ(lines[1], "1;INFO;Node in;" + t0 + ";0x2a;;");
  // Node 0 is written as "?", node 7 as 0x07 with two digits, and the last field names the bit set
  // in Param1.
  EXPECT_EQ(lines[2], "2;ERROR;Timeout;" + FormatTimeStamp(timeout.Time, true) + ";?;0x07;ACK");
  EXPECT_EQ(lines[3], "3;WARNING;Reconfiguration;" + FormatTimeStamp(backwards.Time, true) + ";;;");
}

TEST_F(LogWindowTest, ExportOfAnEmptyLogIsAnEmptyFileAndFailuresAreTold) {
  OpenLog();
  OpenLogWindow();
  QSignalSpy told(log_.get(), &CLogListWnd::informed);
  const std::string out = dir_.File("empty.txt");
  // An empty log is a success, not a failure: the file is created with no bytes, and the single
  // message counted below belongs to the missing folder.
  EXPECT_EQ(log_->SaveLog(QString::fromStdString(out)), LogExportResult::Written);
  EXPECT_TRUE(test::ReadAll(out).empty());
  EXPECT_EQ(log_->SaveLog(QString::fromStdString(dir_.File("no/such/folder.txt"))), LogExportResult::NotCreated);
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.at(0).at(0).toString(), "Exportfile not created");

  // Each line has well over 5 characters, so 20,000 of them can't fit into the limit of 100,000
  // bytes set below, and the write fails after the file was created.
  Append(20'000, 1'000'000);
  {
    // The limit has a block of its own, so it is in force for this one save and not for the code
    // after it.
    test::FileSizeLimit limit(100'000);
    EXPECT_EQ(log_->SaveLog(QString::fromStdString(dir_.File("full.txt"))), LogExportResult::WriteError);
  }
  ASSERT_EQ(told.count(), 2);
  EXPECT_EQ(told.at(1).at(0).toString(), "Write error (export) Disk full?");
}

TEST_F(LogWindowTest, ExportToAFifoOrDeviceIsRefusedNotWaitedOn) {
  OpenLog();
  OpenLogWindow();
  Append(10, 1'000'000);
  QSignalSpy told(log_.get(), &CLogListWnd::informed);
  const std::string fifo = dir_.File("pipe.txt");
  ASSERT_TRUE(test::MakeFifo(fifo));
  // Set up before the first save, because opening a FIFO for writing waits until a reader opens
  // it, and there is none here.
  const test::HangGuard guard;
  // The two targets fail in different ways if they are opened: the FIFO would block, while
  // /dev/null would accept the data and look like a success.
  for (const std::string& target : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(log_->SaveLog(QString::fromStdString(target)), LogExportResult::NotCreated);
  }
  ASSERT_EQ(told.count(), 2);
  EXPECT_EQ(told.at(1).at(0).toString(), "Exportfile not created");
}

// ---------------------------------------------------------------------------
// Printing

TEST_F(LogWindowTest, PrintsTheSelectedRangeToAPdfThatRenders) {
  OpenLog();
  Append(200, 1'000'000);
  OpenLogWindow();
  QSignalSpy told(log_.get(), &CLogListWnd::informed);
  QPrinter nothing(QPrinter::HighResolution);
  nothing.setOutputFormat(QPrinter::PdfFormat);
  nothing.setOutputFileName(QString::fromStdString(dir_.File("nothing.pdf")));
  // With true the selected range is asked for. Nothing is selected, so the call returns false and
  // tells the user why.
  EXPECT_FALSE(log_->PrintLog(nothing, true));
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.at(0).at(0).toString(), "First select a range in the 'view'");

  log_->View()->SelectRow(0);
  // Adds the last row to the selection, which then holds just rows 0 and 199. The pages expected
  // below depend on the rows between them being printed too.
  log_->View()->selectionModel()->select(log_->Model()->index(199, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QString pdf = QString::fromStdString(dir_.File("log.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(log_->PrintLog(printer, true));
  EXPECT_EQ(printer.docName(), "VELMORANTIX Log");

  QProcess render;
  const QString prefix = QString::fromStdString(dir_.File("page"));
  // A separate program renders the file, so a PDF that has the right header but can't be drawn
  // also fails. The low resolution of 30 dpi keeps the images small.
  render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf, prefix});
  // Without the tool just the rendering is left out; the checks on printing have already run.
  if (!render.waitForStarted(10'000)) GTEST_SKIP() << "pdftoppm is not installed";
  ASSERT_TRUE(render.waitForFinished(60'000));
  EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  // 200 rows do not fit one page: the rows go on on further pages.
  int pages = 0;
  // The folder belongs to this test, and the rendering is its one source of PNG files, so their
  // number is the number of pages.
  for (const auto& f : std::filesystem::directory_iterator(dir_.Path()))
    if (f.path().extension() == ".png") ++pages;
  EXPECT_GE(pages, 2);
}

TEST_F(LogWindowTest, WithoutAPrinterThePrintCommandWritesAPdf) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed: the print dialog would open";
  OpenLog();
  Append(30, 1'000'000);
  OpenLogWindow();
  const std::string pdf = dir_.File("command.pdf");
  // Replaces the file dialog, which would otherwise wait for a user. The function refers to the
  // local path, so it has to be taken out again before the test ends.
  ui::SetFileChooser([&pdf](QWidget*, const ui::FileChoice& c) {
    EXPECT_TRUE(c.save);
    EXPECT_EQ(c.defaultSuffix, "pdf");
    return QString::fromStdString(pdf);
  });
  log_->Action(log_ids::kCmdPrint)->trigger();  // nothing selected: the rows in view
  ui::SetFileChooser(nullptr);
  const std::vector<uint8_t> bytes = test::ReadAll(pdf);
  // Makes sure that the four bytes of the PDF signature exist before they are read.
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "%PDF");
}

TEST_F(LogWindowTest, PrintedLinesHaveTheirColumnsAndCutLongInfo) {
  OpenLog();
  S_LOG_ENTRY abort{1'000'000, LOG_TRANSMISSION_ABORT};
  abort.Param1 = 12;
  abort.Param2 = LogNode(3);
  abort.Param3 = LogNode(200);
  ASSERT_TRUE(WriteLogEntry(abort, LogFilter{true, 0xF}));
  OpenLogWindow();
  const QString line = log_->View()->PrintRowLine(0);
  // The number is right-aligned in 7 places, and the event text is cut to 20 characters.
  EXPECT_TRUE(line.startsWith("      0  PAC-transmission-abo  ")) << line.toStdString();
  // The nodes are right-aligned and decimal, as the fixture sets display mode 0. The info text has
  // 38 characters and is filled with 7 spaces to 45.
  EXPECT_TRUE(line.endsWith("          3        200  PAC-transmission aborted after 12 trys" + QString(7, ' ')))
      << line.toStdString();
  EXPECT_TRUE(log_->View()->PrintHeaderLine().startsWith(" Number  Event type"));
}

}  // namespace
}  // namespace vx::ui
