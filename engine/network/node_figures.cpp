// The net map's figures: per-cent table, row maxima and token hold times,
// published as one snapshot.
#include "network/node_figures.h"

#include <algorithm>
#include <mutex>

#include "core/host.h"
#include "core/parameters.h"
#include "network/node_tables.h"
#include "network/statistics.h"

namespace vx {

namespace {

std::mutex g_figuresLock;
NodeFigures g_figures;  // guarded by g_figuresLock

// The percentages from the counters (relaxed loads: any thread).
void ComputePercentages(NodeFigures& f) {
  for (int k = 0; k < kNodeStatRows; ++k) {
    uint64_t max = 0;
    for (int n = 1; n < 256; ++n) max = std::max(max, StatValue(g_StatNode[n][k]));
    f.rowMax[k] = max;
    for (int n = 1; n < 256; ++n) {
      const uint64_t v = std::min(StatValue(g_StatNode[n][k]), max);  // a counter may move on meanwhile
      f.percent[n][k] = max != 0 ? static_cast<uint8_t>(static_cast<unsigned __int128>(v) * 100 / max) : 0;
    }
  }
}

void Publish(const NodeFigures* percentages, const std::array<uint32_t, 256>* ittDiff) {
  std::lock_guard lock(g_figuresLock);
  if (percentages) {
    g_figures.percent = percentages->percent;
    g_figures.rowMax = percentages->rowMax;
  }
  if (ittDiff) g_figures.ittDiff = *ittDiff;
}

}  // namespace

NodeFigures NodeFiguresSnapshot() {
  std::lock_guard lock(g_figuresLock);
  return g_figures;
}

void UpdateNodePercentages() {
  uint16_t selection = 0;
  {
    std::lock_guard lock(ParamsMutex());
    selection = g_Parameters.NetMapDataSel;
  }
  if (selection == 0) return;
  NodeFigures fresh;
  ComputePercentages(fresh);
  Publish(&fresh, nullptr);
  PostToMainDlg(WM_NETMAP_UPDATE);
}

void PublishNodeFigures(bool percentages, const std::array<uint32_t, 256>* ittDiffs) {
  NodeFigures fresh;
  if (percentages) ComputePercentages(fresh);
  Publish(percentages ? &fresh : nullptr, ittDiffs);
  if (percentages) PostToMainDlg(WM_NETMAP_UPDATE);
}

void ClearNodeFigures() {
  std::lock_guard lock(g_figuresLock);
  g_figures = NodeFigures{};
}

}  // namespace vx
