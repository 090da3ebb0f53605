// The protocol monitor's search, settings, printing and timed recording, on
// the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

#include "common/help_window.h"
#include "core/run_state.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_search_dialog.h"
#include "monitors/protocol_monitor/ape_settings_dialog.h"
#include "monitors/protocol_monitor/ape_string_ids.h"
#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "ui/monitors/protocol_monitor/ape_wnd_fixture.h"

namespace vx::ui {
namespace {

namespace ids = ape_ids;

// Runs fn once the next modal dialog is up (fn gets it), then closes it.
template <typename Fn>
void WhenModal(Fn fn) {
  // The zero timer fires inside the event loop that the dialog's exec() starts, so this has to be
  // called before the step that opens the dialog. fn itself must accept or reject the dialog, or
  // exec() never returns. Whatever fn captures by reference has to live until then.
  QTimer::singleShot(0, qApp, [fn] {
    QWidget* w = QApplication::activeModalWidget();
    // A failing ASSERT leaves only this lambda, not the test that queued it.
    ASSERT_NE(w, nullptr);
    fn(w);
  });
}

// Adds the program-wide ring to the window fixture. Tests either hand the window a ring of their
// own or open it with nullptr, which makes it work on TheApeRing().
class ApeToolsTest : public test::ApeWndFixture {
 protected:
  // The run state, the live timed recording and the program's ring are
  // put back however a test ends.
  void SetUp() override {
    test::ApeWndFixture::SetUp();
    savedConnectState_ = g_ConnectState.load();
    savedLive_ = g_ApeTimedRecordingLive;
    // Remembered so that TearDown destroys the program's ring only if a test has created it.
    hadProgramRing_ = TheApeRing() != nullptr;
  }
  void TearDown() override {
    // The window goes first, because it still refers to the ring that the next line may destroy.
    wnd_.reset();
    if (!hadProgramRing_ && TheApeRing()) DestroyApeRing();
    g_ApeTimedRecordingLive = savedLive_;
    g_ConnectState.store(savedConnectState_);
    test::ApeWndFixture::TearDown();
  }
  void Open(ApeRing* ring) { OpenWindow(ring); }
  void Start() { wnd_->Action(ids::kCmdStartStop)->trigger(); }
  void Stop() {
    // The action is a toggle: triggered while nothing records, it would start a new recording and
    // empty the ring.
    if (g_bApeRecording.load()) wnd_->Action(ids::kCmdStartStop)->trigger();
    Settle();
  }
  decltype(g_ConnectState.load()) savedConnectState_{};
  S_TIMED_RECORDING savedLive_{};
  bool hadProgramRing_ = false;
};

TEST_F(ApeToolsTest, SearchDialogFindsAndPagesInAWrappedRingAndWaitsWhileRecording) {
  ApeRing& ring = MakeRing(100);
  g_Parameters.ApeMaxViewElements = 30;
  Open(&ring);
  QSignalSpy informed(wnd_.get(), &CAPEListWnd::informed);
  // An empty ring offers nothing to search, so no dialog is made and the pointer stays null.
  wnd_->Action(ids::kCmdSearch)->trigger();  // empty ring: nothing
  EXPECT_EQ(wnd_->SearchDialog(), nullptr);
  Start();
  // 150 elements in 100 slots: the oldest is element 50; a PAC from node 9 at position 95.
  for (uint32_t k = 0; k < 150; ++k)
    ring.Store(test::Element(k == 145 ? APE_TYPE_PAC : APE_TYPE_ITT, k == 145 ? 9 : 1, 2, 1'000'000 + k), nullptr,
               true);
  Stop();
  ASSERT_EQ(Model().RowAt(0)->index, 50u);

  wnd_->Action(ids::kCmdSearch)->trigger();
  // The dialog is not modal: trigger() returns while it is open, so the test can use the dialog
  // and the window side by side.
  CAPESearch* dlg = wnd_->SearchDialog();
  ASSERT_NE(dlg, nullptr);
  // The pop-up help of the position field gives its examples.
  int positionFields = 0;
  for (QWidget* w : dlg->findChildren<QWidget*>()) {
    if (ui::ControlId(w) != 1268) continue;
    // Counted because the loop would pass without a single check if no control had this id.
    ++positionFields;
    EXPECT_TRUE(w->whatsThis().contains("20,0x100")) << w->whatsThis().toStdString();
  }
  EXPECT_EQ(positionFields, 1);
  for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
    if (e->accessibleName() == "PAC SID") e->setText("9");
  dlg->SearchButton()->click();  // kind PAC, forward from the oldest
  Settle();
  auto sel = wnd_->View()->GetSelectedElement();
  ASSERT_TRUE(sel.has_value());
  EXPECT_EQ(sel->number, 95u);
  EXPECT_EQ(*Model().NumberAt(0), 85u);  // ten rows above it
  // The window keeps its own copy of the criteria, which is what lets them outlive the dialog.
  EXPECT_EQ(wnd_->SearchCriteria().sid, "9");

  // The search goes on after the selected element 95. Numbers 96 to 99 are ITTs, so nothing
  // matches.
  dlg->SearchButton()->click();  // nothing after it
  ASSERT_EQ(informed.count(), 1);
  EXPECT_EQ(informed[0][0].toString(), "Search element not found");

  for (QLineEdit* e : dlg->findChildren<QLineEdit*>()) {
    if (e->accessibleName() == "PAC data") e->setText("1");
    if (e->accessibleName() == "PAC data position") e->setText("600");
  }
  // A position of 600 is refused with its own message, which tells it apart from a search that ran
  // and found nothing.
  dlg->SearchButton()->click();
  ASSERT_EQ(informed.count(), 2);
  EXPECT_EQ(informed[1][0].toString(), "Invalid PAC data position");

  // Closing forgets the dialog, not the criteria.
  dlg->reject();
  QApplication::processEvents();
  // processEvents does not carry out deferred deletes, so they are sent explicitly. Without this
  // the closed dialog would still exist at the next check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(wnd_->SearchDialog(), nullptr);
  wnd_->Action(ids::kCmdSearch)->trigger();
  ASSERT_NE(wnd_->SearchDialog(), nullptr);
  EXPECT_EQ(wnd_->SearchDialog()->Criteria().sid, "9");
  // The refused position comes back too: criteria are remembered as typed, valid or not.
  EXPECT_EQ(wnd_->SearchDialog()->Criteria().position, "600");

  // A second Search brings the same dialog; "Search" waits while recording.
  dlg = wnd_->SearchDialog();
  wnd_->Action(ids::kCmdSearch)->trigger();
  EXPECT_EQ(wnd_->SearchDialog(), dlg);
  Start();
  // Locked as soon as Start returns, so no search can run over a ring that is being overwritten.
  EXPECT_FALSE(dlg->SearchButton()->isEnabled());
  Stop();
  EXPECT_TRUE(dlg->SearchButton()->isEnabled());
}

// By click and by an assistive tool's Toggle action (toggle, no click) alike.
TEST_F(ApeToolsTest, SettingsDialogCombosAndSameAsBufferSize) {
  for (const bool byToggle : {false, true}) {
    SCOPED_TRACE(byToggle ? "toggle" : "click");
    // toggle() emits toggled but not clicked. The dialog's reactions have to hang on the change of
    // state to work in both passes.
    const auto act = [byToggle](QAbstractButton* box) { byToggle ? box->toggle() : box->click(); };
    g_Parameters.ApeBufferSize = 200000;
    g_Parameters.ApeMaxViewElements = 1234;  // not in the list
    g_Parameters.ApeUpdateInterval = 10;
    g_Parameters.ApeShowTimestamp = 0;
    CAPERecBufProperties dlg;
    dlg.FromParameters();
    bool checked = false;
    // Captures dlg and checked by reference, which holds because exec() below returns only after
    // the lambda has accepted the dialog.
    WhenModal([&](QWidget*) {
      EXPECT_EQ(dlg.BufferSizeCombo()->currentText(), "200000");
      // 1234 matches no entry, so the list shows no choice rather than a wrong one.
      EXPECT_EQ(dlg.MaxViewCombo()->currentIndex(), -1);
      EXPECT_EQ(dlg.IntervalCombo()->currentText(), "10 s");
      EXPECT_FALSE(dlg.WithDateCheck()->isEnabled());  // no time stamp column
      act(dlg.TimestampCheck());
      EXPECT_TRUE(dlg.WithDateCheck()->isEnabled());
      act(dlg.SameAsCheck());
      EXPECT_FALSE(dlg.MaxViewCombo()->isEnabled());
      // The box locks the list and copies the buffer size into it, so 200000 replaces the 1234
      // from the settings.
      EXPECT_EQ(dlg.MaxViewCombo()->currentText(), "200000");
      checked = true;
      dlg.accept();
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    // Shows that the checks inside the lambda really ran.
    EXPECT_TRUE(checked);
    EXPECT_EQ(dlg.BufferSize(), 200000u);
    EXPECT_EQ(dlg.MaxViewElements(), 200000u);
    EXPECT_EQ(dlg.Interval(), 10);
    EXPECT_TRUE(dlg.m_bTimestamp);

    // Accepting the first dialog has not touched g_Parameters, so this one starts from 1234 again.
    // It is accepted unchanged to show that the missing list entry does not alter the value.
    CAPERecBufProperties kept;
    kept.FromParameters();
    WhenModal([&](QWidget*) { kept.accept(); });
    kept.exec();
    EXPECT_EQ(kept.MaxViewElements(), 1234u);  // a value not in the list stays
  }
}

TEST_F(ApeToolsTest, SettingsCommandTakesTheValuesOverAndRebuilds) {
  ApeRing& ring = MakeRing(500);
  g_Parameters.ApeMaxViewElements = 100;
  g_Parameters.ApeShowTimestamp = 0;
  Open(&ring);
  Start();
  test::StorePacs(ring, 300);
  Stop();
  // 300 elements are recorded, but a page holds at most 100.
  ASSERT_EQ(Model().rowCount(), 100);
  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<CAPERecBufProperties*>(w);
    ASSERT_NE(d, nullptr);
    // findText matches the whole entry by default, so "200" cannot pick 2000 or 200000.
    d->MaxViewCombo()->setCurrentIndex(d->MaxViewCombo()->findText("200"));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit d->MaxViewCombo()->activated(d->MaxViewCombo()->currentIndex());
    d->TimestampCheck()->click();
    d->accept();
  });
  // Blocks until the lambda queued above has accepted the dialog. The new values are in force when
  // it returns, while the rows follow after a Settle.
  wnd_->Action(ids::kCmdSettings)->trigger();
  EXPECT_FALSE(wnd_->Action(ids::kCmdSettings)->isChecked());
  EXPECT_EQ(g_Parameters.ApeMaxViewElements, 200u);
  EXPECT_EQ(g_Parameters.ApeShowTimestamp, 1u);
  EXPECT_GE(Model().ColumnOf(ApeColumn::Timestamp), 0);
  Settle();
  EXPECT_EQ(Model().rowCount(), 200);
  EXPECT_EQ(ring.Count(), 300u);  // a ring given to the window keeps its size
}

TEST_F(ApeToolsTest, ANewBufferSizeDropsTheRowsAndRecreatesTheRingWhileIdle) {
  ASSERT_TRUE(CreateApeRing(100));
  g_Parameters.ApeBufferSize = 100;
  // With nullptr the window uses the program's ring, the one it may recreate at another size.
  Open(nullptr);
  Start();
  test::StorePacs(*TheApeRing(), 50);
  Stop();
  ASSERT_EQ(TheApeRing()->Count(), 50u);
  ASSERT_EQ(Model().rowCount(), 51);
  // During a capture the ring keeps its size.
  g_ConnectState.store(RUN_ONLINE);
  // The first value is the buffer size and the second the number of rows to a page. The ring must
  // stay as it is here, since a capture is running.
  wnd_->ApplySettings(20000, 100, false, 5, true, false, false, false, false);
  EXPECT_EQ(TheApeRing()->Capacity(), 100u);
  g_ConnectState.store(RUN_IDLE);
  // Put back so that the second call again asks for a size other than the stored one.
  g_Parameters.ApeBufferSize = 100;
  wnd_->ApplySettings(20000, 100, false, 5, true, false, false, false, false);
  ASSERT_NE(TheApeRing(), nullptr);
  EXPECT_EQ(TheApeRing()->Capacity(), 20000u);
  // The old ring is gone, so a model still pointing at it would read freed memory.
  EXPECT_EQ(Model().Ring(), TheApeRing());
  EXPECT_EQ(Model().rowCount(), 0);
  Start();
  // 150 elements would not have fitted the old ring of 100. The view then shows one page of 100
  // rows.
  test::StorePacs(*TheApeRing(), 150);
  Stop();
  EXPECT_EQ(Model().rowCount(), 100);
  // Window before ring, in the same order as in TearDown.
  wnd_.reset();
  DestroyApeRing();
}

TEST_F(ApeToolsTest, PrintsTheShownRowsOrTheSelectionToAPdf) {
  ApeRing& ring = MakeRing(100);
  Open(&ring);
  wnd_->show();
  Start();
  test::StorePacs(ring, 40);
  Stop();
  QSignalSpy informed(wnd_.get(), &CAPEListWnd::informed);
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("none.pdf"));
  // Refused before anything is written: the call returns false, one message is emitted and no file
  // appears.
  EXPECT_FALSE(wnd_->PrintRows(printer, true));  // "Selection" without a selected row
  ASSERT_EQ(informed.count(), 1);
  EXPECT_EQ(informed[0][0].toString(), "First select a range in the 'view'");
  EXPECT_FALSE(QFile::exists(dir.filePath("none.pdf")));

  wnd_->View()->SelectRow(12);
  QPrinter sel(QPrinter::HighResolution);
  sel.setOutputFormat(QPrinter::PdfFormat);
  sel.setOutputFileName(dir.filePath("sel.pdf"));
  ASSERT_TRUE(wnd_->PrintRows(sel, true));
  // The test never sets an orientation, so landscape comes from PrintRows itself.
  EXPECT_EQ(sel.pageLayout().orientation(), QPageLayout::Landscape);
  QPrinter page(QPrinter::HighResolution);
  page.setOutputFormat(QPrinter::PdfFormat);
  page.setOutputFileName(dir.filePath("page.pdf"));
  ASSERT_TRUE(wnd_->PrintRows(page, false));
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  // The print calls have been checked by now. Only the look into the text of the PDF files depends
  // on this tool.
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  auto text = [&](const QString& file) {
    QProcess p;
    // -layout keeps the cells of a row on one line, which the patterns below rely on, and the
    // final "-" sends the text to standard output.
    p.start(pdftotext, {"-layout", dir.filePath(file), "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  };
  const QString one = text("sel.pdf");
  EXPECT_TRUE(one.contains("Number")) << one.toStdString();
  // The word boundary keeps 12 from matching the end of a longer number, and \s+ spans the gap
  // between the columns.
  EXPECT_TRUE(one.contains(QRegularExpression("\\b12\\s+PAC\\b"))) << one.toStdString();
  EXPECT_FALSE(one.contains(QRegularExpression("\\b13\\s+PAC\\b")));
  const QString all = text("page.pdf");
  EXPECT_TRUE(all.contains(QRegularExpression("\\b0\\s+PAC\\b"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QRegularExpression("\\b5\\s+PAC\\b"))) << all.toStdString();
}

TEST_F(ApeToolsTest, TheBufferSizeNoteSaysWhenANewSizeTakesEffect) {
  ASSERT_TRUE(CreateApeRing(100));
  Open(nullptr);
  struct Case {
    uint32_t state;
    const char* note;
  };
  for (const Case& c : {Case{RUN_IDLE, "A new size takes effect at once; the recorded elements are discarded."},
                        Case{RUN_ONLINE, "Changes take effect AFTER restarting the program!"}}) {
    // Set before the dialog opens, because the note depends on the run state. TearDown puts the
    // state back.
    g_ConnectState.store(c.state);
    QString note;
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<CAPERecBufProperties*>(w);
      ASSERT_NE(d, nullptr);
      // Copied out while the dialog exists and compared after it has closed. If the lambda never
      // ran, the note stays empty and the comparison fails.
      note = d->BufferSizeNote();
      // Rejected, so neither pass applies a size and the second case finds the ring unchanged.
      d->reject();
    });
    wnd_->Action(ids::kCmdSettings)->trigger();
    EXPECT_EQ(note, c.note);
  }
  wnd_.reset();
  DestroyApeRing();
}

TEST_F(ApeToolsTest, ThePrintIsNamedAfterTheWindowAndTheLoadedTrace) {
  ApeRing& ring = MakeRing(100);
  Open(&ring);
  EXPECT_EQ(wnd_->PrintDocumentName(), "VELMORANTIX Protocol monitor");
  EXPECT_EQ(wnd_->PrintFileProposal(), "Protocol monitor.pdf");
  test::StorePacs(ring, 5);
  QTemporaryDir dir;
  const QString trace = dir.filePath("line 3.qpt");
  ASSERT_TRUE(wnd_->SaveTraceTo(trace));
  ASSERT_TRUE(wnd_->LoadTraceFrom(trace));
  EXPECT_EQ(wnd_->PrintFileProposal(), dir.filePath("Protocol monitor - line 3.pdf"));
  // Clearing the contents also drops the link to the loaded trace, so the plain name returns.
  wnd_->Action(ids::kCmdClear)->trigger();
  EXPECT_EQ(wnd_->PrintFileProposal(), "Protocol monitor.pdf");
}

TEST_F(ApeToolsTest, TimedRecordingRaisesTheSavedTimesAndWritesBothRecords) {
  ApeRing& ring = MakeRing(100);
  Open(&ring);
  g_Parameters.ApeTimedRecording = {};
  g_Parameters.ApeTimedRecording.TimedActive = 1;
  g_Parameters.ApeTimedRecording.TimedFromTime = 1000;  // long past
  g_Parameters.ApeTimedRecording.TimedToTime = 500;
  // Taken before the dialog opens, so a start time raised to the present cannot be smaller than
  // this.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  WhenModal([](QWidget* w) {
    auto* active = w->findChild<QCheckBox*>();
    ASSERT_NE(active, nullptr);
    if (active->isChecked()) active->click();  // inactive: OK asks nothing
    qobject_cast<QDialog*>(w)->accept();
  });
  wnd_->Action(ids::kCmdTimedRecording)->trigger();
  // EXPECT_GE takes its arguments by reference, which cannot bind to a packed field.
  const int64_t from = g_Parameters.ApeTimedRecording.TimedFromTime;  // packed: copied first
  EXPECT_GE(from, now);
  // The saved settings and the live record both have to show the timed recording as inactive after
  // OK.
  EXPECT_EQ(g_Parameters.ApeTimedRecording.TimedActive, 0u);
  EXPECT_EQ(g_ApeTimedRecordingLive.TimedActive, 0u);
  EXPECT_EQ(g_ApeTimedRecordingLive.TimedState, 1u);  // off
  EXPECT_FALSE(wnd_->Action(ids::kCmdTimedRecording)->isChecked());
  EXPECT_EQ(wnd_->PaneText(11), "");
}

}  // namespace
}  // namespace vx::ui
