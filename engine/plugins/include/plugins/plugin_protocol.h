// The plug-in wire format: the 64-byte control message S_PI_MESSAGE with its
// classes and sub-codes, the data messages with S_PI_DATA_HEADER, the socket
// names and the identification value. Shared by the analyzer and by plug-ins
// (tools/plugin-sample). Pure functions; any thread.
//
// Every layout is little-endian and written field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Control message: 64 bytes, one socket message each.
inline constexpr std::size_t kPiMessageSize = 64;
inline constexpr std::size_t kPiPayloadSize = 56;
inline constexpr std::size_t kPiMaxStringChars = 55;

struct S_PI_MESSAGE {
  uint8_t Class = 0;
  uint8_t Parameter = 0;  // 0, or 1 in the probe pass
  uint8_t SubCode = 0;    // in a reply: the class of the message being answered
  uint8_t Status = 0;     // in a reply: 1 done, 0 refused or failed
  uint32_t Length = 0;    // payload bytes
  std::array<uint8_t, kPiPayloadSize> Payload{};
};

// Classes.
inline constexpr uint8_t PI_CMSG_QUERY_HP = 5;
inline constexpr uint8_t PI_CMSG_NOTIFY_HP = 7;
inline constexpr uint8_t PI_CMSG_REQUEST_PH = 8;
inline constexpr uint8_t PI_CMSG_REPLY_PH = 0x81;
inline constexpr uint8_t PI_CMSG_REPLY_HP = 0x82;

// Sub-codes of the analyzer's notifications (7) and queries (5).
inline constexpr uint8_t PI_SUB_VALUE = 0;
inline constexpr uint8_t PI_SUB_STATE = 1;
inline constexpr uint8_t PI_SUB_CPIPE_HP = 2;
inline constexpr uint8_t PI_SUB_CPIPE_PH = 3;
inline constexpr uint8_t PI_SUB_DPIPE = 4;
inline constexpr uint8_t PI_SUB_FILTER = 6;
inline constexpr uint8_t PI_SUB_OPEN = 8;
inline constexpr uint8_t PI_SUB_CLOSE = 9;
inline constexpr uint8_t PI_SUB_NAME = 10;
inline constexpr uint8_t PI_SUB_FLAG = 11;
inline constexpr uint8_t PI_SUB_REFUSED = 12;
inline constexpr uint8_t PI_SUB_RUNNING = 13;

// Requests of a plug-in (class 8 on PH).
inline constexpr uint8_t PI_REQ_CLOSE = 5;
inline constexpr uint8_t PI_REQ_STARTSTOP = 7;

// The value a plug-in returns to the probe filter query ("VMXP").
inline constexpr uint32_t kPluginIdentValue = 0x50584D56;

// Filter word: the top four bits select the data.
inline constexpr uint32_t kPiFilterElements = 0x00000000;
inline constexpr uint32_t kPiFilterRaw = 0x80000000;
enum class PiDataKind { Elements, Raw, None };
constexpr PiDataKind FilterDataKind(uint32_t filter) {
  switch (filter >> 28) {
    case 0: return PiDataKind::Elements;
    case 8: return PiDataKind::Raw;
    default: return PiDataKind::None;
  }
}

// Writes the 64 bytes of a message.
std::array<uint8_t, kPiMessageSize> EncodePiMessage(const S_PI_MESSAGE& msg);
// Reads a message; false unless the bytes are exactly one 64-byte message.
bool DecodePiMessage(std::span<const uint8_t> bytes, S_PI_MESSAGE& msg);

// Builders and payload accessors.
S_PI_MESSAGE MakePiMessage(uint8_t cls, uint8_t subCode, uint8_t parameter = 0);
void SetPayloadU8(S_PI_MESSAGE& msg, uint8_t value);   // Length 1
void SetPayloadU16(S_PI_MESSAGE& msg, uint16_t value); // Length given by caller
void SetPayloadU32(S_PI_MESSAGE& msg, uint32_t value); // Length 4
// A zero-terminated string of at most 55 characters (cut); Length = the
// string's length (the terminator not counted).
void SetPayloadString(S_PI_MESSAGE& msg, std::string_view text);
uint32_t PayloadU32(const S_PI_MESSAGE& msg);
// The payload as a string: up to the first zero, at most 55 characters,
// whatever Length says.
std::string PayloadString(const S_PI_MESSAGE& msg);
// A reply to msg (class 0x82 on HP, 0x81 on PH) with the given status.
S_PI_MESSAGE MakeReply(const S_PI_MESSAGE& msg, uint8_t replyClass, uint8_t status);

// ---------------------------------------------------------------------------
// Data messages.
inline constexpr std::size_t kPiDataHeaderSize = 12;
inline constexpr uint8_t kPiDataPac = 0x0C;
inline constexpr uint8_t kPiDataInfo = 0x34;
inline constexpr std::size_t kPiMaxPacData = 508;
inline constexpr std::size_t kPiMaxElementMessage = kPiDataHeaderSize + 4 + kPiMaxPacData;  // 524
inline constexpr std::size_t kPiInfoMessageSize = 16;
// The largest data message of any kind (a raw block).
inline constexpr std::size_t kPiMaxDataMessage = 1024;

struct S_PI_DATA_HEADER {
  uint32_t TimeLow = 0;
  uint32_t TimeHigh = 0;
  uint16_t BodyLength = 0;
  uint8_t Type = 0;
  uint8_t CrcError = 0;
};

void WritePiDataHeader(const S_PI_DATA_HEADER& header, std::span<uint8_t, kPiDataHeaderSize> out);
S_PI_DATA_HEADER ReadPiDataHeader(std::span<const uint8_t, kPiDataHeaderSize> in);

// A PAC element message: body SID, DID, u16 Length, then the data bytes
// (none when noData). At most 508 data bytes are sent; bytes that data does
// not hold are sent as 0. Returns the message size.
struct PacMessageFields {
  uint64_t time = 0;
  uint8_t sid = 0;
  uint8_t did = 0;
  uint16_t length = 0;
  bool crcError = false;
  bool noData = false;
};
std::size_t BuildPacMessage(const PacMessageFields& pac, std::span<const uint8_t> data,
                            std::span<uint8_t, kPiMaxElementMessage> out);
// The 16-byte time mark of an unknown-element sequence.
void BuildInfoMessage(uint32_t timeLow, uint32_t timeHigh, std::span<uint8_t, kPiInfoMessageSize> out);

// ---------------------------------------------------------------------------
// Socket names (bare; resolved in the private folder).
inline constexpr const char* kPiMainPipeName = "VELMORANTIX_PIPE_CONTROL_MAIN";
std::string PiHostPipeName(uint16_t counter);  // "VELMORANTIX_PIPE_CONTROL_HP%u"
std::string PiPlugPipeName(uint16_t counter);  // "VELMORANTIX_PIPE_CONTROL_PH%u"
std::string PiDataPipeName(uint16_t counter);  // "VELMORANTIX_PIPE_DATA_%u"
// A name from the peer is used only when it is a plain name of the form above.
bool IsPiPipeName(std::string_view name);
