/*
 * Opens the protocol monitor through its check box and the monitor registry, as the main dialog
 * would, and checks that a running recording blocks its closing.
 */
#include "monitors/ape_monitor_registration.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>

#include "ape_test_support.h"
#include "main/monitor_registry.h"
#include "monitors/ape_list_wnd.h"

namespace vx {
namespace {

class ApeMonitorRegistrationTest : public test::ApeParamsFixture {
 protected:
  void TearDown() override {
    // The factory registration outlives the test's registry, so it is taken back here, even after
    // a failed assertion.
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
  // A plain processEvents does not deliver deferred deletes here, so they are sent explicitly.
  // After this the window is looked up in the registry, not through wnd.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(registry.Window(ui::MonitorKind::ProtocolMonitor), nullptr);
  EXPECT_FALSE(box.isChecked());
}

}  // namespace
}  // namespace vx
