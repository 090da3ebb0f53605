// One printed line of the protocol monitor list: the cells in fixed-width
// fields two blanks apart, padded and cut by characters (a "µ" is one
// character, however many bytes it takes). Pure; any thread.
#pragma once

#include <QString>

#include <functional>

#include "monitors/protocol_monitor/ape_list_model.h"

namespace vx::ui {

// text gives a column's cell (or header) text; the time columns only when shown.
QString ApePrintLine(const std::function<QString(ApeColumn)>& text, bool timestamp, bool timediff);

}  // namespace vx::ui
