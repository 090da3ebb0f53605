/*
 * Tests what the settings dialog and its extended dialog show of the parameter block and what they
 * write back. The block, the file info and the run state are prepared before a dialog is built,
 * because the constructor sets up the controls from them. Changed controls reach g_Parameters
 * through StoreSettingsDialog or StoreExtendedSettings, which the tests call in place of a modal
 * OK. OnExtended is different: it runs its dialog modally and stores the result itself.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <set>

#include "files/parameter_file.h"
#include "files/record_file.h"
#include "settings/extended_settings.h"
#include "settings/settings_changes.h"
#include "settings/settings_dialog.h"
#include "ui/settings/settings_test_support.h"

using vx::test::SettingsTest;
using vx::ui::CDialogEinstellungen;
using vx::ui::CEinstellungenErweitert;

namespace {

class SettingsDialogTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // SettingsTest does not save these three globals, so tests that change the file info or load a
    // file need them restored here.
    savedInfo_ = g_FileInfo.Get();
    loaded_ = vx::ui::g_ParameterFileLoaded;
    path_ = g_ParameterFilePath;
  }
  void TearDown() override {
    g_FileInfo.Set(savedInfo_);
    vx::ui::g_ParameterFileLoaded = loaded_;
    g_ParameterFilePath = path_;
    SettingsTest::TearDown();
  }
  S_FILE_INFO savedInfo_{};
  bool loaded_ = false;
  std::string path_;
};

TEST_F(SettingsDialogTest, OkStoresTheChangedControls) {
  CDialogEinstellungen dialog(false, false, false);
  dialog.ToolTipsBox()->click();
  // Emitting activated stands for a user's pick. It does not move the list's own index, so the
  // stored 4 has to come from the signal's argument.
  dialog.BitRateList()->activated(4);
  dialog.ExtTimeoutList()->activated(2);
  const uint64_t generation = vx::ParametersGeneration();
  vx::ui::StoreSettingsDialog(dialog);
  EXPECT_GT(vx::ParametersGeneration(), generation);
  EXPECT_EQ(g_Parameters.ToolTipsOn, 1u);
  EXPECT_EQ(g_Parameters.AlwaysOnTop, 0u);
  EXPECT_EQ(g_Parameters.BitRateIndex, 4u);
  EXPECT_EQ(g_Parameters.ExtTimeoutIndex, 2u);
  EXPECT_EQ(g_Parameters.NetworkType, 0u);
}

TEST_F(SettingsDialogTest, OkAnnouncesTheOptionsAndTheCaptureSettingsEachUnderItsGroup) {
  CDialogEinstellungen dialog(false, false, false);
  dialog.ToolTipsBox()->click();
  dialog.BitRateList()->activated(4);
  dialog.NetworkTypeList()->setCurrentIndex(1);
  // setCurrentIndex() does not emit activated, so the handler is called by hand with the same row.
  dialog.OnCompatibilitySelChange(1);
  QSignalSpy announced(&vx::ui::CSettingsChanges::Instance(), &vx::ui::CSettingsChanges::changed);
  vx::ui::StoreSettingsDialog(dialog);
  // A set drops repeats, so the test fixes which groups are announced, not how often.
  std::set<vx::ui::SettingsGroup> groups;
  for (const QList<QVariant>& a : announced) groups.insert(a.at(0).value<vx::ui::SettingsGroup>());
  EXPECT_EQ(groups, (std::set{vx::ui::SettingsGroup::Options, vx::ui::SettingsGroup::Capture}));
  EXPECT_EQ(g_Parameters.BitRateIndex, 4u);
  EXPECT_EQ(g_Parameters.NetworkType, 1u);
}

TEST_F(SettingsDialogTest, CirclinkFixesTheTimeOutUntilArcnetIsChosen) {
  {
    vx::ParamsWriteLock lock;
    g_Parameters.NetworkType = 1;
    g_Parameters.ExtTimeoutIndex = 3;
  }
  CDialogEinstellungen dialog(false, false, false);
  EXPECT_FALSE(dialog.ExtTimeoutList()->isEnabled());
  // The block holds index 3, but with network type 1 the list is locked and shows the standard
  // time-out instead.
  EXPECT_EQ(dialog.ExtTimeoutList()->currentText(), "Standard");
  dialog.NetworkTypeList()->setCurrentIndex(0);
  dialog.OnCompatibilitySelChange(0);
  EXPECT_TRUE(dialog.ExtTimeoutList()->isEnabled());
  // Back on type 0 the list shows index 3 again, so the forced value has not overwritten the one
  // from the block.
  EXPECT_EQ(dialog.ExtTimeoutList()->currentText(), "Standard x 16");
  // Only the handler is called, without moving the list, and the stored type follows its argument.
  // The time-out is then stored as 0, the standard one, and no longer as 3.
  dialog.OnCompatibilitySelChange(1);
  vx::ui::StoreSettingsDialog(dialog);
  EXPECT_EQ(g_Parameters.ExtTimeoutIndex, 0u);
  EXPECT_EQ(g_Parameters.NetworkType, 1u);
}

TEST_F(SettingsDialogTest, SimulationWithoutBitRateShowsNotAvailableAndStoresNoListValue) {
  {
    vx::ParamsWriteLock lock;
    g_Parameters.OperatingMode = MODE_SIMULATION;
    g_Parameters.BitRateIndex = 5;
  }
  // This file info gives no bit rate, which in simulation makes the three lists show n.a.
  g_FileInfo.Set(S_FILE_INFO{});
  CDialogEinstellungen dialog(false, false, false);
  for (QComboBox* list : {dialog.BitRateList(), dialog.ExtTimeoutList(), dialog.NetworkTypeList()}) {
    EXPECT_EQ(list->currentText(), "n.a.");
    EXPECT_FALSE(list->isEnabled());
  }
  dialog.AlwaysOnTopBox()->click();
  vx::ui::StoreSettingsDialog(dialog);
  // The row of an n.a. list is not a bit rate index. The 5 must stay, while the tick box from the
  // same store goes through.
  EXPECT_EQ(g_Parameters.BitRateIndex, 5u);
  EXPECT_EQ(g_Parameters.AlwaysOnTop, 1u);
}

TEST_F(SettingsDialogTest, ARunningCaptureLocksFilesAndLists) {
  // Set before the dialog is built, since the locks are decided by then. The base fixture puts the
  // earlier state back.
  g_ConnectState = RUN_ONLINE;
  CDialogEinstellungen dialog(false, false, false);
  EXPECT_FALSE(dialog.LoadButton()->isEnabled());
  EXPECT_FALSE(dialog.SaveButton()->isEnabled());
  EXPECT_FALSE(dialog.BitRateList()->isEnabled());
  EXPECT_TRUE(dialog.ToolTipsBox()->isEnabled());
}

TEST_F(SettingsDialogTest, LoadedFileRefillsTheControlsAndAFailedOneChangesNothing) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("user.qai").toStdString();
  S_PARAMETERS block = g_Parameters;
  block.BitRateIndex = 7;
  block.ExtTimeoutIndex = 1;
  block.ToolTipsOn = 1;
  // The changed copy goes only to the file; g_Parameters keeps the defaults, so a 7 seen later was
  // read from there.
  ASSERT_TRUE(CParameterFile().Write(path, block));
  vx::ui::g_ParameterFileLoaded = false;
  g_ParameterFilePath.clear();

  CDialogEinstellungen dialog(false, false, false);
  choices_ = {dir.filePath("missing.qai")};
  dialog.OnLoad();
  EXPECT_FALSE(vx::ui::g_ParameterFileLoaded);
  EXPECT_TRUE(g_ParameterFilePath.empty());
  // Index 2 is the default the fixture set: the failed load left the control alone.
  EXPECT_EQ(dialog.BitRateList()->currentIndex(), 2);

  choices_ = {QString::fromStdString(path)};
  dialog.OnLoad();
  EXPECT_TRUE(vx::ui::g_ParameterFileLoaded);
  EXPECT_EQ(g_ParameterFilePath, path);
  EXPECT_EQ(g_ParametersCopy.BitRateIndex, 7u);
  EXPECT_EQ(dialog.BitRateList()->currentText(), "78.0 kBit/s");
  EXPECT_TRUE(dialog.ToolTipsBox()->isChecked());
  vx::ui::StoreSettingsDialog(dialog);
  EXPECT_EQ(g_Parameters.BitRateIndex, 7u);
  EXPECT_EQ(g_Parameters.ExtTimeoutIndex, 1u);
  EXPECT_EQ(g_Parameters.ToolTipsOn, 1u);

  choices_ = {dir.filePath("saved.qai")};
  dialog.OnSave();
  // The file loaded last is proposed for saving, by its bare name without the folder.
  EXPECT_EQ(offered_.back(), "user.qai");
  S_PARAMETERS back{};
  EXPECT_TRUE(CParameterFile().Read(dir.filePath("saved.qai").toStdString(), back));
  EXPECT_EQ(back.BitRateIndex, 7u);
}

TEST_F(SettingsDialogTest, ExtendedSettingsOnlineAndInSimulation) {
  {
    CEinstellungenErweitert dialog(1);
    EXPECT_TRUE(dialog.PageSizeList()->isEnabled());
    EXPECT_EQ(dialog.PacDataBox()->isChecked(), g_Parameters.PacDataOn != 0);
    dialog.PacDataBox()->setChecked(true);
    dialog.PageSizeList()->setCurrentIndex(2);
    dialog.FbeTimeoutBox()->click();
    vx::ui::StoreExtendedSettings(dialog);
    EXPECT_EQ(g_Parameters.PacDataOn, 1u);
    EXPECT_EQ(g_Parameters.PageSizeIndex, 2u);
    EXPECT_EQ(g_Parameters.FbeTimeoutIsError, 1u);
  }
  // The constructor's argument decides here: 0 locks the page size list although the mode is still
  // online.
  EXPECT_FALSE(CEinstellungenErweitert(0).PageSizeList()->isEnabled());
  {
    vx::ParamsWriteLock lock;
    g_Parameters.OperatingMode = MODE_SIMULATION;
  }
  CEinstellungenErweitert dialog(1);
  for (QWidget* w : std::initializer_list<QWidget*>{dialog.PageSizeList(), dialog.IttAlwaysOnBox(), dialog.PacDataBox(),
                                                    dialog.Fpga8BitBox()})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_TRUE(dialog.FbeTimeoutBox()->isEnabled());
  // The box starts ticked from the first part of the test, so this click clears it.
  dialog.FbeTimeoutBox()->click();
  dialog.PacDataBox()->setChecked(false);  // disabled; set for the test only
  vx::ui::StoreExtendedSettings(dialog);
  EXPECT_EQ(g_Parameters.FbeTimeoutIsError, 0u);
  // The 1 was stored in the first part. The box is now unticked but disabled in simulation, so
  // storing must skip it and leave the 1.
  EXPECT_EQ(g_Parameters.PacDataOn, 1u);
}

TEST_F(SettingsDialogTest, ExtendedButtonStoresOnlyOnOk) {
  CDialogEinstellungen dialog(false, false, false);
  // The box is clicked and the dialog then rejected, so the click must be lost. The second run
  // starts from off again, and the same click gives 1.
  vx::test::OnNextModal<CEinstellungenErweitert>([](CEinstellungenErweitert* d) { d->IttAlwaysOnBox()->click(); }, false);
  dialog.OnExtended();
  EXPECT_EQ(g_Parameters.IttAlwaysOn, 0u);
  vx::test::OnNextModal<CEinstellungenErweitert>([](CEinstellungenErweitert* d) { d->IttAlwaysOnBox()->click(); });
  dialog.OnExtended();
  EXPECT_EQ(g_Parameters.IttAlwaysOn, 1u);
}

}  // namespace
