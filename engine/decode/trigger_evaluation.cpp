// Trigger events of triggered recording, alarm events and sound events as
// the decoder raises them, and the trigger pane of the status bar.
// Thread: the data fetch thread, inside the block's ParamsMutex section.
#include <algorithm>
#include <string>

#include "decode/decode_run.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "decode/decoder_outputs.h"
#include "decode/trigger_evaluation.h"
#include "decode/trigger_events.h"
#include "files/record_to_file.h"
#include "platform/byte_order.h"

namespace vx {

namespace {

bool Selected(const uint32_t (&select)[kNodeCount], uint8_t node) { return select[node] != 0; }

// The ID link of the PAC event: 0 both IDs selected, 1 either, else none.
bool IdLink(const S_TRIGGER_EVENT& e, uint8_t sid, uint8_t did) {
  const bool s = Selected(e.EventSidSelect, sid);
  const bool d = Selected(e.EventDidSelect, did);
  switch (e.EventIdLink) {
    case 0: return s && d;
    case 1: return s || d;
    default: return false;
  }
}

// The pre-condition of the external inputs: the TTL latch when the TTL event
// asks for one, otherwise the opto latch when the opto event does. The
// external events themselves look only at the other input.
bool PreConditionHolds(const DecodeRun& run, const S_TRIGGER_SETTINGS& t, int event) {
  const S_TRIGGER_EVENT& ttl = t.TriggerEvents[TRIG_EXT_TTL];
  const S_TRIGGER_EVENT& opto = t.TriggerEvents[TRIG_EXT_OPTO];
  if (event != TRIG_EXT_TTL && ttl.EventActive && ttl.EventPreCondition) return run.trigger.TtlLatch();
  if (event != TRIG_EXT_OPTO && opto.EventActive && opto.EventPreCondition) return run.trigger.OptoLatch();
  return true;
}

// The PAC event at its four evaluation points.
bool PacCondition(const S_TRIGGER_EVENT& e, const TriggerQuery& q, bool monitorTarget) {
  if (!IdLink(e, q.sid, q.did)) return false;
  if (q.incomplete) return e.EventIncomplete != 0;
  switch (q.code) {
    case ELEM_PAC_HEADER: return e.EventTimeout == 0 && (!monitorTarget || q.stored);
    case ELEM_PAC_DATA:
      // Of a stored packet, as at the header.
      if (monitorTarget && !q.stored) return false;
      if (e.EventCrcError) return q.crcError;
      return e.EventIncomplete == 0 && e.EventTimeout == 0;
    case ELEM_PAC_TIMEOUT: return e.EventTimeout != 0;
    default: return false;
  }
}

bool OwnCondition(const S_TRIGGER_EVENT& e, const TriggerQuery& q, bool monitorTarget) {
  const bool timeoutAttr = e.EventTimeout != 0;
  switch (q.event) {
    case TRIG_RECON:
    case TRIG_ALERTBURST:
    case TRIG_EXT_TIMEOUT:
    case TRIG_ACK_TIMEOUT:
    case TRIG_DID_ERROR:
      return true;
    case TRIG_NODE_IN:
    case TRIG_NODE_OUT:
    case TRIG_ITT_TIMEOUT:
      return Selected(e.EventDidSelect, q.did);
    case TRIG_UNKNOWN:
      return !timeoutAttr || q.timeout;
    case TRIG_NAK:
      return q.code == (timeoutAttr ? ELEM_NAK_TIMEOUT : ELEM_NAK);
    case TRIG_PAC:
      return PacCondition(e, q, monitorTarget);
    case TRIG_FBE:
      return q.code == (timeoutAttr ? ELEM_FBE_TIMEOUT : ELEM_FBE) && Selected(e.EventDidSelect, q.did);
    default:
      return false;
  }
}

// An external input's edge: the active edge sets the latch (with a
// pre-condition) or fires; the other edge clears the latch. The latches
// follow their input whatever the other input's latch is, so two inputs that
// are both pre-conditions can each be set.
bool ExternalEdge(DecodeRun& run, const S_TRIGGER_SETTINGS& t, const S_TRIGGER_EVENT& e, const TriggerQuery& q) {
  const auto setLatch = [&](bool on) {
    if (q.event == TRIG_EXT_TTL) run.trigger.SetTtlLatch(on);
    else run.trigger.SetOptoLatch(on);
  };
  const bool rising = (q.sid & APE_EXTIN_RISING) != 0;
  const bool active = e.EventExtOption == 0 ? rising : !rising;
  if (!active) {
    setLatch(false);
    return false;
  }
  if (e.EventPreCondition) {
    setLatch(true);
    return false;
  }
  return PreConditionHolds(run, t, q.event);
}

}  // namespace

bool EvaluateTriggerEvent(DecodeRun& run, const TriggerQuery& q) {
  if (q.event < 0 || q.event >= kTriggerEventCount) return false;
  const S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
  if (!t.TriggerActive) return false;
  const bool fileTarget = t.TriggerTarget == 0;
  const bool monitorTarget = t.TriggerTarget == 1;
  // The record file: a run asked to record, whether or not its file is open
  // now; only the file's segment depends on that (below).
  if (fileTarget ? !(run.online && run.record.Requested()) : !(monitorTarget && q.apeOn)) return false;
  const S_TRIGGER_EVENT& e = t.TriggerEvents[q.event];
  if (!e.EventActive) return false;
  if (q.event == TRIG_EXT_TTL || q.event == TRIG_EXT_OPTO) {
    if (!ExternalEdge(run, t, e, q)) return false;
  } else if (!PreConditionHolds(run, t, q.event) || !OwnCondition(e, q, monitorTarget)) {
    return false;
  }
  if (run.trigger.State() == TriggerRun::kArmed &&
      (fileTarget ? FileTriggerTargetOpen(run.record, run.online) : q.classRecorded)) {
    run.trigger.Occur();
    g_bTriggerOccurred.store(1, std::memory_order_relaxed);
  }
  return true;
}

// Inside the block's section: the trigger settings hold until it ends.
bool TriggersMayFire() { return g_Parameters.TriggerSettings.TriggerActive != 0; }

void RequestAlarmEvent(DecodeRun& run, int event) {
  if (event < 0 || event >= kAlarmEventCount) return;
  const S_ALARM_SETTINGS& a = g_Parameters.AlarmSettings;
  if (a.AlarmActive && g_AlarmOutputState.load() == 2 && a.AlarmEvents[event]) run.alarm.Request();
}

void PlayEventSound(int event) {
  if (event < 0 || event >= kSoundEventCount || !g_Parameters.UseSounds) return;
  const char* file = g_Parameters.SoundTable.Files[event];
  std::string path(BoundedText(file, sizeof g_Parameters.SoundTable.Files[event]));
  if (!path.empty()) Host().PlaySound(std::move(path));
}

void RefreshTriggerIndicator(DecodeRun& run) {
  const bool occurred = g_bTriggerOccurred.load(std::memory_order_relaxed) != 0;
  const uint32_t state = run.trigger.State();
  if (state == TriggerRun::kPostTrigger && occurred && !run.trigger.PaneShown()) {
    run.trigger.SetPaneShown(true);
    Host().Notify(WindowNotice::Indicator, 7);
  }
  if ((state == TriggerRun::kArmed || state == TriggerRun::kPostTrigger) && !occurred) run.trigger.SetPaneShown(false);
}

uint32_t ClassifyTimeByBitRate(uint32_t ticks, uint32_t bitRateIndex) {
  static constexpr uint32_t kBase[4] = {500, 1600, 3200, 6400};
  const uint32_t shift = std::min<uint32_t>(bitRateIndex, 9);
  for (uint32_t c = 0; c < 4; ++c)
    if (ticks <= (kBase[c] << shift)) return c;
  return 4;
}

}  // namespace vx
