// The protocol monitor's save and load commands, driven through the window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <vector>

#include "common/info_window.h"
#include "common/res_text.h"
#include "decode/ape_trace_file.h"
#include "monitors/protocol_monitor/ape_file_string_ids.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_string_ids.h"
#include "monitors/protocol_monitor/pac_detail_dialog.h"
#include "settings/settings_texts.h"
#include "support/special_files.h"
#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "ui/monitors/protocol_monitor/ape_wnd_fixture.h"

namespace vx::ui {
namespace {

using ui::ResText;

// Each test drives one window on a ring of its own, on the base fixture's fake clock. Files go
// into a temporary folder, and the messages the window sends out are caught by a signal spy, so a
// test can read their text.
class ApeTraceFileTest : public test::ApeWndFixture {
 protected:
  void SetUp() override {
    ApeWndFixture::SetUp();
    ASSERT_TRUE(dir_.isValid());
  }
  // A chooser set by a test holds references to the fixture or to the test's locals, so it is
  // taken away before these go. The window is destroyed next, while the test's parameters still
  // stand and its ring is still alive.
  void TearDown() override {
    ui::SetFileChooser({});
    wnd_.reset();
    ApeWndFixture::TearDown();
  }
  // May be called again within a test: the former window is then replaced, and a new spy starts
  // with no messages, so LastMessage() speaks of the current window.
  void Open(ApeRing& ring) {
    OpenWindow(&ring);
    spy_ = std::make_unique<QSignalSpy>(wnd_.get(), &CAPEListWnd::informed);
  }
  // Hides the base version to use 40 ticks in place of its default of 60. No real time passes,
  // since the clock is moved by hand.
  void Settle() { ApeWndFixture::Settle(40); }
  QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
  // The file is closed, and so flushed, when the helper returns. A failed ASSERT leaves just this
  // helper, not the calling test.
  void WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
  QString LastMessage() const { return spy_->isEmpty() ? QString() : spy_->last().at(0).toString(); }
  // A CInfoWindow that exists but is hidden does not count. The tests use this to show that
  // results are told by the informed signal and not by a window popping up.
  bool InfoWindowShown() const {
    for (auto* w : wnd_->findChildren<ui::CInfoWindow*>())
      if (w->isVisible()) return true;
    return false;
  }

  QTemporaryDir dir_;
  std::unique_ptr<QSignalSpy> spy_;
};

// Elements 0, 3, 6 and so on are PACs with 8 data bytes, the rest ITTs without data. Senders count
// up from 1. With n = 4, elements 0 and 3 are PACs from senders 1 and 4; other tests rely on these
// positions.
void StoreMix(ApeRing& ring, uint32_t n) {
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (uint32_t i = 0; i < n; ++i) {
    S_APE_ELEMENT e = test::Element(i % 3 == 0 ? APE_TYPE_PAC : APE_TYPE_ITT, static_cast<uint8_t>(i + 1), 9,
                                    1'000'000 + i * 1000ull);
    e.Length = e.Type == APE_TYPE_PAC ? 8 : 0;
    e.Stored = e.Length;
    ring.Store(e, data, true);
  }
}

TEST_F(ApeTraceFileTest, SaveClearLoadShowsTheSameElementsFromNumberZero) {
  ApeRing& ring = MakeRing(100);
  Open(ring);
  StoreMix(ring, 30);
  wnd_->OnRefresh();
  Settle();
  // 30 elements plus the end-of-buffer row.
  ASSERT_EQ(Model().rowCount(), 31);
  // The command asks for the file name, then writes.
  ui::SetFileChooser([this](QWidget*, const ui::FileChoice& c) {
    EXPECT_TRUE(c.save);
    EXPECT_EQ(c.defaultSuffix, "qpt");
    return Path("trace.qpt");
  });
  wnd_->Action(ape_ids::kCmdSave)->trigger();
  // The command returns before its file dialog runs, so the event loop has to turn until the file
  // is there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Path("trace.qpt")); }));
  // 30 records of 32 bytes, and 8 data bytes for each of the 10 PACs: 1040 bytes.
  EXPECT_EQ(QFile(Path("trace.qpt")).size(), 30 * 32 + 10 * 8);
  EXPECT_FALSE(InfoWindowShown());

  wnd_->Action(ape_ids::kCmdClear)->trigger();
  // Clear takes effect within the trigger, with no waiting. The zero count also makes the wait
  // after the load meaningful, as it looks for a count above 0.
  ASSERT_EQ(ring.Count(), 0u);
  ui::SetFileChooser([this](QWidget*, const ui::FileChoice& c) {
    EXPECT_FALSE(c.save);
    return Path("trace.qpt");
  });
  wnd_->Action(ape_ids::kCmdLoad)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ring.Count() > 0; }));
  Settle();
  EXPECT_TRUE(spy_->isEmpty()) << LastMessage().toStdString();
  EXPECT_FALSE(InfoWindowShown());
  EXPECT_EQ(ring.Count(), 30u);
  ASSERT_EQ(Model().rowCount(), 31);
  EXPECT_EQ(*Model().NumberAt(0), 0u);
  EXPECT_EQ(Model().data(Model().index(3, 1), Qt::DisplayRole).toString(), "PAC");

  // Loading into a ring that holds elements starts the list again at 0.
  StoreMix(ring, 5);
  wnd_->OnRefresh();
  Settle();
  // The ring holds 35 elements at this point, 30 loaded and 5 stored. A count of 30 afterwards
  // shows that loading replaces the content and does not append to it.
  ASSERT_TRUE(wnd_->LoadTraceFrom(Path("trace.qpt")));
  Settle();
  EXPECT_EQ(ring.Count(), 30u);
  ASSERT_EQ(Model().rowCount(), 31);
  EXPECT_EQ(*Model().NumberAt(0), 0u);
  EXPECT_EQ(*Model().NumberAt(29), 29u);
}

TEST_F(ApeTraceFileTest, LoadedTypesWidenTheViewFilterAndEnableTheirButtons) {
  // Both filters are narrowed before the window is built, so that its EXTIN button starts out
  // disabled and the load has something to change.
  g_Parameters.ApeRecordFilter = APE_TYPE_PAC;
  g_Parameters.ApeViewFilter = APE_TYPE_PAC;
  ApeRing& ring = MakeRing(10);
  Open(ring);
  ASSERT_FALSE(wnd_->Action(ape_ids::kCmdViewExtin)->isEnabled());
  std::vector<uint8_t> file;
  AppendApeTraceElement(test::Element(APE_TYPE_EXTIN, APE_EXTIN_OPTO, 0, 5), {}, file);
  AppendApeTraceElement(test::Element(APE_TYPE_ACK, 1, 2, 6), {}, file);
  WriteFile(Path("extin.qpt"), file);
  ASSERT_TRUE(wnd_->LoadTraceFrom(Path("extin.qpt")));
  // The loaded types are added to the filter: PAC stays set although the file holds none.
  EXPECT_EQ(g_Parameters.ApeViewFilter, APE_TYPE_PAC | APE_TYPE_EXTIN | APE_TYPE_ACK);
  EXPECT_TRUE(wnd_->Action(ape_ids::kCmdViewExtin)->isEnabled());
  EXPECT_TRUE(wnd_->Action(ape_ids::kCmdViewExtin)->isChecked());
  Settle();
  EXPECT_EQ(Model().rowCount(), 3);
}

TEST_F(ApeTraceFileTest, HostileFilesLoadWhatIsSoundAndTellWhy) {
  std::vector<uint8_t> good;
  // Three records without data, 32 bytes each, so 96 bytes in all. The broken files below are made
  // from copies of them.
  for (int i = 0; i < 3; ++i) AppendApeTraceElement(test::Element(APE_TYPE_ITT, 1, 2, 10 + i), {}, good);
  S_APE_ELEMENT pac = test::Element(APE_TYPE_PAC, 1, 2, 20);
  pac.Length = 0xFFFF;
  pac.Stored = 0xFFFF;
  std::vector<uint8_t> huge = good;
  AppendApeTraceElement(pac, {}, huge);
  // The cut relies on the append having written out the PAC's data length even though no data was
  // passed; with the bare 32-byte record the subtraction would wrap below zero.
  huge.resize(huge.size() - 1000);
  std::vector<uint8_t> impossible = good;
  // Byte 32 starts the second record and its type lies 8 bytes in, so one sound record comes
  // before the fault.
  impossible[32 + 8] = 0x30;  // the second record's type: two bits
  std::vector<uint8_t> shortRecord = good;
  // 93 bytes remain: two whole records and 29 bytes of the third.
  shortRecord.resize(good.size() - 3);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t loaded;
    uint32_t message;
  };
  // The expected counts include what came before the fault. In the huge file the PAC with the
  // shortened data is itself kept, which makes 4.
  const Case cases[] = {{"short.qpt", shortRecord, 2, ape_file_ids::kShortRecord},
                        {"impossible.qpt", impossible, 1, ape_file_ids::kImpossibleType},
                        {"huge.qpt", huge, 4, ape_file_ids::kDataCutShort}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new ring and window per case keep the counts and messages of one case out of the next. The
    // older rings stay alive in the fixture.
    ApeRing& ring = MakeRing(10);
    Open(ring);
    WriteFile(Path(c.name), c.bytes);
    // False does not mean that nothing changed: the elements read before the fault are in the
    // ring.
    EXPECT_FALSE(wnd_->LoadTraceFrom(Path(c.name)));
    EXPECT_EQ(ring.Count(), c.loaded);
    EXPECT_EQ(LastMessage(), ResText(c.message));
    EXPECT_FALSE(InfoWindowShown());
    Settle();
    EXPECT_EQ(Model().rowCount(), static_cast<int>(c.loaded) + 1);
  }
}

TEST_F(ApeTraceFileTest, AnotherKindOfFileChangesNothing) {
  ApeRing& ring = MakeRing(10);
  Open(ring);
  StoreMix(ring, 4);
  wnd_->OnRefresh();
  Settle();
  // The .txt name makes this a text export, which gives the load below a real file of the wrong
  // kind.
  ASSERT_TRUE(wnd_->SaveTraceTo(Path("export.txt")));
  const uint16_t filter = g_Parameters.ApeViewFilter;
  // Unlike a damaged trace, a file that is no trace at all is turned down before the ring, the
  // view filter or the list is touched.
  EXPECT_FALSE(wnd_->LoadTraceFrom(Path("export.txt")));
  EXPECT_EQ(LastMessage(), ResText(ape_file_ids::kNotATrace));
  EXPECT_EQ(ring.Count(), 4u);
  EXPECT_EQ(g_Parameters.ApeViewFilter, filter);
  Settle();
  EXPECT_EQ(Model().rowCount(), 5);
  EXPECT_FALSE(InfoWindowShown());
}

TEST_F(ApeTraceFileTest, FilesThatCannotBeOpenedOrWrittenAreNamedWithTheReason) {
  ApeRing& ring = MakeRing(10);
  Open(ring);
  StoreMix(ring, 3);
  EXPECT_FALSE(wnd_->LoadTraceFrom(Path("missing.qpt")));
  // The message has three lines: what failed, the path, and the reason. The reason is left out of
  // the comparison.
  EXPECT_TRUE(LastMessage().startsWith(ResText(ape_file_ids::kCannotOpen) + "\n" + Path("missing.qpt") + "\n"));
  EXPECT_EQ(ring.Count(), 3u);  // nothing lost
  EXPECT_FALSE(wnd_->SaveTraceTo(Path("no/such/folder/x.qpt")));
  EXPECT_TRUE(LastMessage().startsWith(ResText(ape_file_ids::kCannotCreate)));
  // A write that fails halfway (the file size limit) is told, and the file
  // saved before stays as it was.
  ASSERT_TRUE(wnd_->SaveTraceTo(Path("kept.qpt")));
  // 3 records and one PAC's data make 104 bytes. With the 5 elements added next, the second save
  // needs 280, well over the limit of 100.
  const qint64 keptSize = QFile(Path("kept.qpt")).size();
  StoreMix(ring, 5);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
  // save can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Just the soft limit is lowered, because a process without privileges could not raise the hard
  // limit again.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked later. The limit holds for the whole process, so it is lifted
  // before a failed check could write to a log file.
  const bool saved = wnd_->SaveTraceTo(Path("kept.qpt"));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(LastMessage().startsWith(ResText(ape_file_ids::kCannotWrite) + "\n" + Path("kept.qpt") + "\n"))
      << LastMessage().toStdString();
  EXPECT_EQ(QFile(Path("kept.qpt")).size(), keptSize);
  EXPECT_FALSE(InfoWindowShown());
}

TEST_F(ApeTraceFileTest, AFifoOrFolderIsRefusedForLoadAndSaveNotWaitedOn) {
  ApeRing& ring = MakeRing(10);
  Open(ring);
  StoreMix(ring, 3);
  ASSERT_TRUE(test::MakeFifo(Path("pipe.qpt").toStdString()));
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.qpt")));
  // A plain open of a pipe blocks until its other end is opened, so the guard is set up before the
  // first try.
  const test::HangGuard guard;
  for (const char* name : {"pipe.qpt", "folder.qpt"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(wnd_->LoadTraceFrom(Path(name)));
    // The whole text is compared here, reason included.
    EXPECT_EQ(LastMessage(), ResText(ape_file_ids::kCannotOpen) + "\n" + Path(name) + "\nNot a regular file");
    EXPECT_FALSE(wnd_->SaveTraceTo(Path(name)));
    EXPECT_EQ(LastMessage(), ResText(ape_file_ids::kCannotCreate) + "\n" + Path(name) + "\nNot a regular file");
    EXPECT_EQ(ring.Count(), 3u);  // nothing lost
  }
}

TEST_F(ApeTraceFileTest, ATxtNameWritesTheTextExportOfTheFilteredList) {
  ApeRing& ring = MakeRing(10);
  Open(ring);
  StoreMix(ring, 6);
  // The list is not refreshed after this change, so the export has to apply the filter itself and
  // cannot lean on the rows shown.
  g_Parameters.ApeViewFilter = APE_TYPE_PAC;
  // The upper-case suffix checks that the choice of format ignores case.
  ASSERT_TRUE(wnd_->SaveTraceTo(Path("export.TXT")));
  QFile f(Path("export.TXT"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  ASSERT_EQ(lines.size(), 4);  // header, two PACs, nothing after the last CR LF
  EXPECT_EQ(lines[0], "Number;Type;Timestamp;Timediff;Status;Sender;Receiver;Length;Data \r");
  EXPECT_TRUE(lines[1].startsWith("0;PAC;"));
  // The number is the element's place in the unfiltered list, so the second PAC is 3 and not 1.
  EXPECT_TRUE(lines[2].startsWith("3;PAC;"));
  // Element 3 has sender 4 and receiver 9, with 8 data bytes.
  EXPECT_TRUE(lines[2].endsWith(";4;9;8;01 02 03 04 05 06 07 08  \r"));
}

TEST_F(ApeTraceFileTest, DoubleClickOpensThePacDetailAndKeepsItsMode) {
  ApeRing& ring = MakeRing(10);
  Open(ring);
  StoreMix(ring, 4);
  wnd_->OnRefresh();
  Settle();
  wnd_->show();
  g_Parameters.PacDetailHex = 1;
  QSignalSpy open(wnd_.get(), &CAPEListWnd::pacDetailOpen);
  CPACDetail* seen = nullptr;
  QString firstData;
  // The dialog runs its own event loop inside the double click, so what is to happen in it must be
  // queued beforehand. The timer fires once that loop turns.
  QTimer::singleShot(0, [&] {
    seen = qobject_cast<CPACDetail*>(QApplication::activeModalWidget());
    if (!seen) return;
    firstData = seen->View()->Cell(0, 1);
    seen->OnHexDecimal();
    seen->accept();
  });
  wnd_->View()->SelectRow(3);  // element 3, a PAC
  const QRect cell = wnd_->View()->visualRect(Model().index(3, 1));
  QTest::mouseDClick(wnd_->View()->viewport(), Qt::LeftButton, {}, cell.center());
  // The dialog may be gone by now; the pointer is compared but no longer followed.
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(firstData, "01 02 03 04 05 06 07 08   ");
  // One signal with true when the detail opens, one with false when it closes.
  ASSERT_EQ(open.count(), 2);
  EXPECT_TRUE(open[0].at(0).toBool());
  EXPECT_FALSE(open[1].at(0).toBool());
  EXPECT_EQ(g_Parameters.PacDetailHex, 0u);  // the next detail starts in decimal
}

TEST_F(ApeTraceFileTest, EnterAndTheKeyboardMenuOpenThePacDetailToo) {
  ApeRing& ring = MakeRing(10);
  Open(ring);
  StoreMix(ring, 4);
  wnd_->OnRefresh();
  Settle();
  wnd_->show();
  int details = 0;
  // A repeating timer is needed because two dialogs open during the test, each of them holding up
  // the key press that opened it until it is closed.
  QTimer closer;  // answers every detail dialog that opens
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<CPACDetail*>(QApplication::activeModalWidget())) {
      ++details;
      d->accept();
    }
  });
  closer.start();
  wnd_->View()->SelectRow(3);  // element 3, a PAC
  wnd_->View()->setFocus();
  QTest::keyClick(wnd_->View(), Qt::Key_Return);
  EXPECT_EQ(details, 1);
  // Shift+F10: the row's menu, its first item the detail, chosen by keys.
  QStringList items;
  // The menu also holds up the key press, so its keys are queued before it opens. Down picks the
  // first item and Return runs it, after which the closer answers the dialog.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) items << a->text();
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QTest::keyClick(wnd_->View(), Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_FALSE(items.isEmpty());
  EXPECT_EQ(items.front(), "PAC Detail view");
  EXPECT_EQ(details, 2);
  // Enter on a row that is no packet opens nothing.
  wnd_->View()->SelectRow(1);  // an ITT
  QTest::keyClick(wnd_->View(), Qt::Key_Return);
  EXPECT_EQ(details, 2);
}

TEST_F(ApeTraceFileTest, APressOnADialogButtonReturnsBeforeTheDialogRuns) {
  ApeRing& ring = MakeRing(100);
  Open(ring);
  StoreMix(ring, 3);
  wnd_->show();
  int asked = 0;
  ui::SetFileChooser([&](QWidget*, const ui::FileChoice&) {
    ++asked;
    return QString();  // cancelled
  });
  auto* bar = wnd_->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  QWidget* save = bar->widgetForAction(wnd_->Action(ape_ids::kCmdSave));
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(save);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->actionInterface(), nullptr);
  // An assistive tool's "Press": the file dialog comes after its answer.
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Were the dialog run inside the press, the tool that asked for it would be stuck until the user
  // had answered.
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }));
}

}  // namespace
}  // namespace vx::ui
