/*
 * Checks how a list cell's text is shortened to its column, measured with the view's own font.
 */
#include "monitors/common/list_view_ex.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

TEST(ListViewEx, FitTextToWidthShortensWithThreeDots) {
  CListViewEx view;
  const QFontMetrics fm(view.font());
  const QString text = QStringLiteral("A rather long cell text");
  const int full = fm.horizontalAdvance(text);
  // The width includes the margin of 12, so full + 12 is an exact fit and the text stays whole.
  EXPECT_EQ(CListViewEx::FitTextToWidth(fm, text, full + 12, 12), text);
  EXPECT_EQ(CListViewEx::FitTextToWidth(fm, QString(), 1, 12), QString());
  const QString cut = CListViewEx::FitTextToWidth(fm, text, full / 2 + 12, 12);
  EXPECT_TRUE(cut.endsWith(QStringLiteral("...")));
  EXPECT_LE(fm.horizontalAdvance(cut) + 12, full / 2 + 12);
  // Without its three dots, the cut text must be a prefix of the original.
  EXPECT_TRUE(text.startsWith(cut.chopped(3)));
  // Too narrow for anything: the first character stays.
  EXPECT_EQ(CListViewEx::FitTextToWidth(fm, text, 2, 12), QStringLiteral("A..."));
}
