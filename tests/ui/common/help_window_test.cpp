// Help pages by topic, the pop-up help of controls, the link control, the
// info window and the splash.
#include "common/help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>

#include "common/info_window.h"
#include "main/splash.h"
#include "main/static_link.h"

namespace vx::ui {
namespace {

// Every topic a window opens has a page, as have the contents and the windows
// of this program that have no topic name of their own.
TEST(HelpPages, EveryTopicHasItsPage) {
  const char* topics[] = {
      "idd_qarn_dialog.htm", "idd_alarm.htm", "idd_einstellungen.htm", "idd_einstellungen_erweitert.htm",
      "idd_einstellungen_trigger.htm", "idd_hwtrigger.htm", "idd_logfilter_prop.htm", "idd_logprop.htm",
      "idd_nodemap.htm", "idd_piconfig.htm", "idd_pm_ll_prop.htm", "idd_pmf_common.htm", "idd_pmf_fbe.htm",
      "idd_pmf_pac.htm", "idd_snd.htm", "idw_fingerprint.htm", "idw_globalstatistics.htm",
      "idw_localstatistics.htm", "idw_log.htm", "idw_netmap.htm", "idw_pm.htm", "index.htm",
      "idd_about.htm", "status_bar.htm"};
  for (const char* topic : topics) {
    const QString path = HelpPagePath(topic);
    // A missing page ends the test at once, since nothing could be read from it. The wording
    // checks below let the loop go on, so one run reports them for the remaining topics too.
    ASSERT_FALSE(path.isEmpty()) << topic;
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << topic;
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains("<title>")) << topic;
    EXPECT_FALSE(html.contains("Windows")) << topic << ": Linux wording";
  }
}

// Any leading "::/" and "html/" are dropped and ":/help/" is put in front. A name without a page
// gives an empty path, not a path that fails later, so callers can test for it.
TEST(HelpPages, TopicPathsAreNormalised) {
  EXPECT_EQ(HelpPagePath("::/html/idd_qarn_dialog.htm"), ":/help/idd_qarn_dialog.htm");
  EXPECT_EQ(HelpPagePath("html/idd_snd.htm"), ":/help/idd_snd.htm");
  EXPECT_TRUE(HelpPagePath("no_such_page.htm").isEmpty());
  EXPECT_TRUE(HelpPagePath("").isEmpty());
}

TEST(HelpWindow, OpensATopicAndFollowsItsLinks) {
  ASSERT_TRUE(ShowHelpTopic("::/html/idd_qarn_dialog.htm"));
  CHelpWindow* help = HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->CurrentPage(), "idd_qarn_dialog.htm");
  EXPECT_FALSE(help->Browser()->toPlainText().isEmpty());
  ASSERT_TRUE(ShowHelpTopic("idd_about.htm"));
  // The second topic is loaded into the window already open. That is what gives the browser a
  // history, so that backward() can return to the first page.
  EXPECT_EQ(HelpWindow(), help) << "one help window";
  EXPECT_EQ(help->CurrentPage(), "idd_about.htm");
  help->Browser()->backward();
  EXPECT_EQ(help->CurrentPage(), "idd_qarn_dialog.htm");
  CloseAllHelpWindows();
  // The close may take effect only once events have run, so the check repeats while the event loop
  // turns.
  QTRY_VERIFY(HelpWindow() == nullptr);
}

TEST(HelpWindow, FromAModalDialogItBelongsToTheDialogAndIsFreeAgainLater) {
  {
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // The help window picks its parent when it opens, so the dialog has to be the active modal
    // widget before the topic is asked for.
    QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
    ASSERT_TRUE(ShowHelpTopic("idd_snd.htm"));
    ASSERT_NE(HelpWindow(), nullptr);
    // Application modality blocks input to windows outside the dialog's own children; a help
    // window without this parent could be seen but not used.
    EXPECT_EQ(HelpWindow()->parentWidget(), &dialog);  // not blocked by the dialog
    EXPECT_TRUE(HelpWindow()->isWindow());
    EXPECT_TRUE(HelpWindow()->isVisible());
  }
  // The dialog deleted its child at the end of the scope. HelpWindow() has to notice this and give
  // null, or the next topic would go to a deleted window.
  EXPECT_EQ(HelpWindow(), nullptr);  // gone with its dialog
  ASSERT_TRUE(ShowHelpTopic("idd_about.htm"));
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(HelpWindow()->parentWidget(), nullptr);
  CloseAllHelpWindows();
  QTRY_VERIFY(HelpWindow() == nullptr);
}

// The result is -1 without a window, -2 if the window has no control of that number, and 0 once a
// pop-up is shown.
TEST(HelpPopup, ResultsAndTexts) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  edit->resize(100, 20);
  SetControlId(edit, 1018);
  // SetControlId() does more than store the number: it also attaches the help text that belongs to
  // it.
  EXPECT_FALSE(edit->whatsThis().isEmpty());
  EXPECT_EQ(ShowHelpPopup(nullptr, 1018), -1);
  EXPECT_EQ(ShowHelpPopup(&window, 4711), -2);
  window.show();
  EXPECT_EQ(ShowHelpPopup(&window, 1018), 0);
  auto* bare = new QLineEdit(&window);
  bare->resize(50, 20);
  SetControlId(bare, 19999);
  EXPECT_TRUE(bare->whatsThis().isEmpty());
  // A control that exists but has no text still counts as success, unlike the unknown number 4711.
  EXPECT_EQ(ShowHelpPopup(&window, 19999), 0) << "an empty pop-up";
}

TEST(StaticLink, FailedOpenKeepsTheColourThenHandlerOpensAndColoursPurple) {
  CStaticLink link("not a link");
  // Nothing handles this scheme, so opening fails and the link must not look visited.
  link.SetLink("vxtest-none://nowhere");
  EXPECT_FALSE(link.OpenLink());
  EXPECT_EQ(link.LinkColor(), CStaticLink::UnvisitedColor());

  QTextBrowser receiver;
  // The browser's setSource slot receives the URL, so the test can see exactly what was opened
  // without starting another program.
  QDesktopServices::setUrlHandler("vxtest", &receiver, "setSource");
  link.SetLink("vxtest://page");
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(receiver.source(), QUrl("vxtest://page"));
  EXPECT_EQ(link.LinkColor(), CStaticLink::VisitedColor());
  // URL handlers hold for the whole program, so this one is taken back before its receiver goes.
  QDesktopServices::unsetUrlHandler("vxtest");
}

TEST(InfoWindow, TextChangesAndEscapeDoesNotCloseIt) {
  CInfoWindow info;
  EXPECT_EQ(info.InfoText(), "Please wait....");
  info.ShowNow();
  info.SetInfoText("VEL MORANTIX is closing...");
  EXPECT_EQ(info.InfoText(), "VEL MORANTIX is closing...");
  EXPECT_EQ(info.accessibleName(), "VEL MORANTIX is closing...");
  // Escape closes an ordinary dialog, but this window has to stay up until the code that showed it
  // takes it away.
  QTest::keyClick(&info, Qt::Key_Escape);
  EXPECT_TRUE(info.isVisible());
}

TEST(Splash, ShownOnceWhenEnabledAndGoneOnInput) {
  CSplashWnd::EnableSplash(false);
  CSplashWnd::ShowSplash(nullptr);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  CSplashWnd::EnableSplash(true);
  CSplashWnd::ShowSplash(nullptr);
  CSplashWnd* splash = CSplashWnd::Current();
  ASSERT_NE(splash, nullptr);
  CSplashWnd::ShowSplash(nullptr);
  EXPECT_EQ(CSplashWnd::Current(), splash) << "a second call does nothing";
  QWidget other;
  other.show();
  // The key goes to another window, and still the splash has to go: input anywhere in the program
  // ends it.
  QTest::keyClick(&other, Qt::Key_A);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  CSplashWnd::ShowSplash(nullptr);
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  // Without any input the splash ends by itself; the ten seconds are only the limit for this wait.
  QTRY_VERIFY_WITH_TIMEOUT(CSplashWnd::Current() == nullptr, 10000);
  // The switch is shared by the whole program, so it is left off for the tests that follow.
  CSplashWnd::EnableSplash(false);
}

}  // namespace
}  // namespace vx::ui
