// Engine-private: not on the include path of the windows.
// The decoder outputs of the fetch thread's runs: the log store, the
// trigger/alarm/sound evaluation, the plug-in server, the adapter's event
// mask and the wrap schedule.
//
// Thread: the data fetch thread, inside the block's ParamsMutex section.
#pragma once

#include "decode/decoder_outputs.h"

namespace vx {

IDecoderOutputs& DefaultDecoderOutputs();

}  // namespace vx
