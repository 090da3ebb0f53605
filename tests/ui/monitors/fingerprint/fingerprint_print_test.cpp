// Printing the fingerprint list: the page layout (positions, page breaks,
// the header on the first page only) and a real print to a PDF file.
#include "monitors/fingerprint/fingerprint_print.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "ui/monitors/fingerprint/fingerprint_test_support.h"
#include "monitors/fingerprint/fingerprint_ids.h"
#include "monitors/fingerprint/fingerprint_view.h"
#include "monitors/fingerprint/fingerprint_wnd.h"
#include "ui/settings/settings_test_support.h"

namespace vx::ui {
namespace {

// Tests the print layout first against a sink that stores what would be drawn, so positions, fonts
// and page breaks can be compared as numbers without a printer. It then prints through the
// window's own command: a replaced print set-up sends the output to a PDF file, and the external
// tool pdftoppm renders that file so that pages and dark pixels can be counted. The layout tests
// share one set of metrics, from which their expected coordinates are worked out.
struct Recorded {
  int page;
  FpPrintItem item;
};

// Stamps each item with the page that is current when it is drawn. Pages count from 0 and go up
// only when NewPage succeeds.
class RecordingSink : public FpPrintSink {
 public:
  void Draw(const FpPrintItem& item) override { items.push_back({page, item}); }
  bool NewPage() override {
    // Plays a printer that cannot start another page. The layout has to pass this on as its own
    // false result.
    if (failNewPage) return false;
    ++page;
    return true;
  }
  std::vector<Recorded> items;
  int page = 0;
  bool failNewPage = false;
};

// The common prefix "line " is what the page-break test uses to pick the list lines out of the
// recorded items.
std::vector<QString> Lines(int n) {
  std::vector<QString> lines;
  for (int i = 0; i < n; ++i) lines.push_back(QStringLiteral("line %1").arg(i));
  return lines;
}

// h = 80 at 640 dpi; the first list line at 12.5 h = 1000, then every 80.
constexpr FpPrintMetrics kMetrics{640, 4000, 2000, 50};

TEST(FingerPrintPrintLayout, TheHeaderBlockAndTheFirstLines) {
  FpPrintContent content;
  content.current.Date = "2026-12-01, 10:00";
  content.current.ToleranceNs = 100;
  content.current.Description = "Hall 2 network after the cabling was renewed in May";
  content.lines = Lines(3);
  RecordingSink sink;
  ASSERT_TRUE(LayOutFingerPrintPrint(sink, kMetrics, content));
  // Returns the first item with exactly this text, so a text drawn twice would be found at its
  // first place only. The pointer goes into sink.items and holds because nothing is drawn after
  // the layout call.
  auto find = [&](const QString& text) -> const FpPrintItem* {
    for (const Recorded& r : sink.items)
      if (r.item.text == text) return &r.item;
    return nullptr;
  };
  // The columns are multiples of h from the left margin of 50: 2h, 11h and 28h, which gives x1 =
  // 210, x2 = 930 and x3 = 2290.
  const int h = 80, x0 = 50, x1 = x0 + 160, x2 = x0 + 880, x3 = x0 + 2240;
  struct Expect {
    QString text;
    int x, y;
    FpFont font;
  };
  const Expect expected[] = {
      {"Fingerprint List", x1, h, FpFont::Bold},
      {"Current fingerprint", x2, 3 * h, FpFont::Bold},
      {"Reference fingerprint", x3, 3 * h, FpFont::Bold},
      {"Date, Time:", x1, 4 * h, FpFont::Normal},
      {"2026-12-01, 10:00", x2, 4 * h, FpFont::Normal},
      {"100 [ns]", x2, 5 * h, FpFont::Normal},
      {"Description:", x1, 9 * h, FpFont::Normal},
      {"Hall 2 network after the cabling", x2, 9 * h, FpFont::Normal},
      {"was renewed in May", x2, 10 * h, FpFont::Normal},
      {FingerPrintPrintHeader(), x0, 11 * h, FpFont::Underlined},
      {"line 0", x0, 1000, FpFont::Normal},
      {"line 1", x0, 1080, FpFont::Normal},
      {"line 2", x0, 1160, FpFont::Normal},
  };
  for (const Expect& e : expected) {
    const FpPrintItem* item = find(e.text);
    // An ASSERT, because the lines below dereference the item.
    ASSERT_NE(item, nullptr) << e.text.toStdString();
    EXPECT_EQ(item->x, e.x) << e.text.toStdString();
    EXPECT_EQ(item->y, e.y) << e.text.toStdString();
    EXPECT_EQ(item->font, e.font) << e.text.toStdString();
  }
  // The description is clipped to its column; list lines span the width,
  // odd rows grey.
  EXPECT_EQ(find("was renewed in May")->box, QRect(QPoint(x2, 10 * h), QPoint(x3 - 101, 11 * h - 1)));
  // The background box starts at the paper's left edge, 0, although the text itself starts at the
  // margin, 50.
  EXPECT_EQ(find("line 0")->box, QRect(0, 1000, 4000, h));
  EXPECT_EQ(find("line 0")->background, QColor(Qt::white));
  EXPECT_EQ(find("line 1")->background, QColor(0xF0, 0xF0, 0xF0));
  EXPECT_TRUE(FingerPrintPrintHeader().startsWith(QStringLiteral("    SID    DID    MIN             AVG (+/- DIFF)  ")));
}

TEST(FingerPrintPrintLayout, ALineThatWouldNotFitGoesToTheNextPage) {
  // Page height 2000: lines at 1000 ... 1880 fit (1880 + 80 <= 2000 is false
  // for 1960), so 12 lines on the first page, the 13th at 2h on the next.
  FpPrintContent content;
  // Thirty lines need exactly one page break: 12 on the first page and 18 on the second.
  content.lines = Lines(30);
  RecordingSink sink;
  ASSERT_TRUE(LayOutFingerPrintPrint(sink, kMetrics, content));
  std::vector<std::pair<int, int>> lines;  // page, y
  int headers = 0;
  for (const Recorded& r : sink.items) {
    if (r.item.text.startsWith(QStringLiteral("line "))) lines.push_back({r.page, r.item.y});
    // Adds 1 for each item that is the column header. The total of 1 shows that the second page
    // does not repeat it.
    headers += r.item.text == FingerPrintPrintHeader();
  }
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(headers, 1);
  // The twelfth line (k = 11) is at 1880 and ends at 1960. A thirteenth would start at 1960 and
  // end at 2040, beyond the height of 2000.
  for (int k = 0; k < 12; ++k) EXPECT_EQ(lines[k], std::make_pair(0, 1000 + 80 * k)) << k;
  for (int k = 12; k < 30; ++k) {
    const int onPage = (k - 12) % 22;  // 2h .. 2000: 22 lines a page
    EXPECT_EQ(lines[k], std::make_pair(1 + (k - 12) / 22, 160 + 80 * onPage)) << k;
  }
  for (const auto& [page, y] : lines) EXPECT_LE(y + 80, kMetrics.height);

  // The same 30 lines, so the layout has to ask for a second page and meets the refusal.
  RecordingSink failing;
  failing.failNewPage = true;
  EXPECT_FALSE(LayOutFingerPrintPrint(failing, kMetrics, content));
}

class FingerPrintPrintTest : public test::FingerPrintTest {};

// Renders the PDF at 40 dpi into one PNG per page and counts the files whose names start with the
// prefix. Returns -1 if the tool does not finish within a minute or reports an error, so a caller
// that expects a minimum number of pages fails too.
int RenderedPages(const QString& pdf, const QString& prefix) {
  QProcess render;
  render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf, prefix});
  if (!render.waitForFinished(60000) || render.exitCode() != 0) return -1;
  const QFileInfo info(prefix);
  return static_cast<int>(info.dir().entryList({info.fileName() + QStringLiteral("*.png")}, QDir::Files).size());
}

TEST_F(FingerPrintPrintTest, PrintsTheSelectedRowsToAPdfThatRenders) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << "pdftoppm not installed";
  std::vector<S_FINGERPRINT> rows;
  // Forms a ring of 120 pairs: row 1 is 1 -> 2, and the modulo closes it with 120 -> 1.
  for (int s = 1; s <= 120; ++s) rows.push_back({s, s % 120 + 1, 1000 + s, 1100 + s, 1200 + s});
  test::WriteFingerPrintFile(dir_.File("many.csv"), rows);
  CFingerPrintWnd w(&host_);
  w.show();
  // The path must be queued before the command runs, because the test's file chooser answers from
  // this queue and an empty queue means cancelled.
  choices_.push_back(QString::fromStdString(dir_.File("many.csv")));
  w.Action(fp_ids::kCmdLoad)->trigger();
  ASSERT_EQ(w.View()->Model()->rowCount(), 120);

  const QString pdf = QString::fromStdString(dir_.File("list.pdf"));
  bool offeredSelection = false;
  // Stands in for the print dialog: notes whether a selection was offered, asks for the selection
  // and accepts. The lambda refers to locals of this test; the fixture's TearDown removes it
  // again.
  SetFingerPrintPrintSetup([&](QPrinter& printer, bool hasSelection, bool& selection, QWidget*) {
    offeredSelection = hasSelection;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    selection = true;
    return true;
  });
  // "Selection" without a selected row: told, nothing printed.
  QString text;
  // Has to be set up before the command is triggered, since the message appears while trigger() is
  // still running.
  test::CloseNextMessageBox(&text);
  w.Action(fp_ids::kCmdPrint)->trigger();
  EXPECT_FALSE(offeredSelection);
  EXPECT_EQ(text, QStringLiteral("First select a range in the 'view'"));
  EXPECT_FALSE(QFile::exists(pdf));

  w.View()->selectAll();
  w.Action(fp_ids::kCmdPrint)->trigger();
  EXPECT_TRUE(offeredSelection);
  ASSERT_TRUE(QFile::exists(pdf));
  // 120 lines of an eighth of an inch do not fit one page.
  const int pages = RenderedPages(pdf, QString::fromStdString(dir_.File("page")));
  // A failed rendering gives -1 and fails here as well.
  EXPECT_GE(pages, 2);
  // pdftoppm pads page numbers to the width of the highest one, so the first page is page-1 with
  // up to 9 pages and page-01 from 10 on.
  const QImage first(QString::fromStdString(dir_.File(pages >= 10 ? "page-01.png" : "page-1.png")));
  ASSERT_FALSE(first.isNull());
  // Counts pixels darker than mid grey. The light row backgrounds do not count, so an empty page
  // would stay near zero.
  int dark = 0;
  for (int y = 0; y < first.height(); ++y)
    for (int x = 0; x < first.width(); ++x) dark += qGray(first.pixel(x, y)) < 128;
  EXPECT_GT(dark, 500);  // text was drawn
}

}  // namespace
}  // namespace vx::ui
