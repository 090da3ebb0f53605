// The help key in the main dialog and its settings dialogs: F1 opens the
// window's help page, Shift+F1 stays the pop-up of the focused control; the
// Help menu shows both keys.
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "common/help_window.h"
#include "settings/sound_settings.h"
#include "ui/main/dialog_fixture.h"

namespace vx::ui {
namespace {

class HelpKeys : public test::DialogFixture {
 protected:
  void TearDown() override {
    CloseAllHelpWindows();
    QApplication::processEvents();
    DialogFixture::TearDown();
  }
  static bool PageShown(const QString& page) {
    return HelpWindow() && HelpWindow()->isVisible() && HelpWindow()->CurrentPage() == page;
  }
  static void PressF1(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_F1);
  }
};

TEST_F(HelpKeys, F1InTheMainDialogOpensItsPageAndTheHelpMenuShowsTheKeys) {
  Start();
  const QList<QAction*> items = dialog_->findChild<QMenuBar*>()->actions().front()->menu()->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));

  PressF1(dialog_.get());
  EXPECT_TRUE(WaitUntil([] { return PageShown(QStringLiteral("idd_qarn_dialog.htm")); }));
}

TEST_F(HelpKeys, F1InASettingsDialogOpensItsPage) {
  Start();
  CSoundEinstellungen sounds(dialog_.get());
  PressF1(&sounds);
  EXPECT_TRUE(WaitUntil([] { return PageShown(QStringLiteral("idd_snd.htm")); }));
  sounds.close();
}

}  // namespace
}  // namespace vx::ui
