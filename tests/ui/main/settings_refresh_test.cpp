// A parameter file loaded in the settings: the main dialog shows the loaded
// block at once, with the mode this machine allows, and OK stores exactly
// what was loaded, so the exit has nothing to ask.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "main/exit_settings.h"
#include "settings/settings_dialog.h"
#include "settings/settings_texts.h"
#include "ui/main/dialog_fixture.h"

namespace vx::test {
namespace {

class SettingsRefresh : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    ui::SetFileChooser([this](QWidget*, const ui::FileChoice&) { return QString::fromStdString(file_); });
  }
  void TearDown() override {
    ui::SetFileChooser({});
    DialogFixture::TearDown();
  }

  // A parameter file saved online with other files, recording and options.
  S_PARAMETERS SaveOnlineFile() {
    S_PARAMETERS block;
    SetDefaultParameters(block);
    block.OperatingMode = MODE_ONLINE;
    block.BitRateIndex = 7;
    block.ExtTimeoutIndex = 1;
    block.ToolTipsOn = 0;
    block.RecordToFile = 1;
    block.RecordAutoName = 1;
    block.RealtimeReplay = 0;
    block.UseGlobalNodeMap = 1;
    SetParamText(block.RecordFileName, "mine.qar");
    SetParamText(block.SimulationFileName, "other.qar");
    file_ = dir_.File("online.qai");
    EXPECT_TRUE(CParameterFile().Write(file_, block));
    return block;
  }

  // "Load..." then OK in the settings dialog.
  void LoadThenOk() {
    ui::CDialogEinstellungen settings(g_Parameters.ToolTipsOn != 0, g_Parameters.AlwaysOnTop != 0,
                                      g_Parameters.ContextHelpButton != 0);
    settings.OnLoad();
    ui::StoreSettingsDialog(settings);
  }

  std::string file_;
};

TEST_F(SettingsRefresh, WithoutAnAdapterTheLoadedFileIsShownInSimulationAndOkChangesNothing) {
  ui::CQarnDlg& dlg = Start();
  ASSERT_FALSE(dlg.AdapterUsable());
  const S_PARAMETERS file = SaveOnlineFile();
  const std::vector<uint8_t> onDisk = ReadAll(file_);
  LoadThenOk();

  EXPECT_EQ(g_Parameters.OperatingMode, MODE_SIMULATION);  // no adapter: simulation only
  EXPECT_TRUE(dlg.ControlAs<QRadioButton>(ui::IDC_SIMUL)->isChecked());
  EXPECT_EQ(g_Parameters.BitRateIndex, file.BitRateIndex);
  EXPECT_EQ(g_Parameters.ExtTimeoutIndex, file.ExtTimeoutIndex);
  EXPECT_EQ(g_Parameters.ToolTipsOn, 0u);
  EXPECT_EQ(g_Parameters.RecordToFile, 1u);
  EXPECT_TRUE(dlg.ControlAs<QCheckBox>(ui::IDC_RECORD)->isChecked());
  EXPECT_TRUE(dlg.ControlAs<QCheckBox>(ui::IDC_RECORD_AUTONAME)->isChecked());
  EXPECT_FALSE(dlg.ControlAs<QCheckBox>(ui::IDC_REALTIME)->isChecked());
  EXPECT_TRUE(dlg.ControlAs<QCheckBox>(ui::IDC_USE_GLOBAL_NODEMAP)->isChecked());
  EXPECT_EQ(dlg.ControlAs<QLineEdit>(ui::IDC_RECORD_FILE)->text(), "mine.qar");
  EXPECT_EQ(dlg.ControlAs<QLineEdit>(ui::IDC_SIMULATION_FILE)->text(), "other.qar");
  EXPECT_EQ(ParamText(g_Parameters.SimulationFileName), "other.qar");
  EXPECT_TRUE(dlg.ControlAs<QLineEdit>(ui::IDC_SETTINGS_TEXT)->text().contains("78.0 kBit/s") ||
              dlg.ControlAs<QLineEdit>(ui::IDC_SETTINGS_TEXT)->text().contains("n.a."));
  // The simulation controls are the usable ones.
  EXPECT_TRUE(dlg.Control(ui::IDC_SIMULATION_FILE)->isEnabled());
  EXPECT_FALSE(dlg.Control(ui::IDC_RECORD)->isEnabled());

  // Nothing was changed after the load: the exit asks nothing and the file stays.
  ASSERT_FALSE(ui::ParametersChangedSinceLoad());
  dlg.SetExitAllowed(true);
  EXPECT_TRUE(dlg.OnExit());
  EXPECT_EQ(host_.QueuedMessages(), 0);
  EXPECT_EQ(ReadAll(file_), onDisk);
}

TEST_F(SettingsRefresh, WithAnAdapterTheLoadedBlockIsStoredByteForByte) {
  ui::CQarnDlg& dlg = Start();
  dlg.SetAdapterUsable(true);
  {
    ParamsWriteLock lock;
    g_Parameters.OperatingMode = MODE_SIMULATION;  // the dialog opens in simulation
  }
  dlg.OnSimul();
  const S_PARAMETERS file = SaveOnlineFile();
  LoadThenOk();

  EXPECT_TRUE(dlg.ControlAs<QRadioButton>(ui::IDC_ONLINE)->isChecked());
  EXPECT_TRUE(dlg.Control(ui::IDC_RECORD)->isEnabled());
  EXPECT_TRUE(dlg.Control(ui::IDC_RECORD_AUTONAME)->isEnabled());
  S_PARAMETERS now;
  {
    std::lock_guard lock(ParamsMutex());
    now = g_Parameters;
  }
  std::vector<uint8_t> a(kParametersSize), b(kParametersSize);
  SerializeParameters(now, a.data());
  SerializeParameters(file, b.data());
  EXPECT_EQ(a, b);
  EXPECT_FALSE(ui::ParametersChangedSinceLoad());
}

}  // namespace
}  // namespace vx::test
