// VELMORANTIX without windows: captures from the adapter (or the adapter
// emulator) or replays a record file through the whole acquisition engine,
// and prints what the engine sees once a second. The protocol elements go
// into the element ring as they do for an open protocol monitor.
//
//   velmorantix-headless [--seconds N] [--record FILE] [--fast] [RECORD-FILE]
// Without RECORD-FILE it captures until interrupted (or for N seconds); with
// it the file is replayed to its end (or for N seconds). A replay records
// nothing: --record with RECORD-FILE is a usage error, as is --fast without.
// Files named here are taken from the current folder; the program's own
// files go into its working folder. The command line chooses for this run
// only: the saved settings keep their mode, files and pacing. A recording
// onto the file chosen for replay is refused.
// Exit status: 0 after a run that did its work (to its end, its span, or an
// end by signal); 1 when the adapter could not be brought up or failed
// during the run, a named file could not be opened, the record file is the
// file chosen for replay, the run could not start, or the engine reported a
// fault of the replayed file, the record file, the adapter's stream or
// memory for the run; 2 for a bad command line (--help: 0).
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
#include "command_line.h"
#include "console_host.h"
#include "named_files.h"
#include "core/file_info.h"
#include "core/parameters.h"
#include "core/run_faults.h"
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
#include "platform/exit_signals.h"
#include "platform/folders.h"
#include "platform/private_folder.h"
#include "platform/registry_file.h"
#include "plugins/plugin_registry.h"

namespace {

std::atomic<bool> g_interrupted{false};

// SIGTERM, SIGINT and SIGHUP end the run as its end does; a second one ends
// the program at once. One that was ignored at the start stays ignored.
void OnSignal(int signal) {
  if (g_interrupted.exchange(true)) _exit(128 + signal);
}

// Opens the adapter (the emulator when it is chosen) as the start-up of the
// windows does; the set-up for the run is the start's. The emulator cannot
// run without the private runtime folder (its refusal has been told).
bool BringUpAdapter(bool runtimeFolderRefused) {
  std::string error;
  if (runtimeFolderRefused && vx::emu::ChosenEmulator()) return false;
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
// not be opened, read or reorganized, the record file could not be opened or
// written, the adapter failed or sent a faulty stream, memory ran out.
bool RunFailed() {
  constexpr uint32_t kFailing = vx::kRunFaultReplayNotOpened | vx::kRunFaultReplayCorrupt |
                                vx::kRunFaultRecordFileNotOpened | vx::kRunFaultRecordWriteFailed |
                                vx::kRunFaultStreamError | vx::kRunFaultReorganizeFailed |
                                vx::kRunFaultAdapterFailed | vx::kRunFaultNoMemory;
  return (vx::LastRunFaults() & kFailing) != 0;
}

// What the run's stream lets the status line know: the ITTs are counted only
// when every ITT is captured, the active nodes are counted at the rotation
// starts that the first node's ITTs mark. A replay follows its file's header.
struct KnownFigures {
  bool itt = false;
  bool nodes = false;
};
KnownFigures FiguresKnown(bool replay) {
  if (replay) {
    const S_FILE_INFO info = g_FileInfo.Get();
    return {info.IttAlwaysOn != 0, info.IttFirstNodeAlwaysOn != 0};
  }
  std::lock_guard lock(ParamsMutex());
  return {g_Parameters.IttAlwaysOn != 0, g_Parameters.IttFirstNodeAlwaysOn != 0};
}

// A figure of the status line, or "n.a." when it is not known.
std::string Figure(bool known, const std::string& text) { return known ? text : "n.a."; }

void PrintStatus(uint64_t elapsedMs, bool replay) {
  using vx::StatValue;
  const KnownFigures known = FiguresKnown(replay);
  const uint64_t t = g_TimeBase.load();
  const vx::ApeRing* ring = vx::TheApeRing();
  std::printf("%6.1f s  %s  load %3u/%3u  nodes %3s  ITT %-12s PAC %-10s CRC errors %-6s log %u  elements %u\n",
              static_cast<double>(elapsedMs) / 1000.0, vx::FormatTimeStamp(t, false).c_str(),
              g_SramLoad.exchange(0), g_SramPeak.load(),
              Figure(known.nodes, std::to_string(g_nActiveNodes.load())).c_str(),
              Figure(known.itt, vx::FormatStatValue(1, static_cast<int64_t>(StatValue(g_StatGlobal[vx::GS_ITT])))).c_str(),
              vx::FormatStatValue(1, static_cast<int64_t>(StatValue(g_StatGlobal[vx::GS_PAC_DIRECTED]) +
                                                         StatValue(g_StatGlobal[vx::GS_PAC_BROADCAST]))).c_str(),
              vx::FormatStatValue(1, static_cast<int64_t>(StatValue(g_StatGlobal[vx::GS_CRC_ERROR]))).c_str(),
              g_LogItemCount.load(), ring ? ring->Count() : 0u);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Each line reaches a pipe or a file as it is printed (scripts follow it).
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const vx::CommandLine options = vx::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  // --check-arguments: the check alone, for the launcher, before it prepares
  // anything (0: the arguments ask for a run).
  if (options.checkOnly) return options.error.empty() && !options.help ? 0 : 2;
  if (!options.error.empty()) {
    std::fprintf(stderr, "velmorantix-headless: %s\n%s", options.error.c_str(), vx::UsageText(false).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(vx::UsageText(true).c_str(), stdout);
    return 0;
  }
  // Files named on the command line are the caller's, taken from the folder
  // it was started from, and looked at before anything starts.
  const bool replay = !options.replayFile.empty();
  const std::string replayPath = vx::CallerPath(options.replayFile);
  const std::string recordPath = vx::CallerPath(options.recordFile);
  const std::string fileProblem = replay                  ? vx::ReplayFileProblem(replayPath)
                                  : recordPath.empty()    ? std::string()
                                                          : vx::RecordFileProblem(recordPath);
  if (!fileProblem.empty()) {
    std::fprintf(stderr, "%s\n", fileProblem.c_str());
    return 1;
  }
  const vx::ExitSignalHandlers exitSignals(&OnSignal);

  vx::ConsoleHost host;
  vx::SetHost(&host);
  vx::InitProgramDir();
  const std::string dataDir = vx::DataFolder();
  vx::EnsureFolder(dataDir);
  const std::string parameterFile = dataDir + "/default.qai";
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
  const vx::ProgramStart programStart = vx::StartUpProgram(startup);
  if (!programStart.runtimeFolderRefused.empty())
    std::fprintf(stderr, "Error: %s\n", vx::PrivateFolderRefusedText(programStart.runtimeFolderRefused).c_str());
  vx::ProgramEndOptions end;
  end.stopPluginServer = true;
  // The command line chooses for this run only: the settings keep the mode,
  // the files and the pacing they had.
  vx::RunChoices choices = vx::RunChoicesFromSettings();
  choices.online = !replay;
  if (replay) {
    choices.replayFile = replayPath;
    choices.replayAutoName = false;
    choices.realtimeReplay = !options.fast;
  } else {
    choices.recordToFile = !recordPath.empty();
    if (!recordPath.empty()) choices.recordFile = recordPath;
  }

  const std::string span = options.seconds > 0 ? "for " + std::to_string(options.seconds) + " s" : "";
  if (replay) {
    std::printf("Replaying %s%s%s\n", replayPath.c_str(), span.empty() ? "" : " ", span.c_str());
  } else {
    if (!BringUpAdapter(!programStart.runtimeFolderRefused.empty())) {
      vx::EndProgram(end);
      vx::SetHost(nullptr);
      return 1;
    }
    std::printf("Capturing %s%s\n", span.empty() ? "until Ctrl+C" : span.c_str(),
                recordPath.empty() ? "" : (" into " + recordPath).c_str());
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
    if (options.seconds > 0 && now - start >= uint64_t(options.seconds) * 1000) break;
    if (now >= nextPrint) {
      PrintStatus(now - start, replay);
      nextPrint += 1000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  vx::RequestDataFetchStop();
  vx::WaitDataFetchFinished(std::chrono::hours(1));
  vx::ConcludeRun(vx::kMainWindow);
  PrintStatus(vx::MonotonicMs() - start, replay);
  if (!replay) vx::CloseAnalyzerAdapter(vx::kMainWindow);
  // The settings saved keep what they had: the command line chose for this run only.
  end.parameterFile = parameterFile;
  vx::EndProgram(end);
  const bool failed = RunFailed();
  vx::SetHost(nullptr);
  return failed ? 1 : 0;
}
