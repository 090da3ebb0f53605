// Closing a slot after a failure or a close request. Engine-private.
#pragma once

#include <memory>
#include <string>

#include "plugins/plugin_pipes.h"

namespace vx {

// Shuts the slot's sockets down (they are closed when the last user lets
// go); when they were still the slot's own, the slot becomes free and the
// host hears of it. notifyPlugin sends PI_SUB_CLOSE first: only on the
// slot's strand.
void CloseSlot(int slot, const std::shared_ptr<SlotPipes>& pipes, bool notifyPlugin);

// A data failure of a slot that is closed already: the text goes into the
// slot's g_szPlugInErrors entry and is shown (the caller never waits).
void ReportPluginDataFailure(int slot, const std::string& text);

}  // namespace vx
