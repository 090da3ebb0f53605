/*
 * Takes a print from the choice of target to the finished pages. PrintFingerPrintView() gets a
 * printer set up, by an installed function or by the dialogs, and hands it to
 * PrintFingerPrintTo(), which copies the two info records and the formatted rows into an
 * FpPrintContent before the painter begins. The layout then turns that content into positioned
 * items for a sink; it knows only pixel metrics and the sink, while PainterSink does the real
 * drawing. A failure ends the run with a message box and the result false.
 */
#include "monitors/fingerprint/fingerprint_print.h"

#include <QFont>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <array>

#include "core/parameters.h"
#include "core/string_table.h"
#include "common/res_text.h"
#include "monitors/fingerprint/fingerprint_cells.h"
#include "monitors/fingerprint/fingerprint_ids.h"
#include "monitors/fingerprint/fingerprint_view.h"
#include "monitors/common/print_target.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

using ui::ResText;
QString Q(const std::string& s) { return QString::fromStdString(s); }

QString NsText(int32_t value) { return Q(FormatWithNumber(ResString(fp_ids::kPrintNs), value)); }

// The static is built at the first call, so a setup can be installed at any time. While it is
// empty, PrintFingerPrintView() falls back to the dialogs.
FpPrintSetup& Setup() {
  static FpPrintSetup setup;
  return setup;
}

void Tell(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  // Plain text keeps characters such as < and & literal; by default the box would guess from the
  // content whether it is rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// Without a printer the print goes to a PDF file the user names.
bool DialogSetup(QPrinter& printer, bool hasSelection, bool& selection, QWidget* parent) {
  const ui::FileChoice choice =
      ui::PdfFileChoice(ResText(fp_ids::kMenuPrint), ui::FileDialogFilterOf(fp_ids::kPdfFilter),
                        ResText(fp_ids::kPrintDocument) + QStringLiteral(".pdf"));
  return ui::ChoosePrintTarget(printer, parent, choice, hasSelection, selection, true);
}

// Draws the print onto a printer.
class PainterSink : public FpPrintSink {
 public:
  // A row reaches the sink as one string, so only a fixed pitch can keep the character positions
  // of different lines below each other.
  PainterSink(QPainter& painter, QPrinter& printer, int lineHeight) : painter_(painter), printer_(printer) {
    for (QFont* f : {&bold_, &normal_, &underlined_}) {
      f->setFamily(QStringLiteral("Courier New"));
      f->setStyleHint(QFont::TypeWriter);
      f->setFixedPitch(true);
      // The font is as high as a layout row, so text and rows scale together: 75 pixels at 600
      // dpi. Qt accepts no pixel size below 1, hence the lower limit.
      f->setPixelSize(std::max(lineHeight, 1));
    }
    bold_.setWeight(QFont::Bold);
    underlined_.setUnderline(true);
    painter_.setPen(Qt::black);
  }

  void Draw(const FpPrintItem& item) override {
    painter_.setFont(item.font == FpFont::Bold ? bold_ : item.font == FpFont::Underlined ? underlined_ : normal_);
    const int h = painter_.fontMetrics().height();
    // A default QRect is invalid, so items made without a box take the other branch.
    if (item.box.isValid()) {
      painter_.fillRect(item.box, item.background);
      // The clip must not outlive this item: without save and restore the next text would be cut
      // to this box.
      painter_.save();
      painter_.setClipRect(item.box);
      painter_.drawText(QRect(item.x, item.y, std::max(item.box.right() - item.x, 1), std::max(h, item.box.height())),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item.text);
      painter_.restore();
    } else {
      // The rectangle only gives the top left corner. Its width of 1 does not matter, since
      // TextDontClip lets the text run on to the right.
      painter_.drawText(QRect(item.x, item.y, 1, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                        item.text);
    }
  }

  bool NewPage() override { return printer_.newPage(); }

 private:
  QPainter& painter_;
  QPrinter& printer_;
  QFont bold_, normal_, underlined_;
};

}  // namespace

bool LayOutFingerPrintPrint(FpPrintSink& sink, const FpPrintMetrics& m, const FpPrintContent& content) {
  // One row is an eighth of an inch, and all vertical positions are multiples of it.
  const int h = m.dpiY / 8;
  const int x0 = m.left;
  // The columns are percentages of the width, added to the left offset. With left 100 and width
  // 4800, x1 is 292, x2 is 1156, x3 is 2788 and x4 is 4708.
  const int x1 = x0 + m.width * 4 / 100;
  const int x2 = x0 + m.width * 22 / 100;
  const int x3 = x0 + m.width * 56 / 100;
  const int x4 = x0 + m.width * 96 / 100;
  auto text = [&sink](int x, int y, FpFont font, const QString& t) { sink.Draw(FpPrintItem{x, y, font, t, {}, {}}); };
  auto boxed = [&sink, h](int x, int y, int right, const QString& t, const QColor& bg) {
    // The second point of a QRect belongs to the rectangle, so the minus ones make right and y + h
    // exclusive, and boxes in neighbouring rows touch without overlapping.
    sink.Draw(FpPrintItem{x, y, FpFont::Normal, t, QRect(QPoint(x, y), QPoint(right - 1, y + h - 1)), bg});
  };

  text(x1, h, FpFont::Bold, ResText(fp_ids::kPrintTitle));
  text(x2, 3 * h, FpFont::Bold, ResText(fp_ids::kInfoCurrent));
  text(x3, 3 * h, FpFont::Bold, ResText(fp_ids::kInfoReference));

  struct Row {
    uint32_t label;
    QString current, reference;
  };
  const S_FINGERPR_INFO& c = content.current;
  const S_FINGERPR_INFO& r = content.reference;
  const Row rows[] = {
      {fp_ids::kInfoDate, Q(c.Date), Q(r.Date)},
      {fp_ids::kInfoTolerance, NsText(c.ToleranceNs), NsText(r.ToleranceNs)},
      {fp_ids::kInfoPrecision, NsText(c.PrecisionNs), NsText(r.PrecisionNs)},
      {fp_ids::kInfoBitRate, Q(c.BitRate), Q(r.BitRate)},
      {fp_ids::kInfoLocation, Q(c.Location), Q(r.Location)},
  };
  // The five rows take 4h to 8h and the description has its fixed place at 9h, so another row here
  // means moving everything below.
  int y = 4 * h;
  for (const Row& row : rows) {
    text(x1, y, FpFont::Normal, ResText(row.label));
    text(x2, y, FpFont::Normal, row.current);
    text(x3, y, FpFont::Normal, row.reference);
    y += h;
  }
  text(x1, 9 * h, FpFont::Normal, ResText(fp_ids::kInfoDescription));
  const FpDescriptionLines cd = SplitFingerPrintDescription(Q(c.Description));
  const FpDescriptionLines rd = SplitFingerPrintDescription(Q(r.Description));
  boxed(x2, 9 * h, x3 - 100, cd.line1, Qt::white);
  boxed(x2, 10 * h, x3 - 100, cd.line2, Qt::white);
  boxed(x3, 9 * h, x4, rd.line1, Qt::white);
  boxed(x3, 10 * h, x4, rd.line2, Qt::white);

  text(x0, 11 * h, FpFont::Underlined, FingerPrintPrintHeader());

  // At 600 dpi h is 75 and the first line starts at 937. On a page 6600 pixels high 75 lines fit,
  // the last from 6487 to 6562; a following page starts at 150 and takes 86.
  y = 12 * h + h / 2;
  for (std::size_t k = 0; k < content.lines.size(); ++k) {
    // The check comes before the drawing, so a page that the last line just fills is not followed
    // by an empty one.
    if (y + h > m.height) {  // the line would not fit: it goes to the next page
      if (!sink.NewPage()) return false;
      y = 2 * h;
    }
    // The shade belongs to the list index, not to the place on the page: with firstRowIndex 3 the
    // first line is grey and the next white, also across a page break.
    const bool odd = (content.firstRowIndex + static_cast<int>(k)) % 2 != 0;
    sink.Draw(FpPrintItem{x0, y, FpFont::Normal, content.lines[k], QRect(0, y, m.width, h),
                          odd ? FromColorRef(0xF0F0F0) : QColor(Qt::white)});
    y += h;
  }
  return true;
}

// The header runs through the same line formatter as the rows, so both get the same column layout.
QString FingerPrintPrintHeader() {
  std::array<QString, kFpColumns> headers;
  for (int c = 0; c < kFpColumns; ++c) headers[static_cast<std::size_t>(c)] = ResText(fp_ids::kColumnHeaders[c]);
  return FingerPrintPrintLine(headers);
}

std::vector<QString> FingerPrintPrintLines(const CFingerPrintView& view, int first, int last) {
  std::vector<QString> lines;
  const CFingerPrintModel* model = view.Model();
  for (int row = first; row <= last; ++row) {
    const S_FINGERPR_RESULT* r = model->Row(row);
    if (!r) {
      // A row that cannot be read still yields a line, which keeps line k equal to row first + k
      // as the shading needs.
      lines.push_back(ResText(fp_ids::kPrintRowFailed));
      continue;
    }
    std::array<QString, kFpColumns> cells;
    for (int c = 0; c < kFpColumns; ++c)
      cells[static_cast<std::size_t>(c)] = FingerPrintCell(c, *r, model->CompareMode(), g_Parameters.FpIdDisplayMode).text;
    lines.push_back(FingerPrintPrintLine(cells));
  }
  return lines;
}

void SetFingerPrintPrintSetup(FpPrintSetup setup) { Setup() = std::move(setup); }

void PrintFingerPrintView(CFingerPrintView& view, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(ResText(fp_ids::kPrintDocument));
  const bool hasSelection = view.SelectedRange().first >= 0;
  bool selection = false;
  const bool go = Setup() ? Setup()(printer, hasSelection, selection, parent)
                          : DialogSetup(printer, hasSelection, selection, parent);
  if (go) PrintFingerPrintTo(view, printer, selection, parent);
}

bool PrintFingerPrintTo(CFingerPrintView& view, QPrinter& printer, bool selection, QWidget* parent) {
  int first = 0, last = -1;
  if (selection) {
    std::tie(first, last) = view.SelectedRange();
    if (first < 0) {
      Tell(parent, ResText(fp_ids::kSelectRangeFirst), ResText(fp_ids::kInformation));
      return false;
    }
  } else {
    const auto [top, count] = view.VisibleRange();
    first = top;
    // An empty list gives top 0 and count 0, so last is -1, no line is made and only the head of
    // the page is printed.
    last = top + count - 1;
  }
  FpPrintContent content;
  // Without an engine both info records keep their initial values and the print goes on.
  if (CFingerPrint* engine = FingerPrintExists() ? GetFingerPrint() : nullptr) {
    content.current = engine->GetCurrentInfo();
    content.reference = engine->GetReferenceInfo();
  }
  content.lines = FingerPrintPrintLines(view, first, last);
  content.firstRowIndex = first;

  printer.setDocName(ResText(fp_ids::kPrintDocument));
  QPainter painter;
  if (!painter.begin(&printer)) {
    Tell(parent, ResText(fp_ids::kPrinterInit), ResText(fp_ids::kAppTitle));
    return false;
  }
  const int dpi = printer.resolution();
  const QRect paint = printer.pageLayout().paintRectPixels(dpi);
  FpPrintMetrics metrics{printer.logicalDpiY(), paint.width(), paint.height(), paint.left()};
  // The sink's font height must be the same dpiY / 8 that the layout takes as its row height.
  PainterSink sink(painter, printer, metrics.dpiY / 8);
  if (!LayOutFingerPrintPrint(sink, metrics, content)) {
    // The job is aborted while the painter is still active, since end() would otherwise complete
    // it. The painter ends before the message box starts its own event loop.
    printer.abort();
    painter.end();
    Tell(parent, ResText(fp_ids::kStartPage), ResText(fp_ids::kAppTitle));
    return false;
  }
  return painter.end();
}

}  // namespace vx::ui
