// The statistics exports: semicolon-separated text, every line ending with a
// blank and CR LF, no quoting; numbers and times as the statistics view shows
// them. The tables are read as they are (a capture may be counting).
// Thread: the GUI thread.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "network/stat_entry.h"

class QIODevice;

namespace vx::ui {

using NodeStatTables = S_STAT_ENTRY[256][kNodeStatRows];

// The header line and one line per row whose levels meet levels, in table
// order. False after a write error (the header's included); what was
// written stays.
bool ExportGlobalStatistics(QIODevice& file, std::span<const S_STAT_ENTRY> rows, uint32_t levels);

// Every node present in the network (1 to 255, NODE_INTO_NET not 0) in one
// table: nodes as rows (format 2) or as columns (format 3). False after a
// write error.
bool ExportLocalStatistics(QIODevice& file, uint32_t levels, bool nodesAsColumns,
                           const NodeStatTables& nodes = g_StatNode);

// A node counts as present for the exports of all nodes.
bool NodePresentForExport(const NodeStatTables& nodes, int node);

// The file of one node in the export of one file per node: "_%03u" of the
// node inserted before the path's last four characters (at the start when
// the path is shorter): nodes.txt -> nodes_007.txt.
QString NodeExportFileName(const QString& path, int node);

}  // namespace vx::ui
