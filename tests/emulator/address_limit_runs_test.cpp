// Both programs under an address-space limit (as `prlimit --as` sets it),
// from 30 MiB to 300 MiB: a replay of a small record file made with the
// emulator, unpaced, and a capture of a second from the emulated adapter,
// with the default element ring and a ring of 10,000,000 elements in the
// settings. No run is ever ended by a signal (an abort is 134): each does
// its work or says what it could not have, and the program without windows
// exits 0 only when it did its work. The window program runs offscreen in a
// harness that presses "Connect" and "Exit" as a user does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "files/parameter_file.h"
#include "support/address_limit.h"
#include "support/temp_folder.h"

namespace {

struct Job {
  std::string program;  // "headless" or "window"
  unsigned mib = 0;
  bool capture = false;
  bool bigRing = false;
};

struct Outcome {
  int status = -1;  // exit status, or 128 + the signal that ended the program
  bool signaled = false;
  std::string output;
};

std::string Text(const std::string& path) {
  const auto bytes = vx::test::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// The last figure the status lines give after a label ("PAC 1,234"); -1 when none.
long long LastFigure(const std::string& output, const std::string& label) {
  const std::regex figure(label + " ([0-9,]+)");
  long long last = -1;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), figure); it != std::sregex_iterator(); ++it) {
    std::string digits = (*it)[1];
    std::erase(digits, ',');
    last = std::stoll(digits);
  }
  return last;
}

// The program's words, or under the tightest limits the loader's (the
// window program's libraries alone do not fit).
bool SaysWhatItCouldNotHave(const std::string& output) {
  return output.find("Not enough memory") != std::string::npos ||
         output.find("A thread could not be started") != std::string::npos ||
         output.find("error while loading shared libraries") != std::string::npos;
}

class AddressLimitRuns : public ::testing::Test {
 protected:
  // A fresh home for one run, with the settings of a 10,000,000-element ring
  // when asked for.
  std::string Home(std::size_t n, bool bigRing) {
    const std::string home = dir_.File("job" + std::to_string(n));
    const std::string settings = home + "/data/Wexalithe-A/5.2";
    EXPECT_EQ(std::system(("mkdir -p '" + settings + "' && mkdir -m 0700 '" + home + "/run'").c_str()), 0);
    if (bigRing) {
      auto block = std::make_unique<S_PARAMETERS>();
      SetDefaultParameters(*block);
      block->ApeBufferSize = 10'000'000;
      EXPECT_TRUE(CParameterFile().Write(settings + "/default.qai", *block));
    }
    return home;
  }

  std::string Command(const std::string& home, const std::string& program, const std::string& args,
                      const std::string& env, unsigned mib) const {
    const std::string limit = mib ? "ulimit -v " + std::to_string(mib * 1024) + " && " : std::string();
    // A run that hangs is ended after a bound (and then fails as ended by a signal).
    return "cd '" + home + "' && " + limit + "exec timeout -s KILL 120 env HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_CONFIG_HOME='" +
           home + "/config' XDG_RUNTIME_DIR='" + home + "/run' " + env + " " + program + " " + args + " >'" + home +
           "/output.txt' 2>&1";
  }

  // Runs the jobs, a few at a time.
  std::vector<Outcome> RunAll(const std::vector<Job>& jobs, const std::string& recordFile) {
    std::vector<Outcome> outcomes(jobs.size());
    std::vector<std::string> homes(jobs.size());
    std::map<pid_t, std::size_t> running;
    const auto reap = [&] {
      int raw = 0;
      const pid_t pid = ::waitpid(-1, &raw, 0);
      const auto it = running.find(pid);
      if (it == running.end()) return;
      Outcome& o = outcomes[it->second];
      o.signaled = WIFSIGNALED(raw);
      o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      o.output = Text(homes[it->second] + "/output.txt");
      running.erase(it);
    };
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const Job& job = jobs[i];
      homes[i] = Home(i, job.bigRing);
      std::string program = VX_HEADLESS_PROGRAM;
#ifdef VX_WINDOW_RUN_PROGRAM
      if (job.program == "window") program = VX_WINDOW_RUN_PROGRAM;
#endif
      std::string args;
      if (job.capture) args = "--seconds 1";
      else args = (job.program == "headless" ? "--fast '" : "'") + recordFile + "'";
      const std::string env = std::string(job.capture ? "VELMORANTIX_EMULATOR=usb" : "") +
                              (job.program == "window" ? " QT_QPA_PLATFORM=offscreen" : "");
      const std::string command = Command(homes[i], program, args, env, job.mib);
      while (running.size() >= kParallel) reap();
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      if (pid > 0) running[pid] = i;
    }
    while (!running.empty()) reap();
    return outcomes;
  }

  // The record file every replay plays, made by an unlimited capture.
  std::string MakeRecordFile() {
    const std::string home = Home(9999, false);
    const int raw = std::system(
        Command(home, VX_HEADLESS_PROGRAM, "--seconds 1 --record small.qar", "VELMORANTIX_EMULATOR=usb", 0).c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << Text(home + "/output.txt");
    return home + "/small.qar";
  }

  // Checks every run; writes the table of what each gave.
  void Check(const std::vector<Job>& jobs, const std::vector<Outcome>& outcomes, long long replayedPac) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const Job& j = jobs[i];
      const Outcome& o = outcomes[i];
      SCOPED_TRACE(j.program + (j.capture ? " capture " : " replay ") + std::to_string(j.mib) + " MiB" +
                   (j.bigRing ? " 10M ring" : ""));
      std::string said;
      for (std::size_t at = 0; (at = o.output.find("Not enough memory", at)) != std::string::npos; at += 17) {
        const std::size_t end = o.output.find('\n', o.output.find('\n', at) + 1);
        said += (said.empty() ? "" : " / ") + o.output.substr(at, end - at);
      }
      std::replace(said.begin(), said.end(), '\n', ' ');
      std::printf("%4u MiB  %-8s %-7s %-8s exit %3d  %s\n", j.mib, j.program.c_str(), j.capture ? "capture" : "replay",
                  j.bigRing ? "10M ring" : "default", o.status, said.c_str());
      EXPECT_FALSE(o.signaled) << o.output;
      EXPECT_NE(o.status, 134) << o.output;
      EXPECT_EQ(o.output.find("terminate called"), std::string::npos) << o.output;
      bool didWork = false;
      if (j.program == "headless") {
        const long long pac = LastFigure(o.output, "PAC");
        didWork = o.status == 0 && (j.capture ? pac > 0 : pac == replayedPac);
        // Exit 0 only when the run did its work.
        if (o.status == 0) {
          EXPECT_TRUE(didWork) << o.output;
        }
      } else {
        didWork = o.status == 0 && o.output.find("Run ended") != std::string::npos;
        EXPECT_EQ(o.output.find("Timed out"), std::string::npos) << o.output;
      }
      if (!didWork) {
        EXPECT_TRUE(SaysWhatItCouldNotHave(o.output)) << o.output;
      }
    }
    std::fflush(stdout);
  }

  static constexpr std::size_t kParallel = 6;
  vx::test::TempFolder dir_;
};

TEST_F(AddressLimitRuns, NoRunOfEitherProgramIsEndedBySignalFrom30To300MiB) {
  if (!vx::test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  const std::string recordFile = MakeRecordFile();
  // The whole replay, unlimited: what a replay that did its work counts.
  const std::string home = Home(9998, false);
  const int raw = std::system(Command(home, VX_HEADLESS_PROGRAM, "--fast '" + recordFile + "'", "", 0).c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  const long long replayedPac = LastFigure(Text(home + "/output.txt"), "PAC");
  ASSERT_GT(replayedPac, 0);

  std::vector<Job> jobs;
  std::vector<std::string> programs{"headless"};
#ifdef VX_WINDOW_RUN_PROGRAM
  programs.push_back("window");
#endif
  for (const std::string& program : programs) {
    for (unsigned mib = 30; mib <= 300; mib += 10) {
      for (const bool capture : {false, true}) {
        for (const bool bigRing : {false, true}) {
          // The window program's 10M ring where the ring's share changes.
          if (program == "window" && bigRing && mib % 50 != 0) continue;
          jobs.push_back({program, mib, capture, bigRing});
        }
      }
    }
  }
  Check(jobs, RunAll(jobs, recordFile), replayedPac);
}

}  // namespace
