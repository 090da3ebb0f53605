/*
 * Shows one captured packet as header fields and a byte dump, and prints the same content.
 * FillDetail is the centre: it formats the copied slot through PacHeader and PacDumpLines, keeps
 * the results in header_ and lines_, and fills the widgets from them. DrawPrint draws from those
 * same members, so the paper follows the number base on screen, and FillDetail has to run before
 * any print. A settings change renews just the sender and receiver.
 */
#include "monitors/protocol_monitor/pac_detail_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "core/parameters.h"
#include "core/text_format.h"
#include "files/node_map.h"
#include "common/help_window.h"
#include "common/offscreen.h"
#include "common/res_text.h"
#include "monitors/protocol_monitor/ape_file_string_ids.h"
#include "monitors/protocol_monitor/ape_row_format.h"
#include "monitors/protocol_monitor/ape_string_ids.h"
#include "monitors/common/print_target.h"
#include "monitors/common/settings_follow.h"
#include "settings/settings_changes.h"
#include "settings/settings_texts.h"
#include "common/plain_message_box.h"

namespace vx::ui {

namespace {

namespace fid = ape_file_ids;

using ui::ResText;
QString Q(const std::string& s) { return QString::fromStdString(s); }


bool Printable(uint8_t b) { return b >= 0x20 && b < 0x7F; }

// The style hint picks another typewriter font where Courier New is not installed. Qt needs a
// pixel size above 0, hence the lower bound for a very low print resolution.
QFont DumpFont(int pixelHeight, int weight) {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  f.setPixelSize(std::max(pixelHeight, 1));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// The rows of the dump: highlight, a red frame around the focused row, the
// texts single-line in the fixed-pitch font.
class PacDetailDelegate : public QStyledItemDelegate {
 public:
  explicit PacDetailDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}
  // Called once for each cell with a painter shared by all of them, so its state is saved and
  // restored.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    p->save();
    // The active colours are used even when the view has no focus, so the selected row looks the
    // same in both cases.
    p->fillRect(option.rect, selected ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Base));
    p->setPen(selected ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::Text));
    p->setFont(DumpFont(14, QFont::Normal));
    p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                index.data(Qt::DisplayRole).toString());
    if (view_->hasFocus() && view_->currentIndex().row() == index.row()) {
      p->setPen(QColor(255, 0, 0));
      // One pixel less, so that the right and bottom lines fall inside the cell and the
      // neighbouring cell does not paint over them.
      const QRect r = option.rect.adjusted(0, 0, -1, -1);
      p->drawLine(r.topLeft(), r.topRight());
      p->drawLine(r.bottomLeft(), r.bottomRight());
      // Each cell draws its top and bottom edge, and just the outer columns draw a side, so the
      // cells together make one frame around the row.
      if (index.column() == 0) p->drawLine(r.topLeft(), r.bottomLeft());
      if (index.column() == index.model()->columnCount() - 1) p->drawLine(r.topRight(), r.bottomRight());
    }
    p->restore();
  }

 private:
  QTableView* view_;
};

}  // namespace

// The packet's full length decides the number of lines, the stored count just which bytes have
// values. With Length 20 and Stored 18 there are two lines; the second starts at "010: " in
// hexadecimal or "016: " in decimal, shows bytes 16 and 17, and marks 18 and 19 as not captured.
std::vector<PacDumpLine> PacDumpLines(const S_APE_ELEMENT& e, std::span<const uint8_t> data, bool hex) {
  std::vector<PacDumpLine> lines;
  // Bounded by both, so a stored count larger than the data handed in never reads past its end.
  const std::size_t stored = std::min<std::size_t>(e.Stored, data.size());
  PacDumpLine line;
  char buf[16];
  for (std::size_t i = 0; i < e.Length; ++i) {
    const std::size_t column = i % 16;
    if (column == 0) {
      std::snprintf(buf, sizeof buf, hex ? "%03zx: " : "%3.3zu: ", i);
      line = PacDumpLine{buf, {}, {}};
    }
    if (i < stored) {
      const uint8_t b = data[i];
      std::snprintf(buf, sizeof buf, hex ? "%02x " : "%.3u ", static_cast<unsigned>(b));
      line.data += buf;
      line.text += Printable(b) ? static_cast<char>(b) : '.';
    } else {
      line.data += hex ? "?? " : "??? ";
      line.text += '.';
    }
    if (column == 7) {
      line.data += "  ";
      line.text += "  ";
    }
    // The moved-from line is not read again: the next byte is at column 0, which assigns a new
    // one.
    if (column == 15) lines.push_back(std::move(line));
  }
  // The last, partly filled line. A length that is a multiple of 16 has none left over, and length
  // 0 gives no lines at all.
  if (e.Length % 16 != 0) lines.push_back(std::move(line));
  return lines;
}

PacHeaderTexts PacHeader(const S_APE_ELEMENT& e, uint32_t mode) {
  PacHeaderTexts h;
  // The alias table is fetched just for the alias mode, and once for both nodes, so the two names
  // come from the same table.
  const NodeMapTable aliases = mode == kNodeIdAlias ? g_NodeAlias.Get() : NodeMapTable{};
  auto node = [&](uint8_t id) {
    const std::string text = FormatNodeId(id, mode, aliases);
    // Descriptions are stored bytes.
    return mode == kNodeIdAlias ? ui::FromStoredText(text).toStdString() : text;
  };
  h.sid = node(e.Sid);
  h.did = node(e.Did);
  h.length = std::to_string(e.Length);
  h.time = FormatTimeStamp(e.Time(), true);
  return h;
}

// ---------------------------------------------------------------------------

CPACDetailView::CPACDetailView(QWidget* parent) : QTableView(parent), model_(new QStandardItemModel(0, 3, this)) {
  setObjectName(QStringLiteral("PACDetailView"));
  setAccessibleName(ResText(fid::kPacketContents));
  model_->setHorizontalHeaderLabels({ResText(fid::kColAddress), ResText(fid::kColData), ResText(fid::kColAscii)});
  setModel(model_);
  setItemDelegate(new PacDetailDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  // Tab leaves the table for the next control of the dialog instead of moving from cell to cell.
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(18);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  // The widths of the original font; a wider fixed-pitch font on this system
  // gets the width of a full line of 16 bytes (with the gap after 8) instead
  // of cutting it.
  const QFontMetrics dump(DumpFont(14, QFont::Normal));
  setColumnWidth(0, std::max(60, dump.horizontalAdvance(QStringLiteral("000:")) + 8));
  // A full decimal line is the longest: 16 bytes of 4 characters and the gap of 2 make 66, and one
  // more is spare. A hexadecimal line needs 50. The 8 pixels cover the delegate's margin of 2 on
  // each side.
  setColumnWidth(1, std::max(470, dump.horizontalAdvance(QString(67, QLatin1Char('0'))) + 8));
  // 16 characters and the gap of 2.
  setColumnWidth(2, std::max(150, dump.horizontalAdvance(QString(18, QLatin1Char('0'))) + 8));
}

void CPACDetailView::SetLines(const std::vector<PacDumpLine>& lines) {
  // Removing the rows, rather than clearing the model, keeps the column headings. The model
  // deletes the removed items.
  model_->removeRows(0, model_->rowCount());
  for (const PacDumpLine& l : lines) {
    QList<QStandardItem*> row{new QStandardItem(Q(l.address)), new QStandardItem(Q(l.data)),
                              new QStandardItem(Q(l.text))};
    // The model takes ownership of the new items.
    model_->appendRow(row);
  }
  viewport()->update();
}

int CPACDetailView::LineCount() const { return model_->rowCount(); }

// A row or column out of range gives an invalid index and so an empty text.
QString CPACDetailView::Cell(int row, int column) const { return model_->index(row, column).data().toString(); }

// ---------------------------------------------------------------------------

CPACDetail::CPACDetail(const ApeSlotCopy& slot, uint64_t number, QWidget* parent)
    : QDialog(parent), slot_(slot), number_(number), hex_(g_Parameters.PacDetailHex != 0) {
  setObjectName(QStringLiteral("PACDetail"));
  setWindowTitle(ResText(fid::kDetailTitle));
  setSizeGripEnabled(true);
  setMinimumSize(500, 300);
  // F1: the protocol monitor's page, which describes this dialog.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [] { ui::ShowHelpTopic(QStringLiteral("::/html/idw_pm.htm")); });

  auto* group = new QGroupBox(ResText(fid::kPacketHeader), this);
  group->setAccessibleName(ResText(fid::kPacketHeader));
  auto* fields = new QHBoxLayout(group);
  // This order fixes the indexes of edits_ that FillDetail, FollowSettings and HeaderText use.
  const uint32_t labels[4] = {fid::kSid, fid::kDid, fid::kHeaderLength, fid::kTime};
  for (int i = 0; i < 4; ++i) {
    auto* column = new QVBoxLayout;
    auto* label = new QLabel(ResText(labels[i]), group);
    edits_[i] = new QLineEdit(group);
    edits_[i]->setReadOnly(true);
    edits_[i]->setAccessibleName(ResText(labels[i]));
    label->setBuddy(edits_[i]);
    column->addWidget(label);
    column->addWidget(edits_[i]);
    // The time stamp carries the date as well, so its column gets three times the stretch of the
    // others.
    fields->addLayout(column, i == 3 ? 3 : 1);
  }
  auto* ok = new QPushButton(ResText(fid::kOk), this);
  ok->setDefault(true);
  mode_ = new QPushButton(this);
  mode_->setObjectName(QStringLiteral("ModeButton"));
  auto* print = new QPushButton(ResText(fid::kPrint), this);
  print->setAccessibleName(ResText(fid::kPrint));
  ok->setAccessibleName(ResText(fid::kOk));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(mode_, &QPushButton::clicked, this, &CPACDetail::OnHexDecimal);
  connect(print, &QPushButton::clicked, this, &CPACDetail::OnPrintDetail);

  auto* top = new QHBoxLayout;
  top->addWidget(group, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(mode_);
  buttons->addWidget(print);
  buttons->addStretch(1);
  top->addLayout(buttons);

  view_ = new CPACDetailView(this);
  auto* contents = new QLabel(ResText(fid::kPacketContents), this);
  contents->setBuddy(view_);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(top);
  lay->addWidget(contents);
  lay->addWidget(view_, 1);
  // Wide enough for the three columns of the dump (and the view's frame and
  // scroll bar).
  const int columns = view_->columnWidth(0) + view_->columnWidth(1) + view_->columnWidth(2);
  resize(std::max(760, columns + 60), 420);
  // Comes after all the widgets exist, since it writes to the edits, the mode button and the view.
  // It also sets header_, which FollowSettings compares with.
  FillDetail();
  ui::FollowSettings(this, {SettingsGroup::ProtocolMonitor, SettingsGroup::NodeMap}, [this] { FollowSettings(); });
}

void CPACDetail::FollowSettings() {
  const PacHeaderTexts header = PacHeader(slot_.element, g_Parameters.NodeIdDisplayMode);
  // Length and time do not depend on these settings, so equal node texts mean there is nothing to
  // update.
  if (header.sid == header_.sid && header.did == header_.did) return;
  // Stored as well as shown, so that a later print carries the new names.
  header_ = header;
  edits_[0]->setText(Q(header_.sid));
  edits_[1]->setText(Q(header_.did));
}

QString CPACDetail::HeaderText(int field) const {
  return field >= 0 && field < 4 ? edits_[field]->text() : QString();
}

void CPACDetail::FillDetail() {
  header_ = PacHeader(slot_.element, g_Parameters.NodeIdDisplayMode);
  // The caption names the mode a click switches to.
  mode_->setText(ResText(hex_ ? fid::kDecimal : fid::kHexDecimal));
  mode_->setAccessibleName(mode_->text());
  edits_[0]->setText(Q(header_.sid));
  edits_[1]->setText(Q(header_.did));
  edits_[2]->setText(Q(header_.length));
  edits_[3]->setText(Q(header_.time));
  // The view of the data must end within the slot's own buffer. A longer packet still gets all its
  // lines, because PacDumpLines counts by Length and marks the bytes beyond as not captured.
  const std::size_t kept = std::min<std::size_t>(slot_.element.Length, kPacDataBufferSize);
  lines_ = PacDumpLines(slot_.element, std::span(slot_.data.data(), kept), hex_);
  view_->SetLines(lines_);
}

// Switches this dialog alone: the setting it started from is not written. The whole dump is
// formatted again, as the texts differ in width and address base.
void CPACDetail::OnHexDecimal() {
  hex_ = !hex_;
  FillDetail();
}

// The signal goes out first and in every case, so a listener hears the message also where no box
// is shown.
void CPACDetail::Tell(const QString& text) {
  emit informed(text);
  if (ui::Offscreen()) return;
  ui::ShowPlainMessage(this, QMessageBox::Warning, ResText(ape_ids::kAppTitle), text, QMessageBox::Ok);
}

void CPACDetail::OnPrintDetail() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(ResText(ape_ids::kPrintDocument));
  // No printer: the print goes into a PDF file.
  const ui::FileChoice choice = ui::PdfFileChoice(ResText(fid::kPdfCaption), ui::FileDialogFilterOf(fid::kPdfFilter));
  bool selection = false;
  // False means no target was chosen, and nothing is printed.
  if (!ui::ChoosePrintTarget(printer, this, choice, false, selection, false, false)) return;
  PrintTo(printer);
}

bool CPACDetail::PrintTo(QPrinter& printer) {
  // Set here too, for callers that bring their own printer.
  printer.setDocName(ResText(ape_ids::kPrintDocument));
  QPainter p;
  if (!p.begin(&printer)) {
    Tell(ResText(ape_ids::kPrinterNoInit));
    return false;
  }
  // Resolution and width are both in the printer's pixels, the unit DrawPrint lays the page out
  // in.
  DrawPrint(p, printer.resolution(), printer.pageLayout().paintRectPixels(printer.resolution()).width());
  p.end();
  return true;
}

// Every position is derived from dpi, so the layout keeps its physical size on any device. At 600
// dpi H is 100 and h is 80: the title is at 200, the element number at 300, the header line at
// 400, and the dump starts at 400 + 2 * 80 = 560 with a line every 80 pixels.
void CPACDetail::DrawPrint(QPainter& p, int dpi, int width) const {
  const int H = dpi / 6;
  const int h = static_cast<int>(dpi / 7.5);
  const QFont bold = DumpFont(H, QFont::Bold), normal = DumpFont(h, QFont::Normal);
  auto line = [&](int top, int height, const QString& text) {
    p.drawText(QRect(0, top, width, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  };
  p.save();
  p.setPen(Qt::black);
  p.setFont(bold);
  line(2 * H, H, ResText(fid::kDetailPrintTitle));
  p.setFont(normal);
  line(3 * H, h, QStringLiteral("%1: %2").arg(ResText(fid::kElementNumber)).arg(number_));
  // One arg call with all eight texts replaces the markers in a single pass, so a node description
  // that contains "%1" is printed as it is and not filled in.
  line(4 * H, h,
       QStringLiteral("%1: %2  %3: %4  %5: %6  %7: %8")
           .arg(ResText(fid::kSender), Q(header_.sid), ResText(fid::kReceiver), Q(header_.did), ResText(fid::kLength), Q(header_.length), ResText(fid::kTimestamp),
                Q(header_.time)));
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    char data[80];
    // Padded and cut to exactly 70 characters, so the text column starts at the same place on a
    // short last line and on a full one. The longest dump line has 66 characters, so nothing is
    // lost, and the 70 with the end mark fit the buffer.
    std::snprintf(data, sizeof data, "%-70.70s", lines_[i].data.c_str());
    line(4 * H + static_cast<int>(i + 2) * h, h,
         Q(lines_[i].address) + QStringLiteral("  ") + QString::fromLatin1(data) + QStringLiteral("  ") +
             Q(lines_[i].text));
  }
  p.restore();
}

}  // namespace vx::ui
