/*
 * Checks two things about the monitor windows' tool bar: a checkable button and its action stay in
 * step and run the command once per user action, and the overflow button can be reached by name
 * and keyboard.
 */
#include "monitors/common/my_toolbar_ctrl.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

TEST(MyToolBarCtrl, ACheckableButtonRunsItsCommandOnceHoweverItIsToggled) {
  CMyToolBarCtrl bar(QStringLiteral("bar"));
  QAction action(QStringLiteral("Newest"));
  action.setToolTip(QStringLiteral("Newest entry always visible"));
  action.setCheckable(true);
  bar.AddCommand(&action);
  // The bar makes the button itself, so it is fetched through its action.
  auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(&action));
  ASSERT_NE(button, nullptr);
  QSignalSpy triggered(&action, &QAction::triggered);
  button->click();  // a person
  EXPECT_EQ(triggered.count(), 1);
  EXPECT_TRUE(action.isChecked());
  // In Qt, toggle() changes the state without a click, so the action's triggered signal has to
  // come from the bar's own handling.
  button->toggle();  // an assistive tool's "Toggle"
  QCoreApplication::processEvents();
  EXPECT_EQ(triggered.count(), 2);
  EXPECT_FALSE(action.isChecked());
  // Setting the state from the program must move the button but not run the command, so the count
  // stays at 2.
  action.setChecked(true);  // the window showing a state
  QCoreApplication::processEvents();
  EXPECT_EQ(triggered.count(), 2);
  EXPECT_TRUE(button->isChecked());
  action.trigger();  // the menu
  QCoreApplication::processEvents();
  EXPECT_EQ(triggered.count(), 3);
  EXPECT_FALSE(button->isChecked());
  button->toggle();
  QCoreApplication::processEvents();
  EXPECT_EQ(triggered.count(), 4);
  EXPECT_TRUE(action.isChecked());
}

// Every window's tool bar, however narrow: its button for the buttons that
// do not fit has a name on the accessibility bus and takes the keyboard.
TEST(MyToolBarCtrl, TheButtonForTheButtonsThatDoNotFitIsNamed) {
  CMyToolBarCtrl bar(QStringLiteral("Log toolbar"));
  std::vector<std::unique_ptr<QAction>> actions;
  for (int i = 0; i < 12; ++i) {
    actions.push_back(std::make_unique<QAction>(QStringLiteral("Command %1").arg(i)));
    bar.AddCommand(actions.back().get());
  }
  // Twelve buttons cannot fit in 60 pixels, which makes the overflow button appear.
  bar.resize(60, 30);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QToolButton* more = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The overflow button is recognised as a visible tool button whose default action is not one
    // of the bar's. The search repeats because the layout may settle only after showing.
    for (auto* b : bar.findChildren<QToolButton*>())
      if (b->isVisible() && bar.actions().indexOf(b->defaultAction()) < 0) more = b;
    return more != nullptr;
  }));
  EXPECT_EQ(more->accessibleName(), QStringLiteral("More buttons"));
  EXPECT_NE(more->focusPolicy(), Qt::NoFocus);
  // Asks the interface that assistive tools use, not just the widget's property.
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(more);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("More buttons"));
}

}  // namespace
