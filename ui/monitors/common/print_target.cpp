#include "monitors/common/print_target.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "settings/settings_texts.h"

namespace vx::ui {

bool ChoosePrintTarget(QPrinter& printer, QWidget* parent, const FileChoice& pdf, bool hasSelection, bool& selection,
                       bool offerFile, bool pageChoices) {
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    const QString path = ChooseFile(parent, pdf);
    if (path.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    selection = hasSelection;
    return true;
  }
  QPrintDialog dialog(&printer, parent);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, offerFile);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, pageChoices);
  if (!pageChoices) dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
  if (hasSelection) printer.setPrintRange(QPrinter::Selection);
  if (dialog.exec() != QDialog::Accepted) return false;
  selection = printer.printRange() == QPrinter::Selection;
  return true;
}

}  // namespace vx::ui
