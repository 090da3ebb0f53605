/*
 * Prepares a printer for a job by one of two routes, picked by whether the system lists a printer.
 * With none, an optional range question comes first, then a file choice, and the printer is
 * switched to PDF output only once a path is known. Otherwise the print dialog writes the user's
 * choices into the printer, and the selection flag is read back from there. PdfFileChoice builds
 * the file request that the first route takes.
 */
#include "monitors/common/print_target.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

// All rows or the selection ("Selection" preset); false when cancelled.
bool AskPrintRange(QWidget* parent, const PrintRangeTexts& texts, bool& selection) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("PrintRange"));
  dialog.setWindowTitle(texts.caption);
  auto* group = new QGroupBox(texts.caption, &dialog);
  auto* all = new QRadioButton(texts.all, group);
  auto* selected = new QRadioButton(texts.selection, group);
  // The ampersand marks the mnemonic letter; it is removed so that a screen reader gets plain
  // text, "All" for "&All".
  all->setAccessibleName(QString(texts.all).remove(QLatin1Char('&')));
  selected->setAccessibleName(QString(texts.selection).remove(QLatin1Char('&')));
  selected->setChecked(true);
  auto* groupLay = new QVBoxLayout(group);
  groupLay->addWidget(all);
  groupLay->addWidget(selected);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* lay = new QVBoxLayout(&dialog);
  lay->addWidget(group);
  lay->addWidget(buttons);
  selected->setFocus();
  if (dialog.exec() != QDialog::Accepted) return false;
  selection = selected->isChecked();
  return true;
}

}  // namespace

FileChoice PdfFileChoice(const QString& caption, const QString& filter, const QString& proposal) {
  FileChoice choice;
  choice.save = true;
  choice.caption = caption;
  choice.proposal = proposal;
  choice.defaultSuffix = QStringLiteral("pdf");
  choice.filter = filter;
  return choice;
}

bool ChoosePrintTarget(QPrinter& printer, QWidget* parent, const FileChoice& pdf, bool hasSelection, bool& selection,
                       bool offerFile, bool pageChoices, const PrintRangeTexts* range) {
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    // Set before either dialog runs, so the caller's flag may have changed even when the function
    // returns false.
    selection = hasSelection;
    if (hasSelection && range && !AskPrintRange(parent, *range, selection)) return false;
    const QString path = ChooseFile(parent, pdf);
    if (path.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
  }
  QPrintDialog dialog(&printer, parent);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, offerFile);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, pageChoices);
  if (!pageChoices) dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
  // The preset goes into the printer before exec(), since the dialog starts from the printer's
  // range; the same setting is read again after OK.
  if (hasSelection) printer.setPrintRange(QPrinter::Selection);
  if (dialog.exec() != QDialog::Accepted) return false;
  selection = printer.printRange() == QPrinter::Selection;
  return true;
}

}  // namespace vx::ui
