/*
 * Checks when the filter sheet and its three pages write the parameter block. Each test seeds
 * g_Parameters, builds a sheet, works its controls and reads the block back. Two kinds of write
 * are kept apart: check boxes and radio buttons reach the block through Apply or OK, while an ID
 * list confirmed in CIDSelection, the copied receiver list and a filter switched off for want of
 * its class are written at once. The seeding comes before a page is shown, because the page takes
 * its state from the block at that moment.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>

#include "settings/filter_common_page.h"
#include "settings/filter_fbe_page.h"
#include "settings/filter_pac_page.h"
#include "settings/filter_sheet.h"
#include "settings/id_selection.h"
#include "ui/settings/settings_test_support.h"

using vx::test::SettingsTest;
using vx::ui::CAPEFilterPropSheet;
using vx::ui::CIDSelection;

namespace {

class FilterSheetTest : public SettingsTest {
 protected:
  // Bit n of both masks belongs to ClassBox(n): bit 0 is PAC, bit 2 FBE, bit 7 EXTIN. The
  // conjunction, the ID lists and FbeFilterAsPac are left alone, so a test that needs a certain
  // value there sets it itself or relies on the fixture's starting state.
  void SetFilter(uint16_t record, uint16_t view, uint32_t pac, uint32_t fbe) {
    vx::ParamsWriteLock lock;
    g_Parameters.ApeRecordFilter = record;
    g_Parameters.ApeViewFilter = view;
    g_Parameters.PacFilterActive = pac;
    g_Parameters.FbeFilterActive = fbe;
  }
};

// Dropping bits 2 (0x04) and 7 (0x80) turns the record filter 0xFF into 0x7B, and the view is cut
// to what is still recorded: 0x0F & 0x7B = 0x0B. The FBE filter goes off with its class; PAC keeps
// bit 0 and so its filter.
TEST_F(FilterSheetTest, ClassPageApplyNarrowsTheViewAndSwitchesOffFiltersOfDroppedClasses) {
  SetFilter(0xFF, 0x0F, 1, 1);
  CAPEFilterPropSheet sheet;
  auto* page = sheet.CommonPage();
  EXPECT_TRUE(page->ClassBox(2)->isChecked());
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
  page->ClassBox(2)->click();  // FBE off
  page->ClassBox(7)->click();  // EXTIN off: marks the page like any other
  EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
  // Taken after the clicks, so the rise checked below belongs to Apply alone.
  const uint64_t generation = vx::ParametersGeneration();
  sheet.ApplyButton()->click();
  EXPECT_GT(vx::ParametersGeneration(), generation);
  EXPECT_EQ(g_Parameters.ApeRecordFilter, 0x7B);
  EXPECT_EQ(g_Parameters.ApeViewFilter, 0x0B);
  EXPECT_EQ(g_Parameters.FbeFilterActive, 0u);
  EXPECT_EQ(g_Parameters.PacFilterActive, 1u);
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
  page->ClassBox(2)->click();  // setting a class never widens the view
  // OK stores the pending change without another Apply: 0x7B | 0x04 = 0x7F.
  sheet.accept();
  EXPECT_EQ(g_Parameters.ApeRecordFilter, 0x7F);
  EXPECT_EQ(g_Parameters.ApeViewFilter, 0x0B);
}

TEST_F(FilterSheetTest, CancelWritesNoCheckBoxAndAnUnopenedPageReadsNothing) {
  SetFilter(0xFE, 0xFE, 1, 1);  // PAC not recorded
  {
    CAPEFilterPropSheet sheet;
    sheet.CommonPage()->ClassBox(1)->click();
    sheet.reject();
  }
  EXPECT_EQ(g_Parameters.ApeRecordFilter, 0xFE);
  EXPECT_EQ(g_Parameters.PacFilterActive, 1u);  // its page was never shown
  CAPEFilterPropSheet sheet;
  // Showing the PAC page is what compares its filter with the recorded classes. The write happens
  // here, so the later reject() does not bring the flag back.
  sheet.SetActivePage(1);
  EXPECT_EQ(g_Parameters.PacFilterActive, 0u);  // forced off at once
  EXPECT_FALSE(sheet.PacPage()->ActiveBox()->isEnabled());
  EXPECT_FALSE(sheet.PacPage()->ActiveBox()->isChecked());
  sheet.reject();
  EXPECT_EQ(g_Parameters.PacFilterActive, 0u);
}

TEST_F(FilterSheetTest, PacConjunctionAndEnablingFollowTheActiveBox) {
  SetFilter(0xFF, 0xFF, 0, 0);
  CAPEFilterPropSheet sheet(nullptr, 1);
  auto* pac = sheet.PacPage();
  EXPECT_TRUE(pac->OrButton()->isChecked());
  EXPECT_FALSE(pac->SenderButton()->isEnabled());
  pac->ActiveBox()->click();
  EXPECT_TRUE(pac->SenderButton()->isEnabled());
  pac->AndButton()->click();
  // The radio button has changed only the page so far; the block follows with accept().
  EXPECT_EQ(g_Parameters.PacFilterAnd, 0u);
  sheet.accept();
  EXPECT_EQ(g_Parameters.PacFilterAnd, 1u);
  EXPECT_EQ(g_Parameters.PacFilterActive, 1u);
}

TEST_F(FilterSheetTest, IdDialogsWriteAtOnceAndOfferIdZeroOnlyForPacReceivers) {
  SetFilter(0xFF, 0xFF, 1, 1);
  CAPEFilterPropSheet sheet(nullptr, 1);
  // Starts as the opposite of the expected answer, so the check also fails if the dialog never
  // opened. The second dialog works the same way, going from false to true.
  bool zero = true;
  // The handler has to be registered before the click, since the modal dialog opens and closes
  // inside it.
  vx::test::OnNextModal<CIDSelection>([&](CIDSelection* d) {
    zero = d->WithIdZero();
    EXPECT_EQ(d->windowTitle(), "Transmitter ID Selection");
    d->OnSetAll();
  });
  sheet.PacPage()->SenderButton()->click();
  EXPECT_FALSE(zero);
  EXPECT_EQ(g_Parameters.PacSenderIds[9], 1u);
  vx::test::OnNextModal<CIDSelection>([&](CIDSelection* d) {
    zero = d->WithIdZero();
    d->OnSetAll();
  }, false);
  sheet.PacPage()->ReceiverButton()->click();
  EXPECT_TRUE(zero);
  EXPECT_EQ(g_Parameters.PacReceiverIds[9], 0u);  // cancelled
  sheet.reject();
}

TEST_F(FilterSheetTest, AsWithPacCopiesTheReceiversAtOnce) {
  SetFilter(0xFF, 0xFF, 1, 1);
  {
    vx::ParamsWriteLock lock;
    // Sets IDs 0, 3, 6 and so on; a list that is all set or all clear cannot match this pattern.
    for (int n = 0; n < kNodeCount; ++n) g_Parameters.PacReceiverIds[n] = n % 3 == 0;
  }
  CAPEFilterPropSheet sheet(nullptr, 2);
  auto* fbe = sheet.FbePage();
  EXPECT_TRUE(fbe->AsWithPacBox()->isEnabled());
  EXPECT_TRUE(fbe->ReceiverButton()->isEnabled());
  fbe->AsWithPacBox()->click();
  EXPECT_TRUE(std::equal(std::begin(g_Parameters.PacReceiverIds), std::end(g_Parameters.PacReceiverIds),
                         std::begin(g_Parameters.FbeReceiverIds)));
  EXPECT_FALSE(fbe->ReceiverButton()->isEnabled());
  // The list is copied already, but the flag behind the box waits for OK.
  EXPECT_EQ(g_Parameters.FbeFilterAsPac, 0u);
  sheet.accept();
  EXPECT_EQ(g_Parameters.FbeFilterAsPac, 1u);
}

// An assistive tool's Toggle action (what QAbstractButton::toggle does, with
// no click): every box of the three pages acts as after a click.
TEST_F(FilterSheetTest, TheToggleActionOfEveryBoxActsAsAClick) {
  SetFilter(0xFF, 0xFF, 1, 1);
  {
    vx::ParamsWriteLock lock;
    g_Parameters.FbeFilterAsPac = 0;
  }
  CAPEFilterPropSheet sheet(nullptr, 0);
  // toggle() emits toggled but not clicked, so a page that listened only to clicked would miss
  // this change.
  sheet.CommonPage()->ClassBox(7)->toggle();  // EXTIN off
  EXPECT_TRUE(sheet.ApplyButton()->isEnabled());

  sheet.SetActivePage(1);
  auto* pac = sheet.PacPage();
  pac->ActiveBox()->toggle();
  EXPECT_FALSE(pac->SenderButton()->isEnabled());
  // Switched back on, so the stored flag is expected to be 1 at the end.
  pac->ActiveBox()->toggle();
  EXPECT_TRUE(pac->SenderButton()->isEnabled());
  pac->AndButton()->toggle();
  EXPECT_FALSE(pac->OrButton()->isChecked());

  sheet.SetActivePage(2);
  auto* fbe = sheet.FbePage();
  EXPECT_TRUE(fbe->ReceiverButton()->isEnabled());
  fbe->AsWithPacBox()->toggle();
  EXPECT_FALSE(fbe->ReceiverButton()->isEnabled());
  sheet.accept();
  EXPECT_EQ(g_Parameters.ApeRecordFilter, 0x7F);
  EXPECT_EQ(g_Parameters.PacFilterActive, 1u);
  EXPECT_EQ(g_Parameters.PacFilterAnd, 1u);
  EXPECT_EQ(g_Parameters.FbeFilterAsPac, 1u);
}

}  // namespace
