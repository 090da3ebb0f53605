/*
 * Turns control messages and data headers into their byte form and back, and makes the socket
 * names of a connection. A control message starts in MakePiMessage, may get its payload from one
 * of the setters, and is encoded to a fixed size, so a receiver can refuse any other size at once.
 * A data message is a header followed by a body whose length the header gives. No state is kept
 * between calls.
 */
#include "plugins/plugin_protocol.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

// EncodePiMessage copies kPiMessageSize bytes out of its writer, so the four one-byte fields, the
// 32-bit Length and the payload must add up to exactly that.
static_assert(4 + 4 + kPiPayloadSize == kPiMessageSize);
static_assert(kPiMaxElementMessage == 524);

std::array<uint8_t, kPiMessageSize> EncodePiMessage(const S_PI_MESSAGE& msg) {
  vx::ByteWriter w(kPiMessageSize);
  w.u8(msg.Class);
  w.u8(msg.Parameter);
  w.u8(msg.SubCode);
  w.u8(msg.Status);
  w.u32(msg.Length);
  w.bytes(msg.Payload.data(), msg.Payload.size());
  std::array<uint8_t, kPiMessageSize> out{};
  std::memcpy(out.data(), w.data().data(), kPiMessageSize);
  return out;
}

bool DecodePiMessage(std::span<const uint8_t> bytes, S_PI_MESSAGE& msg) {
  // Checked before any field is read, so a wrong size leaves msg untouched.
  if (bytes.size() != kPiMessageSize) return false;
  vx::ByteReader r(bytes);
  msg.Class = r.u8();
  msg.Parameter = r.u8();
  msg.SubCode = r.u8();
  msg.Status = r.u8();
  msg.Length = r.u32();
  r.bytes(msg.Payload.data(), msg.Payload.size());
  return r.ok() && r.remaining() == 0;
}

S_PI_MESSAGE MakePiMessage(uint8_t cls, uint8_t subCode, uint8_t parameter) {
  S_PI_MESSAGE m;
  m.Class = cls;
  m.SubCode = subCode;
  m.Parameter = parameter;
  return m;
}

void SetPayloadU8(S_PI_MESSAGE& msg, uint8_t value) {
  msg.Payload.fill(0);
  msg.Payload[0] = value;
  msg.Length = 1;
}

// Unlike the other setters, this one does not change Length; the caller has to.
void SetPayloadU16(S_PI_MESSAGE& msg, uint16_t value) {
  msg.Payload.fill(0);
  vx::write_u16le(msg.Payload.data(), value);
}

void SetPayloadU32(S_PI_MESSAGE& msg, uint32_t value) {
  msg.Payload.fill(0);
  vx::write_u32le(msg.Payload.data(), value);
  msg.Length = 4;
}

void SetPayloadString(S_PI_MESSAGE& msg, std::string_view text) {
  msg.Payload.fill(0);
  // Without a NUL, find gives npos, which drops out of the minimum. A text of "ab", NUL, "c" has
  // size 4 and its NUL at 2, so only "ab" is copied.
  const std::size_t n = std::min({text.size(), kPiMaxStringChars, text.find('\0')});
  std::memcpy(msg.Payload.data(), text.data(), n);
  msg.Length = static_cast<uint32_t>(n);
}

uint32_t PayloadU32(const S_PI_MESSAGE& msg) { return vx::read_u32le(msg.Payload.data()); }

// Goes by the kPiMaxStringChars bound and ignores Length, so a wrong Length from the peer cannot
// make it read too far.
std::string PayloadString(const S_PI_MESSAGE& msg) {
  const auto* p = reinterpret_cast<const char*>(msg.Payload.data());
  return std::string(vx::BoundedText(p, kPiMaxStringChars));
}

S_PI_MESSAGE MakeReply(const S_PI_MESSAGE& msg, uint8_t replyClass, uint8_t status) {
  S_PI_MESSAGE r;
  r.Class = replyClass;
  r.Parameter = msg.Parameter;
  r.SubCode = msg.Class;
  r.Status = status;
  return r;
}

void WritePiDataHeader(const S_PI_DATA_HEADER& h, std::span<uint8_t, kPiDataHeaderSize> out) {
  vx::write_u32le(&out[0], h.TimeLow);
  vx::write_u32le(&out[4], h.TimeHigh);
  vx::write_u16le(&out[8], h.BodyLength);
  out[10] = h.Type;
  out[11] = h.CrcError;
}

S_PI_DATA_HEADER ReadPiDataHeader(std::span<const uint8_t, kPiDataHeaderSize> in) {
  S_PI_DATA_HEADER h;
  h.TimeLow = vx::read_u32le(&in[0]);
  h.TimeHigh = vx::read_u32le(&in[4]);
  h.BodyLength = vx::read_u16le(&in[8]);
  h.Type = in[10];
  h.CrcError = in[11];
  return h;
}

// Returns the number of bytes used in out. With length 8 but only 5 bytes in data, sent is 8,
// three zero bytes fill the gap and BodyLength is 12. With noData, BodyLength is 4 and the body
// still states the full length. The zero fill keeps old buffer contents from going out.
std::size_t BuildPacMessage(const PacMessageFields& pac, std::span<const uint8_t> data,
                            std::span<uint8_t, kPiMaxElementMessage> out) {
  const std::size_t sent = pac.noData ? 0 : std::min<std::size_t>(pac.length, kPiMaxPacData);
  S_PI_DATA_HEADER h;
  h.TimeLow = static_cast<uint32_t>(pac.time);
  h.TimeHigh = static_cast<uint32_t>(pac.time >> 32);
  h.BodyLength = static_cast<uint16_t>(4 + sent);
  h.Type = kPiDataPac;
  h.CrcError = pac.crcError ? 1 : 0;
  WritePiDataHeader(h, out.first<kPiDataHeaderSize>());
  uint8_t* body = out.data() + kPiDataHeaderSize;
  body[0] = pac.sid;
  body[1] = pac.did;
  vx::write_u16le(body + 2, pac.length);
  const std::size_t have = std::min(sent, data.size());
  if (have) std::memcpy(body + 4, data.data(), have);
  if (sent > have) std::memset(body + 4 + have, 0, sent - have);
  return kPiDataHeaderSize + 4 + sent;
}

void BuildInfoMessage(uint32_t timeLow, uint32_t timeHigh, std::span<uint8_t, kPiInfoMessageSize> out) {
  S_PI_DATA_HEADER h{timeLow, timeHigh, 4, kPiDataInfo, 0};
  WritePiDataHeader(h, out.first<kPiDataHeaderSize>());
  std::memset(out.data() + kPiDataHeaderSize, 0, 4);
}

std::string PiHostPipeName(uint16_t counter) { return "VELMORANTIX_PIPE_CONTROL_HP" + std::to_string(counter); }
std::string PiPlugPipeName(uint16_t counter) { return "VELMORANTIX_PIPE_CONTROL_PH" + std::to_string(counter); }
std::string PiDataPipeName(uint16_t counter) { return "VELMORANTIX_PIPE_DATA_" + std::to_string(counter); }

bool IsPiPipeName(std::string_view name) {
  for (std::string_view prefix : {std::string_view("VELMORANTIX_PIPE_CONTROL_HP"),
                                  std::string_view("VELMORANTIX_PIPE_CONTROL_PH"),
                                  std::string_view("VELMORANTIX_PIPE_DATA_")}) {
    // The counter has 16 bits, so its longest form is five digits, as in 65535. A bare prefix or a
    // tail of six digits is no match.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 5 || name.substr(0, prefix.size()) != prefix) {
      continue;
    }
    const std::string_view digits = name.substr(prefix.size());
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  }
  return false;
}
