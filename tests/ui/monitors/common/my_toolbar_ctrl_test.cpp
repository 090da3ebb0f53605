#include "monitors/common/my_toolbar_ctrl.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QToolButton>

namespace {

TEST(MyToolBarCtrl, ACheckableButtonRunsItsCommandOnceHoweverItIsToggled) {
  CMyToolBarCtrl bar(QStringLiteral("bar"));
  QAction action(QStringLiteral("Newest"));
  action.setToolTip(QStringLiteral("Newest entry always visible"));
  action.setCheckable(true);
  bar.AddCommand(&action);
  auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(&action));
  ASSERT_NE(button, nullptr);
  QSignalSpy triggered(&action, &QAction::triggered);
  button->click();  // a person
  EXPECT_EQ(triggered.count(), 1);
  EXPECT_TRUE(action.isChecked());
  button->toggle();  // an assistive tool's "Toggle"
  QCoreApplication::processEvents();
  EXPECT_EQ(triggered.count(), 2);
  EXPECT_FALSE(action.isChecked());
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

}  // namespace
