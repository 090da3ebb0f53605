/*
 * Runs the print target choice without a printer, where output goes to a PDF file. For each case a
 * timer answers the range dialog from inside its event loop, while a replaced file chooser counts
 * its calls and supplies the path.
 */
#include "monitors/common/print_target.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "settings/settings_texts.h"

namespace vx::ui {
namespace {

struct RangeCase {
  const char* name;
  bool hasSelection;
  const char* choose;  // radio button clicked; null: the preset stays
  bool ok;             // OK, else Cancel
  // Whether the range dialog should appear; without a selection there is nothing to ask.
  bool asked;
  bool accepted;
  bool selection;
};

TEST(PrintTarget, WithoutAPrinterTheSelectionIsOnlyPreset) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed";
  QTemporaryDir dir;
  int files = 0;
  SetFileChooser([&](QWidget*, const FileChoice&) {
    ++files;
    return dir.filePath("out.pdf");
  });
  const PrintRangeTexts texts{"Print range", "&All shown rows", "&Selection"};
  const RangeCase cases[] = {
      {"selection kept", true, nullptr, true, true, true, true},
      {"all rows chosen", true, "All shown rows", true, true, true, false},
      {"cancelled", true, nullptr, false, true, false, false},
      {"nothing selected", false, nullptr, true, false, true, false},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    files = 0;
    bool asked = false;
    // Queued before the call, because the modal dialog blocks until it is answered.
    QTimer::singleShot(0, qApp, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      asked = true;
      // Checked before any click: the selection must be the preset, and no other button may be
      // checked.
      for (QRadioButton* r : d->findChildren<QRadioButton*>())
        EXPECT_EQ(r->isChecked(), r->accessibleName() == "Selection");
      for (QRadioButton* r : d->findChildren<QRadioButton*>())
        if (c.choose && r->accessibleName() == c.choose) r->click();
      auto* box = d->findChild<QDialogButtonBox*>();
      ASSERT_NE(box, nullptr);
      box->button(c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    QPrinter printer;
    // Starts as the opposite of the expected value, so an accepted call passes only if it writes
    // the result.
    bool selection = !c.selection;
    const bool accepted = ChoosePrintTarget(printer, nullptr, FileChoice{}, c.hasSelection, selection, false, true,
                                            &texts);
    // Otherwise the timer would fire in the next case and write to an asked variable that is gone.
    QApplication::processEvents();  // a timer that found no dialog is spent
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(accepted, c.accepted);
    if (accepted) {
      EXPECT_EQ(selection, c.selection);
      EXPECT_EQ(printer.outputFileName(), dir.filePath("out.pdf"));
    }
    // A cancelled range dialog must end the choice before a file is asked for.
    EXPECT_EQ(files, c.accepted ? 1 : 0);
  }
  // The chooser refers to local variables, so it is removed before they go out of scope.
  SetFileChooser({});
}

}  // namespace
}  // namespace vx::ui
