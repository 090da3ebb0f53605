/*
 * Tests the hardware trigger and alarm dialogs, which edit a copy of their settings and write it
 * to g_Parameters on OK. The trigger dialog also has Apply, and both of its ways of storing send
 * the whole mask table to the adapter. A scripted device records those register writes and a
 * recording host the info messages, so a test can compare the dialog's table, the stored block and
 * the data sent. The alarm tests need neither and run on the plain settings fixture.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "core/recording_host.h"
#include "driver/driver_interface.h"
#include "driver/driver_records.h"
#include "platform/scripted_device.h"
#include "settings/alarm_settings.h"
#include "settings/hw_trigger_settings.h"
#include "settings/id_selection.h"
#include "ui/settings/settings_test_support.h"

using vx::test::SettingsTest;
using vx::ui::CAlarmSettings;
using vx::ui::CHWTriggerSettings;
using vx::ui::CIDSelection;

namespace {

// Row of RECON in the event list. The event has no node selection, so enabling it sets bit 0x01 in
// the mask of ID 0.
constexpr int kRecon = 6;

// Opens the driver on a scripted device for each test. The driver owns the device; device_ only
// borrows it and is to be used no later than DrvClose.
class HwTriggerTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    vx::SetHost(&host_);
    auto device = std::make_unique<vx::ScriptedDevice>();
    // The raw pointer has to be taken before the move, which leaves the local unique_ptr empty.
    device_ = device.get();
    vx::DrvOpen(std::move(device), "velmoran-usb");
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the driver closes while the host is still set, and the host is
    // unset before the member host_ is destroyed.
    vx::DrvClose();
    vx::SetHost(nullptr);
    SettingsTest::TearDown();
  }
  // The mask words written through the adapter's index and data registers.
  std::vector<uint16_t> SentMasks() const {
    std::vector<uint16_t> masks;
    std::size_t writes = 0;
    // The device keeps its requests for the whole test, so the result covers every send so far:
    // after two sends, ID n of the second is at 256 + n.
    for (const vx::RecordedRequest& r : device_->Requests()) {
      if (r.function != vx::kFnRegister) continue;
      const S_DRV_REGISTER reg = vx::ReadDrvRegister(r.in);
      // Writes come in pairs, index first and data second. The counter is odd at the second of
      // each pair, and only that value is a mask.
      if (writes++ % 2 == 1) masks.push_back(reg.Value);
    }
    // One table is 256 IDs of two writes each, 512 in all; a remainder means a send broke off.
    EXPECT_EQ(writes % 512, 0u);
    return masks;
  }

  vx::RecordingHost host_;
  vx::ScriptedDevice* device_ = nullptr;
};

TEST_F(HwTriggerTest, EnablingANodelessEventFollowsItsBitOfIdZero) {
  CHWTriggerSettings dialog;
  EXPECT_FALSE(dialog.EventList()->isEnabled());
  dialog.ActiveBox()->click();
  EXPECT_TRUE(dialog.EventList()->isEnabled());
  dialog.EventList()->setCurrentRow(kRecon);
  // The dialog is never shown, so isVisible() would be false for any control; isVisibleTo() tells
  // whether the button itself is hidden.
  EXPECT_FALSE(dialog.NodeButton()->isVisibleTo(&dialog));
  dialog.EnableBox()->click();
  EXPECT_EQ(dialog.Table().HwIdMask[0], 0x01);
  EXPECT_EQ(dialog.EventList()->item(kRecon)->text(), "* RECON");
  dialog.EnableBox()->click();
  EXPECT_EQ(dialog.Table().HwIdMask[0], 0x00);

  dialog.EventList()->setCurrentRow(1);  // ACK: 0x04, its nodes untouched by "enable"
  dialog.EnableBox()->click();
  EXPECT_EQ(dialog.NodeButton()->text(), "SID...");
  EXPECT_EQ(dialog.Table().HwIdMask[0], 0x00);
  vx::test::OnNextModal<CIDSelection>([](CIDSelection* d) {
    EXPECT_TRUE(d->WithIdZero());
    d->Cell(3)->click();
  });
  dialog.NodeButton()->click();
  // The bit comes from the event and not from its row: ACK is row 1 but sets 0x04, here for the
  // one ID picked.
  EXPECT_EQ(dialog.Table().HwIdMask[3], 0x04);
}

TEST_F(HwTriggerTest, ApplyAndOkStoreAndSendTheTableCancelKeepsTheApplied) {
  CHWTriggerSettings dialog;
  dialog.ActiveBox()->click();
  dialog.EventList()->setCurrentRow(kRecon);
  dialog.EnableBox()->click();
  const uint64_t generation = vx::ParametersGeneration();
  dialog.ApplyButton()->click();
  EXPECT_GT(vx::ParametersGeneration(), generation);
  EXPECT_EQ(g_Parameters.HwTrigger.HwIdMask[0], 0x01);
  auto masks = SentMasks();
  ASSERT_EQ(masks.size(), 256u);
  EXPECT_EQ(masks[0], 0x01);
  // Without this check the comparison of the two counts would also pass at zero messages.
  EXPECT_FALSE(host_.CallsOf(vx::HostCall::Kind::ShowInfo).empty());
  EXPECT_EQ(host_.CallsOf(vx::HostCall::Kind::ShowInfo).size(), host_.CallsOf(vx::HostCall::Kind::HideInfo).size());

  // Clears the bit in the dialog's copy only. Cancel drops that and sends nothing, so the block
  // keeps 0x01 and the count stays at 256 masks.
  dialog.EnableBox()->click();
  dialog.reject();
  EXPECT_EQ(g_Parameters.HwTrigger.HwIdMask[0], 0x01);
  EXPECT_EQ(SentMasks().size(), 256u);

  dialog.OnInitDialog();  // a new opening starts from the stored table
  EXPECT_EQ(dialog.Table().HwIdMask[0], 0x01);
  dialog.EventList()->setCurrentRow(kRecon);
  dialog.EnableBox()->click();
  dialog.accept();
  EXPECT_EQ(g_Parameters.HwTrigger.HwIdMask[0], 0x00);
  masks = SentMasks();
  ASSERT_EQ(masks.size(), 512u);
  // Index 256 is ID 0 of the second table sent.
  EXPECT_EQ(masks[256], 0x00);
}

TEST_F(HwTriggerTest, TheToggleActionWorksAsAClick) {
  // What an assistive tool's Toggle action does: toggle() without a click.
  CHWTriggerSettings dialog;
  dialog.ActiveBox()->toggle();
  EXPECT_EQ(dialog.Table().HwTriggerActive, 1u);
  EXPECT_TRUE(dialog.EventList()->isEnabled());
  dialog.EventList()->setCurrentRow(kRecon);
  dialog.EnableBox()->toggle();
  EXPECT_EQ(dialog.Table().HwIdMask[0], 0x01);
  EXPECT_EQ(dialog.EventList()->item(kRecon)->text(), "* RECON");
  dialog.EnableBox()->toggle();
  EXPECT_EQ(dialog.Table().HwIdMask[0], 0x00);
}

using AlarmTest = SettingsTest;

// OK corrects two entries: 0 seconds becomes 1, and the alarm is stored as off although its box is
// checked, because no event was chosen.
TEST_F(AlarmTest, OkStoresOneSecondAtLeastAndNoEventsMeansOff) {
  CAlarmSettings dialog;
  EXPECT_FALSE(dialog.EventList()->isEnabled());
  dialog.ActiveBox()->click();
  EXPECT_EQ(dialog.SelectedEvent(), 0);
  EXPECT_TRUE(dialog.EventList()->isEnabled());
  dialog.SecondsEdit()->setText("0");
  dialog.AutomaticButton()->click();
  dialog.accept();
  EXPECT_EQ(g_Parameters.AlarmSettings.AlarmActive, 0u);  // no event set
  EXPECT_EQ(g_Parameters.AlarmSettings.AlarmResetSeconds, 1u);
  EXPECT_EQ(g_Parameters.AlarmSettings.AlarmResetMode, 1u);
}

TEST_F(AlarmTest, EventsToggleAndSwitchingOffAndOnSelectsTheFirst) {
  CAlarmSettings dialog;
  dialog.ActiveBox()->click();
  dialog.EventList()->setCurrentRow(2);
  dialog.EventActiveBox()->click();
  EXPECT_EQ(dialog.EventList()->item(2)->text(), "* CRC-error");
  EXPECT_TRUE(dialog.EventActiveBox()->isChecked());
  // Switching off takes the selection away but keeps the chosen events: event 2 is still set when
  // OK stores them after switching on again.
  dialog.ActiveBox()->click();
  EXPECT_EQ(dialog.SelectedEvent(), -1);
  EXPECT_FALSE(dialog.EventActiveBox()->isEnabled());
  dialog.ActiveBox()->click();
  EXPECT_EQ(dialog.SelectedEvent(), 0);
  dialog.SecondsEdit()->setText("30");
  dialog.accept();
  EXPECT_EQ(g_Parameters.AlarmSettings.AlarmActive, 1u);
  EXPECT_EQ(g_Parameters.AlarmSettings.AlarmEvents[2], 1u);
  EXPECT_EQ(g_Parameters.AlarmSettings.AlarmResetSeconds, 30u);
}

// Reads the dialog's own copy through Alarm(), so each toggle is seen without an OK.
TEST_F(AlarmTest, TheToggleActionWorksAsAClick) {
  CAlarmSettings dialog;
  dialog.ActiveBox()->toggle();
  EXPECT_EQ(dialog.Alarm().AlarmActive, 1u);
  EXPECT_EQ(dialog.SelectedEvent(), 0);
  dialog.EventList()->setCurrentRow(2);
  dialog.EventActiveBox()->toggle();
  EXPECT_EQ(dialog.Alarm().AlarmEvents[2], 1u);
  EXPECT_EQ(dialog.EventList()->item(2)->text(), "* CRC-error");
  dialog.AutomaticButton()->toggle();
  EXPECT_EQ(dialog.Alarm().AlarmResetMode, 1u);
  dialog.ManualButton()->toggle();
  EXPECT_EQ(dialog.Alarm().AlarmResetMode, 0u);
  dialog.ActiveBox()->toggle();
  EXPECT_EQ(dialog.Alarm().AlarmActive, 0u);
  EXPECT_EQ(dialog.SelectedEvent(), -1);
}

TEST_F(AlarmTest, CancelWritesNothing) {
  // Taken before the dialog exists and compared byte by byte, so a change to any alarm field is
  // noticed.
  const S_ALARM_SETTINGS before = g_Parameters.AlarmSettings;
  CAlarmSettings dialog;
  dialog.ActiveBox()->click();
  dialog.EventActiveBox()->click();
  dialog.reject();
  EXPECT_EQ(std::memcmp(&before, &g_Parameters.AlarmSettings, sizeof before), 0);
}

}  // namespace
