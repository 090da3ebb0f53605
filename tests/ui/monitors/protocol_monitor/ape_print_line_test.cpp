/*
 * Checks the text line built from one row's cells: the status has to start at the same character
 * whether the time difference holds a micro sign or plain ASCII, and it moves left when the time
 * columns are off.
 */
#include "monitors/protocol_monitor/ape_print_line.h"

#include <gtest/gtest.h>

namespace vx::ui {
namespace {

TEST(ApePrintLine, FieldsLineUpWhateverBytesTheirCharactersTake) {
  auto row = [](const QString& diff) {
    return [diff](ApeColumn c) {
      switch (c) {
        case ApeColumn::Number: return QStringLiteral("12");
        case ApeColumn::Type: return QStringLiteral("PAC");
        case ApeColumn::Timediff: return diff;
        case ApeColumn::Status: return QStringLiteral("CRC-Error");
        default: return QString();
      }
    };
  };
  const QString us = QStringLiteral("100.0 \u00B5s");
  const QString micro = ApePrintLine(row(us), false, true);
  const QString milli = ApePrintLine(row(QStringLiteral("1.000 ms")), false, true);
  // Both differences have 8 characters, but 9 and 8 bytes in UTF-8, so padding by bytes would
  // shift the first status.
  EXPECT_EQ(micro.size(), milli.size());
  EXPECT_EQ(micro.indexOf("CRC-Error"), milli.indexOf("CRC-Error"));
  EXPECT_EQ(micro.indexOf(us) + us.size() + 2, micro.indexOf("CRC-Error"));  // right-aligned
  // Without the time columns the status follows the type.
  EXPECT_EQ(ApePrintLine(row(QString()), false, false).indexOf("CRC-Error"), 6 + 2 + 8 + 2);
}

}  // namespace
}  // namespace vx::ui
