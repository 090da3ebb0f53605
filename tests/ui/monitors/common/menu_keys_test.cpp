// The monitor windows' menus open by keyboard: every popup has its
// underlined letter and opens with Alt and that letter, F10 opens the first
// popup where F10 is no command of the window, and every toolbar button's
// command is also a menu entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>

#include "common/window_placements.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "monitors/fingerprint/fingerprint_wnd.h"
#include "monitors/log/log_list_wnd.h"
#include "monitors/net_map/net_map_wnd.h"
#include "monitors/statistics/statistics_wnd.h"

namespace vx::ui {
namespace {

QChar Mnemonic(const QString& text) {
  const qsizetype at = text.indexOf(QLatin1Char('&'));
  return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

struct WindowCase {
  const char* name;
  std::function<std::unique_ptr<QMainWindow>()> make;
  bool f10OpensMenu;  // false: F10 is one of the window's commands
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class MenuKeys : public testing::TestWithParam<WindowCase> {
 protected:
  MenuKeys() : parameters_(g_Parameters), placements_(ui::g_WindowPlacements) { g_ConnectState.store(RUN_IDLE); }
  ~MenuKeys() override {
    g_Parameters = parameters_;  // the windows store their levels, modes and places
    ui::g_WindowPlacements = placements_;
  }
  S_PARAMETERS parameters_;
  ui::S_WINDOW_PLACEMENTS placements_;
};

TEST_P(MenuKeys, PopupsOpenByAltAndTheirLetterAndToolbarCommandsAreMenuEntries) {
  std::unique_ptr<QMainWindow> wnd = GetParam().make();
  wnd->show();
  QApplication::setActiveWindow(wnd.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(wnd.get()));
  QMenuBar* bar = wnd->menuBar();
  QSet<QChar> letters;
  QList<QAction*> entries;
  for (QAction* popup : bar->actions()) {
    SCOPED_TRACE(popup->text().toStdString());
    const QChar letter = Mnemonic(popup->text());
    ASSERT_TRUE(letter.isLetter());
    EXPECT_FALSE(letters.contains(letter));
    letters.insert(letter);
    entries << popup->menu()->actions();
    // An entry whose text names its key shows no second key beside it.
    for (QAction* entry : popup->menu()->actions()) {
      if (!entry->text().contains(QLatin1Char('['))) continue;
      EXPECT_TRUE(entry->shortcut().isEmpty()) << entry->text().toStdString();
    }
    // Alt and the letter open the popup.
    QTest::keyClick(QApplication::focusWidget(), letter.toLatin1(), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == popup->menu(); }, 5000));
    QTest::keyClick(popup->menu(), Qt::Key_Escape);
    QTest::keyClick(popup->menu(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
  }
  if (GetParam().f10OpensMenu) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activePopupWidget() == bar->actions().first()->menu(); }, 5000));
    QApplication::activePopupWidget()->close();
  }
  // A button's twin: its own action, or one with its tooltip (the command).
  QStringList commands;
  for (QAction* entry : entries) commands << entry->toolTip();
  for (QToolBar* toolBar : wnd->findChildren<QToolBar*>()) {
    for (QAction* a : toolBar->actions()) {
      if (a->isSeparator()) continue;
      EXPECT_TRUE(entries.contains(a) || commands.contains(a->toolTip())) << a->toolTip().toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    MonitorWindows, MenuKeys,
    testing::Values(WindowCase{"Log", [] { return std::make_unique<CLogListWnd>(); }, true},
                    WindowCase{"NetMap", [] { return std::make_unique<ui::CNetMapWnd>(); }, true},
                    WindowCase{"Fingerprint", [] { return std::make_unique<CFingerPrintWnd>(); }, true},
                    WindowCase{"GlobalStatistics", [] { return std::make_unique<ui::CStatisticsWnd>(); }, false},
                    WindowCase{"NodeStatistics", [] { return std::make_unique<ui::CStatisticsWnd>(9); }, false}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::ui
