// The network the emulator simulates: nodes, bit rate, traffic mix, random
// error rates, a timeline of events and the seed. Read from a small text
// format (docs/emulator.md) or the built-in default.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/adapter_identity.h"
#include "platform/device.h"

namespace vx::emu {

enum class EventKind {
  Join,            // node joins: reconfiguration, node into the network
  Leave,           // node leaves: its token pass times out, node out
  Recon,           // a reconfiguration burst
  CrcError,        // next directed packet carries a bad checksum (no ACK)
  AlertBurst,      // alert burst error on the next frame
  IttDidError,     // DID error on the next token pass
  FbeDidError,     // DID error on the next free buffer enquiry
  Unknown,         // an element the adapter does not recognise
  AckTimeout,      // the sender does not send its packet after the ACK
  NakTimeout,      // nothing follows a NAK
  DataLost,        // the adapter reports lost data
  Silence,         // no activity for value ms, then a reconfiguration
  Extender,        // extender box connected (1) or removed (0)
  ExtIn,           // extender box inputs change to value (bit 0 TTL, bit 1 opto)
  BitRateReport,   // the adapter detects the bit-rate code value
  Fault,           // an operation fails: function, status, phase, count
  BadBlock,        // the next data block has Length value
  Busy,            // the device reports busy (1) or free (0)
};

struct TimelineEvent {
  uint64_t atMs = 0;  // from the start of a run (DrvReset)
  EventKind kind = EventKind::Recon;
  uint32_t node = 0;
  uint32_t value = 0;
  // Fault only
  uint32_t function = 0;
  DevicePhase phase = DevicePhase::Completion;
  uint32_t count = 1;
};

// Random errors, per million token holds.
struct ErrorRates {
  uint32_t crc = 0;
  uint32_t alertBurst = 0;
  uint32_t ittDid = 0;
  uint32_t fbeDid = 0;
  uint32_t unknown = 0;
  uint32_t ackTimeout = 0;
  uint32_t nakTimeout = 0;
};

struct Scenario {
  int bitRateIndex = 2;          // 0 (10 Mbit/s) .. 9 (19.5 kbit/s)
  int timeoutIndex = 0;          // the network's extended time-out setting 0-3
  uint64_t seed = 1;
  std::vector<uint8_t> nodes;    // node IDs 1-255 present at the start
  uint32_t packetPercent = 30;   // token holds that send a packet
  uint32_t broadcastPercent = 10;// packets sent to DID 0
  uint32_t nakPercent = 5;       // free buffer enquiries refused (every try on its own)
  std::map<uint8_t, uint32_t> nakPercentOf;  // receivers with a rate of their own
  uint32_t giveUpTries = 8;      // refused enquiries after which a sender gives a packet up
  uint32_t minLength = 1;        // data bytes of short packets
  uint32_t maxLength = 64;
  uint32_t longPercent = 2;      // packets of 257-508 bytes
  ErrorRates errors;
  bool extenderBox = false;      // extender box connected at the start
  IdentitySettings identity;     // versions, serial, busy, version tuple, image
  uint32_t pace = 1;             // stream time runs this many times faster than the clock
  std::vector<TimelineEvent> timeline;  // sorted by time
};

struct ScenarioParse {
  std::optional<Scenario> scenario;
  std::string error;  // "line N: ..." when the text is refused
};

// The built-in network: 2.5 Mbit/s, standard time-outs, ten nodes, lively
// traffic and occasional errors.
Scenario DefaultScenario();

ScenarioParse ParseScenario(std::string_view text);
// Reads at most 1 MiB from the file.
ScenarioParse LoadScenarioFile(const std::string& path);

}  // namespace vx::emu
