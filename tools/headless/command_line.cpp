/*
 * Turns the arguments into a CommandLine in two steps: a loop reads them from left to right up to
 * the first error, then the combinations are checked, so options may stand before or after the
 * file name. Nothing is printed or thrown; a mistake comes back as text in error. Callers must
 * look at error and help first, because the other fields may then be only partly filled.
 */
#include "command_line.h"

#include <charconv>

namespace vx {

namespace {

// The longest span: a day of a week's hours would do, a year's seconds is
// far more than any run and far from any overflow.
constexpr int kMaxSeconds = 366 * 24 * 3600;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A whole positive number of seconds, digits only.
bool ParseSeconds(const std::string& text, int& seconds) {
  // from_chars alone would accept a minus sign and stop quietly at the first odd character, so
  // "-5" and "5s" are turned away here.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  int value = 0;
  // Digits too large for an int, such as "99999999999", give an error code here; "40000000" fits
  // an int but exceeds the limit of 31622400 below.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value <= 0 || value > kMaxSeconds) return false;
  seconds = value;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  std::size_t i = 0;
  // Recognised in first place only; anywhere later it is an unknown option.
  if (!args.empty() && args[0] == "--check-arguments") {
    c.checkOnly = true;
    i = 1;
  }
  bool optionsEnd = false;
  std::vector<std::string> files;
  for (; i < args.size() && c.error.empty(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument count as file names, and after "--" so does "-x".
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      files.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      c.help = true;
    } else if (a == "--fast") {
      c.fast = true;
    } else if (a == "--seconds" || a == "--record") {
      if (i + 1 >= args.size()) {
        c.error = "option " + a + " needs a value";
        break;
      }
      // The next argument is the value whatever it looks like: "--seconds --fast" fails as a bad
      // number. The increment keeps the loop from reading it again.
      const std::string& value = args[++i];
      if (a == "--record") {
        if (value.empty()) c.error = "option --record needs a file name, not an empty one";
        c.recordFile = value;
      } else if (!ParseSeconds(value, c.seconds)) {
        c.error = "option --seconds needs a whole positive number of seconds, not " + Quoted(value);
      }
    } else {
      c.error = "unknown option " + Quoted(a);
    }
  }
  // Help skips the checks below, so two file names with --help still give the help.
  if (!c.error.empty() || c.help) return c;
  if (files.size() > 1) {
    c.error = "one record file to replay at most, not " + Quoted(files[0]) + " and " + Quoted(files[1]);
  } else if (files.size() == 1) {
    c.replayFile = files[0];
    if (c.replayFile.empty()) c.error = "the record file to replay has an empty name";
  }
  if (!c.error.empty()) return c;
  if (!c.replayFile.empty() && !c.recordFile.empty()) {
    c.error = "option --record cannot be used with a replay (" + Quoted(c.replayFile) + "): a replay records nothing";
  } else if (c.replayFile.empty() && c.fast) {
    c.error = "option --fast is for a replay: name the record file to replay";
  }
  return c;
}

std::string UsageText(bool details) {
  std::string text = "usage: velmorantix-headless [--seconds N] [--record FILE] [--fast] [RECORD-FILE]\n";
  if (!details) return text;
  text +=
      "Captures from the adapter (or the adapter emulator) until Ctrl+C, or replays RECORD-FILE\n"
      "to its end, and prints what it sees once a second.\n"
      "  --seconds N    end after N seconds (a whole positive number), a capture or a replay\n"
      "  --record FILE  record the capture into FILE (a replay records nothing)\n"
      "  --fast         replay as fast as the file can be read, not at its own pace\n"
      "  --help         show this text\n"
      "File names are taken from the current folder. The program's own files go into its\n"
      "working folder: $VELMORANTIX_WORKDIR, by default the data folder.\n"
      "Exit status: 0 when the run did its work (to its end, for its span, or until Ctrl+C or a\n"
      "signal); 1 when an adapter error, a replay or record file fault or a lack of memory\n"
      "ended the run or kept it from starting; 2 for a usage error.\n";
  return text;
}

}  // namespace vx
