// Node states and network events of the decoder: activity, nodes entering
// and leaving, net-map build and change, reconfiguration cause, token hold
// times, extender box and bit-rate reports.
#include <algorithm>
#include <array>

#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "decode/decoder.h"
#include "decode/decoder_run.h"
#include "decode/trigger_events.h"
#include "network/node_state.h"
#include "network/node_tables.h"
#include "network/statistics.h"
#include "network/status_indicators.h"

namespace vx {

// Turns the stream of codes into two edges: noActivity_ remembers which side was reported last, so
// a repeated no-activity word or further traffic logs, sounds and alarms nothing. External-input
// changes, time wraps and codes from 0xF1 up do not count as traffic and leave the quiet state
// standing.
void Decoder::Activity(uint8_t code) {
  if (code == ELEM_NO_ACTIVITY) {
    if (!noActivity_) {
      Log(time_, 0x1000);
      out_.Sound(SOUND_NO_ACTIVITY);
      RequestAlarmEvent(run_, ALARM_NO_ACTIVITY);
      noActivity_ = true;
    }
  } else if (noActivity_ && code != ELEM_EXTIN_CHANGE && code != ELEM_TIME_WRAP && code < 0xF1) {
    Log(time_, 0x2000);
    out_.Sound(SOUND_ACTIVITY);
    RequestAlarmEvent(run_, ALARM_ACTIVITY);
    noActivity_ = false;
  }
}

// Forgets everything learned about the ring. Clearing buildDone_ makes the next net-map build log
// its nodes as a first build (0x80000) instead of as changes (0x100000).
void Decoder::NoActivityWord() {
  g_NetStatus.store(1, std::memory_order_relaxed);
  CountGlobal(GS_NO_ACTIVITY);
  ClearIttDiffs();
  netBuilt_ = false;
  firstNode_ = 0;
  run_.allNodesOut = true;
  rcState_ = 0;
  g_nActiveNodes.store(0, std::memory_order_relaxed);
  buildDone_ = false;
  lastRotationStart_ = 0;
}

void Decoder::NodeInto(uint8_t n) {
  S_NODE_STATE& s = g_NodeStatesLive[n];
  s.State = 3;
  s.LastState = 3;
  run_.allNodesOut = false;
  CountGlobal(GS_NODE_INTO_NET);
  CountNode(n, NS_NODE_INTO_NET);
  NodeMoved(n, 0x2);
}

void Decoder::NodeOut(uint8_t n) {
  g_NodeStatesLive[n].State = 0;
  CountGlobal(GS_NODE_OUT_OF_NET);
  CountNode(n, NS_NODE_OUT_OF_NET);
  NodeMoved(n, 0x4);
}

// What a node entering or leaving the network does besides its state and
// counters: the net map is no longer built and the rotation starts over.
void Decoder::NodeMoved(uint8_t n, uint32_t logType) {
  // Makes FirstNode reread the node classes before it uses the cached active count and hold sum.
  nodesStale_ = true;
  g_NodeStatesLive[n].Changed = 1;
  netBuilt_ = false;
  firstNode_ = 0;
  run_.nodeTableChanged = true;
  LogPending(time_, logType, 0, LogNode(n));
  lastRotationStart_ = 0;
  // Zero means unset here: RotationRows then fills the maximum again from the next measured
  // rotation, or from the hold sum when that gives a new minimum.
  StatSet(g_StatGlobal[GS_ROUNDTRIP_MAX], 0);
}

void Decoder::ReconNodeEvents() {
  netBuilt_ = false;
  firstNode_ = 0;
  g_bReconSeen.store(1, std::memory_order_relaxed);
  reconTime_ = time_;
  LogPending(time_, 0x100);
  out_.Sound(SOUND_RECON);
  RequestAlarmEvent(run_, ALARM_RECON);
  lastRotationStart_ = 0;
}

void Decoder::IttTimeoutNodeEvents() {
  ClearIttDiffs();
  netBuilt_ = false;
  firstNode_ = 0;
  ittDiffPending_ = false;
  // One entry per disturbance: changePending_ stays set through further time-outs until FirstNode
  // has rebuilt the map and logs the matching 0x400000.
  if (!changePending_) {
    LogPending(time_, 0x200000);
    changePending_ = true;
  }
}

// The map counts as built when the same node starts two rotations in a row. After a reset
// firstNode_ is 0: a first node 5 is only remembered, and the next 5 completes the build. Each
// event that clears netBuilt_ also clears firstNode_, so this confirmation starts over.
void Decoder::FirstNode(uint8_t d) {
  StatRunAccumulators& acc = RunAccumulators();
  // Stops at the top value instead of wrapping to 0.
  if (acc.periodRotations != 0xFFFFFFFFu) ++acc.periodRotations;
  if (d == firstNode_ && !netBuilt_) {
    netBuilt_ = true;
    reconTime_ = 0;
    InitRoundtripRows();
    // With no start time, RotationRows measures nothing in this call and only notes the new start.
    lastRotationStart_ = 0;
    if (!settings_.captureAllItt) prevDid_ = 0;
    // Two baselines are compared below: the published table decides Since and Changed, while the
    // table of the last build decides what is logged and triggered.
    const NodeTable published = NodeStatesSnapshot();
    for (int n = 0; n < 256; ++n) {
      S_NODE_STATE& live = g_NodeStatesLive[n];
      if (live.State != published[n].State) {
        live.Since = time_;
        live.Changed = 1;
        run_.nodeTableChanged = true;
      }
      const uint32_t before = g_NodeStatesPrev[n].State;
      if (live.State != before) {
        Log(time_, buildDone_ ? 0x100000 : 0x80000, static_cast<uint16_t>(live.State),
            static_cast<uint16_t>(n));
        // From 0 to 3 is a node coming in, from 3 to 0 one going out; a change between two
        // non-zero states, such as 3 to 2, is logged but raises no trigger.
        const int event = before == 0 ? TRIG_NODE_IN : live.State == 0 ? TRIG_NODE_OUT : -1;
        if (event >= 0 && Trigger(event, ELEM_ITT_FIRST_NODE, 0, static_cast<uint8_t>(n), kAnyClass))
          MarkCurrentIfRecorded();
      }
    }
    // Must follow the loop, which still needs the previous build's states and the old buildDone_.
    g_NodeStatesPrev = g_NodeStatesLive;
    buildDone_ = true;
    if (changePending_) {
      Log(time_, 0x400000);
      out_.Sound(SOUND_NET_MAP_CHANGED);
      RequestAlarmEvent(run_, ALARM_NET_MAP_CHANGED);
      changePending_ = false;
    }
  }
  // The active count and the rotation's sum of token hold times of the
  // active nodes, as kept.
  uint64_t holdSum = 0;
  if (netBuilt_) {
    if (nodesStale_) ReadLiveNodeClasses();
    holdSum = liveHoldSum_;
    g_nActiveNodes.store(liveActive_, std::memory_order_relaxed);
  }
  RotationRows(holdSum);
  // Stored last, since the comparison above needs the first node of the previous rotation.
  firstNode_ = d;
}

// Refreshes the cached figures in one pass. State 2 counts as active but adds no hold time: nodes
// in states 3, 3 and 2 with differences 100, 120 and 90 give 3 active and a sum of 220.
void Decoder::ReadLiveNodeClasses() {
  uint32_t active = 0;
  uint64_t holdSum = 0;
  for (int n = 0; n < 256; ++n) {
    const uint32_t state = g_NodeStatesLive[n].State;
    liveClass_[n] = state == 2 || state == 3 ? static_cast<uint8_t>(state) : 0;
    if (n == 0) continue;  // node 0 takes no part
    active += liveClass_[n] != 0;
    if (state == 3) holdSum += ittDiff_[n];
  }
  liveActive_ = active;
  liveHoldSum_ = holdSum;
  nodesStale_ = false;
}

// The minimum comes from the summed hold times, the maximum mainly from the time between two
// rotation starts. In both rows 0 stands for no value yet.
void Decoder::RotationRows(uint64_t holdSum) {
  S_STAT_ENTRY& minRow = g_StatGlobal[GS_ITT_ROUNDTRIP];
  S_STAT_ENTRY& maxRow = g_StatGlobal[GS_ROUNDTRIP_MAX];
  if (netBuilt_) {
    const uint64_t sum = std::min<uint64_t>(holdSum, 0xFFFFFFFFu);
    if (sum < StatValue(minRow) || StatValue(minRow) == 0) {
      StatSet(minRow, sum);
      if (StatValue(maxRow) == 0) StatSet(maxRow, sum);
    }
  }
  if (!rotationOff_) {
    if (lastRotationStart_ != 0) {
      const uint32_t d = static_cast<uint32_t>(time_ - lastRotationStart_);
      if (d > StatValue(maxRow)) StatSet(maxRow, d);
    }
    lastRotationStart_ = time_;
  }
}

// Follows the sequence reconfiguration, ITT to a node, time-out of that same node, reconfiguration
// again, as rcState_ 1, 2, 3. If at most one first-node ITT came in between, that node is marked
// as the cause, and the state returns to 1 so the closing reconfiguration also opens the next
// sequence.
void Decoder::ReconCause(uint8_t code, uint8_t data) {
  switch (code) {
    case ELEM_RECON:
      if (rcState_ == 0) {
        rcState_ = 1;
      } else if (rcState_ == 3) {
        if (rcRotations_ <= 1) {
          MarkReconfiguring(rcNode_);
          rcState_ = 1;
        } else {
          rcState_ = 0;
        }
      }
      rcRotations_ = 0;
      break;
    case ELEM_ITT:
      if (rcState_ == 1) {
        rcState_ = 2;
        rcNode_ = data;
      } else {
        rcState_ = 0;
      }
      break;
    case ELEM_ITT_TIMEOUT:
      if (rcState_ == 2) rcState_ = data == rcNode_ ? 3 : 0;
      else rcState_ = 0;
      break;
    case ELEM_ITT_FIRST_NODE:
      // Held at 0xFF: a wrap to 0 would look like a quick second reconfiguration.
      if (rcRotations_ < 0xFF) ++rcRotations_;
      break;
    // These codes may fall inside the sequence without breaking it.
    case ELEM_UNKNOWN_TIMEOUT: case ELEM_ITT_DID_ERROR: case ELEM_ALERTBURST: case ELEM_UNKNOWN_START:
    case ELEM_EXTIN_CHANGE: case ELEM_TIME_WRAP:
      break;
    default:
      if (code < 0xF1) rcState_ = 0;
      break;
  }
}

void Decoder::MarkReconfiguring(uint8_t r) {
  S_NODE_STATE& s = g_NodeStatesLive[r];
  // A node already marked keeps its original Since time.
  if (s.State == 2) return;
  nodesStale_ = true;
  s.Changed = 1;
  run_.nodeTableChanged = true;
  s.State = 2;
  s.LastState = 3;
  s.Since = time_;
  g_nActiveNodes.store(1, std::memory_order_relaxed);
  // The node marked before is taken out, so the mark moves on; 0 means none was marked yet.
  if (rcPrevNode_ != r && rcPrevNode_ != 0) {
    g_NodeStatesLive[rcPrevNode_].State = 0;
    g_NodeStatesLive[rcPrevNode_].Changed = 1;
  }
  rcPrevNode_ = r;
  const NodeTable published = NodeStatesSnapshot();
  for (int n = 1; n < 256; ++n)
    if (published[n].State == 3) g_NodeStatesLive[n].Since = time_;
}

// A pending ITT difference survives only the codes listed here; any other element drops it.
void Decoder::IttDifference(uint8_t code) {
  switch (code) {
    case ELEM_NODE_INTO_NET: case ELEM_ITT_FIRST_NODE: case ELEM_EXTIN_CHANGE: case ELEM_TIME_WRAP:
    case ELEM_BITRATE: case ELEM_EXTENDER_BOX:
      break;
    default:
      ittDiffPending_ = false;
      break;
  }
}

// Acts on changes only. boxState_ is 0 until a box is first seen, so a report of no box at that
// point logs nothing. It is set before SetEventMask, which reads it.
void Decoder::ExtenderBox(uint16_t state) {
  const uint64_t base = run_.clock.Base();
  if (state == 1 && (boxState_ == 0 || boxState_ == 1)) {
    LogPending(base + 1, 0x1000000, 1);
    boxState_ = 2;
    g_AlarmOutputState.store(2);
    SetEventMask();
  } else if (state == 0 && boxState_ == 2) {
    LogPending(base, 0x1000000, 0);
    boxState_ = 1;
    g_AlarmOutputState.store(1);
    SetEventMask();
  }
}

// The run's own ITT setting, the other two as set now (the block's section
// holds ParamsMutex).
uint32_t Decoder::EventMask() const {
  // Each term is its own bit, and 24 is always included: all ITTs, PAC data and a connected box
  // give 1 + 4 + 24 + 32 = 61.
  return (settings_.captureAllItt ? 1u : 0u) + (g_Parameters.IttFirstNodeAlwaysOn != 0 ? 2u : 0u) +
         (g_Parameters.PacDataOn != 0 ? 4u : 0u) + 24u + (boxState_ == 2 ? 32u : 0u);
}

void Decoder::SetEventMask() {
  if (!run_.online) return;  // in a replay nothing goes to the adapter
  out_.SetEventMask(EventMask());
}

// Stores the new settings first, because the mask is computed from them; it returns the mask and
// sends nothing itself.
uint32_t Decoder::TakeIttCapture(bool all, bool firstNode) {
  settings_.captureAllItt = all;
  settings_.captureFirstNodeItt = firstNode;
  return EventMask();
}

// The special codes are tested before the range check. A negative expected rate turns the
// comparison off; with 0 expected, code 3 is logged as 0x40000 carrying 3.
void Decoder::BitRate(uint16_t code) {
  const uint64_t base = run_.clock.Base();
  if (code == kBitRateNone) return;
  if (code == kBitRateSeveral) {
    LogPending(base, 0x8000);
  } else if (code > 9) {
    // 0xFFFF, and any code the adapter should not send: it names no bit rate.
    LogPending(base, 0x4000, 0, 0, 0xFF);
  } else if (filters_.expectedBitRate >= 0 && code != filters_.expectedBitRate) {
    LogPending(base, 0x40000, 0, 0, code);
  }
}

// Takes over a state as given, without the counters, log entries or triggers of a live change.
void Decoder::RecordedNodeState(uint8_t node, uint16_t state) {
  S_NODE_STATE& s = g_NodeStatesLive[node];
  s.State = state;
  nodesStale_ = true;
  if (state != PublishedNodeState(node).State) s.Changed = 1;
  s.Since = run_.clock.Base();
  run_.nodeTableChanged = true;
}

// Publishes before posting, so that a window reacting to the messages finds the new table.
void Decoder::RecordedNodeListEnd() {
  uint32_t active = 0;
  for (int n = 1; n < 256; ++n) active += g_NodeStatesLive[n].State == 2 || g_NodeStatesLive[n].State == 3;
  g_nActiveNodes.store(active, std::memory_order_relaxed);
  PublishNodeStates(g_NodeStatesLive);
  PostToMainDlg(WM_NETMAP_UPDATE);
  PostToMainDlg(WM_INDICATORS_UPDATE);
}

void ApplyRecordedNodeState(DecodeRun& run, uint8_t node, uint16_t state) {
  if (run.decoder) run.decoder->RecordedNodeState(node, state);
}

void RecordedNodeListEnd(DecodeRun& run) {
  if (run.decoder) run.decoder->RecordedNodeListEnd();
}

// Without a decoder the current global setting decides, and no ITT differences are passed.
void PublishRunNodeFigures(const DecodeRun& run) {
  const bool percentages = run.decoder ? run.decoder->Filters().netMapDataSel != 0 : g_Parameters.NetMapDataSel != 0;
  PublishNodeFigures(percentages, run.decoder ? &run.decoder->IttDiffs() : nullptr);
}

}  // namespace vx
