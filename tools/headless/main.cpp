// VELMORANTIX without windows: captures from the adapter (or the adapter
// emulator) or replays a record file through the whole acquisition engine,
// and prints what the engine sees once a second. The protocol elements go
// into the element ring as they do for an open protocol monitor.
//
//   velmorantix-headless [--seconds N] [--record FILE] [--fast] [RECORD-FILE]
// Without RECORD-FILE it captures until interrupted (or for N seconds).
// The command line chooses for this run only: the saved settings keep their
// mode, files and pacing. A recording onto the file chosen for replay is
// refused.
// Exit status: 0 after a run, 1 when the adapter could not be brought up,
// the record file is the file chosen for replay,
// the run could not start, or the engine reported that the replayed file
// could not be opened or read or that the record file could not be opened or
// written;
// 2 for a bad command line.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "acquisition/data_fetch.h"
#include "acquisition/program_start.h"
#include "acquisition/run_start.h"
#include "console_host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "decode/ape_ring_create.h"
#include "driver/adapter_bringup.h"
#include "driver/adapter_identity.h"
#include "emulator/emulator_select.h"
#include "files/log_store.h"
#include "files/record_file_names.h"
#include "network/statistics.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/registry_file.h"
#include "plugins/plugin_registry.h"

namespace {

std::atomic<bool> g_interrupted{false};

// SIGTERM, SIGINT and SIGHUP end the run as its end does; a second one ends
// the program at once.
void OnSignal(int signal) {
  if (g_interrupted.exchange(true)) _exit(128 + signal);
}

struct Options {
  int seconds = 0;  // 0: until interrupted
  std::string recordFile;
  std::string replayFile;
  bool fast = false;
  bool ok = true;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      o.seconds = std::atoi(argv[++i]);
    } else if (a == "--record" && i + 1 < argc) {
      o.recordFile = argv[++i];
    } else if (a == "--fast") {
      o.fast = true;
    } else if (a == "--help" || a == "-h" || (!a.empty() && a[0] == '-')) {
      o.ok = false;
    } else {
      o.replayFile = a;
    }
  }
  return o;
}

// Opens the adapter (the emulator when it is chosen) as the start-up of the
// windows does; the set-up for the run is the start's.
bool BringUpAdapter() {
  std::string error;
  if (vx::emu::InstallEmulatorIfChosen(&error)) {
    std::printf("Using the adapter emulator.\n");
    vx::emu::WriteEmulatorImagesIfChosen(vx::ProgramDir(), &error);
  } else if (!error.empty()) {
    std::fprintf(stderr, "Adapter emulator: %s\n", error.c_str());
    return false;
  }
  // The bring-up of the windowed program, its boxes on the console.
  if (!vx::StartUpAnalyzerAdapter(vx::kMainWindow)) return false;
  // The adapter's versions and serial go into every record file's header.
  const vx::AdapterIdentity identity = g_AdapterIdentity.Get();
  std::printf("Adapter serial %u, hardware%s, driver %04x, FPGA %04x\n", identity.hwSerial,
              vx::HardwareVersionText(identity.hwVersion).c_str(), identity.driverVersion, identity.fpgaVersion);
  return true;
}

// What this program tells about a refused start: the engine's text, or when
// the user has been told already, which start could not be made.
void TellRunStartFailure(const vx::RunStartResult& result) {
  const vx::MessageBoxRequest box = vx::RunStartMessage(result);
  if (!box.text.empty()) {
    std::fprintf(stderr, "%s\n", vx::ConsoleLine(box.caption, box.text).c_str());
  } else {
    std::fprintf(stderr, "%s\n",
                 vx::ResString(result.online ? vx::ids::kCaptureNotStarted : vx::ids::kReplayNotStarted).c_str());
  }
}

// Faults after which the run did not do its work: the replayed file could
// not be opened or read, the record file could not be opened or written.
bool RunFailed() {
  constexpr uint32_t kFailing = vx::kRunFaultReplayNotOpened | vx::kRunFaultReplayCorrupt |
                                vx::kRunFaultRecordFileNotOpened | vx::kRunFaultRecordWriteFailed;
  return (vx::LastRunFaults() & kFailing) != 0;
}

void PrintStatus(uint64_t elapsedMs) {
  using vx::StatValue;
  const uint64_t t = g_TimeBase.load();
  const vx::ApeRing* ring = vx::TheApeRing();
  std::printf("%6.1f s  %s  load %3u/%3u  nodes %3u  ITT %-12s PAC %-10s CRC errors %-6s log %u  elements %u\n",
              static_cast<double>(elapsedMs) / 1000.0, vx::FormatTimeStamp(t, false).c_str(),
              g_SramLoad.exchange(0), g_SramPeak.load(), g_nActiveNodes.load(),
              vx::FormatStatValue(1, static_cast<int64_t>(StatValue(g_StatGlobal[vx::GS_ITT]))).c_str(),
              vx::FormatStatValue(1, static_cast<int64_t>(StatValue(g_StatGlobal[vx::GS_PAC_DIRECTED]) +
                                                         StatValue(g_StatGlobal[vx::GS_PAC_BROADCAST]))).c_str(),
              vx::FormatStatValue(1, static_cast<int64_t>(StatValue(g_StatGlobal[vx::GS_CRC_ERROR]))).c_str(),
              g_LogItemCount.load(), ring ? ring->Count() : 0u);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (!options.ok) {
    std::fprintf(stderr, "usage: %s [--seconds N] [--record FILE] [--fast] [RECORD-FILE]\n", argv[0]);
    return 2;
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnSignal);

  vx::ConsoleHost host;
  vx::SetHost(&host);
  vx::InitProgramDir();
  const std::string dataDir = vx::DataFolder();
  vx::EnsureFolder(dataDir);
  const std::string parameterFile = dataDir + "/default.qai";
  const bool replay = !options.replayFile.empty();
  // The start-up the windows make: the settings, the element ring (fewer
  // slots when memory is short, with the start-up's warning), the log, the
  // node map (a missing file written with the decimal IDs for the user to
  // edit), the registered plug-ins and their connection server.
  vx::ProgramStartOptions startup;
  startup.parameterFile = parameterFile;
  startup.writeMissingNodeMap = true;
  startup.beforePluginServer = [](const vx::ProgramStart& start) {
    const std::string warning = vx::ApeRingCreationWarning(start.ring);
    if (!warning.empty()) std::fprintf(stderr, "Warning: %s\n", warning.c_str());
    // Elements are recorded from the start, as by a protocol monitor started at once.
    g_bApeRecording.store(start.ring.created ? 1 : 0);
    vx::LoadPluginRegistryFile(vx::RegistryFilePath());  // the registered plug-ins may connect
  };
  vx::StartUpProgram(startup);
  vx::ProgramEndOptions end;
  end.stopPluginServer = true;
  // The command line chooses for this run only: the settings keep the mode,
  // the files and the pacing they had.
  vx::RunChoices choices = vx::RunChoicesFromSettings();
  choices.online = !replay;
  if (replay) {
    choices.replayFile = vx::MakeProgramPath(options.replayFile);
    choices.replayAutoName = false;
    choices.realtimeReplay = !options.fast;
  } else {
    choices.recordToFile = !options.recordFile.empty();
    if (!options.recordFile.empty()) choices.recordFile = vx::MakeProgramPath(options.recordFile);
  }

  if (replay) {
    std::printf("Replaying %s\n", options.replayFile.c_str());
  } else {
    if (!BringUpAdapter()) {
      vx::EndProgram(end);
      vx::SetHost(nullptr);
      return 1;
    }
    const std::string span = options.seconds > 0 ? "for " + std::to_string(options.seconds) + " s" : "until Ctrl+C";
    std::printf("Capturing %s%s\n", span.c_str(),
                options.recordFile.empty() ? "" : (" into " + options.recordFile).c_str());
  }
  // The start of the windows' connect: for a capture the disk of a
  // recording, the adapter's reset and set-up, the trigger table.
  vx::RunStartOptions runStart;
  runStart.choices = choices;
  const vx::RunStartResult started = vx::StartRun(runStart);
  if (!started.Started()) {
    TellRunStartFailure(started);
    if (!replay) vx::CloseAnalyzerAdapter(vx::kMainWindow);
    vx::EndProgram(end);
    vx::SetHost(nullptr);
    return 1;
  }

  const uint64_t start = vx::MonotonicMs();
  uint64_t nextPrint = start + 1000;
  while (vx::DataFetchActive() && !g_interrupted.load()) {
    const uint64_t now = vx::MonotonicMs();
    if (!replay && options.seconds > 0 && now - start >= uint64_t(options.seconds) * 1000) break;
    if (now >= nextPrint) {
      PrintStatus(now - start);
      nextPrint += 1000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  vx::RequestDataFetchStop();
  vx::WaitDataFetchFinished(std::chrono::hours(1));
  vx::ConcludeRun(vx::kMainWindow);
  PrintStatus(vx::MonotonicMs() - start);
  if (!replay) vx::CloseAnalyzerAdapter(vx::kMainWindow);
  // The settings saved keep what they had: the command line chose for this run only.
  end.parameterFile = parameterFile;
  vx::EndProgram(end);
  const bool failed = RunFailed();
  vx::SetHost(nullptr);
  return failed ? 1 : 0;
}
