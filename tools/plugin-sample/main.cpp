// A small plug-in of our own, and a worked example for plug-in writers.
//
//   velmorantix-plugin-sample [/L] [--name KEY] [--filter 0xHHHHHHHH]
//                             [--toggle-after N] [--close-after N] [--print]
//
// Connects over the main socket, identifies with its registry key name,
// sets its filter, counts (or prints) the data messages it receives, and may
// ask the analyzer to start or stop capture. "/L" is what the analyzer
// passes when it starts the program itself. Options may also come from the
// environment (VELMORANTIX_SAMPLE_NAME, _FILTER, _TOGGLE_AFTER, _CLOSE_AFTER),
// which is how a started plug-in is configured.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/plugin_client.h"
#include "platform/byte_order.h"

namespace {

struct Settings {
  std::string name = "VelmorantixSample";
  uint32_t filter = kPiFilterElements;
  long toggleAfter = -1;  // ask for start/stop after this many data messages (0: at once)
  long closeAfter = -1;   // disconnect after this many data messages
  bool print = false;
};

void FromEnvironment(Settings& s) {
  if (const char* v = std::getenv("VELMORANTIX_SAMPLE_NAME")) s.name = v;
  if (const char* v = std::getenv("VELMORANTIX_SAMPLE_FILTER")) s.filter = static_cast<uint32_t>(std::strtoul(v, nullptr, 0));
  if (const char* v = std::getenv("VELMORANTIX_SAMPLE_TOGGLE_AFTER")) s.toggleAfter = std::strtol(v, nullptr, 0);
  if (const char* v = std::getenv("VELMORANTIX_SAMPLE_CLOSE_AFTER")) s.closeAfter = std::strtol(v, nullptr, 0);
}

bool FromArguments(Settings& s, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "/L") continue;
    const char* v = nullptr;
    if (a == "--print") s.print = true;
    else if (a == "--name" && (v = next())) s.name = v;
    else if (a == "--filter" && (v = next())) s.filter = static_cast<uint32_t>(std::strtoul(v, nullptr, 0));
    else if (a == "--toggle-after" && (v = next())) s.toggleAfter = std::strtol(v, nullptr, 0);
    else if (a == "--close-after" && (v = next())) s.closeAfter = std::strtol(v, nullptr, 0);
    else return false;
  }
  return true;
}

void Print(std::span<const uint8_t> msg, uint32_t filter) {
  if (FilterDataKind(filter) == PiDataKind::Raw) {
    std::printf("raw block: %zu element words\n", msg.size() / 4);
    return;
  }
  if (msg.size() < kPiDataHeaderSize) return;
  const S_PI_DATA_HEADER h = ReadPiDataHeader(msg.first<kPiDataHeaderSize>());
  const uint64_t time = (static_cast<uint64_t>(h.TimeHigh) << 32) | h.TimeLow;
  if (h.Type == kPiDataPac && msg.size() >= kPiDataHeaderSize + 4) {
    const uint8_t* body = msg.data() + kPiDataHeaderSize;
    std::printf("PAC time %llu SID %u DID %u length %u%s\n", static_cast<unsigned long long>(time), body[0], body[1],
                vx::read_u16le(body + 2), h.CrcError ? " CRC error" : "");
  } else if (h.Type == kPiDataInfo) {
    std::printf("unknown-element sequence at %llu\n", static_cast<unsigned long long>(time));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  FromEnvironment(s);
  if (!FromArguments(s, argc, argv)) {
    std::fprintf(stderr,
                 "usage: %s [/L] [--name KEY] [--filter 0xHHHHHHHH] [--toggle-after N] [--close-after N] [--print]\n",
                 argv[0]);
    return 2;
  }
  vx::PluginClientOptions options;
  options.name = s.name;
  options.filter = s.filter;
  vx::PluginClient client;
  const auto result = client.Connect(options);
  if (result != vx::PluginClient::Result::Running) {
    std::fprintf(stderr, "plugin-sample: %s\n", client.Error().c_str());
    return result == vx::PluginClient::Result::Refused ? 3 : 1;
  }
  std::printf("connected; run state %u, adapter serial %u\n", client.RunState(), client.Serial());
  std::fflush(stdout);

  long received = 0;
  bool toggled = false;
  uint8_t buffer[kPiMaxDataMessage];
  for (;;) {
    if (!toggled && s.toggleAfter >= 0 && received >= s.toggleAfter) {
      uint8_t status = 0;
      toggled = true;
      if (client.RequestStartStop(status)) std::printf("start/stop %s\n", status == 1 ? "accepted" : "refused");
      std::fflush(stdout);
    }
    if (s.closeAfter >= 0 && received >= s.closeAfter) {
      client.RequestClose();
      break;
    }
    if (client.ClosedByAnalyzer()) break;
    const vx::IoResult r = client.ReadData(buffer, 200);
    if (r.wouldBlock) continue;
    if (!r.ok()) break;
    ++received;
    if (s.print) Print(std::span<const uint8_t>(buffer, r.bytes), s.filter);
  }
  std::printf("received %ld data messages\n", received);
  client.Close();
  return 0;
}
