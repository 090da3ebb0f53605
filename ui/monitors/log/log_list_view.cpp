/*
 * Shows the log model as a table and handles selection, the time mark and printing. Selection
 * requests, whether by entry number or through the model's rowSelectRequested signal, end in
 * SelectRow, which accepts rows already announced to the view. The context menu works on the first
 * selected row and either sets the mark or shows the distance to it. PrintRows picks a row range,
 * then draws one header line and the rows in a fixed-pitch font, with PrintHeaderLine and
 * PrintRowLine padding the texts to columns.
 */
#include "monitors/log/log_list_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QPrinter>

#include "common/res_text.h"
#include "core/text_format.h"
#include "monitors/log/log_string_ids.h"

namespace vx::ui {

namespace {

using ui::ResText;

// printf's "%-n.ns" and "%n.ns" on characters.
QString Left(const QString& s, int n) { return s.left(n).leftJustified(n, QLatin1Char(' ')); }
// Too long a text loses its end, not its start: with n = 7, "12345678" becomes "1234567", while
// "42" gets five spaces in front.
QString Right(const QString& s, int n) { return s.left(n).rightJustified(n, QLatin1Char(' ')); }

}  // namespace

CLogListView::CLogListView(CLogListModel* model, QWidget* parent) : CListViewEx(parent), model_(model) {
  setObjectName(QStringLiteral("LogListView"));
  setAccessibleName(ResText(log_ids::kListName));
  SetShowSelectionAlways(true);
  setModel(model);
  // The time stamp column is wide enough for a whole time stamp in this font.
  const int stampWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00T00:00:00.000,000.0")) + 24;
  SetColumnWidths({70, 140, std::max(170, stampWidth), 70, 70, 260});
  horizontalHeader()->setSectionsClickable(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    // Sections 3 and 4 are Sender and Receiver, the columns whose texts depend on the node-ID
    // mode.
    if (section == 3 || section == 4) emit nodeIdColumnClicked();
  });
  connect(model, &CLogListModel::rowSelectRequested, this, &CLogListView::SelectRow);
}

int CLogListView::FirstSelectedRow() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  int first = -1;
  // Qt does not promise the selected rows in ascending order, so the smallest is searched for.
  for (const QModelIndex& i : rows)
    if (first < 0 || i.row() < first) first = i.row();
  return first;
}

int CLogListView::LastSelectedRow() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  int last = -1;
  for (const QModelIndex& i : rows) last = std::max(last, i.row());
  return last;
}

void CLogListView::SelectRow(int row) {
  // rowCount() leaves out staged rows, so a row not yet flushed is ignored here.
  if (row < 0 || row >= model_->rowCount()) return;
  const QModelIndex idx = model_->index(row, 0);
  selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(idx);
}

bool CLogListView::SelectByNumber(uint32_t number) {
  const int n = model_->rowCount();
  if (n == 0) return false;
  // Entry numbers rise with the rows, so the first and last bound the page; n > 0 guarantees that
  // both have a value. A number inside the bounds can still be missing: with rows 5, 8 and 9,
  // number 7 passes here and is turned down by the search below.
  if (number < *model_->NumberAt(0) || number > *model_->NumberAt(n - 1)) return false;
  const int row = model_->FindRowByNumber(number);
  if (row < 0) return false;
  SelectRow(row);
  return true;
}

std::optional<uint64_t> CLogListView::GetSelectedEntryTime() const {
  const int row = FirstSelectedRow();
  if (row < 0) return std::nullopt;
  const auto e = model_->EntryAt(row);
  return e ? e->Time : 0;
}

void CLogListView::ScrollToLastRow() {
  const int n = model_->rowCount();
  if (n > 0) scrollTo(model_->index(n - 1, 0));
}

void CLogListView::SetTimeMark(int row) {
  const auto number = model_->NumberAt(row);
  // An invalid row leaves the previous mark in place.
  if (!number) return;
  const auto e = model_->EntryAt(row);
  // Number and time are copied instead of the row, so the mark outlives a refill of the list.
  markNumber_ = *number;
  markTime_ = e ? e->Time : 0;
}

QString CLogListView::TimeMarkText(int row) const {
  const auto e = model_->EntryAt(row);
  const uint64_t t = e ? e->Time : 0;
  // The unsigned difference wraps and the cast restores its sign: a row at 100 with the mark at
  // 250 gives -150.
  const int64_t diff = static_cast<int64_t>(t - markTime_);
  QString text = ResText(log_ids::kTimeMarkDiff);
  text.replace(QLatin1String("%s"), QString::fromStdString(FormatTimeDiff(true, diff)));
  text.replace(QLatin1String("%lu"), QString::number(markNumber_));
  return text;
}

void CLogListView::contextMenuEvent(QContextMenuEvent* e) {
  const int row = FirstSelectedRow();
  if (row < 0) return;
  QMenu menu(this);
  menu.addAction(ResText(log_ids::kSetTimeMark), this, [this, row] { SetTimeMark(row); });
  // The difference is information only, hence disabled, and appears once a mark with a nonzero
  // time exists.
  if (markTime_ != 0) menu.addAction(TimeMarkText(row))->setEnabled(false);
  menu.exec(e->globalPos());
}

QString CLogListView::PrintHeaderLine() const {
  auto h = [this](int c) { return model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); };
  // The leading space here makes up for the single space after the first column: the event type
  // starts at character 9, just as in PrintRowLine with its two spaces.
  return QStringLiteral(" %1 %2  %3  %4  %5  %6")
      .arg(Left(h(0), 7), Left(h(1), 20), Left(h(2), 30), Left(h(3), 9), Left(h(4), 9), Left(h(5), 20));
}

QString CLogListView::PrintRowLine(int row) const {
  auto cell = [this, row](LogColumn c, int max) { return model_->CellText(row, c).left(max); };
  QString info = cell(LogColumn::Info, 128);
  if (info.size() >= 46) info = info.left(43) + QStringLiteral("...");
  // arg() with several strings replaces all markers in one pass, so a "%1" inside a log text is
  // printed as it stands.
  return QStringLiteral("%1  %2  %3  %4  %5  %6")
      .arg(Right(cell(LogColumn::Number, 63), 7), Left(cell(LogColumn::EventType, 64), 20),
           Left(cell(LogColumn::Timestamp, 64), 30), Right(cell(LogColumn::Sender, 16), 9),
           Right(cell(LogColumn::Receiver, 16), 9), Left(info, 45));
}

CLogListView::PrintResult CLogListView::PrintRows(QPrinter& printer, bool selectionOnly) {
  int first = 0, last = -1;
  if (selectionOnly) {
    first = FirstSelectedRow();
    last = LastSelectedRow();
    // Returns before the painter starts, so no print job is begun for an empty selection.
    if (first < 0) return PrintResult::NothingSelected;
  } else {
    const QModelIndex top = indexAt(QPoint(1, 1));
    first = top.isValid() ? top.row() : 0;
    // Bounded twice, by the rows that fit and by the end of the list: top row 990 with 20 rows per
    // page and 1000 in total gives 990 to 999. An empty list gives last = -1, and just the header
    // is printed.
    last = first + std::min(RowsPerPage(), model_->rowCount()) - 1;
    last = std::min(last, model_->rowCount() - 1);
  }
  printer.setDocName(ResText(log_ids::kPrintDocument));
  QPainter p;
  if (!p.begin(&printer)) return PrintResult::NoInit;
  // A line is a tenth of an inch high, 60 pixels at 600 dpi; the lower bound keeps the font size
  // and the row step above zero.
  const int h = std::max(printer.resolution() / 10, 1);
  const int width = p.device()->width();
  const int height = p.device()->height();
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(h);
  QFont header = font;
  header.setUnderline(true);
  p.setFont(header);
  p.setPen(Qt::black);
  p.drawText(QRect(0, h, width, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, PrintHeaderLine());
  p.setFont(font);
  // Leaves half a line free below the header: with h = 60 the header ends at 120 and the first row
  // starts at 150.
  int y = 5 * h / 2;
  for (int row = first; row <= last; ++row) {
    // A row goes to the next page when its bottom would pass the page's.
    if (y + h > height) {
      if (!printer.newPage()) {
        p.end();
        return PrintResult::NoPage;
      }
      // Later pages carry no header; their rows start where the header of the first page ends.
      y = 2 * h;
    }
    const QRect r(0, y, width, h);
    // The shading follows the row number in the list, so the stripes continue across a page break.
    // It has to be filled before the text, which it would otherwise cover.
    p.fillRect(r, (row % 2) ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, PrintRowLine(row));
    y += h;
  }
  p.end();
  return PrintResult::Printed;
}

}  // namespace vx::ui
