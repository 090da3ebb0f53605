// The PAC detail: a modal, resizable dialog with one data packet of the
// protocol element ring: its header (sender, receiver, length, time) and a
// dump of its bytes, 16 to a line, in hexadecimal or decimal with a text
// column, which it also prints (to a PDF file when there is no printer).
//
// The element and its data are a copy taken when the dialog opens, so the
// ring may change meanwhile. GUI thread only.
#pragma once

#include <QDialog>
#include <QStyledItemDelegate>
#include <QTableView>

#include <span>
#include <string>
#include <vector>

#include "decode/ape_ring.h"

class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;
class QStandardItemModel;

namespace vx::ui {

// One dump line: address, data bytes and the text column.
struct PacDumpLine {
  std::string address;
  std::string data;
  std::string text;
};

// The dump of Length bytes: bytes below the stored count (and within data)
// as "%02x " or "%03.3u ", a printable one as itself in the text column,
// any other as "."; bytes not captured as "?? " or "??? " and "." in the
// text column. Two blanks after the 8th byte of a line.
std::vector<PacDumpLine> PacDumpLines(const S_APE_ELEMENT& e, std::span<const uint8_t> data, bool hex);

// The header texts: sender and receiver by the node ID display mode, the
// length, the time stamp with date.
struct PacHeaderTexts {
  std::string sid, did, length, time;
};
PacHeaderTexts PacHeader(const S_APE_ELEMENT& e, uint32_t nodeIdMode);

// The dump lines: a report list drawn in a fixed-pitch font, the focused
// row framed in red.
class CPACDetailView : public QTableView {
  Q_OBJECT

 public:
  explicit CPACDetailView(QWidget* parent = nullptr);
  void SetLines(const std::vector<PacDumpLine>& lines);
  int LineCount() const;
  QString Cell(int row, int column) const;

 private:
  QStandardItemModel* model_;
};

class CPACDetail : public QDialog {
  Q_OBJECT

 public:
  // slot: the element and its data; number: its number in the monitor.
  CPACDetail(const ApeSlotCopy& slot, uint64_t number, QWidget* parent = nullptr);

  bool HexMode() const { return hex_; }
  CPACDetailView* View() const { return view_; }
  QPushButton* ModeButton() const { return mode_; }
  QString HeaderText(int field) const;  // 0 SID, 1 DID, 2 length, 3 time

  void FillDetail();
  // The sender and receiver again after the node ID display or the node
  // descriptions changed (the dump keeps the dialog's own mode).
  void FollowSettings();
  void OnHexDecimal();
  // The print dialog (or, without a printer, the choice of a PDF file), then
  // the print.
  void OnPrintDetail();
  // Prints the detail on one page of the printer; false with the printer's
  // message shown when it cannot begin.
  bool PrintTo(QPrinter& printer);
  // The print's page, drawn with p on a device of that resolution and width.
  void DrawPrint(QPainter& p, int dpi, int width) const;

 signals:
  // The user was told something (text); tests listen here.
  void informed(const QString& text);

 private:
  void Tell(const QString& text);

  ApeSlotCopy slot_;
  uint64_t number_;
  bool hex_;
  PacHeaderTexts header_;
  std::vector<PacDumpLine> lines_;
  CPACDetailView* view_ = nullptr;
  QPushButton* mode_ = nullptr;
  QLineEdit* edits_[4] = {};
};

}  // namespace vx::ui
