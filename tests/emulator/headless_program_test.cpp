// The program without windows, run as a user runs it: a capture from the
// emulated adapter stores its elements in the element ring and records the
// adapter's identity; a capture starts as the windows' connect does (bit-rate
// question, settings checked before they reach the adapter); a replay file
// that cannot be opened ends the program with the engine's message and a
// failure status; without a usable adapter the program says why. Every way
// to run it that the README gives: a capture for a span or until
// interrupted, into a record file, from either emulated adapter on the
// built-in network, a scenario or a played record file; a replay paced and
// unpaced; a bad command line; a plug-in registered with the register tool
// fed by the capture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "files/parameter_file.h"
#include "files/record_file.h"
#include "support/address_limit.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

namespace {

struct RunResult {
  int status = -1;
  std::string output;  // standard output and error
  std::string standardOutput;  // filled by RunApart only
};

class HeadlessProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string runtime = dir_.File("run");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  }
  // The command that runs a program in the test's folder with its own home
  // and XDG folders, its output into a file (under an address-space limit in
  // KiB, as `ulimit -v` sets it, when one is given).
  // It starts in the test's folder, or in start_ when a test sets it.
  std::string Command(const std::string& program, const std::string& args, const std::string& env,
                      const std::string& out, unsigned long limitKib = 0, const std::string& err = "") const {
    const std::string limit = limitKib ? "ulimit -v " + std::to_string(limitKib) + " && " : std::string();
    const std::string d = dir_.Path().string();
    const std::string here = start_.empty() ? d : start_;
    const std::string errors = err.empty() ? " 2>&1" : " 2>'" + err + "'";
    return "cd '" + here + "' && " + limit + "exec env HOME='" + d + "' XDG_DATA_HOME='" + d + "/data' XDG_CONFIG_HOME='" +
           d + "/config' XDG_RUNTIME_DIR='" + d + "/run' " + env + " " + program + " " + args + " >'" + out + "'" + errors;
  }
  RunResult RunProgram(const std::string& program, const std::string& args, const std::string& env = "",
                       unsigned long limitKib = 0) {
    const std::string out = dir_.File("output.txt");
    const int raw = std::system(Command(program, args, env, out, limitKib).c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.output = Text(out);
    return r;
  }
  RunResult Run(const std::string& args, const std::string& env = "", unsigned long limitKib = 0) {
    return RunProgram(VX_HEADLESS_PROGRAM, args, env, limitKib);
  }
  // The program without windows with its standard output apart: output
  // holds standard error only.
  RunResult RunApart(const std::string& args) {
    const std::string out = dir_.File("stdout.txt");
    const std::string err = dir_.File("stderr.txt");
    const int raw = std::system(Command(VX_HEADLESS_PROGRAM, args, "", out, 0, err).c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.standardOutput = Text(out);
    r.output = Text(err);
    return r;
  }
  // The program without windows started in the background (with signal
  // ignored, as nohup or a script's background job start it, when one is
  // given); its output goes to background.txt.
  pid_t Start(const std::string& args, const std::string& env, int ignoredSignal = 0) {
    const std::string command = Command(VX_HEADLESS_PROGRAM, args, env, dir_.File("background.txt"));
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (ignoredSignal != 0) ::signal(ignoredSignal, SIG_IGN);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
  // Waits (bounded) until the background program's output holds what.
  bool WaitForOutput(const std::string& what) {
    for (int i = 0; i < 600; ++i) {
      if (Text(dir_.File("background.txt")).find(what) != std::string::npos) return true;
      ::usleep(100'000);
    }
    return false;
  }
  // Sends the background program a signal and waits (bounded) for its end;
  // its exit status, -1 when it was killed or did not end (then it is killed).
  static int EndBySignal(pid_t pid, int signo) {
    ::kill(pid, signo);
    int raw = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // Ends the background program as Ctrl+C does; its exit status.
  static int Interrupt(pid_t pid) { return EndBySignal(pid, SIGINT); }
  static std::string Text(const std::string& path) {
    const auto bytes = vx::test::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
  }
  // The settings the program finds in its data folder.
  void WriteDefaultSettings(uint32_t bitRateIndex, uint32_t extTimeoutIndex, bool ittCapture = false,
                            bool firstNodeIttCapture = false) {
    const std::string folder = dir_.File("data") + "/Wexalithe-A/5.2";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    auto block = std::make_unique<S_PARAMETERS>();
    SetDefaultParameters(*block);
    block->BitRateIndex = bitRateIndex;
    block->ExtTimeoutIndex = extTimeoutIndex;
    block->IttAlwaysOn = ittCapture ? 1 : 0;
    block->IttFirstNodeAlwaysOn = firstNodeIttCapture ? 1 : 0;
    ASSERT_TRUE(CParameterFile().Write(folder + "/default.qai", *block));
  }
  void WriteText(const std::string& name, const std::string& text) {
    vx::test::WriteAll(dir_.File(name), std::vector<uint8_t>(text.begin(), text.end()));
  }
  // The last figure the status lines give after a label ("PAC 1,234").
  static uint64_t LastFigure(const std::string& output, const std::string& label) {
    const std::regex figure(label + " ([0-9,]+)");
    std::string last = "0";
    for (auto it = std::sregex_iterator(output.begin(), output.end(), figure); it != std::sregex_iterator(); ++it)
      last = (*it)[1];
    last.erase(std::remove(last.begin(), last.end(), ','), last.end());
    return std::stoull(last);
  }
  static std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The names in a folder, sorted.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  vx::test::TempFolder dir_;
  std::string start_;  // the folder the program starts in; empty: dir_
};

TEST_F(HeadlessProgram, WithoutAUsableAdapterItSaysWhyWithoutAStrayCaption) {
  // The emulated device's lock, held as by another instance.
  const std::string lockFolder = dir_.File("run") + "/velmorantix";
  ASSERT_EQ(::mkdir(lockFolder.c_str(), 0700), 0);
  const int lock = ::open((lockFolder + "/velmoran-usb.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const struct {
    const char* env;
    const char* told;
  } cases[] = {
      {"", "VEL MORANTIX device not found or started!"},
      {"VELMORANTIX_EMULATOR=usb", "No free VELMORAN device found to connect to."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    const RunResult r = Run("--seconds 1", c.env);
    EXPECT_EQ(r.status, 1) << r.output;
    const std::vector<std::string> lines = Lines(r.output);
    const auto told = std::find(lines.begin(), lines.end(), c.told);
    ASSERT_NE(told, lines.end()) << r.output;
    ASSERT_NE(told + 1, lines.end()) << r.output;
    EXPECT_EQ(*(told + 1), "Information: Simulation mode only!");
    for (const std::string& line : lines) EXPECT_NE(line.rfind(": ", 0), 0u) << line;
  }
  ::close(lock);
}

// A runtime folder that is not private (open to others, a link, not a
// folder) is the one thing said: neither the plug-ins' pipe error nor the
// emulator's choice nor a device search follows it.
TEST_F(HeadlessProgram, ARefusedRuntimeFolderIsTheOneThingSaid) {
  const std::string folder = dir_.File("run") + "/velmorantix";
  const std::string elsewhere = dir_.File("elsewhere");
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  const struct {
    const char* name;
    std::string make;
    const char* why;
  } cases[] = {
      {"open to others", "mkdir -m 0755 '" + folder + "' && chmod 0755 '" + folder + "'",
       "open to other users (mode is not 0700)"},
      {"a link", "ln -s '" + elsewhere + "' '" + folder + "'", "a link"},
      {"a file", "touch '" + folder + "'", "not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && " + c.make).c_str()), 0);
    const RunResult r = Run("--seconds 1 --record capture.qar", "VELMORANTIX_EMULATOR=usb");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(Lines(r.output), std::vector<std::string>{"Error: The runtime folder is not private (" + folder + ": " +
                                                        c.why +
                                                        "): plug-ins cannot connect and the adapter emulator cannot "
                                                        "be used."});
  }
  ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST_F(HeadlessProgram, ACaptureStartsAsTheWindowsConnectDoes) {
  // The network runs at 2.5 MBit/s: the wrong setting is offered the detected
  // rate (taken without anyone to ask), as by the windows' connect.
  WriteDefaultSettings(5, 0);
  RunResult r = Run("--seconds 1", "VELMORANTIX_EMULATOR=usb");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Warning: Wrong bit rate set.\nDetected:  2.5 MBit/s\nUse detected? [Yes]"),
            std::string::npos) << r.output;

  // A time-out extension no adapter knows is refused before it is sent.
  WriteDefaultSettings(2, 7);
  r = Run("--seconds 1", "VELMORANTIX_EMULATOR=usb");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Error: Time-out extension index 7 is out of range (0 to 3).\n"
                          "Choose a time-out extension in the settings."),
            std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(" elements "), std::string::npos) << r.output;  // no run, no status line
}

// A file named on the command line that cannot be used is told with its full
// path and the reason before anything starts: the working folder is not even
// made.
TEST_F(HeadlessProgram, ANamedFileThatCannotBeUsedIsToldWithItsPathAndTheReason) {
  ASSERT_TRUE(vx::test::MakeFifo(dir_.File("fifo.qar")));
  ASSERT_EQ(::mkdir(dir_.File("folder.qar").c_str(), 0700), 0);
  const std::string d = dir_.Path().string();
  const struct {
    const char* args;
    std::string told;
  } cases[] = {
      {"--fast missing.qar", "Cannot replay \"" + d + "/missing.qar\": No such file or directory"},
      {"./sub/../missing.qar", "Cannot replay \"" + d + "/missing.qar\": No such file or directory"},
      {"fifo.qar", "Cannot replay \"" + d + "/fifo.qar\": Not a regular file"},
      {"folder.qar", "Cannot replay \"" + d + "/folder.qar\": Not a regular file"},
      {"--record folder.qar", "Cannot record into \"" + d + "/folder.qar\": Not a regular file"},
      {"--record fifo.qar", "Cannot record into \"" + d + "/fifo.qar\": Not a regular file"},
      {"--record nofolder/capture.qar", "Cannot record into \"" + d + "/nofolder/capture.qar\": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = Run(c.args, "VELMORANTIX_EMULATOR=usb");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output, c.told + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.File("data")));
  }
}

TEST_F(HeadlessProgram, ACaptureFillsTheElementRingAndRecordsTheAdaptersIdentity) {
  const RunResult r = Run("--seconds 2 --record capture.qar", "VELMORANTIX_EMULATOR=usb");
  ASSERT_EQ(r.status, 0) << r.output;
  // The last status line counts the elements in the ring.
  const std::regex count("elements (\\d+)");
  std::string last;
  for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), count);
       it != std::sregex_iterator(); ++it)
    last = (*it)[1];
  ASSERT_FALSE(last.empty()) << r.output;
  EXPECT_GT(std::stoul(last), 0u) << r.output;

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(dir_.File("capture.qar").c_str(), "rb"), &std::fclose);
  ASSERT_TRUE(file);
  S_FILE_INFO info{};
  vx::NodeMapTable nodeMap{};
  ASSERT_TRUE(vx::ParseRecordFileHeader(file.get(), info, nodeMap));
  EXPECT_EQ(info.Serial, 24900042u);  // the emulated USB adapter's
  EXPECT_NE(info.DriverVersion, 0);
  EXPECT_NE(info.FpgaVersion, 0);
  EXPECT_NE(info.HardwareVersion, 0);
}

TEST_F(HeadlessProgram, TheFirstStartsSampleRecordingKeepsTheSettingsAndIsNeverRecordedOver) {
  // The launcher's preparation in a fresh home: the sample goes into the
  // working folder, named with its full path.
  const std::string sampleFile = dir_.File("data/Wexalithe-A/5.2/sample1.qar");
  ASSERT_TRUE(std::filesystem::create_directories(dir_.File("data/Wexalithe-A/5.2")));
  const RunResult first = Run("--seconds 1 --record '" + sampleFile + "'", "VELMORANTIX_EMULATOR=usb");
  ASSERT_EQ(first.status, 0) << first.output;
  S_PARAMETERS saved{};
  ASSERT_TRUE(CParameterFile().Read(dir_.File("data/Wexalithe-A/5.2/default.qai"), saved));
  S_PARAMETERS defaults{};
  SetDefaultParameters(defaults);
  EXPECT_EQ(vx::ParamText(saved.RecordFileName), vx::ParamText(defaults.RecordFileName));
  EXPECT_EQ(vx::ParamText(saved.SimulationFileName), "sample1.qar");
  EXPECT_EQ(saved.OperatingMode, defaults.OperatingMode);

  // sample1.qar is now the file chosen for replay: recording onto it is refused.
  const auto sample = vx::test::ReadAll(sampleFile);
  ASSERT_FALSE(sample.empty());
  const RunResult again = Run("--seconds 1 --record '" + sampleFile + "'", "VELMORANTIX_EMULATOR=usb");
  EXPECT_EQ(again.status, 1) << again.output;
  EXPECT_NE(again.output.find("The record file is the simulation file"), std::string::npos) << again.output;
  EXPECT_EQ(vx::test::ReadAll(sampleFile), sample);
}

TEST_F(HeadlessProgram, ARecordFilePlayedByTheEmulatorIsCapturedWithTheBitRateOfItsHeader) {
  // A capture of a 10 MBit/s network: the program takes the detected rate.
  WriteText("fast.txt", "bitrate 0\nnodes 3 7 12 25\npackets 60\n");
  RunResult r = Run("--seconds 1 --record played.qar", "VELMORANTIX_EMULATOR=usb:fast.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_GT(LastFigure(r.output, "PAC"), 0u) << r.output;

  // Played back by either adapter, with the settings at 2.5 MBit/s: the
  // adapter detects the rate the file's header names, and the capture
  // delivers the file's packets.
  for (const char* variant : {"usb", "pci"}) {
    SCOPED_TRACE(variant);
    WriteDefaultSettings(2, 0);
    r = Run("--seconds 1", std::string("VELMORANTIX_EMULATOR=") + variant + ":" + dir_.File("played.qar"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Unspecified bit rate"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Warning: Wrong bit rate set.\nDetected:  10 MBit/s\nUse detected? [Yes]"),
              std::string::npos) << r.output;
    EXPECT_GT(LastFigure(r.output, "PAC"), 0u) << r.output;
    EXPECT_GT(LastFigure(r.output, "elements"), 0u) << r.output;
  }
}

TEST_F(HeadlessProgram, AReconfigurationCapturedWithTokenPassesShowsAnExtendedTimeoutOnlyWhereThereIsOne) {
  const char* kBox = "Error: Detected node with different ext. timeout settings";
  const struct {
    int network;  // the network's time-out index
    int setting;  // the settings' time-out index
    bool reported;
  } cases[] = {{0, 0, false}, {1, 1, false}, {1, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("network " + std::to_string(c.network) + ", setting " + std::to_string(c.setting));
    WriteText("net.txt", "nodes 3 7 12\nerror none\ntimeout " + std::to_string(c.network) + "\nat 100 recon\n");
    WriteDefaultSettings(2, static_cast<uint32_t>(c.setting), true);
    const RunResult r = Run("--seconds 1", "VELMORANTIX_EMULATOR=usb:net.txt");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_GT(LastFigure(r.output, "ITT"), 0u) << r.output;
    EXPECT_EQ(r.output.find(kBox) != std::string::npos, c.reported) << r.output;
  }
}

TEST_F(HeadlessProgram, ARecordFileReplaysPacedAndUnpaced) {
  RunResult r = Run("--seconds 1 --record capture.qar", "VELMORANTIX_EMULATOR=usb");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* args : {"--fast capture.qar", "capture.qar"}) {
    SCOPED_TRACE(args);
    r = Run(args);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Replaying " + dir_.File("capture.qar") + "\n"), std::string::npos) << r.output;
    EXPECT_GT(LastFigure(r.output, "PAC"), 0u) << r.output;
    EXPECT_GT(LastFigure(r.output, "elements"), 0u) << r.output;
  }
}

// Every usage error names what was wrong and ends with 2 before anything
// starts; --help shows the usage on standard output and ends with 0.
TEST_F(HeadlessProgram, ABadCommandLineIsRefusedNamingWhatWasWrong) {
  const struct {
    const char* args;
    const char* told;
  } cases[] = {
      {"--bogus", "unknown option \"--bogus\""},
      {"--seconds=5", "unknown option \"--seconds=5\""},
      {"--seconds", "option --seconds needs a value"},
      {"--record", "option --record needs a value"},
      {"--seconds abc", "option --seconds needs a whole positive number of seconds, not \"abc\""},
      {"--seconds -3", "option --seconds needs a whole positive number of seconds, not \"-3\""},
      {"--seconds 3O", "option --seconds needs a whole positive number of seconds, not \"3O\""},
      {"--seconds 0", "option --seconds needs a whole positive number of seconds, not \"0\""},
      {"--seconds 99999999999", "option --seconds needs a whole positive number of seconds, not \"99999999999\""},
      {"--seconds ''", "option --seconds needs a whole positive number of seconds, not \"\""},
      {"a.qar b.qar", "one record file to replay at most, not \"a.qar\" and \"b.qar\""},
      {"--record x.qar a.qar", "option --record cannot be used with a replay (\"a.qar\"): a replay records nothing"},
      {"--fast", "option --fast is for a replay: name the record file to replay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = RunApart(c.args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(r.output, std::string("velmorantix-headless: ") + c.told +
                            "\nusage: velmorantix-headless [--seconds N] [--record FILE] [--fast] [RECORD-FILE]\n");
    EXPECT_EQ(r.standardOutput, "");
    EXPECT_FALSE(std::filesystem::exists(dir_.File("data")));
  }
  for (const char* args : {"--help", "-h", "--seconds 5 --help"}) {
    SCOPED_TRACE(args);
    const RunResult r = RunApart(args);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.standardOutput.rfind("usage: velmorantix-headless [--seconds N]", 0), 0u) << r.standardOutput;
    EXPECT_NE(r.standardOutput.find("Exit status: 0 "), std::string::npos) << r.standardOutput;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("data")));
  }
  // The launcher's check: 0 only for arguments that ask for a run; nothing
  // is said and nothing started.
  const struct {
    const char* args;
    int status;
  } checks[] = {{"", 0}, {"--seconds 5 --record x.qar", 0}, {"--fast x.qar", 0},
                {"--help", 2}, {"--seconds abc", 2}, {"a.qar b.qar", 2}};
  for (const auto& c : checks) {
    SCOPED_TRACE(c.args);
    const RunResult r = RunApart(std::string("--check-arguments ") + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.output + r.standardOutput, "");
  }
}

// Files named on the command line are taken from the folder the program is
// started from; the program's own files (the emulator's images, the node
// map, the settings, the log) go into its working folder, never there.
TEST_F(HeadlessProgram, NamedFilesAreTheCallersAndTheStartFolderGetsNoneOfTheProgramsFiles) {
  start_ = dir_.File("start");
  ASSERT_EQ(::mkdir(start_.c_str(), 0700), 0);
  RunResult r = Run("--seconds 1 --record capture.qar", "VELMORANTIX_EMULATOR=usb");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Capturing for 1 s into " + start_ + "/capture.qar\n"), std::string::npos) << r.output;
  r = Run("--fast capture.qar");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Replaying " + start_ + "/capture.qar\n"), std::string::npos) << r.output;
  EXPECT_GT(LastFigure(r.output, "PAC"), 0u) << r.output;
  EXPECT_EQ(Names(start_), std::vector<std::string>{"capture.qar"});
  const std::vector<std::string> own = Names(dir_.File("data/Wexalithe-A/5.2"));
  for (const char* name : {"arc035.rbf", "arc249.rbf", "nodemap.qan", "default.qai"}) {
    EXPECT_NE(std::find(own.begin(), own.end(), name), own.end()) << name;
  }
  // VELMORANTIX_WORKDIR names another working folder.
  const std::string work = dir_.File("work");
  r = Run("--seconds 1", "VELMORANTIX_EMULATOR=usb VELMORANTIX_WORKDIR='" + work + "'");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(std::filesystem::exists(work + "/nodemap.qan"));
  EXPECT_EQ(Names(start_), std::vector<std::string>{"capture.qar"});
}

// A replay runs for its span when one is given: a second of a longer file.
TEST_F(HeadlessProgram, AReplayForASpanEndsBeforeItsFileEnds) {
  RunResult r = Run("--seconds 4 --record capture.qar", "VELMORANTIX_EMULATOR=usb");
  ASSERT_EQ(r.status, 0) << r.output;
  r = Run("--fast capture.qar");
  ASSERT_EQ(r.status, 0) << r.output;
  const uint64_t whole = LastFigure(r.output, "PAC");
  r = Run("--seconds 1 capture.qar");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Replaying " + dir_.File("capture.qar") + " for 1 s\n"), std::string::npos) << r.output;
  const uint64_t part = LastFigure(r.output, "PAC");
  EXPECT_GT(part, 0u) << r.output;
  EXPECT_LT(part, whole) << r.output;
}

// The exit status tells whether the run did its work: an adapter error or a
// faulty stream that ends a capture ends with 1 after the run's end.
TEST_F(HeadlessProgram, ARunThatAFaultCutsShortEndsWithFailure) {
  const struct {
    const char* scenario;
    const char* told;
  } cases[] = {
      {"at 500 fault 30 0xE0050446 completion 1\n", "Error: Invalid signal input to hardware"},
      {"at 500 badblock 6\n", "Error: Detected fatal VEL MORANTIX event stream error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    WriteText("faults.txt", c.scenario);
    const RunResult r = Run("--seconds 30", "VELMORANTIX_EMULATOR=usb:faults.txt");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.told), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Run finished."), std::string::npos) << r.output;
  }
  // A run that memory cuts short exits 1 as well: AddressLimitRuns runs both
  // programs under address-space limits and checks that exit 0 comes only
  // with a run that did its work.
}

// A figure that is not known reads "n.a.": without ITT capture the ITTs are
// not counted, without the first node's ITTs the active nodes not known.
TEST_F(HeadlessProgram, FiguresThatAreNotKnownReadNotAvailable) {
  const struct {
    bool itt;
    bool firstNodeItt;
    const char* figures;  // the nodes and ITT figures of a status line during the run
  } cases[] = {
      {false, false, "nodes n.a.  ITT n.a. "},
      {true, false, "nodes n.a.  ITT [1-9][0-9,]* "},
      {true, true, "nodes +[1-9][0-9]*  ITT [1-9][0-9,]* "},
      {false, true, "nodes +[1-9][0-9]*  ITT n.a. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.figures);
    WriteDefaultSettings(2, 0, c.itt, c.firstNodeItt);
    const RunResult r = Run("--seconds 3", "VELMORANTIX_EMULATOR=usb");
    EXPECT_EQ(r.status, 0) << r.output;
    // The status line during the run (the run's end leaves no active nodes).
    const std::vector<std::string> lines = Lines(r.output);
    const auto during = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.find(" elements ") != std::string::npos; });
    ASSERT_NE(during, lines.end()) << r.output;
    EXPECT_TRUE(std::regex_search(*during, std::regex(c.figures))) << *during;
  }
}

TEST_F(HeadlessProgram, ACaptureWithoutASpanRunsUntilInterruptedAndEndsWhole) {
  const pid_t pid = Start("", "VELMORANTIX_EMULATOR=usb");
  ASSERT_GT(pid, 0);
  const bool capturing = WaitForOutput("Capturing until Ctrl+C") && WaitForOutput(" elements ");
  EXPECT_EQ(Interrupt(pid), 0);
  const std::string output = Text(dir_.File("background.txt"));
  ASSERT_TRUE(capturing) << output;
  EXPECT_NE(output.find("Run finished."), std::string::npos) << output;
  EXPECT_GT(LastFigure(output, "PAC"), 0u) << output;
  S_PARAMETERS saved{};
  EXPECT_TRUE(CParameterFile().Read(dir_.File("data/Wexalithe-A/5.2/default.qai"), saved)) << output;
}

TEST_F(HeadlessProgram, APluginRegisteredWithTheToolReceivesTheCapture) {
  // Registered in the user's registry file, connecting on its own.
  RunResult r = RunProgram(VX_PLUGIN_REGISTER_PROGRAM, std::string("add Sample --program ") + VX_PLUGIN_SAMPLE_PROGRAM +
                                                           " --friendly Sample --rights 0x3");
  ASSERT_EQ(r.status, 0) << r.output;
  r = RunProgram(VX_PLUGIN_REGISTER_PROGRAM, "list");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Sample\t"), std::string::npos) << r.output;

  const pid_t pid = Start("", "VELMORANTIX_EMULATOR=usb");
  ASSERT_GT(pid, 0);
  const bool capturing = WaitForOutput(" elements ");
  // The sample gives up after a minute at most.
  r = RunProgram("timeout 60 " + std::string(VX_PLUGIN_SAMPLE_PROGRAM), "--name Sample --close-after 50");
  EXPECT_EQ(Interrupt(pid), 0);
  ASSERT_TRUE(capturing) << Text(dir_.File("background.txt"));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("connected;"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("received 50 data messages"), std::string::npos) << r.output;

  r = RunProgram(VX_PLUGIN_REGISTER_PROGRAM, "remove Sample");
  EXPECT_EQ(r.status, 0) << r.output;
  r = RunProgram(VX_PLUGIN_REGISTER_PROGRAM, "list");
  EXPECT_EQ(r.output.find("Sample"), std::string::npos) << r.output;
}

// The sample plug-in as docs/plugins.md registers and runs it: its key name,
// the commands as written there (the checkout's build/ folder in this
// build's place), and the limit of the friendly name it states.
TEST_F(HeadlessProgram, TheSamplePluginRunsAsItsDocumentSays) {
  const std::string doc = Text(VX_PLUGIN_DOC);
  const auto commandWith = [&](const std::string& start) {
    for (const std::string& line : Lines(doc)) {
      const auto at = line.find(start);
      if (line.rfind("    ", 0) == 0 && at != std::string::npos) return line.substr(4);
    }
    return std::string();
  };
  const auto inThisBuild = [](std::string command) {
    const std::pair<std::string, std::string> places[] = {
        {"\"$PWD/build/tools/plugin-sample/velmorantix-plugin-sample\"", VX_PLUGIN_SAMPLE_PROGRAM},
        {"build/tools/plugin-sample/velmorantix-plugin-sample", VX_PLUGIN_SAMPLE_PROGRAM},
        {"build/tools/plugin-register/velmorantix-plugin-register", VX_PLUGIN_REGISTER_PROGRAM}};
    for (const auto& [written, here] : places) {
      if (const auto at = command.find(written); at != std::string::npos) command.replace(at, written.size(), here);
    }
    return command;
  };
  const std::string add = commandWith("velmorantix-plugin-register add VelmorantixSample ");
  const std::string run = commandWith("build/tools/plugin-sample/velmorantix-plugin-sample --");
  ASSERT_FALSE(add.empty()) << "no registration of the sample in the document";
  ASSERT_FALSE(run.empty()) << "no run of the sample in the document";

  RunResult r = RunProgram(inThisBuild(add), "");
  ASSERT_EQ(r.status, 0) << add << "\n" << r.output;
  const pid_t pid = Start("", "VELMORANTIX_EMULATOR=usb");
  ASSERT_GT(pid, 0);
  const bool capturing = WaitForOutput(" elements ");
  r = RunProgram("timeout 60 " + inThisBuild(run), "");  // it gives up after a minute at most
  EXPECT_EQ(Interrupt(pid), 0);
  ASSERT_TRUE(capturing) << Text(dir_.File("background.txt"));
  EXPECT_EQ(r.status, 0) << run << "\n" << r.output;
  EXPECT_EQ(r.output.rfind("connected; run state ", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("received 100 data messages"), std::string::npos) << r.output;

  // The friendly name: 10 characters are taken, 11 are refused.
  const struct {
    const char* friendly;
    int status;
  } names[] = {{"TenLetters", 0}, {"ElevenChars", 1}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.friendly);
    r = RunProgram(VX_PLUGIN_REGISTER_PROGRAM, std::string("add Other --program /opt/other/plugin --friendly ") + n.friendly);
    EXPECT_EQ(r.status, n.status) << r.output;
    if (n.status != 0) {
      EXPECT_EQ(r.output.rfind("friendly name: 1 to 10 characters;", 0), 0u) << r.output;
    }
  }
}

TEST_F(HeadlessProgram, EitherEmulatedAdapterCapturesTheBuiltInNetwork) {
  const struct {
    const char* variant;
    const char* serial;
  } cases[] = {{"usb", "Adapter serial 24900042"}, {"pci", "Adapter serial 3500042"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    const RunResult r = Run("--seconds 1", std::string("VELMORANTIX_EMULATOR=") + c.variant);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(c.serial), std::string::npos) << r.output;
    EXPECT_GT(LastFigure(r.output, "PAC"), 0u) << r.output;
  }
}

TEST_F(HeadlessProgram, ACaptureEndedBySignalClosesItsRecordFileWhole) {
  using namespace std::chrono_literals;
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signo);
    const std::string file = dir_.File("capture.qar");
    std::remove(file.c_str());
    const pid_t pid = Start("--record capture.qar", "VELMORANTIX_EMULATOR=usb");
    ASSERT_GE(pid, 0);
    // Capturing: the file holds more than its header.
    const auto grown = [&] {
      struct stat st {};
      return ::stat(file.c_str(), &st) == 0 && st.st_size > 16 * 1024;
    };
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!grown() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(grown());
    EXPECT_EQ(EndBySignal(pid, signo), 0);
    // The file ends with the run's end time (four meta words 4..7).
    const std::vector<uint8_t> bytes = vx::test::ReadAll(file);
    ASSERT_GE(bytes.size(), 16u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(bytes[bytes.size() - 16 + 4 * i], ELEM_META);
      EXPECT_EQ(bytes[bytes.size() - 16 + 4 * i + 1], META_END_TIME_0 + i);
    }
  }
}

// A signal ignored when the program starts (nohup's SIGHUP, SIGINT in a
// script's background job) leaves the run going; another one ends it whole.
TEST_F(HeadlessProgram, ASignalIgnoredAtTheStartLeavesTheRunGoing) {
  using namespace std::chrono_literals;
  const struct {
    int ignored;
    int ending;
  } cases[] = {{SIGHUP, SIGTERM}, {SIGINT, SIGHUP}, {SIGTERM, SIGINT}};
  const auto statusLines = [&] {
    const std::regex status("^ *[0-9]+\\.[0-9] s  ");
    const std::vector<std::string> lines = Lines(Text(dir_.File("background.txt")));
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_search(l, status); });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ignored " << c.ignored << ", ended by " << c.ending);
    const std::string file = dir_.File("capture.qar");
    std::remove(file.c_str());
    std::remove(dir_.File("background.txt").c_str());  // the last case's lines
    // Bounded, so a failed check leaves no capture running.
    const pid_t pid = Start("--seconds 120 --record capture.qar", "VELMORANTIX_EMULATOR=usb", c.ignored);
    ASSERT_GE(pid, 0);
    ASSERT_TRUE(WaitForOutput("Capturing")) << Text(dir_.File("background.txt"));
    ::kill(pid, c.ignored);
    // The run goes on: three more status lines, the program still there.
    const auto atSignal = statusLines();
    int raw = 0;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (statusLines() < atSignal + 3 && std::chrono::steady_clock::now() < until) {
      if ((ended = ::waitpid(pid, &raw, WNOHANG) == pid)) break;
      std::this_thread::sleep_for(20ms);
    }
    const std::string output = Text(dir_.File("background.txt"));
    ASSERT_FALSE(ended) << "ended by the ignored signal:\n" << output;
    EXPECT_GE(statusLines(), atSignal + 3) << output;
    EXPECT_EQ(EndBySignal(pid, c.ending), 0);
    // Ended whole: the record file ends with the run's end time.
    const std::vector<uint8_t> bytes = vx::test::ReadAll(file);
    ASSERT_GE(bytes.size(), 16u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(bytes[bytes.size() - 16 + 4 * i], ELEM_META);
      EXPECT_EQ(bytes[bytes.size() - 16 + 4 * i + 1], META_END_TIME_0 + i);
    }
  }
}

// Under an address-space limit the program sizes its ring within it, and
// what it then cannot have (a thread, a buffer) it words and goes on: it
// never aborts.
TEST_F(HeadlessProgram, UnderAnAddressLimitItSaysWhatItCannotHaveAndNeverAborts) {
  if (!vx::test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  bool toldShort = false;
  for (const unsigned long kib : {40'000ul, 60'000ul, 100'000ul}) {
    SCOPED_TRACE(kib);
    const RunResult r = Run("--seconds 1 --record capture.qar", "VELMORANTIX_EMULATOR=usb", kib);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.output;
    const bool short_ = r.output.find("Not enough memory\n") != std::string::npos;
    if (r.status == 1) {
      EXPECT_TRUE(short_) << r.output;
    }
    toldShort = toldShort || short_;
  }
  EXPECT_TRUE(toldShort);
}

}  // namespace
