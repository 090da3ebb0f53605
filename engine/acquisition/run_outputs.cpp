// The decoder outputs of a fetch thread's run.
#include "acquisition/run_outputs.h"

#include "acquisition/stream_control.h"
#include "driver/driver_interface.h"
#include "files/log_store.h"
#include "plugins/plugin_senders.h"

namespace vx {

bool RunOutputs::WriteLog(const LogRecord& entry) { return WriteLogEntry(entry); }
void RunOutputs::Sound(int event) { PlayEventSound(event); }
// The vx:: qualifier picks the free function; unqualified, the name would find this member first
// and call itself without end. The same holds for the next two methods.
void RunOutputs::SendElementToPlugIns(const S_APE_ELEMENT& element) { vx::SendElementToPlugIns(element); }
bool RunOutputs::PlugInsTakeElements() { return vx::PlugInsTakeElements(); }
void RunOutputs::SendInfoToPlugIns(uint64_t time) { vx::SendInfoToPlugIns(time); }
// Only the low 16 bits of the mask reach the driver: 0x1001F goes out as 0x001F.
void RunOutputs::SetEventMask(uint32_t mask) { DrvSetEventMask(static_cast<uint16_t>(mask), run_.owner); }
void RunOutputs::TimeWrap() { HandleTimeWrap(run_); }
void RunOutputs::MetaWord(const S_RAW_ELEMENT& word) { HandleMetaWord(run_, word); }

}  // namespace vx
