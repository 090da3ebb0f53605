// The string table's texts for the windows.
//
// Thread: any (the table is read-only).
#pragma once

#include <QString>
#include <cstdint>

#include "core/string_table.h"

namespace vx::ui {

// The string-table text of an ID.
inline QString ResText(uint32_t id) { return QString::fromStdString(ResString(id)); }

}  // namespace vx::ui
