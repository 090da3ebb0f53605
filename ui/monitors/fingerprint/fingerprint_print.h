// Printing the fingerprint list: the page layout (title, the descriptions of
// the current and the reference fingerprint, the column header and one line
// per row, continued on new pages), drawn through a sink so that the layout
// can be checked without a printer; the print command with its dialog, or a
// PDF file when the system has no printer.
//
// Thread: the GUI thread.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "fingerprint/fingerprint.h"

class QPrinter;
class QWidget;

namespace vx::ui {

class CFingerPrintView;

enum class FpFont { Bold, Normal, Underlined };

// One text of the print at (x, y) (its top left). With a box, the box is
// filled with the background first and the text is clipped to it.
struct FpPrintItem {
  int x = 0;
  int y = 0;
  FpFont font = FpFont::Normal;
  QString text;
  QRect box;
  QColor background;
};

class FpPrintSink {
 public:
  virtual ~FpPrintSink() = default;
  virtual void Draw(const FpPrintItem& item) = 0;
  // Ends the page and starts the next; false when that failed.
  virtual bool NewPage() = 0;
};

// The printable area in device pixels: vertical resolution, width, height and
// the left offset of the printable area on the paper.
struct FpPrintMetrics {
  int dpiY = 0;
  int width = 0;
  int height = 0;
  int left = 0;
};

struct FpPrintContent {
  S_FINGERPR_INFO current;
  S_FINGERPR_INFO reference;
  std::vector<QString> lines;   // one per row, already formatted
  int firstRowIndex = 0;        // list index of the first line (odd rows are grey)
};

// Lays the print out into the sink. A line that would not fit below the page
// goes to a new page, at the top after a gap of two lines; the header is on
// the first page only. False when a new page could not be started.
bool LayOutFingerPrintPrint(FpPrintSink& sink, const FpPrintMetrics& metrics, const FpPrintContent& content);

// The column header line and the lines of rows first..last (inclusive) as the
// view shows them.
QString FingerPrintPrintHeader();
std::vector<QString> FingerPrintPrintLines(const CFingerPrintView& view, int first, int last);

// Chooses where the print goes: true to print; selection says whether only
// the selected rows are printed. Replaceable (tests).
using FpPrintSetup = std::function<bool(QPrinter& printer, bool hasSelection, bool& selection, QWidget* parent)>;
void SetFingerPrintPrintSetup(FpPrintSetup setup);  // an empty one restores the dialogs

// The print command of the list: the print dialog (or, without a printer,
// the choice of a PDF file), then the print. Failures are told in message
// boxes owned by parent.
void PrintFingerPrintView(CFingerPrintView& view, QWidget* parent);
// Prints to a set-up printer: the selected rows with selection, else the
// rows the list shows. False when nothing was printed.
bool PrintFingerPrintTo(CFingerPrintView& view, QPrinter& printer, bool selection, QWidget* parent);

}  // namespace vx::ui
