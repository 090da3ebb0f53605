// The monitor windows talk back to whoever opened them only through the
// owner they were given: a stand-in owner hears the connect requests, the
// exit block of an open PAC detail, and tells the protocol monitor of a run
// that started.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <vector>

#include "common/monitor_owner.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "decode/ape_ring_create.h"
#include "main/monitor_registry.h"
#include "monitors/log/log_list_wnd.h"
#include "monitors/log/log_monitor_registration.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_monitor_registration.h"
#include "ui/monitors/protocol_monitor/ape_test_support.h"

namespace vx::ui {
namespace {

class StandInOwner : public CMonitorOwner {
 public:
  CQtHost* Host() const override { return nullptr; }
  void ConnectDisconnect() override { ++connects; }
  void SetExitBlocked(bool blocked) override { exitBlocks.push_back(blocked); }

  int connects = 0;
  std::vector<bool> exitBlocks;
};

class MonitorOwnerTest : public test::ApeParamsFixture {
 protected:
  void TearDown() override {
    registry_.CloseAll();
    RegisterMonitorFactory(MonitorKind::ProtocolMonitor, nullptr);
    RegisterMonitorFactory(MonitorKind::Log, nullptr);
    DestroyApeRing();
    test::ApeParamsFixture::TearDown();
  }

  QWidget mainDialog_;
  StandInOwner owner_;
  CMonitorRegistry registry_{&mainDialog_, &owner_};
};

TEST_F(MonitorOwnerTest, TheProtocolMonitorAsksItsOwner) {
  ASSERT_TRUE(CreateProgramApeRing(1000, std::nullopt).created);
  RegisterProtocolMonitor();
  ASSERT_TRUE(registry_.Open(MonitorKind::ProtocolMonitor));
  auto* wnd = qobject_cast<CAPEListWnd*>(registry_.Window(MonitorKind::ProtocolMonitor));
  ASSERT_NE(wnd, nullptr);

  emit wnd->connectDisconnectRequested();
  EXPECT_EQ(owner_.connects, 1);
  emit wnd->pacDetailOpen(true);
  emit wnd->pacDetailOpen(false);
  EXPECT_EQ(owner_.exitBlocks, (std::vector<bool>{true, false}));

  // A run that started: the monitor records only when recording follows
  // connect.
  struct Case {
    uint32_t follows;
    uint32_t recording;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}}) {
    g_bApeRecording.store(0);
    {
      ParamsWriteLock w;
      g_Parameters.RecordingFollowsConnect = c.follows;
    }
    emit owner_.runStarted();
    EXPECT_EQ(g_bApeRecording.load(), c.recording) << "follows " << c.follows;
  }
  g_bApeRecording.store(0);
}

TEST_F(MonitorOwnerTest, TheLogWindowAsksItsOwnerToConnect) {
  RegisterLogWindow();
  ASSERT_TRUE(registry_.Open(MonitorKind::Log));
  auto* wnd = qobject_cast<CLogListWnd*>(registry_.Window(MonitorKind::Log));
  ASSERT_NE(wnd, nullptr);
  emit wnd->connectDisconnectRequested();
  EXPECT_EQ(owner_.connects, 1);
}

}  // namespace
}  // namespace vx::ui
