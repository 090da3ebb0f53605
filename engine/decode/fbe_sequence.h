// Engine-private: not on the include path of the windows.
// The FBE sequence check's table: one row per word kind, one action per
// state. Walked by the decoder's word step (its moves and starts inline);
// the other actions are the detectors'.
#pragma once

#include <array>
#include <cstdint>

#include "core/element_stream.h"

namespace vx::fbe_seq {

enum class SeqAct : uint8_t { None, Start, Move, Error, Reset, ResetNode0, Wrap };
struct SeqStep {
  SeqAct act = SeqAct::None;
  uint16_t pattern = 0;  // Move/Error: added (state 0 errors: set)
  uint8_t next = 0;      // Move
  uint8_t expected = 0;  // Error
  bool node0 = false;    // Error: the entry names no node
  bool alarm = true;     // Error
};
enum SeqRow { kSeqFbe, kSeqAck, kSeqNak, kSeqPacDirected, kSeqPacBroadcast, kSeqUnknown, kSeqItt,
              kSeqRecon, kSeqTimeout, kSeqWrap, kSeqRows };

constexpr SeqStep Err(uint16_t p, uint8_t exp, bool node0 = false, bool alarm = true) {
  return SeqStep{SeqAct::Error, p, 0, exp, node0, alarm};
}
constexpr SeqStep Mv(uint16_t p, uint8_t next) { return SeqStep{SeqAct::Move, p, next, 0, false, true}; }
inline constexpr SeqStep kNone{};
inline constexpr SeqStep kStart{SeqAct::Start, 3, 1, 0, false, true};
inline constexpr SeqStep kReset{SeqAct::Reset, 0, 0, 0, false, true};
inline constexpr SeqStep kReset0{SeqAct::ResetNode0, 0, 0, 0, false, true};
inline constexpr SeqStep kWrap{SeqAct::Wrap, 0, 0, 0, false, true};

// States: 0 idle, 1 after FBE, 2 after FBE ACK PAC, 3 after FBE ACK.
inline constexpr std::array<std::array<SeqStep, 4>, kSeqRows> kFbeSeqTable = {{
    /* FBE    */ {kStart, Err(0x30, 3, true, false), Err(0x3000, 4, true, false), Err(0x300, 4, true, false)},
    /* ACK    */ {Err(0x2, 3), Mv(0x20, 3), Mv(0, 0), Err(0x200, 4)},
    /* NAK    */ {Err(0x4, 3), Mv(0x40, 0), Err(0x4000, 4), Err(0x400, 4)},
    /* PAC    */ {Err(0x1, 3), Err(0x10, 3), Err(0x1000, 4), Mv(0x100, 2)},
    /* PAC bc */ {kNone, Mv(0, 0), Err(0x1000, 4), Mv(0x100, 2)},
    /* UNK    */ {kNone, Err(0x70, 3, true), Err(0x7000, 4, true), Err(0x700, 4, true)},
    /* ITT    */ {kNone, Err(0x50, 3), Err(0x5000, 4), Err(0x500, 4)},
    /* RECON  */ {kReset, kReset, kReset, kReset},
    /* T/O    */ {kReset0, kReset0, kReset0, kReset0},
    /* WRAP   */ {kNone, kWrap, kWrap, kWrap},
}};

// A PAC header's row is kSeqPacDirected; a broadcast one takes the next row.
constexpr int SeqRowOf(uint8_t code) {
  switch (code) {
    case ELEM_FBE: return kSeqFbe;
    case ELEM_ACK: return kSeqAck;
    case ELEM_NAK: return kSeqNak;
    case ELEM_PAC_HEADER: return kSeqPacDirected;
    case ELEM_UNKNOWN_START: return kSeqUnknown;
    case ELEM_ITT: case ELEM_ITT_TIMEOUT: return kSeqItt;
    case ELEM_RECON: return kSeqRecon;
    case ELEM_NAK_TIMEOUT: case ELEM_ACK_TIMEOUT: case ELEM_PAC_TIMEOUT: case ELEM_FBE_TIMEOUT:
      return kSeqTimeout;
    case ELEM_TIME_WRAP: return kSeqWrap;
    default: return -1;
  }
}

// The row of each element code (-1: none).
constexpr std::array<int8_t, 256> MakeSeqRows() {
  std::array<int8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<int8_t>(SeqRowOf(static_cast<uint8_t>(c)));
  return t;
}
inline constexpr std::array<int8_t, 256> kSeqRowOfCode = MakeSeqRows();
static_assert(kSeqPacBroadcast == kSeqPacDirected + 1);

}  // namespace vx::fbe_seq
