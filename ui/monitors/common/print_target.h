// Where a monitor window's print goes: the print dialog, or, on a machine
// without an installed printer, a PDF file the user names.
//
// GUI thread.
#pragma once

class QPrinter;
class QWidget;

namespace vx::ui {

struct FileChoice;

// Sets printer up for a print. Without a printer: the file choice pdf, the
// print then takes the selection when there is one. Otherwise the print
// dialog without page ranges (print-to-file only with offerFile), offering
// "Selection", preset when hasSelection. selection tells whether only the
// selected rows are printed. Without pageChoices (a one-page print) the
// dialog offers neither "Selection" nor collated copies. False when the user
// cancels.
bool ChoosePrintTarget(QPrinter& printer, QWidget* parent, const FileChoice& pdf, bool hasSelection, bool& selection,
                       bool offerFile = false, bool pageChoices = true);

}  // namespace vx::ui
