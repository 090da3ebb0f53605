/*
 * Tests the log properties dialog and the view filter dialog. The properties tests follow one
 * path: FillLogProperties loads the controls, the test works them, accept() or reject() ends the
 * dialog without a modal loop, and TakeOverLogProperties carries the controls into g_Parameters.
 * The file button is the exception, since its choice reaches the block at once and outlives a
 * cancel. The view filter tests look only at the dialog's own 32-bit filter, which goes in through
 * the constructor and comes back from Filter().
 */
#include "settings/log_properties.h"
#include "settings/log_view_filter_properties.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <cstring>

#include "ui/monitors/log/log_test_support.h"
#include "files/log_entry.h"
#include "settings/settings_changes.h"
#include "settings/settings_texts.h"

namespace vx::ui {
namespace {

class LogPropertiesTest : public test::LogFixture {
 protected:
  void TearDown() override {
    // The chooser outlives the test that set it, so a lambda left here would answer the file
    // dialogs of a later test.
    SetFileChooser(nullptr);
    test::LogFixture::TearDown();
  }
};

TEST_F(LogPropertiesTest, LogActiveOffGreysTheOtherControlsAndOkClosesTheLog) {
  OpenLog();
  CLogProperties dlg;
  FillLogProperties(dlg);
  EXPECT_TRUE(dlg.FileNameEdit()->isEnabled());
  dlg.ActiveBox()->click();  // off
  for (QWidget* w : std::initializer_list<QWidget*>{dlg.FileNameEdit(), dlg.FileButton(), dlg.ClearAtStartBox(),
                                                    dlg.ClearOnConnectBox(), dlg.ClassBox(0), dlg.ClassBox(3)})
    EXPECT_FALSE(w->isEnabled());
  dlg.accept();
  EXPECT_TRUE(TakeOverLogProperties(dlg));
  EXPECT_EQ(g_Parameters.LogActive, 0u);
  EXPECT_FALSE(g_Log.IsOpen());
}

TEST_F(LogPropertiesTest, TheToggleActionOfLogActiveGreysTheOtherControlsAsAClickDoes) {
  CLogProperties dlg;
  FillLogProperties(dlg);
  // The casts give the braces one element type, so auto deduces std::initializer_list<QWidget*>.
  // Its array lives as long as the variable, so the loop below may use it.
  const auto others = {static_cast<QWidget*>(dlg.FileNameEdit()), static_cast<QWidget*>(dlg.FileButton()),
                       static_cast<QWidget*>(dlg.ClearAtStartBox()), static_cast<QWidget*>(dlg.ClassBox(0))};
  // The box starts ticked, so the first toggle() gives off and the second gives on again. The
  // order of the two values depends on that.
  for (bool on : {false, true}) {
    dlg.ActiveBox()->toggle();  // an assistive tool's Toggle action: no click
    ASSERT_EQ(dlg.ActiveBox()->isChecked(), on);
    for (QWidget* w : others) EXPECT_EQ(w->isEnabled(), on);
  }
}

TEST_F(LogPropertiesTest, ClassesAreWrittenAsFourBitsOfTheLowerHalfAndTheUpperHalfIsKept) {
  g_Parameters.LogClasses = 0xA5C3'000Fu;  // bits other settings files may carry
  CLogProperties dlg;
  FillLogProperties(dlg);
  dlg.ClassBox(0)->setChecked(false);  // informations
  dlg.ClassBox(2)->setChecked(false);  // errors
  dlg.ClearOnConnectBox()->setChecked(true);
  dlg.accept();
  TakeOverLogProperties(dlg);
  // Box i gives bit i. From 0xF, clearing boxes 0 and 2 takes away 1 and 4 and leaves 0xA, while
  // 0xA5C3 above comes through unchanged.
  EXPECT_EQ(g_Parameters.LogClasses, 0xA5C3'000Au);
  EXPECT_EQ(g_Parameters.LogClearOnConnect, 1u);
}

TEST_F(LogPropertiesTest, FileKeepsTheTickedBoxesAndItsNameSurvivesCancel) {
  SetParamText(g_Parameters.LogFileName, "/tmp/before.qal");
  const S_PARAMETERS before = g_Parameters;
  SetFileChooser([](QWidget*, const FileChoice& c) {
    EXPECT_EQ(c.defaultSuffix, "qal");
    return QStringLiteral("/tmp/other.qal");
  });
  QSignalSpy changes(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
  CLogProperties dlg;
  FillLogProperties(dlg);
  dlg.ClassBox(1)->setChecked(false);      // ticked off before "File..."
  dlg.ClearAtStartBox()->setChecked(true);
  dlg.FileButton()->click();
  EXPECT_EQ(dlg.FileNameEdit()->text(), "/tmp/other.qal");
  EXPECT_FALSE(dlg.ClassBox(1)->isChecked());
  EXPECT_TRUE(dlg.ClearAtStartBox()->isChecked());
  // The file is taken at once, through the one place, so the log window
  // shows it; Cancel keeps it and leaves everything else as it was.
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).value<SettingsGroup>(), SettingsGroup::Log);
  dlg.reject();
  EXPECT_EQ(ParamText(g_Parameters.LogFileName), "/tmp/other.qal");
  S_PARAMETERS expected = before;
  SetParamText(expected.LogFileName, "/tmp/other.qal");
  // memcmp compares raw bytes, padding and the tail of the name buffer included. That catches a
  // change in a field the test does not name, and it is why the expected block starts as a copy of
  // the earlier one and gets only the new name.
  EXPECT_EQ(std::memcmp(&g_Parameters, &expected, sizeof expected), 0);
}

TEST_F(LogPropertiesTest, AFileChosenThenOkIsTakenOverWithTheOtherValues) {
  SetFileChooser([](QWidget*, const FileChoice&) { return QStringLiteral("/tmp/other.qal"); });
  CLogProperties dlg;
  FillLogProperties(dlg);
  dlg.FileButton()->click();
  dlg.ClearAtStartBox()->setChecked(true);
  // The spy starts after the file button was clicked, so the announcement of that click is not
  // counted and the one expected below belongs to OK.
  QSignalSpy changes(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
  dlg.accept();
  EXPECT_TRUE(TakeOverLogProperties(dlg));
  EXPECT_EQ(ParamText(g_Parameters.LogFileName), "/tmp/other.qal");
  EXPECT_EQ(g_Parameters.LogClearAtStart, 1u);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).value<SettingsGroup>(), SettingsGroup::Log);
}

TEST_F(LogPropertiesTest, AFileNameLongerThan511CharactersCannotBeEntered) {
  CLogProperties dlg;
  // QLineEdit cuts text set from code to its maximum length as well, so 511 of the 600 characters
  // remain.
  dlg.FileNameEdit()->setText(QString(600, 'a'));
  EXPECT_EQ(dlg.FileNameEdit()->text().size(), 511);
}

// Gives the texts in row order, so a comparison with a QStringList checks the order of the rows
// too.
QStringList Names(QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

TEST_F(LogPropertiesTest, ViewFilterListsStartFromTheFilter) {
  CLogViewFilterProperties dlg(0x80FFFFFF);
  const QStringList available = Names(dlg.AvailableList());
  EXPECT_EQ(available, (QStringList{"Ext. Triggerinput", "Extenderbox", "Timeout (FBE)"}));
  // Bits 0 to 23 and 31 are set. Without 0 and 31 that leaves bits 1 to 23, hence 23 rows. The
  // clear bits 24 to 30 are seven, yet the available list has only three rows.
  EXPECT_EQ(dlg.SelectedList()->count(), 23);
  EXPECT_FALSE(Names(dlg.SelectedList()).contains("Logstart"));  // bits 0 and 31 are never listed
  // Bits 0 and 31 have no row in either list but must still come back in the filter.
  EXPECT_EQ(dlg.Filter(), 0x80FFFFFFu);
}

TEST_F(LogPropertiesTest, ClassButtonsMoveOnlyWhatIsStillOnTheirSide) {
  CLogViewFilterProperties dlg(0x80000001);  // only log start and end
  dlg.MoveClass(LOGCLASS_ERROR, true);
  const uint32_t errors = dlg.Filter();
  // Bit i stands for log type i. The expected value is built from the class table, so it follows
  // the table when a type changes its class.
  uint32_t expected = 0x80000001;
  for (int i = 1; i <= 30; ++i)
    if (g_LogClassOfType[static_cast<std::size_t>(i)] == LOGCLASS_ERROR) expected |= 1u << i;
  EXPECT_EQ(errors, expected);
  const int selected = dlg.SelectedList()->count();
  dlg.MoveClass(LOGCLASS_ERROR, true);  // twice: nothing changes
  EXPECT_EQ(dlg.Filter(), errors);
  // The rows are counted besides the filter because setting a bit twice leaves the filter equal
  // even if a name had been added a second time.
  EXPECT_EQ(dlg.SelectedList()->count(), selected);
  dlg.MoveClass(LOGCLASS_ERROR, false);
  EXPECT_EQ(dlg.Filter(), 0x80000001u);
  EXPECT_EQ(dlg.SelectedList()->count(), 0);
}

TEST_F(LogPropertiesTest, ArrowButtonsMoveTheSelectedNames) {
  CLogViewFilterProperties dlg(0x80000001);
  for (const char* name : {"Reconfiguration", "CRC-Error"})
    dlg.AvailableList()->findItems(QString::fromLatin1(name), Qt::MatchExactly).front()->setSelected(true);
  dlg.MoveSelected(true);
  // The names were selected as Reconfiguration, then CRC-Error, but arrive the other way round:
  // the list keeps its own order, not that of the selection.
  EXPECT_EQ(Names(dlg.SelectedList()), (QStringList{"CRC-Error", "Reconfiguration"}));
  EXPECT_EQ(dlg.Filter(), 0x80000001u | LOG_RECON | LOG_CRC_ERROR);
  EXPECT_TRUE(dlg.AvailableList()->findItems("Reconfiguration", Qt::MatchExactly).isEmpty());
  // Row 0 is CRC-Error by the order checked above, so moving it back clears LOG_CRC_ERROR and
  // leaves LOG_RECON.
  dlg.SelectedList()->item(0)->setSelected(true);
  dlg.MoveSelected(false);
  EXPECT_EQ(dlg.Filter(), 0x80000001u | LOG_RECON);
}

}  // namespace
}  // namespace vx::ui
