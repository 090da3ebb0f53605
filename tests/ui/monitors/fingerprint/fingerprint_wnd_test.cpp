// The fingerprint window: a fingerprint created from a replayed record file,
// compared with references, saved and loaded, the toolbar's rules, creating
// mode and its ends.
#include "monitors/fingerprint/fingerprint_wnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <chrono>
#include <functional>

#include "engine/fingerprint/fingerprint_test_support.h"
#include "ui/monitors/fingerprint/fingerprint_test_support.h"
#include "main/monitor_registry.h"
#include "monitors/fingerprint/fingerprint_cells.h"
#include "monitors/fingerprint/fingerprint_dialogs.h"
#include "monitors/fingerprint/fingerprint_ids.h"
#include "monitors/fingerprint/fingerprint_view.h"
#include "ui/settings/settings_test_support.h"

namespace vx::ui {
namespace {

using namespace std::chrono_literals;

// Drives the fingerprint window through its toolbar actions and keys and reads the result back
// from the list model, the title and the enabled actions. File dialogs are answered from the
// fixture's queue of paths, and message boxes or dialogs by hooks; both have to be in place before
// the action that needs them is triggered. Work that finishes later, in the engine or through
// queued notices, is awaited with WaitFor, which keeps the event loop running between its checks
// and gives up after the timeout. Two tests feed the engine recorded or artificial rotations; the
// others start from small files or an empty engine.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(5);
  }
  return true;
}

// Asks the model directly, so the text is available even when the window has not been shown or the
// row is scrolled out of view.
QString Cell(const CFingerPrintWnd& w, int row, int column, int role = Qt::DisplayRole) {
  const CFingerPrintModel* m = w.View()->Model();
  return m->data(m->index(row, column), role).toString();
}
QColor CellColor(const CFingerPrintWnd& w, int row, int column, int role) {
  const CFingerPrintModel* m = w.View()->Model();
  return m->data(m->index(row, column), role).value<QColor>();
}

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kGreenish(0xF0, 0xFF, 0xF0);  // COLORREF 0xF0FFF0
const QColor kReddish(0xFF, 0xF0, 0xF0);   // COLORREF 0xF0F0FF

// The current fingerprint of the tests that load one: the ring 3 -> 5 -> 9.
const std::vector<S_FINGERPRINT> kRing = {{3, 5, 3000, 3050, 3100}, {5, 9, 4000, 4000, 4000}, {9, 3, 2000, 2050, 2100}};

class FingerPrintWndTest : public test::FingerPrintTest {
 protected:
  // Loads a file through the window's Load command.
  void Load(CFingerPrintWnd& w, const std::string& path) {
    // Queued first, because the file chooser takes its answer while trigger() is running.
    choices_.push_back(QString::fromStdString(path));
    w.Action(fp_ids::kCmdLoad)->trigger();
  }
  QString LoadExpectingBox(CFingerPrintWnd& w, const std::string& path) {
    QString text;
    // The hook must exist before Load, which does not return until the box is closed. By then the
    // text has been filled in.
    test::CloseNextMessageBox(&text);
    Load(w, path);
    return text;
  }
  // Returns the text of the message that ends the comparison. A comparison reports its result in a
  // box as well as a failure, so a hook is needed in either case.
  QString Compare(CFingerPrintWnd& w, const std::string& path) {
    QString text;
    test::CloseNextMessageBox(&text);
    choices_.push_back(QString::fromStdString(path));
    w.Action(fp_ids::kCmdCompare)->trigger();
    return text;
  }
};

// Runs the whole path: a record file is replayed by the data fetch, the engine builds the
// fingerprint, and the window follows the progress and lists the result.
TEST_F(FingerPrintWndTest, CreatesTheFingerprintOfAReplayedRecordFile) {
  const std::string record = dir_.File("itt_always_on.qar");
  // Enough rotations for the creation to complete before the file ends; the later test that feeds
  // the engine directly needs 505.
  ASSERT_TRUE(test::RecordEmulatedNetwork(record, 1500));
  {
    // The lock covers just the parameter changes and is released at the end of the block, before
    // the window and the run use them.
    ParamsWriteLock lock;
    g_Parameters.OperatingMode = MODE_SIMULATION;
    g_Parameters.SimulationAutoName = 0;
    g_Parameters.RealtimeReplay = 0;
    SetParamText(g_Parameters.SimulationFileName, record);
  }
  CFingerPrintWnd w(&host_);
  w.show();
  std::vector<int> progress;
  // QProgressBar emits valueChanged only when the value differs from the last one, so the vector
  // holds the steps without repeats.
  QObject::connect(w.ProgressBar(), &QProgressBar::valueChanged, [&progress](int v) { progress.push_back(v); });

  // The state must say that a run is active before Create is triggered. With RUN_IDLE the window
  // would go back to list mode at once.
  g_ConnectState.store(RUN_SIMULATION);
  w.Action(fp_ids::kCmdCreate)->trigger();
  EXPECT_TRUE(w.IsCreatingMode());
  EXPECT_TRUE(w.ProgressBar()->isVisible());
  EXPECT_TRUE(w.Action(fp_ids::kCmdCancel)->isEnabled());
  for (uint32_t id : {fp_ids::kCmdCreate, fp_ids::kCmdLoad, fp_ids::kCmdSave, fp_ids::kCmdCompare})
    EXPECT_FALSE(w.Action(id)->isEnabled()) << id;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("NEW - Fingerprint"));

  // Started after the window is in creating mode, so that the replay does not pass before the
  // engine collects.
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}));
  // The window leaves creating mode when the fingerprint is complete, which can be before the
  // replay has ended. The run is therefore awaited separately below.
  ASSERT_TRUE(WaitFor([&] { return !w.IsCreatingMode(); }));
  ASSERT_TRUE(WaitDataFetchFinished(30s));
  QTest::qWait(1);  // the queued end of the run
  // The text after << is evaluated only when the check fails, that is, when there is a box, so the
  // null pointer is not dereferenced.
  EXPECT_EQ(host_.ErrorBox(), nullptr) << host_.ErrorBox()->text().toStdString();

  // The bar grew to 100 and went back to 0 as the window left creating mode.
  ASSERT_GE(progress.size(), 2u);
  // The last value is the reset to 0, so the full bar is the one before it. The check for rising
  // order leaves out that last value for the same reason.
  EXPECT_EQ(progress[progress.size() - 2], 100);
  EXPECT_EQ(progress.back(), 0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1));
  EXPECT_FALSE(w.ProgressBar()->isVisible());
  EXPECT_TRUE(w.Action(fp_ids::kCmdSave)->isEnabled());
  EXPECT_TRUE(w.Action(fp_ids::kCmdCompare)->isEnabled());

  // The list shows the engine's fingerprint: the token ring of the emulated
  // network, pair by pair.
  std::vector<S_FINGERPRINT> list;
  // The expected rows come from the engine itself, since the emulated times are not fixed here.
  // The checks on the times below make sure that they are at least plausible: above zero and in
  // the order minimum, average, maximum.
  ASSERT_TRUE(GetFingerPrint()->GetFingerPrintList(list));
  ASSERT_GE(list.size(), 5u);
  ASSERT_EQ(w.View()->Model()->rowCount(), static_cast<int>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int row = static_cast<int>(i);
    const S_FINGERPRINT& f = list[i];
    EXPECT_EQ(Cell(w, row, 0), QString::number(f.Sid));
    EXPECT_EQ(Cell(w, row, 1), QString::number(f.Did));
    EXPECT_EQ(Cell(w, row, 2), QString::number(f.MinNs));
    EXPECT_EQ(Cell(w, row, 3), QString::number(f.AvgNs));
    EXPECT_EQ(Cell(w, row, 4), QString::number(f.MaxNs));
    // Without a reference the columns from 5 on are empty, not dashes, and the background stays
    // white.
    EXPECT_TRUE(Cell(w, row, 5).isEmpty());
    EXPECT_GT(f.MinNs, 0);
    EXPECT_LE(f.MinNs, f.AvgNs);
    EXPECT_LE(f.AvgNs, f.MaxNs);
    EXPECT_EQ(CellColor(w, row, 2, Qt::BackgroundRole), QColor(Qt::white));
  }
}

TEST_F(FingerPrintWndTest, ComparesWithAReferenceAndColoursEachState) {
  const std::string current = dir_.File("current.csv");
  const std::string reference = dir_.File("reference.csv");
  test::WriteFingerPrintFile(current, kRing);
  // Against the ring this gives each state once. 3 -> 5 differs by 10 ns, within the tolerance of
  // 100 that the files carry, and 5 -> 9 by 500 ns, outside it. 7 -> 8 is only here, and 9 -> 3 is
  // only in the current fingerprint.
  test::WriteFingerPrintFile(reference, {{3, 5, 2990, 3040, 3090}, {5, 9, 4400, 4500, 4600}, {7, 8, 1000, 1100, 1200}});
  CFingerPrintWnd w(&host_);
  w.show();
  Load(w, current);
  ASSERT_EQ(w.View()->Model()->rowCount(), 3);

  EXPECT_EQ(Compare(w, reference), QStringLiteral("The fingerprints are different!"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("current.csv / Ref: reference.csv - Fingerprint"));
  // Three pairs on each side with two in common make four rows, in the order of the source IDs.
  ASSERT_EQ(w.View()->Model()->rowCount(), 4);
  struct Expected {
    const char* sid;
    const char* did;
    std::array<const char*, 8> text;
    QColor avgColor;
  };
  // Within the tolerance, outside it, only in the reference, not in it.
  const Expected rows[] = {
      {"3", "5", {"3", "5", "3000", "3050 (0.32%)", "3100", "2990", "3040", "3090"}, kBlack},
      {"5", "9", {"5", "9", "4000", "4000 (-11.11%)", "4000", "4400", "4500", "4600"}, kRed},
      {"7", "8", {"7", "8", "---", "---", "---", "1000", "1100", "1200"}, kRed},
      {"9", "3", {"9", "3", "2000", "2050 (---)", "2100", "---", "---", "---"}, kRed},
  };
  // The percentage is cut, not rounded: 10 / 3040 is 0.3289% and shows as 0.32%, and -500 / 4500
  // shows as -11.11%.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 8; ++c) EXPECT_EQ(Cell(w, r, c), QString::fromLatin1(rows[r].text[c])) << r << "," << c;
    EXPECT_EQ(CellColor(w, r, 3, Qt::ForegroundRole), rows[r].avgColor) << r;
    for (int c : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(CellColor(w, r, c, Qt::ForegroundRole), kBlack) << r << "," << c;
    // The light red belongs to the comparison as a whole. The row 3 -> 5 has it too, although its
    // own average is within the tolerance and black.
    EXPECT_EQ(CellColor(w, r, 2, Qt::BackgroundRole), kReddish);
    EXPECT_EQ(CellColor(w, r, 0, Qt::BackgroundRole), QColor(0xDE, 0xDE, 0xDE));
    EXPECT_EQ(CellColor(w, r, 5, Qt::BackgroundRole), QColor(0xDE, 0xDE, 0xDE));
  }
  // The drawn list shows the colours: the current columns light red.
  const QImage drawn = w.View()->viewport()->grab().toImage();
  // visualRect is in viewport coordinates, which is why the viewport was grabbed and not the
  // window. The pixel is taken 3 from the left edge, at half height, to hit the background.
  const QRect minCell = w.View()->visualRect(w.View()->Model()->index(1, 2));
  EXPECT_EQ(QColor(drawn.pixel(minCell.left() + 3, minCell.center().y())), kReddish);

  // Against itself: no differences, the current columns green.
  EXPECT_EQ(Compare(w, current), QStringLiteral("No differences found!"));
  // The new reference replaces the old one, so the row 7 -> 8 that came from it is gone.
  ASSERT_EQ(w.View()->Model()->rowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(CellColor(w, r, 3, Qt::ForegroundRole), kBlack);
    EXPECT_EQ(CellColor(w, r, 2, Qt::BackgroundRole), kGreenish);
  }
  EXPECT_EQ(Cell(w, 0, 3), QStringLiteral("3050"));  // no difference: the average alone
  const QImage green = w.View()->viewport()->grab().toImage();
  const QRect cell = w.View()->visualRect(w.View()->Model()->index(1, 4));
  EXPECT_EQ(QColor(green.pixel(cell.left() + 3, cell.center().y())), kGreenish);
}

TEST_F(FingerPrintWndTest, SavesAndLoadsTheFingerprintWithItsDescription) {
  const std::string current = dir_.File("current.csv");
  const std::string saved = dir_.File("saved.csv");
  test::WriteFingerPrintFile(current, kRing);
  CFingerPrintWnd w(&host_);
  Load(w, current);

  choices_.push_back(QString::fromStdString(saved));
  // The description dialog opens during the save command; this hook fills it in when it appears.
  test::OnNextModal<CFingerPrintDesription>([](CFingerPrintDesription* d) {
    d->DescriptionEdit()->setText(QStringLiteral("Hall 2 network after the cabling was renewed in May"));
    d->LocationEdit()->setText(QStringLiteral("Hall 2"));
  });
  w.Action(fp_ids::kCmdSave)->trigger();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("saved.csv - Fingerprint"));
  // The chooser keeps every request it was given, so the last one shows what kind of dialog the
  // save command asked for.
  ASSERT_TRUE(offered_.back().save);
  EXPECT_EQ(offered_.back().defaultSuffix, QStringLiteral("csv"));

  // Another fingerprint, then the saved one again: the same rows.
  test::WriteFingerPrintFile(dir_.File("other.csv"), {{1, 2, 10, 20, 30}});
  // Replaces the list with a single row first, so the three rows checked below must come from the
  // saved file.
  Load(w, dir_.File("other.csv"));
  ASSERT_EQ(w.View()->Model()->rowCount(), 1);
  Load(w, saved);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("saved.csv - Fingerprint"));
  ASSERT_EQ(w.View()->Model()->rowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    const S_FINGERPRINT& f = kRing[static_cast<std::size_t>(r)];
    EXPECT_EQ(Cell(w, r, 0), QString::number(f.Sid));
    EXPECT_EQ(Cell(w, r, 1), QString::number(f.Did));
    EXPECT_EQ(Cell(w, r, 2), QString::number(f.MinNs));
    EXPECT_EQ(Cell(w, r, 3), QString::number(f.AvgNs));
    EXPECT_EQ(Cell(w, r, 4), QString::number(f.MaxNs));
  }

  // The information shows the saved description, split into two lines.
  QString description, location, tolerance, referenceTolerance;
  // The first argument of Text selects the side, 0 for the current fingerprint and 1 for the
  // reference. No reference has been loaded, so that side shows dashes.
  test::OnNextModal<CRefInfoDialog>([&](CRefInfoDialog* d) {
    description = d->Text(0, CRefInfoDialog::kDescription);
    location = d->Text(0, CRefInfoDialog::kLocation);
    tolerance = d->Text(0, CRefInfoDialog::kTolerance);
    referenceTolerance = d->Text(1, CRefInfoDialog::kTolerance);
  });
  w.Action(fp_ids::kCmdInfo)->trigger();
  EXPECT_EQ(description, QStringLiteral("Hall 2 network after the cabling\nwas renewed in May"));
  EXPECT_EQ(location, QStringLiteral("Hall 2"));
  // The 100 was in the file loaded at the start and has come through saving and loading.
  EXPECT_EQ(tolerance, QStringLiteral("100 ns"));
  EXPECT_EQ(referenceTolerance, QStringLiteral("---"));

  // The description dialog closed without OK: saved with empty texts.
  choices_.push_back(QString::fromStdString(saved));
  // The false closes the dialog without accepting it. The "x" typed before must not reach the
  // file, but the file is still written and replaces the texts saved earlier.
  test::OnNextModal<CFingerPrintDesription>([](CFingerPrintDesription* d) { d->LocationEdit()->setText("x"); }, false);
  w.Action(fp_ids::kCmdSave)->trigger();
  Load(w, saved);
  EXPECT_EQ(GetFingerPrint()->GetCurrentInfo().Location, "");
  EXPECT_EQ(GetFingerPrint()->GetCurrentInfo().Description, "");
}

TEST_F(FingerPrintWndTest, AFileNameInAMessageShowsAsItStands) {
  CFingerPrintWnd w(&host_);
  // The second name contains markup. Shown as rich text, its tags would vanish and the user would
  // see a different name.
  for (const std::string& name : {std::string("missing.csv"), std::string("<b>bold</b>.csv")}) {
    const std::string path = dir_.File(name);
    QString text;
    // Starts with a value other than the expected one, so the check fails if no box appears.
    Qt::TextFormat format = Qt::AutoText;
    test::OnNextModal<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      format = box->textFormat();
    });
    Load(w, path);
    EXPECT_EQ(text, QString::fromStdString("Cannot load File <" + path + ">"));
    EXPECT_EQ(format, Qt::PlainText) << name;
  }
}

TEST_F(FingerPrintWndTest, AFailedLoadChangesNothingAndAnEmptyFileEmptiesTheList) {
  const std::string current = dir_.File("current.csv");
  test::WriteFingerPrintFile(current, kRing);
  CFingerPrintWnd w(&host_);
  Load(w, current);
  const std::string missing = dir_.File("missing.csv");
  // The file is missing, so the title, the rows and the Save button have to stay as the previous
  // load left them.
  EXPECT_EQ(LoadExpectingBox(w, missing), QString::fromStdString("Cannot load File <" + missing + ">"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("current.csv - Fingerprint"));
  EXPECT_EQ(w.View()->Model()->rowCount(), 3);
  EXPECT_TRUE(w.Action(fp_ids::kCmdSave)->isEnabled());

  const std::string empty = dir_.File("empty.csv");
  // Writes a header without rows. Unlike a missing file this load takes effect: the title changes
  // and the list empties, and a message tells that there is no fingerprint.
  test::WriteFingerPrintFile(empty, {});
  EXPECT_EQ(LoadExpectingBox(w, empty), QStringLiteral("Cannot get internal loaded fingerprint"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("empty.csv - Fingerprint"));
  EXPECT_EQ(w.View()->Model()->rowCount(), 0);
  EXPECT_FALSE(w.Action(fp_ids::kCmdSave)->isEnabled());
  EXPECT_FALSE(w.Action(fp_ids::kCmdCompare)->isEnabled());

  // A reference that cannot be loaded keeps the title and the list.
  Load(w, current);
  EXPECT_EQ(Compare(w, missing), QString::fromStdString("Cannot load File <" + missing + ">"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("current.csv - Fingerprint"));
  EXPECT_EQ(w.View()->Model()->rowCount(), 3);
}

TEST_F(FingerPrintWndTest, SaveAndCompareNeedAFingerprintInTheEngine) {
  CFingerPrintWnd w(&host_);
  EXPECT_FALSE(w.Action(fp_ids::kCmdSave)->isEnabled());
  EXPECT_FALSE(w.Action(fp_ids::kCmdCompare)->isEnabled());
  EXPECT_TRUE(w.Action(fp_ids::kCmdCreate)->isEnabled());
  EXPECT_TRUE(w.Action(fp_ids::kCmdLoad)->isEnabled());
  EXPECT_FALSE(w.Action(fp_ids::kCmdCancel)->isEnabled());
  // Called directly, because a disabled action does nothing when triggered and would not show that
  // the method itself refuses.
  w.OnSaveFingerPrint();  // refused: no file dialog
  EXPECT_TRUE(offered_.empty());

  test::WriteFingerPrintFile(dir_.File("current.csv"), kRing);
  Load(w, dir_.File("current.csv"));
  EXPECT_TRUE(w.Action(fp_ids::kCmdSave)->isEnabled());
  EXPECT_TRUE(w.Action(fp_ids::kCmdCompare)->isEnabled());

  // Create while no run is active: list mode at once, the list emptied, and
  // nothing to save until a run has given the engine data.
  w.show();
  // The fixture has set RUN_IDLE, so there is no progress to show and the window does not stay in
  // creating mode.
  w.Action(fp_ids::kCmdCreate)->trigger();
  EXPECT_FALSE(w.IsCreatingMode());
  EXPECT_FALSE(w.ProgressBar()->isVisible());
  EXPECT_EQ(w.View()->Model()->rowCount(), 0);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("NEW - Fingerprint"));
  // The engine goes on waiting for data although the window is back in list mode. This is why
  // Cancel is enabled while IsCreatingMode() is false.
  EXPECT_TRUE(GetFingerPrint()->IsCreating());
  EXPECT_FALSE(w.Action(fp_ids::kCmdSave)->isEnabled());
  EXPECT_FALSE(w.Action(fp_ids::kCmdCompare)->isEnabled());
  // The waiting creation can be cancelled.
  ASSERT_TRUE(w.Action(fp_ids::kCmdCancel)->isEnabled());
  w.Action(fp_ids::kCmdCancel)->trigger();
  EXPECT_FALSE(GetFingerPrint()->IsCreating());
  EXPECT_FALSE(w.Action(fp_ids::kCmdCancel)->isEnabled());
}

// Goes through the ways out of creating mode one after another on the same window, starting a new
// creation before each, and checks that the engine stops with the window.
TEST_F(FingerPrintWndTest, CreatingModeEndsWithCancelF2AndTheRunsEndAndKeepsTheWindowOpen) {
  CFingerPrintWnd w(&host_);
  w.show();
  // Only the state is set; no data fetch runs, so the creation cannot complete on its own during
  // the test.
  g_ConnectState.store(RUN_ONLINE);
  w.Action(fp_ids::kCmdCreate)->trigger();
  ASSERT_TRUE(w.IsCreatingMode());

  QString text;
  test::CloseNextMessageBox(&text);
  // close() returns false when the window refuses the close event. The refusal opens a box, so the
  // hook above is needed.
  EXPECT_FALSE(w.close());
  EXPECT_EQ(text, QStringLiteral("You have to cancel fingerprint creation, before you can close the fingerprint window !"));
  EXPECT_TRUE(w.isVisible());

  w.Action(fp_ids::kCmdCancel)->trigger();
  EXPECT_FALSE(w.IsCreatingMode());
  EXPECT_FALSE(GetFingerPrint()->IsCreating());
  EXPECT_FALSE(w.ProgressBar()->isVisible());

  int asked = 0;
  QObject::connect(&w, &CFingerPrintWnd::connectDisconnectRequested, [&asked] { ++asked; });
  w.Action(fp_ids::kCmdCreate)->trigger();
  ASSERT_TRUE(w.IsCreatingMode());
  w.activateWindow();
  // The key press is sent once the window is active, as F2 may otherwise not reach its handler.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F2);
  // F2 ends the creation and also passes on the request to connect or disconnect, exactly once.
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(w.IsCreatingMode());
  EXPECT_FALSE(GetFingerPrint()->IsCreating());

  // The end of a run, as the engine announces it.
  w.Action(fp_ids::kCmdCreate)->trigger();
  ASSERT_TRUE(w.IsCreatingMode());
  // The notice does not act on the window at once, so the event loop has to run until the mode has
  // changed.
  Host().Notify(WindowNotice::FingerprintCancelCreation);
  ASSERT_TRUE(WaitFor([&] { return !w.IsCreatingMode(); }, 10s));
  EXPECT_FALSE(GetFingerPrint()->IsCreating());
  // With creating mode over, the same call that was refused above succeeds.
  EXPECT_TRUE(w.close());
}

// Covers the order in which the engine finishes, and the run's end reaches the window before any
// news of that. The finished fingerprint must not be thrown away as cancelled.
TEST_F(FingerPrintWndTest, ACreationCompletedJustBeforeTheRunEndedIsShown) {
  CFingerPrintWnd w(&host_);
  g_ConnectState.store(RUN_ONLINE);
  w.Action(fp_ids::kCmdCreate)->trigger();
  ASSERT_TRUE(w.IsCreatingMode());
  // The whole creation happens before the window sees any progress.
  CFingerPrint* fp = GetFingerPrint();
  fptest::Stream s(*fp);
  s.Start();
  // Fed on the test's own thread without running the event loop, so the engine completes while the
  // window still believes it is creating. The ASSERT below confirms that 505 rotations are enough.
  for (int i = 0; i < 505; ++i) s.Rotation(40, 60, 80);
  ASSERT_FALSE(fp->IsCreating());
  // Despite its name this must not empty the list here: the three finished pairs are shown and can
  // be saved.
  w.CancelCreation();  // the run's end comes first
  EXPECT_FALSE(w.IsCreatingMode());
  EXPECT_EQ(w.View()->Model()->rowCount(), 3);
  EXPECT_EQ(Cell(w, 0, 3), QStringLiteral("3000"));
  EXPECT_TRUE(w.Action(fp_ids::kCmdSave)->isEnabled());
}

TEST_F(FingerPrintWndTest, TheDisplayModeShowsNodeIdsDecimalHexOrByTheNodeMap) {
  test::WriteFingerPrintFile(dir_.File("current.csv"), {{10, 200, 1000, 1000, 1000}});
  NodeMapTable map = DefaultNodeMap();
  SetNodeDescription(map[10], "Press");
  // An empty description shows as an empty cell in map mode; the display does not fall back to the
  // number.
  SetNodeDescription(map[200], "");
  g_NodeAlias.Set(map);
  CFingerPrintWnd w(&host_);
  w.show();
  Load(w, dir_.File("current.csv"));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  struct Case {
    Qt::Key key;
    uint32_t mode;
    const char* sid;
    const char* did;
    uint32_t checked;
  };
  // Decimal comes last, so mode 0 is reached by its key and not merely found as a starting value.
  // In hex, 10 is 0x0a and 200 is 0xc8 (12 * 16 + 8).
  const Case cases[] = {{Qt::Key_H, 1, "0x0a", "0xc8", fp_ids::kCmdNodeIdHex},
                        {Qt::Key_M, 2, "Press", "", fp_ids::kCmdNodeIdAlias},
                        {Qt::Key_D, 0, "10", "200", fp_ids::kCmdNodeIdDecimal}};
  for (const Case& c : cases) {
    QTest::keyClick(&w, c.key, Qt::ControlModifier);
    EXPECT_EQ(g_Parameters.FpIdDisplayMode, c.mode);
    EXPECT_EQ(Cell(w, 0, 0), QString::fromLatin1(c.sid));
    EXPECT_EQ(Cell(w, 0, 1), QString::fromLatin1(c.did));
    // The three buttons exclude each other, so the other two are checked for being off as well.
    for (uint32_t id : {fp_ids::kCmdNodeIdHex, fp_ids::kCmdNodeIdDecimal, fp_ids::kCmdNodeIdAlias})
      EXPECT_EQ(w.Action(id)->isChecked(), id == c.checked);
  }
}

TEST_F(FingerPrintWndTest, TheMainDialogsCheckBoxOpensTheWindow) {
  {
    ParamsWriteLock lock;  // online with every token pass captured: no question first
    g_Parameters.IttAlwaysOn = 1;
    g_Parameters.IttFirstNodeAlwaysOn = 1;
  }
  // The factory must be registered before the registry is used, as the registry creates the window
  // through it.
  RegisterFingerPrintWindow();
  QWidget mainDialog;
  ui::CMonitorRegistry registry(&mainDialog);
  QCheckBox box;
  registry.Bind(ui::MonitorKind::FingerPrint, &box);
  EXPECT_TRUE(box.isEnabled());
  box.click();
  auto* w = qobject_cast<CFingerPrintWnd*>(registry.Window(ui::MonitorKind::FingerPrint));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Fingerprint"));
  EXPECT_TRUE(w->isVisible());
  box.click();
  // Deferred deletions are not handled by a plain sendPostedEvents(), so the event type is named.
  // Without this the closed window would still exist at the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(registry.Window(ui::MonitorKind::FingerPrint), nullptr);
  EXPECT_FALSE(box.isChecked());
  // Factories are registered for the whole process, so the entry is taken out again for the tests
  // that follow.
  ui::RegisterMonitorFactory(ui::MonitorKind::FingerPrint, nullptr);
}

}  // namespace
}  // namespace vx::ui
