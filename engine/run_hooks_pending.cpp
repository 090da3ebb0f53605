// Module calls of a run whose modules are not built yet. A module that is
// built removes its section here and implements the calls in its own file.
#include "fetch_run.h"
#include "run_state.h"
#include "stream_control.h"
#include "record_layout.h"
#include "decoder_outputs.h"

#include <algorithm>
#include <iterator>
#include "parameters.h"
#include "platform/byte_order.h"

namespace vx {

// --- plug-ins --------------------------------------------------------------------
void SendRawBlockToPlugIns(const S_DRV_DATA_BLOCK&) {}
void NotifyPluginsRunState(uint32_t) {}
void SendElementToPlugIns(const S_APE_ELEMENT&) {}
void SendInfoToPlugIns(uint64_t) {}


}  // namespace vx
