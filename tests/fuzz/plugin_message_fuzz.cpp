// A plug-in's messages as the analyzer reads them: the 64-byte control
// message, its payload texts and numbers, pipe names, data headers.
#include <span>

#include "fuzz_check.h"
#include "plugins/plugin_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  S_PI_MESSAGE msg;
  const bool decoded = DecodePiMessage(bytes, msg);
  // Only the length decides whether a message decodes, so any 64 bytes are taken, whatever their
  // fields hold, and 63 or 65 are refused.
  VX_FUZZ_CHECK(decoded == (size == kPiMessageSize));
  if (decoded) {
    const auto encoded = EncodePiMessage(msg);
    VX_FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), data));
    const std::string text = PayloadString(msg);
    VX_FUZZ_CHECK(text.size() <= kPiMaxStringChars);
    if (IsPiPipeName(text)) VX_FUZZ_CHECK(text.find('/') == std::string::npos);
    (void)PayloadU32(msg);
    // A reply names what it answers by carrying that message's Class in its own SubCode.
    const S_PI_MESSAGE reply = MakeReply(msg, PI_CMSG_REPLY_HP, 1);
    VX_FUZZ_CHECK(reply.SubCode == msg.Class);
  }
  // The same input is read again as a data header, whatever the decode said; first<> needs at
  // least that many bytes.
  if (size >= kPiDataHeaderSize) {
    const S_PI_DATA_HEADER h = ReadPiDataHeader(bytes.first<kPiDataHeaderSize>());
    std::array<uint8_t, kPiDataHeaderSize> back{};
    WritePiDataHeader(h, back);
    VX_FUZZ_CHECK(std::equal(back.begin(), back.end(), data));
  }
  return 0;
}
