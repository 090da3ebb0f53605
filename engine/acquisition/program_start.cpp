#include "acquisition/program_start.h"

#include <filesystem>
#include <mutex>

#include "core/file_info.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "files/log_store.h"
#include "files/node_map.h"
#include "files/parameter_file.h"
#include "network/stat_entry.h"
#include "network/status_indicators.h"
#include "platform/folders.h"
#include "platform/private_folder.h"
#include "platform/thread_start.h"
#include "plugins/plugin_server.h"

namespace vx {

namespace {

// The state a program starts from, whatever an earlier start in this process
// left: the default settings, no timed recording, idle, no network seen yet,
// no replay file read, every node's statistics rows from the template.
void ResetProgramState() {
  {
    ParamsWriteLock lock;
    SetDefaultParameters(g_Parameters);
    g_RecordTimedRecording = {};
    g_ApeTimedRecordingLive = {};
  }
  g_NetStatus.store(0);
  g_nActiveNodes.store(0);
  g_bTimeoutSeen.store(0);
  g_bReconSeen.store(0);
  g_bDataOverflowSeen.store(0);
  g_bFpgaErrorSeen.store(0);
  g_FileInfo.Set(S_FILE_INFO{});
  for (auto& rows : g_StatNode)
    for (int r = 0; r < kNodeStatRows; ++r) rows[r] = g_StatNodeTemplate[r];
  g_ConnectState.store(RUN_IDLE);
}

// The log file: emptied at the start when the settings say so, else opened
// with the entries it holds.
void OpenLog(ProgramStart& start) {
  bool clearAtStart = false;
  {
    std::lock_guard lock(ParamsMutex());
    clearAtStart = g_Parameters.LogClearAtStart != 0;
  }
  uint32_t count = 0;
  if (clearAtStart) {
    start.logOpened = g_Log.Open(true, nullptr, nullptr, false);
    g_Log.Close();
    g_LogItemCount.store(0);
  } else if (g_Log.Open(false, nullptr, &count, false)) {
    start.logOpened = true;
    start.logEntries = count;
    g_LogItemCount.store(count);
  }
}

}  // namespace

bool LoadProgramNodeMap(bool writeMissing) {
  std::string name;
  {
    std::lock_guard lock(ParamsMutex());
    name = std::string(ParamText(g_Parameters.NodeMapFileName));
  }
  const std::string path = MakeProgramPath(name);
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  NodeMapTable table;
  const bool read = LoadNodeAliasFile(path, table);
  if (writeMissing && !exists && !name.empty()) SaveNodeAliasFile(path, table);
  g_GlobalNodeMap.Set(table);
  g_NodeAlias.Set(table);
  return read;
}

ProgramStart StartUpProgram(const ProgramStartOptions& options) {
  FitToAddressLimit();
  ProgramStart start;
  ResetProgramState();
  if (!options.parameterFile.empty()) start.settingsRead = CParameterFile().Read(options.parameterFile);
  start.ring = CreateStartupApeRing(options.frontEndThreads);
  OpenLog(start);
  start.nodeMapRead = LoadProgramNodeMap(options.writeMissingNodeMap);
  // A refused runtime folder is told once by the front end; the plug-in
  // server, which could only fail on it, is not started.
  start.runtimeFolderRefused = PrivateFolderRefusal();
  if (options.beforePluginServer) options.beforePluginServer(start);
  if (options.startPluginServer && start.runtimeFolderRefused.empty())
    start.pluginServerStarted = StartPluginConnectionServer();
  return start;
}

bool EndProgram(const ProgramEndOptions& options) {
  if (g_Log.IsOpen()) g_Log.Close();
  if (options.stopPluginServer) StopPluginConnectionServer();
  if (options.beforeStoresGo) options.beforeStoresGo();
  if (options.freeStores) {
    DestroyApeRing();
    FreeReplayPoints();
  }
  return options.parameterFile.empty() || CParameterFile().Write(options.parameterFile);
}

}  // namespace vx
