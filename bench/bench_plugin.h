// The plug-in benchmarks' set-up: one plug-in registered in the private
// configuration folder, the connection server started, and the benchmark's
// own client connected as that plug-in.
#pragma once

#include "plugins/plugin_client.h"

namespace vx::bench {

// True when client runs as the plug-in name; otherwise the server is stopped
// again and the tables reset.
bool ConnectBenchPlugin(PluginClient& client, const char* name);

}  // namespace vx::bench
