// The protocol monitor and the parameter block: a loaded parameter file, a
// new node map and the window's own commands are shown everywhere in the
// window; a dialog that ends with Cancel leaves the block as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <functional>
#include <string>

#include "core/run_state.h"
#include "files/node_map.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_settings_dialog.h"
#include "monitors/protocol_monitor/ape_string_ids.h"
#include "monitors/protocol_monitor/pac_detail_dialog.h"
#include "settings/settings_changes.h"
#include "settings/settings_dialog.h"
#include "ui/monitors/protocol_monitor/ape_list_wnd_settings_shown.h"
#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "ui/monitors/protocol_monitor/ape_wnd_fixture.h"
#include "ui/settings/loaded_settings.h"

namespace vx::ui {
namespace {

namespace ids = ape_ids;
using ui::CSettingsChanges;
using ui::SettingsGroup;

bool SameBlock(const S_PARAMETERS& a, const S_PARAMETERS& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ApeListWndSettingsTest : public test::ApeWndFixture {
 protected:
  void SetUp() override {
    ApeWndFixture::SetUp();
    alias_ = g_NodeAlias.Get();
    connectState_ = g_ConnectState.load();
    g_ConnectState.store(RUN_IDLE);
  }
  void TearDown() override {
    wnd_.reset();
    g_NodeAlias.Set(alias_);
    g_ConnectState.store(connectState_);
    g_bTriggerOccurred.store(0);
    ApeWndFixture::TearDown();
  }
  // Writes the block with the program's writer and loads it as the user does.
  void Load(const S_PARAMETERS& block) { settings_.Load(block); }
  // A recording of PACs, ACKs and NAKs from nodes 1 to 40 as the fetch thread
  // makes it: Start, elements, Stop.
  void Record(ApeRing& ring, uint32_t n) {
    wnd_->Action(ids::kCmdStartStop)->trigger();
    const uint16_t kinds[] = {APE_TYPE_PAC, APE_TYPE_ACK, APE_TYPE_NAK};
    for (uint32_t i = 0; i < n; ++i) {
      S_APE_ELEMENT e = test::Element(kinds[i % 3], static_cast<uint8_t>(i % 40 + 1), 7, 1'000'000 + i * 1000ull);
      e.Length = 0;
      ring.Store(e, nullptr, true);
    }
    Settle();
    if (g_bApeRecording.load()) wnd_->Action(ids::kCmdStartStop)->trigger();
    Settle();
  }

  test::LoadedSettings settings_;
  NodeMapTable alias_{};
  uint32_t connectState_ = RUN_IDLE;
};

// Two blocks, each different from the defaults (and from the other) in every
// setting the window shows: loaded one after the other, each shows whole.
S_PARAMETERS FirstBlock() {
  S_PARAMETERS p{};
  SetDefaultParameters(p);
  p.NodeIdDisplayMode = 1;
  p.ApeRecordFilter = APE_TYPE_PAC | APE_TYPE_ACK | APE_TYPE_NAK;
  p.ApeViewFilter = APE_TYPE_PAC | APE_TYPE_NAK;
  p.ApeRecordMode = 1;
  p.ApeAutoScroll = 1;
  p.ApeShowTimestamp = 0;
  p.ApeShowTimeDiff = 0;
  p.ApeTimestampWithDate = 1;
  p.ApeMaxViewElements = 100;
  p.ApeBufferSize = 50000;
  p.ApeUpdateInterval = 30;
  p.ApeTimedUpdate = 1;
  p.RecordingFollowsConnect = 1;
  p.ToolTipsOn = 0;
  p.PacFilterActive = 1;
  p.FbeFilterActive = 1;
  p.TriggerSettings.TriggerActive = 1;
  p.TriggerSettings.TriggerTarget = 1;
  p.TriggerSettings.PreTriggerApe = 25;
  return p;
}

S_PARAMETERS SecondBlock() {
  S_PARAMETERS p{};
  SetDefaultParameters(p);
  p.NodeIdDisplayMode = 2;
  p.ApeRecordFilter = APE_TYPE_ACK;
  p.ApeViewFilter = APE_TYPE_ACK | APE_TYPE_NAK;
  p.ApeRecordMode = 0;
  p.ApeAutoScroll = 1;
  p.ApeShowTimestamp = 1;
  p.ApeShowTimeDiff = 1;
  p.ApeTimestampWithDate = 1;
  p.ApeMaxViewIsBufferSize = 1;
  p.ApeBufferSize = 200000;
  p.ApeMaxViewElements = 200000;
  p.ApeUpdateInterval = 60;
  p.ApeTimedUpdate = 0;
  p.ToolTipsOn = 1;
  p.FbeFilterActive = 1;
  p.RecordToFile = 1;
  p.TriggerSettings.TriggerActive = 1;
  p.TriggerSettings.TriggerTarget = 0;
  p.TriggerSettings.PreTriggerApe = 3;
  return p;
}

// The settings dialog opened after the load shows the loaded values.
void ExpectSettingsDialogShows(const S_PARAMETERS& p, CAPEListWnd& wnd) {
  bool seen = false;
  QTimer::singleShot(0, qApp, [&] {
    auto* d = qobject_cast<CAPERecBufProperties*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen = true;
    EXPECT_EQ(d->BufferSizeCombo()->currentText(), QString::number(p.ApeBufferSize));
    EXPECT_EQ(d->MaxViewCombo()->currentText(), QString::number(p.ApeMaxViewElements));
    EXPECT_EQ(d->IntervalCombo()->currentText(), QStringLiteral("%1 s").arg(p.ApeUpdateInterval));
    EXPECT_EQ(d->SameAsCheck()->isChecked(), p.ApeMaxViewIsBufferSize != 0);
    EXPECT_EQ(d->TimestampCheck()->isChecked(), p.ApeShowTimestamp != 0);
    EXPECT_EQ(d->WithDateCheck()->isChecked(), p.ApeTimestampWithDate != 0);
    auto box = [d](const char* text) {
      for (auto* b : d->findChildren<QAbstractButton*>())
        if (b->text().remove('&') == QLatin1String(text)) return b;
      return static_cast<QAbstractButton*>(nullptr);
    };
    ASSERT_NE(box("Timediff"), nullptr);
    EXPECT_EQ(box("Timediff")->isChecked(), p.ApeShowTimeDiff != 0);
    ASSERT_NE(box("Recording follows connect"), nullptr);
    EXPECT_EQ(box("Recording follows connect")->isChecked(), p.RecordingFollowsConnect != 0);
    ASSERT_NE(box("Timed"), nullptr);
    EXPECT_EQ(box("Timed")->isChecked(), p.ApeTimedUpdate != 0);
    d->reject();
  });
  wnd.Action(ids::kCmdSettings)->trigger();
  EXPECT_TRUE(seen);
}

TEST_F(ApeListWndSettingsTest, ALoadedParameterFileIsShownEverywhereInTheWindow) {
  NodeMapTable names = DefaultNodeMap();
  for (int id = 1; id <= 40; ++id) SetNodeDescription(names[id], "node" + std::to_string(id));
  g_NodeAlias.Set(names);
  ApeRing& ring = MakeRing(200);
  OpenWindow(&ring);
  Record(ring, 180);
  ASSERT_EQ(Model().rowCount(), 181);  // every element and the end-of-buffer row

  for (const S_PARAMETERS& block : {FirstBlock(), SecondBlock()}) {
    SCOPED_TRACE(block.NodeIdDisplayMode);
    Load(block);
    Settle();
    test::ExpectProtocolMonitorShows(block, *wnd_);
    ExpectSettingsDialogShows(block, *wnd_);
    if (block.NodeIdDisplayMode == 1) {
      EXPECT_EQ(Model().rowCount(), 100);  // the first 100 of the 120 PACs and NAKs
    }
  }
  // The second block's view: its 120 ACKs and NAKs and the end-of-buffer row.
  EXPECT_EQ(Model().rowCount(), 121);
  // Over recorded elements the view keeps offering what they were recorded with.
  EXPECT_EQ(wnd_->RememberedRecordFilter(), 0xFF);
}

TEST_F(ApeListWndSettingsTest, OverAnEmptyRingALoadedRecordingFilterOffersItsViewButtons) {
  ApeRing& ring = MakeRing(100);
  OpenWindow(&ring);
  S_PARAMETERS block = SecondBlock();
  block.ApeRecordFilter = APE_TYPE_FBE | APE_TYPE_ITT;
  block.ApeViewFilter = APE_TYPE_ITT;
  Load(block);
  EXPECT_EQ(wnd_->RememberedRecordFilter(), APE_TYPE_FBE | APE_TYPE_ITT);
  test::ExpectProtocolMonitorShows(block, *wnd_);
}

// Values no dialog writes, from a damaged or foreign file: shown as far as
// they mean anything, never a failure.
TEST_F(ApeListWndSettingsTest, ALoadedBlockWithOddValuesIsShownWithoutFailing) {
  ApeRing& ring = MakeRing(100);
  OpenWindow(&ring);
  Record(ring, 30);
  S_PARAMETERS block = FirstBlock();
  block.NodeIdDisplayMode = 9;
  block.ApeMaxViewElements = 0;
  block.ApeViewFilter = 0;
  block.ApeRecordMode = 5;
  block.ApeUpdateInterval = 0;
  block.TriggerSettings.PreTriggerApe = 0;
  Load(block);
  Settle();
  test::ExpectProtocolMonitorShows(block, *wnd_);
  EXPECT_FALSE(Model().RowAt(0).has_value());
}

TEST_F(ApeListWndSettingsTest, ANewNodeMapIsShownInDescriptionMode) {
  g_Parameters.NodeIdDisplayMode = 2;
  ApeRing& ring = MakeRing(100);
  OpenWindow(&ring);
  Record(ring, 9);
  NodeMapTable names = DefaultNodeMap();
  g_NodeAlias.Set(names);
  emit CSettingsChanges::Instance().changed(SettingsGroup::NodeMap);
  const int sender = Model().ColumnOf(ApeColumn::Sender);
  EXPECT_EQ(Model().data(Model().index(3, sender), Qt::DisplayRole).toString(), "4");
  SetNodeDescription(names[4], "pump");
  g_NodeAlias.Set(names);
  emit CSettingsChanges::Instance().changed(SettingsGroup::NodeMap);
  EXPECT_EQ(Model().data(Model().index(3, sender), Qt::DisplayRole).toString(), "pump");
  test::ExpectProtocolMonitorShows(g_Parameters, *wnd_);
}

// An open PAC detail names the sender and receiver as the block now says;
// its dump stays in the mode the user chose in it.
TEST_F(ApeListWndSettingsTest, ThePacDetailFollowsALoadedNodeIdDisplay) {
  S_APE_ELEMENT e = test::Element(APE_TYPE_PAC, 10, 0x2c, 1'000'000);
  e.Length = 4;
  e.Stored = 4;
  ApeSlotCopy slot;
  slot.element = e;
  g_Parameters.PacDetailHex = 0;
  CPACDetail detail(slot, 3);
  detail.OnHexDecimal();
  ASSERT_TRUE(detail.HexMode());
  EXPECT_EQ(detail.HeaderText(0), "10");
  S_PARAMETERS block = g_Parameters;
  block.NodeIdDisplayMode = 1;
  block.PacDetailHex = 0;
  Load(block);
  EXPECT_EQ(detail.HeaderText(0), "0x0a");
  EXPECT_EQ(detail.HeaderText(1), "0x2c");
  EXPECT_TRUE(detail.HexMode());
  EXPECT_EQ(detail.View()->Cell(0, 0), "000: ");
}

// The window's own commands change the block through the one place, which
// tells every window; this one shows the change from there.
TEST_F(ApeListWndSettingsTest, EveryCommandThatChangesASettingAnnouncesIt) {
  ApeRing& ring = MakeRing(100);
  OpenWindow(&ring);
  Record(ring, 30);
  struct Case {
    uint32_t command;
    std::function<bool()> changed;
  };
  const Case cases[] = {
      {ids::kCmdViewAck, [] { return (g_Parameters.ApeViewFilter & APE_TYPE_ACK) == 0; }},
      {ids::kCmdNodeIdHex, [] { return g_Parameters.NodeIdDisplayMode == 1; }},
      {ids::kCmdNodeIdAlias, [] { return g_Parameters.NodeIdDisplayMode == 2; }},
      {ids::kCmdNewestVisible, [] { return g_Parameters.ApeAutoScroll == 1; }},
      {ids::kCmdRingBuffer, [] { return g_Parameters.ApeRecordMode == 1; }},
      {ids::kCmdStopWhenFull, [] { return g_Parameters.ApeRecordMode == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    QSignalSpy spy(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
    const uint64_t generation = ParametersGeneration();
    wnd_->Action(c.command)->trigger();
    EXPECT_TRUE(c.changed());
    EXPECT_NE(ParametersGeneration(), generation);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<SettingsGroup>(), SettingsGroup::ProtocolMonitor);
    Settle();
    test::ExpectProtocolMonitorShows(g_Parameters, *wnd_);
  }
}

// A full-speed replay decodes one block after another, each inside the
// parameter lock, with hardly a moment between two: a node-ID switch (the
// window's write of the block and every window's reading of it) still gets
// through, each time after at most the block being decoded. The time bound
// is a liveness bound only: past it the GUI counts as hung.
TEST_F(ApeListWndSettingsTest, ANodeIdSwitchGetsThroughWhileBlocksAreDecodedBackToBack) {
  ApeRing& ring = MakeRing(100);
  OpenWindow(&ring);
  Record(ring, 30);
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> blocks{0};
  int overtaken = 0;  // the most blocks begun one after another while the GUI waited
  std::thread fetch([&] {
    int streak = 0;
    while (!stop.load()) {
      vx::ParamsBlockLock block;
      streak = ParamsMutex().Waiting() > 0 ? streak + 1 : 0;
      overtaken = std::max(overtaken, streak);
      const auto decoded = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
      while (std::chrono::steady_clock::now() < decoded) {
      }
      blocks.fetch_add(1);
    }
  });
  while (blocks.load() < 10) std::this_thread::yield();
  // Past the bound the blocks stop, so that a starved switch ends and fails.
  std::mutex m;
  std::condition_variable cv;
  bool switched = false;
  bool starved = false;
  std::thread bound([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return switched; })) starved = true;
    stop.store(true);
  });
  const uint32_t modes[] = {ids::kCmdNodeIdHex, ids::kCmdNodeIdDecimal, ids::kCmdNodeIdAlias};
  for (int i = 0; i < 30; ++i) wnd_->Action(modes[i % 3])->trigger();
  {
    std::lock_guard lock(m);
    switched = true;
  }
  cv.notify_all();
  bound.join();
  stop.store(true);
  fetch.join();
  EXPECT_FALSE(starved) << "the GUI thread waited for the parameter lock past the bound";
  // A waiter that comes just as a block begins waits for that one.
  EXPECT_LE(overtaken, 2) << "blocks decoded while the GUI thread waited for the parameter lock";
  EXPECT_EQ(g_Parameters.NodeIdDisplayMode, 2u);  // the last command: as description
  test::ExpectProtocolMonitorShows(g_Parameters, *wnd_);
}

// The list is emptied and filled again once for a change it depends on (the
// view filter, the row limit) and for every OK of the settings dialog; a
// change of how rows look or of the toolbar keeps the rows, and a loaded file
// that changes nothing the list shows keeps them too.
TEST_F(ApeListWndSettingsTest, TheListIsRefilledOnceAndOnlyWhenItDependsOnTheChange) {
  ApeRing& ring = MakeRing(100);
  OpenWindow(&ring);
  Record(ring, 30);
  auto settings = [this](uint32_t maxView) {
    wnd_->ApplySettings(g_Parameters.ApeBufferSize, maxView, false, 10, false, true, true, false, false);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    int refills;
  };
  const Case cases[] = {
      {"view type", [this] { wnd_->Action(ids::kCmdViewAck)->trigger(); }, 1},
      {"node ID format", [this] { wnd_->Action(ids::kCmdNodeIdHex)->trigger(); }, 0},
      {"record mode", [this] { wnd_->Action(ids::kCmdRingBuffer)->trigger(); }, 0},
      {"settings with another row limit", [&] { settings(200); }, 1},
      {"settings unchanged", [&] { settings(200); }, 1},
      {"the same block loaded", [this] { Load(g_Parameters); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QSignalSpy refills(wnd_->Model(), &QAbstractItemModel::modelReset);
    c.change();
    EXPECT_EQ(refills.count(), c.refills);
    Settle();
    EXPECT_GT(Model().rowCount(), 0);
  }
}

// Closes the next modal dialog with Cancel once it is up.
void CancelNextDialog(bool& seen) {
  QTimer::singleShot(0, qApp, [&seen] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen = true;
    d->reject();
  });
}

TEST_F(ApeListWndSettingsTest, ADialogEndedWithCancelLeavesTheBlockAsItWas) {
  ApeRing& ring = MakeRing(100);
  OpenWindow(&ring);
  // A saved timed recording long past: the dialog offers it raised to now.
  g_Parameters.ApeTimedRecording = {};
  g_Parameters.ApeTimedRecording.TimedFromTime = 1000;
  g_Parameters.ApeTimedRecording.TimedToTime = 500;
  for (const uint32_t command : {ids::kCmdTimedRecording, ids::kCmdSettings}) {
    SCOPED_TRACE(command);
    const S_PARAMETERS before = g_Parameters;
    const S_TIMED_RECORDING live = g_ApeTimedRecordingLive;
    QSignalSpy spy(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
    bool seen = false;
    CancelNextDialog(seen);
    wnd_->Action(command)->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(SameBlock(g_Parameters, before));
    EXPECT_EQ(std::memcmp(&g_ApeTimedRecordingLive, &live, sizeof live), 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(wnd_->Action(command)->isChecked());
  }
}

}  // namespace
}  // namespace vx::ui
