#include "monitors/protocol_monitor/ape_monitor_registration.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>

#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "main/monitor_registry.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"

namespace vx::ui {
namespace {

class ApeMonitorRegistrationTest : public test::ApeParamsFixture {
 protected:
  void TearDown() override {
    ui::RegisterMonitorFactory(ui::MonitorKind::ProtocolMonitor, nullptr);
    test::ApeParamsFixture::TearDown();
  }
};

TEST_F(ApeMonitorRegistrationTest, TheCheckBoxOpensTheMonitorWhichRefusesToCloseWhileRecording) {
  RegisterProtocolMonitor();
  QWidget mainDialog;
  ui::CMonitorRegistry registry(&mainDialog);
  QCheckBox box;
  registry.Bind(ui::MonitorKind::ProtocolMonitor, &box);
  box.click();
  auto* wnd = qobject_cast<CAPEListWnd*>(registry.Window(ui::MonitorKind::ProtocolMonitor));
  ASSERT_NE(wnd, nullptr);
  g_bApeRecording.store(1);
  box.click();  // refused while recording: the box stays checked
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_TRUE(box.isChecked());
  g_bApeRecording.store(0);
  box.click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(registry.Window(ui::MonitorKind::ProtocolMonitor), nullptr);
  EXPECT_FALSE(box.isChecked());
}

}  // namespace
}  // namespace vx::ui

namespace vx::ui {
namespace {

// At exit the monitor goes at once, also while it records, so its destructor
// still finds the element ring that the shutdown frees right after.
TEST_F(ApeMonitorRegistrationTest, ExitDeletesTheMonitorAtOnceEvenWhileRecording) {
  RegisterProtocolMonitor();
  QWidget mainDialog;
  ui::CMonitorRegistry registry(&mainDialog);
  QCheckBox box;
  registry.Bind(ui::MonitorKind::ProtocolMonitor, &box);
  box.click();
  QPointer<QWidget> wnd = registry.Window(ui::MonitorKind::ProtocolMonitor);
  ASSERT_NE(wnd, nullptr);
  g_bApeRecording.store(1);
  registry.CloseAll();  // no event processing: nothing is left for later
  EXPECT_TRUE(wnd.isNull());
  EXPECT_EQ(registry.Window(ui::MonitorKind::ProtocolMonitor), nullptr);
  g_bApeRecording.store(0);
}

}  // namespace
}  // namespace vx::ui
