// Where a monitor window's print goes: the print dialog, or, on a machine
// without an installed printer, a PDF file the user names.
//
// GUI thread.
#pragma once

#include <QString>

#include "settings/settings_texts.h"

class QPrinter;
class QWidget;

namespace vx::ui {

// The choice of the PDF file a print goes to without a printer: a save
// dialog with the caption and filter, proposing the name (if any), adding
// ".pdf" to a name without an extension.
FileChoice PdfFileChoice(const QString& caption, const QString& filter, const QString& proposal = {});

// The texts of the print range question asked without a printer.
struct PrintRangeTexts {
  QString caption, all, selection;
};

// Sets printer up for a print. Without a printer: the file choice pdf; with
// a selection the print takes it, or, given range texts, the user chooses
// between the selection (preset) and all rows first. Otherwise the print
// dialog without page ranges (print-to-file only with offerFile), offering
// "Selection", preset when hasSelection. selection tells whether only the
// selected rows are printed. Without pageChoices (a one-page print) the
// dialog offers neither "Selection" nor collated copies. False when the user
// cancels.
bool ChoosePrintTarget(QPrinter& printer, QWidget* parent, const FileChoice& pdf, bool hasSelection, bool& selection,
                       bool offerFile = false, bool pageChoices = true, const PrintRangeTexts* range = nullptr);

}  // namespace vx::ui
