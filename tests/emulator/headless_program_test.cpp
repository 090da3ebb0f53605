// The program without windows, run as a user runs it: a capture from the
// emulated adapter stores its elements in the element ring and records the
// adapter's identity; a capture starts as the windows' connect does (bit-rate
// question, settings checked before they reach the adapter); a replay file
// that cannot be opened ends the program with the engine's message and a
// failure status; without a usable adapter the program says why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "files/parameter_file.h"
#include "files/record_file.h"
#include "support/address_limit.h"
#include "support/temp_folder.h"

namespace {

struct RunResult {
  int status = -1;
  std::string output;  // standard output and error
};

class HeadlessProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string runtime = dir_.File("run");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  }
  // Runs the program in the test's folder with its own home and XDG folders
  // (under an address-space limit in KiB, as `ulimit -v` sets it, when one is given).
  RunResult Run(const std::string& args, const std::string& env = "", unsigned long limitKib = 0) {
    const std::string d = dir_.Path().string();
    const std::string out = dir_.File("output.txt");
    const std::string limit = limitKib ? "ulimit -v " + std::to_string(limitKib) + " && " : std::string();
    const std::string command = "cd '" + d + "' && " + limit + "env HOME='" + d + "' XDG_DATA_HOME='" + d + "/data' XDG_CONFIG_HOME='" +
                                d + "/config' XDG_RUNTIME_DIR='" + d + "/run' " + env + " " + VX_HEADLESS_PROGRAM + " " +
                                args + " >'" + out + "' 2>&1";
    const int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const auto bytes = vx::test::ReadAll(out);
    r.output.assign(bytes.begin(), bytes.end());
    return r;
  }
  // The settings the program finds in its data folder.
  void WriteDefaultSettings(uint32_t bitRateIndex, uint32_t extTimeoutIndex) {
    const std::string folder = dir_.File("data") + "/Wexalithe-A/5.2";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    auto block = std::make_unique<S_PARAMETERS>();
    SetDefaultParameters(*block);
    block->BitRateIndex = bitRateIndex;
    block->ExtTimeoutIndex = extTimeoutIndex;
    ASSERT_TRUE(CParameterFile().Write(folder + "/default.qai", *block));
  }
  static std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  vx::test::TempFolder dir_;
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

TEST_F(HeadlessProgram, AReplayFileThatCannotBeOpenedFailsWithTheEnginesMessage) {
  const RunResult r = Run("--fast missing.qar");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Error: Simulationfile not opened"), std::string::npos) << r.output;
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
  // The launcher's preparation in a fresh home.
  const RunResult first = Run("--seconds 1 --record sample1.qar", "VELMORANTIX_EMULATOR=usb");
  ASSERT_EQ(first.status, 0) << first.output;
  S_PARAMETERS saved{};
  ASSERT_TRUE(CParameterFile().Read(dir_.File("data/Wexalithe-A/5.2/default.qai"), saved));
  S_PARAMETERS defaults{};
  SetDefaultParameters(defaults);
  EXPECT_EQ(vx::ParamText(saved.RecordFileName), vx::ParamText(defaults.RecordFileName));
  EXPECT_EQ(vx::ParamText(saved.SimulationFileName), "sample1.qar");
  EXPECT_EQ(saved.OperatingMode, defaults.OperatingMode);

  // sample1.qar is now the file chosen for replay: recording onto it is refused.
  const auto sample = vx::test::ReadAll(dir_.File("sample1.qar"));
  ASSERT_FALSE(sample.empty());
  const RunResult again = Run("--seconds 1 --record sample1.qar", "VELMORANTIX_EMULATOR=usb");
  EXPECT_EQ(again.status, 1) << again.output;
  EXPECT_NE(again.output.find("The record file is the simulation file"), std::string::npos) << again.output;
  EXPECT_EQ(vx::test::ReadAll(dir_.File("sample1.qar")), sample);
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
    if (r.status == 1) EXPECT_TRUE(short_) << r.output;
    toldShort = toldShort || short_;
  }
  EXPECT_TRUE(toldShort);
}

}  // namespace
