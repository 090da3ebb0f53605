/*
 * Turns a node's published state and figures into what a map cell remembers, its colour, its text
 * and its quick information. ApplyNodeState updates the cell first; the colour and text functions
 * then work from that cell and the look or mode passed in. Only the quick information reads shared
 * data itself, namely the statistics row of the node.
 */
#include "monitors/net_map/net_map_cell.h"

#include "core/string_table.h"
#include "core/text_format.h"
#include "monitors/net_map/net_map_texts.h"

namespace vx::ui {

void ApplyNodeState(NetMapCell& cell, int node, uint32_t publishedState) {
  uint32_t state = cell.state;
  switch (publishedState) {
    case 0: state = 0; break;  // the ID stays: the cell shows the node that left
    case 2:
      state = 2;
      cell.node = static_cast<uint16_t>(node);
      break;
    case 3:
      state = 1;
      cell.node = static_cast<uint16_t>(node);
      break;
    default: return;
  }
  // The mark is only set here, so a node that leaves and comes back between two acknowledges stays
  // marked although its state is the old one again.
  if (state != cell.state) cell.changed = true;
  cell.state = state;
}

QColor NetMapCellColor(const NetMapCell& cell, const NetMapLook& look) {
  const bool r = look.running;
  QColor c;
  if (cell.changed && look.keepChanges)
    c = r ? QColor(255, 255, 0) : QColor(255, 255, 200);
  else if (cell.state == 1)
    c = r ? QColor(100, 255, 0) : QColor(200, 255, 200);
  else if (cell.state == 2)
    c = r ? QColor(0, 0, 255) : QColor(180, 180, 255);
  else
    c = QColor(200, 200, 200);
  if (look.error) c = r ? QColor(255, 0, 0) : QColor(255, 200, 200);
  // The grey test compares the colour chosen so far, so an inactive cell whose error flag is set
  // is red by now and does get the scale.
  if (look.dataSel != 0 && c != QColor(200, 200, 200)) {
    const int p = std::clamp(look.percent, 0, 100);
    // Only green falls with the percentage: 0 gives 240, 240, 240, 50 gives 240, 120, 240 and 100
    // gives 240, 0, 240.
    c = QColor(240, 240 - p * 240 / 100, 240);
  }
  return c;
}

// The comparison is made unsigned before the cast, so a huge stored value cannot turn into a
// negative row.
int EffectiveDataSel(uint32_t stored) { return stored > static_cast<uint32_t>(kNetMapRowSelections) ? 0 : static_cast<int>(stored); }

QString NetMapCellText(const NetMapCell& cell, uint32_t displayMode, const QString& description) {
  if (cell.node > 255) return {};
  switch (displayMode) {
    // Two digits, padded with zero: node 10 shows as 0A.
    case 1: return QStringLiteral("%1").arg(cell.node, 2, 16, QLatin1Char('0')).toUpper();
    case 2: return description;
    default: return QString::number(cell.node);
  }
}

QString NetMapQuickInfo(int node, const S_NODE_STATE& state, const NodeFigures& figures, int dataSel) {
  const QString title = QStringLiteral("%1 %2 (0x%3)").arg(ResText(kIdQuickInfoTitle)).arg(node).arg(node, 0, 16);
  if (dataSel == 0) {
    uint32_t labelId = kIdNotAvailable;
    switch (state.State) {
      case 0: labelId = kIdInactiveSince; break;
      case 2: labelId = kIdReconfiguringSince; break;
      case 3: labelId = kIdActiveSince; break;
      default: break;
    }
    const QString itt = QString::fromStdString(FormatTimeDiff(false, figures.ittDiff.at(static_cast<std::size_t>(node))));
    // A state whose time is not known (0: before the first node's rotation
    // was seen) has no time to show.
    const QString since =
        state.Since == 0 ? ResText(kIdNotAvailable) : QString::fromStdString(FormatTimeStamp(state.Since, true));
    return QStringLiteral("%1\n%2: %3\n%4: %5").arg(title, ResText(kIdIttDiff), itt, ResText(labelId), since);
  }
  // Selection 0 means the node states, so selection 1 is row 0.
  const S_STAT_ENTRY& row = g_StatNode[node][dataSel - 1];
  // The length is bounded by the array, which allows a name that fills it without a terminating
  // zero.
  const QString name = QString::fromLatin1(row.Name, static_cast<qsizetype>(strnlen(row.Name, sizeof row.Name)));
  const QString value = QString::fromStdString(
      FormatStatValue(row.Format, static_cast<int64_t>(std::atomic_ref<const uint64_t>(row.Value).load(std::memory_order_relaxed))));
  return QStringLiteral("%1\n%2: %3").arg(title, name, value);
}

}  // namespace vx::ui
