/*
 * Defines the tables and counters that the plug-in threads share, with atomic access to the rights
 * and a reset.
 */
#include "plugins/plugin_runtime.h"

#include <cstring>

// Slots below g_PluginCount are registered plug-ins; later ones hold copies for plug-ins that
// connect by themselves.
S_PLUGIN_ENTRY g_PluginTable[kMaxPlugins];
S_PLUGIN_RUNTIME g_PluginRuntime[kMaxPlugins];
std::atomic<uint16_t> g_PluginCount{0};
std::atomic<uint16_t> g_wPluginRuntimeCount{0};
std::atomic<uint16_t> g_SelectedPlugin{0};
std::atomic<uint32_t> g_PluginStarting{0};
std::atomic<uint32_t> g_bStopPluginConnection{0};
std::atomic<uint16_t> g_wPipeCounter{0};
char g_szPlugInErrors[kMaxPlugins][128];

namespace vx {

uint32_t PluginRights(std::size_t index) {
  if (index >= kMaxPlugins) return 0;
  // Rights is a plain field, so atomic_ref is what lets threads read it during a SetPluginRights.
  return std::atomic_ref<uint32_t>(g_PluginTable[index].Rights).load();
}

void SetPluginRights(std::size_t index, uint32_t rights) {
  if (index < kMaxPlugins) std::atomic_ref<uint32_t>(g_PluginTable[index].Rights).store(rights);
}

// Leaves g_wPipeCounter and g_bStopPluginConnection as they are.
void ResetPluginTables() {
  for (std::size_t i = 0; i < kMaxPlugins; ++i) {
    g_PluginTable[i] = S_PLUGIN_ENTRY{};
    auto& rt = g_PluginRuntime[i];
    std::memset(rt.KeyName, 0, sizeof rt.KeyName);
    rt.Local.store(0);
    rt.Running.store(0);
    rt.Closing.store(0);
    rt.Filter.store(0);
    std::memset(g_szPlugInErrors[i], 0, sizeof g_szPlugInErrors[i]);
  }
  g_PluginCount.store(0);
  g_wPluginRuntimeCount.store(0);
  g_SelectedPlugin.store(0);
  g_PluginStarting.store(0);
}

}  // namespace vx
