// Engine-private: not on the include path of the windows.
// What a run sends the plug-ins (public: NotifyPluginsRunState and the
// senders in plugins/plugin_server.h).
//
// Thread: the data fetch thread.
#pragma once

#include <cstdint>

#include "core/element_stream.h"
#include "decode/ape_element.h"

namespace vx {

void SendRawBlockToPlugIns(const S_DRV_DATA_BLOCK& block);
void SendElementToPlugIns(const S_APE_ELEMENT& element);
// False when no plug-in takes elements.
bool PlugInsTakeElements();
void SendInfoToPlugIns(uint64_t time);

}  // namespace vx
