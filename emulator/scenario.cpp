/*
 * Turns scenario text into a Scenario, starting from the built-in one so that a line overrides
 * just what it names. ParseScenario strips comments, splits a line into words and hands them to
 * ParseLine, which checks them and writes straight into the Scenario. Lines take effect in text
 * order, and the first error discards the whole result. Nodes and timeline are put in order after
 * the last line; LoadScenarioFile adds the file reading and puts the path in front of errors.
 */
#include "emulator/scenario.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

#include "platform/driver_codes.h"
#include "platform/file_io.h"

namespace vx::emu {

// These values, not the member initialisers of Scenario, are what a missing line means: maxLength
// is 120 here but 64 in a plain Scenario. Empty text yields exactly this network.
Scenario DefaultScenario() {
  Scenario s;
  s.bitRateIndex = 2;
  s.timeoutIndex = 0;
  s.seed = 20'240'601;
  s.nodes = {3, 7, 12, 25, 40, 64, 100, 128, 200, 254};
  s.packetPercent = 35;
  s.broadcastPercent = 10;
  s.nakPercent = 5;
  s.giveUpTries = 8;
  s.minLength = 1;
  s.maxLength = 120;
  s.longPercent = 2;
  // Rates count per million token holds, so 20 means one bad checksum in 50,000 holds on average.
  s.errors.crc = 20;
  s.errors.alertBurst = 10;
  s.errors.ittDid = 5;
  s.errors.fbeDid = 5;
  s.errors.unknown = 10;
  s.errors.ackTimeout = 5;
  s.errors.nakTimeout = 5;
  return s;
}

namespace {

// The whole word must be a number: "0x1F" gives 31 and "010" gives 10, while "12ab", "-1", a bare
// "0x" and a value above 64 bits fail. v may have changed even on failure ("12ab" leaves 12), so
// callers test the result before using it.
bool ParseNumber(std::string_view t, uint64_t& v) {
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t.remove_prefix(2);
    base = 16;
  }
  if (t.empty()) return false;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
  return ec == std::errc() && p == t.data() + t.size();
}

const std::map<std::string, EventKind, std::less<>>& SimpleEvents() {
  static const std::map<std::string, EventKind, std::less<>> m = {
      {"recon", EventKind::Recon},           {"crc", EventKind::CrcError},
      {"alertburst", EventKind::AlertBurst}, {"itt-did", EventKind::IttDidError},
      {"fbe-did", EventKind::FbeDidError},   {"unknown", EventKind::Unknown},
      {"ack-timeout", EventKind::AckTimeout},{"nak-timeout", EventKind::NakTimeout},
      {"datalost", EventKind::DataLost}};
  return m;
}

// Parses the words of one line; returns an error text or "".
std::string ParseLine(const std::vector<std::string>& w, Scenario& s) {
  // A missing word fails like a bad number, because the index is tested first. Both limits are
  // inclusive, and v can be relied on just when this returns true.
  auto num = [&](std::size_t i, uint64_t lo, uint64_t hi, uint64_t& v) -> bool {
    return i < w.size() && ParseNumber(w[i], v) && v >= lo && v <= hi;
  };
  uint64_t a = 0, b = 0;
  const std::string& k = w[0];
  if (k == "bitrate") {
    if (w.size() != 2 || !num(1, 0, 9, a)) return "bitrate needs an index 0-9";
    s.bitRateIndex = static_cast<int>(a);
  } else if (k == "timeout") {
    if (w.size() != 2 || !num(1, 0, 3, a)) return "timeout needs an index 0-3";
    s.timeoutIndex = static_cast<int>(a);
  } else if (k == "seed") {
    if (w.size() != 2 || !num(1, 0, UINT64_MAX, a)) return "seed needs a number";
    s.seed = a;
  } else if (k == "nodes") {
    // The line replaces the list instead of adding to it, so the last "nodes" line wins and a bare
    // "nodes" leaves it empty. ID 0 is refused because DID 0 means broadcast.
    s.nodes.clear();
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (!num(i, 1, 255, a)) return "node IDs are 1-255";
      s.nodes.push_back(static_cast<uint8_t>(a));
    }
  } else if (k == "nak") {
    if (w.size() < 2 || !num(1, 0, 100, a)) return "nak needs a percentage 0-100 and optional receiver IDs";
    // Order matters: "nak 20 7" then "nak 5" leaves every receiver at 5, while the reverse order
    // leaves receiver 7 at 20 and the others at 5.
    if (w.size() == 2) {
      // All receivers: the ones named before take this rate too.
      s.nakPercent = static_cast<uint32_t>(a);
      s.nakPercentOf.clear();
    }
    for (std::size_t i = 2; i < w.size(); ++i) {
      if (!num(i, 1, 255, b)) return "node IDs are 1-255";
      s.nakPercentOf[static_cast<uint8_t>(b)] = static_cast<uint32_t>(a);
    }
  } else if (k == "tries") {
    if (w.size() != 2 || !num(1, 1, 1000, a)) return "tries needs a count 1-1000";
    s.giveUpTries = static_cast<uint32_t>(a);
  } else if (k == "packets" || k == "broadcast" || k == "long") {
    if (w.size() != 2 || !num(1, 0, 100, a)) return k + " needs a percentage 0-100";
    (k == "packets" ? s.packetPercent : k == "broadcast" ? s.broadcastPercent : s.longPercent) =
        static_cast<uint32_t>(a);
  } else if (k == "length") {
    // The comparison of a and b comes last, when both are known to hold this line's numbers. Equal
    // values are accepted and give a fixed length.
    if (w.size() != 3 || !num(1, 1, 253, a) || !num(2, 1, 253, b) || a > b)
      return "length needs min and max 1-253";
    s.minLength = static_cast<uint32_t>(a);
    s.maxLength = static_cast<uint32_t>(b);
  } else if (k == "extender") {
    if (w.size() != 2 || !num(1, 0, 1, a)) return "extender needs 0 or 1";
    s.extenderBox = a != 0;
  } else if (k == "driver-version" || k == "fpga-version" || k == "hardware-version" || k == "firmware-version") {
    if (w.size() != 2 || !num(1, 0, 0xFFFF, a)) return k + " needs a version 0-0xFFFF";
    auto& v = k == "driver-version" ? s.identity.driverVersion
              : k == "fpga-version" ? s.identity.fpgaVersion
              : k == "hardware-version" ? s.identity.hardwareVersion : s.identity.firmwareVersion;
    v = static_cast<uint16_t>(a);
  } else if (k == "pace") {
    if (w.size() != 2 || !num(1, 1, 100, a)) return "pace needs a factor 1-100";
    s.pace = static_cast<uint32_t>(a);
  } else if (k == "serial") {
    // Words are split at white space and cut at '#', so a serial can contain neither. A word is
    // never empty, which leaves just the upper length to test.
    if (w.size() != 2 || w[1].size() > 31) return "serial needs a text of 1-31 characters";
    s.identity.serial = w[1];
  } else if (k == "busy") {
    if (w.size() != 2 || !num(1, 0, 1, a)) return "busy needs 0 or 1";
    s.identity.busy = a != 0;
  } else if (k == "tuple") {
    static const std::map<std::string, TupleBlock, std::less<>> kinds = {
        {"present", TupleBlock::Present}, {"noversion", TupleBlock::NoVersion}, {"absent", TupleBlock::Absent}};
    // A wrong word count is mapped to end(), so it gets the same error as an unknown name.
    const auto it = w.size() == 2 ? kinds.find(w[1]) : kinds.end();
    if (it == kinds.end()) return "tuple needs present, noversion or absent";
    s.identity.tuple = it->second;
  } else if (k == "fpga-image") {
    static const std::map<std::string, ImageAcceptance, std::less<>> kinds = {
        {"own", ImageAcceptance::Own}, {"any", ImageAcceptance::Any}, {"refuse", ImageAcceptance::Refuse}};
    const auto it = w.size() == 2 ? kinds.find(w[1]) : kinds.end();
    if (it == kinds.end()) return "fpga-image needs own, any or refuse";
    s.identity.image = it->second;
  } else if (k == "error") {
    // Pointers to members let one assignment serve all the kinds: "error crc 500" sets errors.crc
    // to 500 and leaves the other rates alone.
    static const std::map<std::string, uint32_t ErrorRates::*, std::less<>> rates = {
        {"crc", &ErrorRates::crc},         {"alertburst", &ErrorRates::alertBurst},
        {"itt-did", &ErrorRates::ittDid},  {"fbe-did", &ErrorRates::fbeDid},
        {"unknown", &ErrorRates::unknown}, {"ack-timeout", &ErrorRates::ackTimeout},
        {"nak-timeout", &ErrorRates::nakTimeout}};
    // Clears the built-in rates too. Put before "error crc 500" it leaves crc as the sole random
    // error; put after it, it wipes that rate as well.
    if (w.size() == 2 && w[1] == "none") {
      s.errors = {};
      return "";
    }
    if (w.size() != 3) return "error needs a kind and a rate per million";
    auto it = rates.find(w[1]);
    if (it == rates.end()) return "unknown error kind '" + w[1] + "'";
    if (!num(2, 0, 1'000'000, a)) return "error rate is 0-1000000 per million";
    s.errors.*(it->second) = static_cast<uint32_t>(a);
  } else if (k == "at") {
    if (w.size() < 3 || !num(1, 0, 1ull << 40, a)) return "at needs a time in ms and an event";
    // Fields the event does not use keep their defaults, such as count 1 and node 0.
    TimelineEvent e;
    e.atMs = a;
    const std::string& ev = w[2];
    const std::size_t n = w.size();
    // n counts "at", the time and the event name, so 3 words mean no value and 4 mean one value.
    if (auto it = SimpleEvents().find(ev); it != SimpleEvents().end()) {
      if (n != 3) return ev + " takes no value";
      e.kind = it->second;
    } else if (ev == "join" || ev == "leave") {
      if (n != 4 || !num(3, 1, 255, b)) return ev + " needs a node ID 1-255";
      e.kind = ev == "join" ? EventKind::Join : EventKind::Leave;
      e.node = static_cast<uint32_t>(b);
    } else if (ev == "silence") {
      if (n != 4 || !num(3, 1, 3'600'000, b)) return "silence needs a duration in ms";
      e.kind = EventKind::Silence;
      e.value = static_cast<uint32_t>(b);
    } else if (ev == "extender" || ev == "busy") {
      if (n != 4 || !num(3, 0, 1, b)) return ev + " needs 0 or 1";
      e.kind = ev == "busy" ? EventKind::Busy : EventKind::Extender;
      e.value = static_cast<uint32_t>(b);
    } else if (ev == "extin") {
      if (n != 4 || !num(3, 0, 3, b)) return "extin needs input bits 0-3";
      e.kind = EventKind::ExtIn;
      e.value = static_cast<uint32_t>(b);
    } else if (ev == "bitrate-report") {
      if (n != 4 || !num(3, 0, 0xFFFF, b)) return "bitrate-report needs a code";
      e.kind = EventKind::BitRateReport;
      e.value = static_cast<uint32_t>(b);
    } else if (ev == "badblock") {
      if (n != 4 || !num(3, 0, 0xFFFF, b)) return "badblock needs a length";
      e.kind = EventKind::BadBlock;
      e.value = static_cast<uint32_t>(b);
    } else if (ev == "fault") {
      uint64_t fn = 0, st = 0, cnt = 1;
      // The word count is tested first, which makes w[5] valid to read. "at 500 fault 30 0x5
      // completion 3" gives atMs 500, function 30, value 5, phase Completion and count 3; without
      // the last word the count stays 1.
      if (n < 6 || n > 7 || !num(3, kFnGetDriverVersion, kFnGetVersions, fn) || !num(4, 0, 0xFFFFFFFF, st) ||
          (w[5] != "immediate" && w[5] != "completion") || (n == 7 && !num(6, 1, 1'000'000, cnt)))
        return "fault needs function 23-44, status, immediate|completion [count]";
      e.kind = EventKind::Fault;
      e.function = static_cast<uint32_t>(fn);
      e.value = static_cast<uint32_t>(st);
      e.phase = w[5] == "immediate" ? DevicePhase::Immediate : DevicePhase::Completion;
      e.count = static_cast<uint32_t>(cnt);
    } else {
      return "unknown event '" + ev + "'";
    }
    s.timeline.push_back(e);
  } else {
    return "unknown keyword '" + k + "'";
  }
  return "";
}

}  // namespace

ScenarioParse ParseScenario(std::string_view text) {
  Scenario s = DefaultScenario();
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Blank and comment lines count too, so the number in an error matches the line in an editor.
    ++lineNo;
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string> words;
    // Extraction treats a carriage return as white space, so lines ending in CR LF parse the same.
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    std::string err = ParseLine(words, s);
    if (!err.empty()) return {std::nullopt, "line " + std::to_string(lineNo) + ": " + err};
    if (end == text.size()) break;
  }
  // std::unique removes just neighbouring duplicates, so the sort must come first: 7, 3, 7 becomes
  // 3, 7, 7 and then 3, 7.
  std::sort(s.nodes.begin(), s.nodes.end());
  s.nodes.erase(std::unique(s.nodes.begin(), s.nodes.end()), s.nodes.end());
  // A stable sort keeps events of the same millisecond in text order, so the text may list times
  // in any order and still decide ties.
  std::stable_sort(s.timeline.begin(), s.timeline.end(),
                   [](const TimelineEvent& x, const TimelineEvent& y) { return x.atMs < y.atMs; });
  return {s, ""};
}

ScenarioParse LoadScenarioFile(const std::string& path) {
  // One byte below 1 MiB, 1,048,575. Longer content is refused below as a whole instead of being
  // parsed in part.
  constexpr std::size_t kMaxBytes = (1u << 20) - 1;
  const FileBytes file = ReadFileBytes(path, kMaxBytes);
  if (file.status != ReadStatus::Ok) return {std::nullopt, "cannot open " + path};
  if (file.bytes.size() > kMaxBytes) return {std::nullopt, path + ": larger than 1 MiB"};
  ScenarioParse r = ParseScenario(
      std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
  if (!r.scenario) r.error = path + ": " + r.error;
  return r;
}

}  // namespace vx::emu
