/*
 * Tests the grid for choosing node IDs, in which a cell is clear (0), set (1) or unset (2), and
 * the help pages of the settings dialogs. LoadStates fills the cells from the caller's array and
 * StoreStates writes them back, leaving out ID 0 when the dialog does not offer it. The hex
 * display is different: its button writes to g_Parameters at once, so Cancel does not undo it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>

#include "settings/id_selection.h"
#include "ui/settings/settings_test_support.h"

using vx::test::SettingsTest;
using vx::ui::CIDSelection;

namespace {

using IdSelectionTest = SettingsTest;

TEST_F(IdSelectionTest, GridOperationsCoverOnlyTheOfferedIds) {
  uint32_t ids[kNodeCount] = {};
  ids[0] = 1;
  ids[5] = 1;
  CIDSelection dialog(178, nullptr, false);
  dialog.LoadStates(ids);
  EXPECT_FALSE(dialog.Cell(0)->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.Cell(5)->State(), 1u);

  dialog.OnClearAll();
  dialog.StoreStates(ids);
  EXPECT_EQ(ids[0], 1u);  // not offered: the caller's value stays
  EXPECT_EQ(ids[5], 0u);

  dialog.OnSetAll();
  dialog.StoreStates(ids);
  for (int n = 1; n < kNodeCount; ++n) ASSERT_EQ(ids[n], 1u) << n;

  dialog.Cell(7)->SetState(0);
  // Cell 7 was the only clear one and becomes 1, the other offered cells become 0, and ID 0 keeps
  // the caller's 1.
  dialog.OnInvert();
  dialog.StoreStates(ids);
  EXPECT_EQ(ids[7], 1u);
  EXPECT_EQ(ids[8], 0u);
  EXPECT_EQ(ids[0], 1u);
}

// No states are loaded here, so the cells start at 2. A click leads from 2 to 1 and then to 0,
// while invert takes 2 straight to 0.
TEST_F(IdSelectionTest, AnUnsetCellIsSelectedByAClickAndClearedByInvert) {
  CIDSelection dialog(169, nullptr, true);
  EXPECT_EQ(dialog.Cell(3)->State(), 2u);
  dialog.Cell(3)->click();
  EXPECT_EQ(dialog.Cell(3)->State(), 1u);
  dialog.Cell(3)->click();
  EXPECT_EQ(dialog.Cell(3)->State(), 0u);
  EXPECT_EQ(dialog.Cell(4)->State(), 2u);
  dialog.OnInvert();
  EXPECT_EQ(dialog.Cell(4)->State(), 0u);
  QTest::keyClick(dialog.Cell(4), Qt::Key_Space);
  EXPECT_EQ(dialog.Cell(4)->State(), 1u);
}

TEST_F(IdSelectionTest, HexSwitchesCaptionsAndStaysAfterCancel) {
  CIDSelection dialog(169, nullptr, true);
  EXPECT_EQ(dialog.Cell(171)->Caption(), "171");
  EXPECT_EQ(dialog.HexButton()->text(), "Hex-decimal");
  const uint64_t generation = vx::ParametersGeneration();
  dialog.HexButton()->click();
  EXPECT_EQ(g_Parameters.IdHexDisplay, 1u);
  EXPECT_GT(vx::ParametersGeneration(), generation);
  EXPECT_EQ(dialog.Cell(171)->Caption(), "AB");
  EXPECT_EQ(dialog.Cell(171)->accessibleName(), "AB");
  EXPECT_EQ(dialog.HexButton()->text(), "Decimal");
  dialog.reject();
  EXPECT_EQ(g_Parameters.IdHexDisplay, 1u);
  // A new dialog reads the stored flag; 10 shows that hex captions are padded to two digits.
  EXPECT_EQ(CIDSelection(169, nullptr, true).Cell(10)->Caption(), "0A");
}

TEST(SettingsHelpPages, EveryDialogsTopicHasItsPage) {
  // Has to come first, as the pages are opened from the Qt resource path :/help/.
  vx::ui::InitSettingsHelp();
  for (const char* page : {"idd_einstellungen", "idd_einstellungen_erweitert", "idd_snd", "idd_pmf_common", "idd_pmf_pac",
                           "idd_pmf_fbe", "idd_id_selection", "idd_einstellungen_trigger", "idd_hwtrigger", "idd_alarm",
                           "idd_nodemap"}) {
    QFile file(QString(":/help/%1.htm").arg(page));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
    EXPECT_TRUE(file.readAll().contains("<h2>Keys</h2>")) << page;
  }
}

}  // namespace
