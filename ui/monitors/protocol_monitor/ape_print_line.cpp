/*
 * Pulls each cell through the callback and appends it to one growing line, so the order of the
 * calls is the order of the printed columns.
 */
#include "monitors/protocol_monitor/ape_print_line.h"

namespace vx::ui {

QString ApePrintLine(const std::function<QString(ApeColumn)>& text, bool timestamp, bool timediff) {
  QString out;
  auto field = [&out](const QString& value, int width, bool left) {
    const QString cut = value.left(width);
    if (!out.isEmpty()) out += QLatin1String("  ");
    out += left ? cut.leftJustified(width, QLatin1Char(' ')) : cut.rightJustified(width, QLatin1Char(' '));
  };
  QString data = text(ApeColumn::Data).left(512);
  // Text of 40 or more characters becomes 36 plus three dots, 39 in all, so the cut to 40 in field
  // never removes the dots.
  if (data.size() >= 40) data = data.left(36) + QStringLiteral("...");
  field(text(ApeColumn::Number), 6, false);
  field(text(ApeColumn::Type), 8, true);
  if (timestamp) field(text(ApeColumn::Timestamp), 30, true);
  if (timediff) field(text(ApeColumn::Timediff), 20, false);
  field(text(ApeColumn::Status), 30, true);
  field(text(ApeColumn::Sender), 8, false);
  field(text(ApeColumn::Receiver), 11, false);
  field(text(ApeColumn::Length), 6, false);
  field(data, 40, true);
  return out;
}

}  // namespace vx::ui
