// Temporary home of the node tables until the node-state module is merged:
// the live and previous tables and the published copy.
#include <mutex>

#include "node_state.h"

NodeTable g_NodeStatesLive{};
NodeTable g_NodeStatesPrev{};

namespace vx {

namespace {
std::mutex g_publishedMutex;
NodeTable g_published{};
}  // namespace

void PublishNodeStates(const NodeTable& table) {
  std::lock_guard lock(g_publishedMutex);
  g_published = table;
}

NodeTable NodeStatesSnapshot() {
  std::lock_guard lock(g_publishedMutex);
  return g_published;
}

}  // namespace vx
