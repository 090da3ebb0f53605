// Engine-private: not on the include path of the windows.
// The fingerprint engine's share of a run: every block it is fed.
//
// Thread: the data fetch thread.
#pragma once

#include "core/element_stream.h"

namespace vx {

void FeedBlockToFingerPrint(const S_DRV_DATA_BLOCK& block);

}  // namespace vx
