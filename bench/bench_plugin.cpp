/*
 * Stores one plug-in's entry, loads the tables from it and starts the server before the client
 * connects under the same name; a failed connect is undone here, while after success the caller
 * stops the server and resets the tables.
 */
#include "bench/bench_plugin.h"

#include <cstdlib>
#include <string>

#include "platform/registry_file.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_server.h"

namespace vx::bench {

bool ConnectBenchPlugin(PluginClient& client, const char* name) {
  ResetPluginTables();
  RegistryFile reg;  // in the private configuration folder
  const std::string key = std::string(kPluginRegistryKey) + "\\" + name;
  reg.SetString(key, "FRIENDLYNAME", name);
  reg.SetString(key, "PATH", "/bin");
  reg.SetString(key, "FILENAME", "true");
  reg.SetDword(key, "RIGHTS", PI_RIGHT_STANDALONE);
  LoadPluginRegistry(reg);
  StartPluginConnectionServer();

  PluginClientOptions o;
  o.name = name;
  // XDG_RUNTIME_DIR must be set by now; main points it at a private folder.
  o.folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/velmorantix";
  if (client.Connect(o) == PluginClient::Result::Running) return true;
  StopPluginConnectionServer();
  ResetPluginTables();
  return false;
}

}  // namespace vx::bench
