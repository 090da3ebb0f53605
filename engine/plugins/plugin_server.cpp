#include "plugins/plugin_server.h"

#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "core/host.h"
#include "core/run_state.h"
#include "core/shortage_texts.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "driver/adapter_identity.h"
#include "platform/byte_order.h"
#include "platform/file_lock.h"
#include "platform/named_sync.h"
#include "platform/private_folder.h"
#include "platform/process_spawn.h"
#include "platform/registry_file.h"
#include "platform/seqpacket.h"
#include "platform/thread_start.h"
#include "plugins/control_strand.h"
#include "plugins/plugin_feed.h"
#include "plugins/plugin_pipes.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_slot_close.h"
#include "plugins/plugin_texts.h"

namespace vx {

namespace {

// The threads of one running slot: its control strand, its message thread
// and its data feed.
struct SlotSession {
  std::unique_ptr<ControlStrand> strand;
  std::thread msg;
  std::shared_ptr<PluginFeed> feed;
};

std::mutex g_sessionMutex;
SlotSession g_sessions[kMaxPlugins];
std::mutex g_serverMutex;  // the connection thread object
std::thread g_connectionThread;
std::atomic<int> g_startingSlot{-1};
// True while this process owns the main socket and accepts plug-ins on it.
std::atomic<bool> g_serving{false};

// The main socket belongs to the process that holds its lock file; only that
// process makes sockets in the folder, so the connection names it hands out
// are its own. Another instance leaves the socket alone and serves no
// plug-ins.
struct MainSocket {
  std::string folder;
  std::string path;
  UniqueFd lock;
  UniqueFd listener;
  SocketFileId file;
  bool inUse = false;  // another instance owns it
};
MainSocket g_mainSocket;  // made by the starter, then the connection thread's

MainSocket ClaimMainSocket() {
  MainSocket main;
  main.folder = PrivateSocketFolder();
  main.path = main.folder + "/" + kPiMainPipeName;
  if (EnsurePrivateFolder(main.folder) != FolderVerdict::Ok) return main;
  main.lock = LockFileAt(main.path + ".lock", &main.inUse);
  if (main.lock) main.listener = ListenSeqPacket(main.path, 16, nullptr, &main.file);
  return main;
}

void ShowServedElsewhere() {
  Host().ShowMessage(MessageBoxRequest{ResString(ids::kPluginsServedElsewhere), ResString(ids::kInformation),
                                       BoxIcon::Information, kNoOwner});
}

bool StopRequested() { return g_bStopPluginConnection.load() != 0; }

// Ends the threads of a slot's previous session (the slot is free: its
// sockets are shut down, so they end at once). Never called on those threads.
void RetireSession(int slot) {
  SlotSession old;
  {
    std::lock_guard lock(g_sessionMutex);
    old = std::move(g_sessions[slot]);
  }
  if (old.strand) old.strand->Stop();
  if (old.msg.joinable()) old.msg.join();
  if (old.feed) old.feed->Stop();
}

// The steps of one set-up wait: counted across every accept it covers (the
// three sockets of a connection share one), with the "Plugin is starting..."
// window open from the info step until the wait ends.
class SetupSteps {
 public:
  SetupSteps() = default;
  SetupSteps(const SetupSteps&) = delete;
  SetupSteps& operator=(const SetupSteps&) = delete;
  ~SetupSteps() {
    if (infoShown_) Host().HideInfo(info_);
  }
  // One counted step; false when all steps are used up.
  bool Count() {
    const PipeTimings& t = PluginPipeTimings();
    ++counted_;
    if (counted_ == t.infoAfterSteps && !infoShown_) {
      info_ = Host().ShowInfo(kNoOwner, pitext::kPluginStarting);
      infoShown_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(t.infoPauseMs));
    }
    return counted_ < t.controlSteps;
  }

 private:
  int counted_ = 0;
  InfoToken info_ = 0;
  bool infoShown_ = false;
};

// Waits with the set-up steps until fd is readable; stepCounted decides
// whether a step counts. Ready, Timeout (all steps counted) or Error (stop).
WaitResult SetupWait(int fd, const std::function<bool()>& stepCounted, SetupSteps& steps) {
  const PipeTimings& t = PluginPipeTimings();
  for (;;) {
    if (StopRequested()) return WaitResult::Error;
    const WaitResult w = WaitReadable(fd, t.controlStepMs);
    if (w == WaitResult::Ready || w == WaitResult::Error) return w;
    if (stepCounted() && !steps.Count()) return WaitResult::Timeout;
  }
}

// Accepts one connection from this user (and from pid, when not 0). Peers
// that fail the check are closed and the wait goes on, on the same steps.
enum class AcceptResult { Accepted, TimedOut, Stopped };
AcceptResult AcceptChecked(int listenFd, pid_t pid, const std::function<bool()>& stepCounted, SetupSteps& steps,
                           UniqueFd& out, PeerCred* credOut) {
  for (;;) {
    const WaitResult w = SetupWait(listenFd, stepCounted, steps);
    if (w == WaitResult::Timeout) return AcceptResult::TimedOut;
    if (w == WaitResult::Error) return AcceptResult::Stopped;
    UniqueFd fd = AcceptPending(listenFd);
    if (!fd) continue;
    PeerCred cred;
    if (!GetPeerCred(fd.get(), cred) || !PeerAllowed(cred, getuid(), pid)) continue;  // refused: closed here
    if (credOut) *credOut = cred;
    out = std::move(fd);
    return AcceptResult::Accepted;
  }
}

// The three listening sockets of one connection attempt; their files are
// removed when the attempt ends (only while they are still the ones made).
struct ConnectionSockets {
  std::string paths[3];
  UniqueFd listeners[3];
  SocketFileId made[3];
  void Remove(int i) {
    if (listeners[i]) RemoveOwnSocketFile(paths[i], made[i]);
    listeners[i].reset();
  }
  ~ConnectionSockets() {
    for (int i = 0; i < 3; ++i) Remove(i);
  }
};

// The data feed of a new connection: written by its own thread; a failure
// closes the slot and is shown (nothing is shown when the slot was being
// closed already).
std::shared_ptr<PluginFeed> MakeFeed(int slot, const std::shared_ptr<SlotPipes>& pipes) {
  const PipeTimings& t = PluginPipeTimings();
  auto writer = [pipes](std::span<const std::span<const uint8_t>> messages, std::string& text) {
    return PIPipeWriteBatch(pipes->IsShutDown() ? -1 : pipes->Data(), messages, &text);
  };
  auto onFailure = [slot, pipes](const std::string& text) {
    const bool closedElsewhere = pipes->IsShutDown();
    CloseSlot(slot, pipes, false);
    if (!closedElsewhere && !text.empty()) ReportPluginDataFailure(slot, text);
  };
  return std::make_shared<PluginFeed>(std::move(writer), std::move(onFailure),
                                      std::chrono::milliseconds(t.dataSteps * t.dataStepMs));
}

// False when a thread or the queue of the session cannot be had: what was
// made of it is ended again and the caller closes the slot.
bool StartSession(int slot, const std::shared_ptr<SlotPipes>& pipes) {
  auto& rt = g_PluginRuntime[slot];
  try {
    {
      std::lock_guard lock(g_sessionMutex);
      g_sessions[slot].feed = MakeFeed(slot, pipes);
    }
    rt.Running.store(1);
    std::lock_guard lock(g_sessionMutex);
    g_sessions[slot].strand = std::make_unique<ControlStrand>();
    g_sessions[slot].msg = std::thread(PlugInMsgThread, slot);
    g_sessions[slot].strand->Post([slot] {
      PINotifyState(slot, static_cast<uint8_t>(g_ConnectState.load()));
      PINotifyRunning(slot);
    });
  } catch (const std::system_error&) {
    rt.Running.store(0);
  } catch (const std::bad_alloc&) {
    rt.Running.store(0);
  }
  if (rt.Running.load() == 0) {
    RetireSession(slot);
    return false;
  }
  Host().PluginSlotChanged(slot);
  return true;
}

// Identify: the slot for the reported name, or -1 (after the message or the
// refusal).
int ChooseSlot(int mainFd, const std::string& name) {
  int found = -1;
  const int count = g_PluginCount.load();
  for (int i = 0; i < count; ++i) {
    if (NamesEqual(BoundedText(g_PluginTable[i].KeyName, sizeof g_PluginTable[i].KeyName), name)) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    ShowPluginError(pitext::kNameMismatch);
    return -1;
  }
  // A registered plug-in's own slot only for the plug-in being started, and
  // only while that slot is free.
  auto& own = g_PluginRuntime[found];
  if (g_PluginStarting.load() == 1 && g_startingSlot.load() == found && own.Running.load() == 0 &&
      own.Closing.load() == 0) {
    RetireSession(found);
    return found;
  }
  if (!(PluginRights(found) & PI_RIGHT_STANDALONE)) {
    PINotifyRefused(mainFd);
    return -1;
  }
  for (int slot = count; slot < static_cast<int>(kMaxPlugins); ++slot) {
    auto& rt = g_PluginRuntime[slot];
    if (rt.Running.load() != 0 || rt.Closing.load() != 0 || SlotPipesOf(slot)) continue;
    RetireSession(slot);
    CopyTableText(rt.KeyName, name);
    rt.Local.store(0);
    S_PLUGIN_ENTRY copy = g_PluginTable[found];
    copy.Rights = PluginRights(found);
    g_PluginTable[slot] = copy;
    uint16_t used = g_wPluginRuntimeCount.load();
    while (used < slot + 1 && !g_wPluginRuntimeCount.compare_exchange_weak(used, static_cast<uint16_t>(slot + 1))) {
    }
    return slot;
  }
  ShowPluginError(pitext::kNameMismatch);
  return -1;
}

// One connection attempt after the main socket accepted a client.
void HandleConnection(UniqueFd main, pid_t mainPid, const std::string& folder) {
  const uint16_t counter = g_wPipeCounter.fetch_add(1);
  const std::string names[3] = {PiHostPipeName(counter), PiPlugPipeName(counter), PiDataPipeName(counter)};
  const char* errors[3] = {pitext::kPipeErrorHp, pitext::kPipeErrorPh, pitext::kPipeErrorData};
  ConnectionSockets sockets;
  bool allMade = true;
  for (int i = 0; i < 3; ++i) {
    sockets.paths[i] = folder + "/" + names[i];
    sockets.listeners[i] = ListenSeqPacket(sockets.paths[i], 1, nullptr, &sockets.made[i]);
    if (!sockets.listeners[i]) {
      ShowPluginError(errors[i]);
      allMade = false;
    }
  }
  if (!allMade) return;

  // Identify.
  std::string name;
  uint8_t status = 2;
  if (!PIQueryName(main.get(), name, &status)) {
    if (status == 0) ShowPluginError(pitext::kErrorQueryName);
    return;
  }
  const int slot = ChooseSlot(main.get(), name);
  if (slot < 0) return;

  // Names.
  const uint8_t subCodes[3] = {PI_SUB_CPIPE_HP, PI_SUB_CPIPE_PH, PI_SUB_DPIPE};
  for (int i = 0; i < 3; ++i) {
    if (!PINotifyString(names[i], main.get(), subCodes[i], &status)) {
      if (status == 0) ShowPluginError(pitext::kErrorNames);
      return;
    }
  }
  main.reset();  // the main socket is free for the next plug-in

  // AwaitHP: HP, PH and DATA in this order, each once, from the same process,
  // all three within the one set-up time-out.
  UniqueFd accepted[3];
  AcceptResult awaited = AcceptResult::Accepted;
  {
    SetupSteps steps;
    for (int i = 0; i < 3 && awaited == AcceptResult::Accepted; ++i)
      awaited = AcceptChecked(sockets.listeners[i].get(), mainPid, [] { return true; }, steps, accepted[i], nullptr);
  }
  if (awaited == AcceptResult::Stopped) return;
  if (awaited == AcceptResult::TimedOut) {
    ShowPluginError(pitext::kConnectionFailedControl);
    return;
  }
  for (int i = 0; i < 3; ++i) sockets.Remove(i);
  auto pipes = std::make_shared<SlotPipes>(std::move(accepted[0]), std::move(accepted[1]), std::move(accepted[2]));
  AttachSlotPipes(slot, pipes);

  auto cleanup = [&] {
    PIClosePipes(slot, pipes.get());
    g_PluginRuntime[slot].Running.store(0);
  };

  // Probe.
  uint32_t value = 0;
  if (!PINotifyOpen(slot, 1)) { ShowPluginError(pitext::kInterfaceOpen); return cleanup(); }
  if (!PINotifyClose(slot, 1)) { ShowPluginError(pitext::kInterfaceClose); return cleanup(); }
  if (!PIQueryFilter(slot, 1, value)) { ShowPluginError(pitext::kInterfaceQuery); return cleanup(); }
  if (value != kPluginIdentValue) { ShowPluginError(pitext::kInterfaceQueryFilter); return cleanup(); }
  if (!PINotifyValue(slot, 1, value)) { ShowPluginError(pitext::kInterfaceNotify); return cleanup(); }

  // Open.
  if (!PINotifyOpen(slot, 0, &status)) {
    if (status == 0) ShowPluginError(pitext::kErrorOpen);
    return cleanup();
  }
  // Configure.
  PINotifyCode11(slot);
  PINotifyValue(slot, 0, g_AdapterIdentity.Get().hwSerial);  // the adapter's serial number
  uint32_t filter = 0;
  if (!PIQueryFilter(slot, 0, filter, &status)) {
    if (status == 0) ShowPluginError(pitext::kErrorFilter);
    return cleanup();
  }
  g_PluginRuntime[slot].Filter.store(filter);
  if (!StartSession(slot, pipes)) {
    ShowPluginError(NoThreadText(pitext::kSessionClosed, WhyNoThread()));
    return cleanup();
  }
}

}  // namespace

void CloseSlot(int slot, const std::shared_ptr<SlotPipes>& pipes, bool notifyPlugin) {
  if (slot < 0 || slot >= static_cast<int>(kMaxPlugins) || !pipes) return;
  auto& rt = g_PluginRuntime[slot];
  const bool own = SlotPipesOf(slot) == pipes;
  if (own) rt.Closing.store(1);
  if (own && notifyPlugin) PINotifyClose(slot, 0);
  PIClosePipes(slot, pipes.get());
  if (!own) return;
  rt.Running.store(0);
  rt.Closing.store(0);
  Host().PluginSlotChanged(slot);
}

namespace {

std::shared_ptr<ManualResetEvent> g_connectionEvent;
std::shared_ptr<ManualResetEvent> g_connectionFinished;

void ServeConnections() {
  const std::shared_ptr<ManualResetEvent> connectionEvent = g_connectionEvent;
  const std::shared_ptr<ManualResetEvent> finishedEvent = g_connectionFinished;
  MainSocket own = std::move(g_mainSocket);
  const UniqueFd& listener = own.listener;
  if (!listener) {
    g_serving.store(false);
    if (own.inUse) ShowServedElsewhere();
    else ShowPluginError(pitext::kMainPipeError);
    g_bStopPluginConnection.store(1);
    finishedEvent->Set();
    return;
  }
  while (!StopRequested()) {
    UniqueFd main;
    PeerCred cred;
    AcceptResult r;
    {
      SetupSteps steps;
      r = AcceptChecked(listener.get(), 0, [] { return g_PluginStarting.load() == 1; }, steps, main, &cred);
    }
    if (r == AcceptResult::Stopped) break;
    if (r == AcceptResult::TimedOut) {
      // The start itself ends when its caller has seen this attempt (it
      // clears g_PluginStarting after the connection event).
      ShowPluginError(pitext::kConnectionFailedMain);
    } else {
      ReapEndedChildren();
      try {
        HandleConnection(std::move(main), cred.pid, own.folder);
      } catch (const std::bad_alloc&) {
        // This plug-in is not served; the server goes on with the next.
        ShowNoMemory(pitext::kSessionClosed);
      }
    }
    connectionEvent->Set();
  }
  g_serving.store(false);
  RemoveOwnSocketFile(own.path, own.file);
  own.listener.reset();
  own.lock.reset();
  finishedEvent->Set();
}

// A message thread that memory ran out for closes its connection.
void ServeMessages(int slot);

}  // namespace

void PluginConnectionThread() {
  try {
    ServeConnections();
  } catch (const std::bad_alloc&) {
    // The server ends as a stopped one does; the plug-ins served go on.
    g_serving.store(false);
    g_bStopPluginConnection.store(1);
    ShowNoMemory(pitext::kServerStopped);
    g_connectionEvent->Set();
    g_connectionFinished->Set();
  }
}

void PlugInMsgThread(int slot) {
  try {
    ServeMessages(slot);
  } catch (const std::bad_alloc&) {
    ShowNoMemory(pitext::kSessionClosed);
    const std::shared_ptr<SlotPipes> pipes = SlotPipesOf(slot);
    try {
      if (pipes && !pipes->IsShutDown()) CloseSlot(slot, pipes, false);
    } catch (const std::bad_alloc&) {
      g_PluginRuntime[slot].Running.store(0);
    }
  }
}

namespace {

void ServeMessages(int slot) {
  auto& rt = g_PluginRuntime[slot];
  const std::shared_ptr<SlotPipes> pipes = SlotPipesOf(slot);
  if (!pipes) return;
  std::array<uint8_t, kPiMessageSize> buf{};
  while (rt.Running.load() == 1 && !pipes->IsShutDown()) {
    std::size_t count = 0;
    bool truncated = false;
    if (!PIReadHostPipe(slot, pipes, buf, count, truncated)) {
      if (!pipes->IsShutDown()) CloseSlot(slot, pipes, false);
      break;
    }
    S_PI_MESSAGE req;
    if (truncated || !DecodePiMessage(std::span<const uint8_t>(buf.data(), count), req)) {
      // Not one whole message: refused, nothing else happens.
      S_PI_MESSAGE reply = MakePiMessage(PI_CMSG_REPLY_PH, count ? buf[0] : 0);
      PIWriteControl(pipes->Ph(), reply);
      continue;
    }
    if (req.Class != PI_CMSG_REQUEST_PH) {
      PIWriteControl(pipes->Ph(), MakeReply(req, PI_CMSG_REPLY_PH, 0));
      continue;
    }
    switch (req.SubCode) {
      case PI_REQ_CLOSE:
        PIWriteControl(pipes->Ph(), MakeReply(req, PI_CMSG_REPLY_PH, 1));
        if (req.Parameter == 0) {
          rt.Closing.store(1);
          if (!PostToSlotStrand(slot, [slot, pipes] { CloseSlot(slot, pipes, true); })) CloseSlot(slot, pipes, false);
          return;
        }
        break;
      case PI_REQ_STARTSTOP: {
        if (req.Parameter != 0) {
          PIWriteControl(pipes->Ph(), MakeReply(req, PI_CMSG_REPLY_PH, 1));
          break;
        }
        const uint32_t rights = PluginRights(static_cast<std::size_t>(slot));
        const bool local = rt.Local.load() == 1;
        const bool allowed = ((rights & PI_RIGHT_TOGGLE_LOCAL) && local) || ((rights & PI_RIGHT_TOGGLE_REMOTE) && !local);
        const bool sent = PIWriteControl(pipes->Ph(), MakeReply(req, PI_CMSG_REPLY_PH, allowed ? 1 : 0));
        if (allowed && sent) Host().RequestRunControl(RunControlRequest{slot});
        break;
      }
      case 6:
      case 0xFE:
        PIWriteControl(pipes->Ph(), MakeReply(req, PI_CMSG_REPLY_PH, 1));
        break;
      default:
        PIWriteControl(pipes->Ph(), MakeReply(req, PI_CMSG_REPLY_PH, 0));
        break;
    }
  }
}

}  // namespace

std::shared_ptr<PluginFeed> SlotFeedOf(int slot) {
  if (slot < 0 || slot >= static_cast<int>(kMaxPlugins)) return nullptr;
  std::lock_guard lock(g_sessionMutex);
  return g_sessions[slot].feed;
}

uint64_t PluginDroppedMessages(int slot) {
  const auto feed = SlotFeedOf(slot);
  return feed ? feed->Dropped() : 0;
}

bool PostToSlotStrand(int slot, std::function<void()> job) {
  if (slot < 0 || slot >= static_cast<int>(kMaxPlugins)) return false;
  std::lock_guard lock(g_sessionMutex);
  return g_sessions[slot].strand && g_sessions[slot].strand->Post(std::move(job));
}

bool StartPluginConnectionServer() {
  std::lock_guard lock(g_serverMutex);
  if (g_connectionThread.joinable()) return false;
  g_connectionEvent = CreateNamedEvent(kPluginConnectionEvent, true);
  g_connectionFinished = CreateNamedEvent(kPluginConnectionFinishedEvent, false);
  g_connectionFinished->Reset();
  g_bStopPluginConnection.store(0);
  // The main socket is claimed here, so a plug-in start right after this
  // call knows whether this process serves plug-ins.
  g_mainSocket = ClaimMainSocket();
  g_serving.store(static_cast<bool>(g_mainSocket.listener));
  if (!TryStartThread(g_connectionThread, PluginConnectionThread)) {
    // No plug-in is served: the main socket goes, and the exit finds the
    // server ended.
    const ThreadShortage why = WhyNoThread();
    g_serving.store(false);
    if (g_mainSocket.listener) RemoveOwnSocketFile(g_mainSocket.path, g_mainSocket.file);
    g_mainSocket = MainSocket{};
    g_bStopPluginConnection.store(1);
    g_connectionFinished->Set();
    ShowPluginError(NoThreadText(pitext::kServerNotStarted, why));
    return false;
  }
  return true;
}

void StopPluginConnectionServer() {
  {
    std::lock_guard lock(g_serverMutex);
    g_bStopPluginConnection.store(1);
    if (g_connectionThread.joinable()) g_connectionThread.join();
  }
  for (int slot = 0; slot < static_cast<int>(kMaxPlugins); ++slot) {
    auto pipes = SlotPipesOf(slot);
    if (!pipes) continue;
    if (g_PluginRuntime[slot].Running.load() == 1) {
      g_PluginRuntime[slot].Closing.store(1);
      if (PostToSlotStrand(slot, [slot, pipes] { CloseSlot(slot, pipes, true); })) continue;
    }
    CloseSlot(slot, pipes, false);
  }
  for (int slot = 0; slot < static_cast<int>(kMaxPlugins); ++slot) RetireSession(slot);
}

bool PIStartPlugin() {
  const uint16_t selected = g_SelectedPlugin.load();
  if (selected >= g_PluginCount.load()) return false;
  auto& rt = g_PluginRuntime[selected];
  if (rt.Running.load() != 0 || rt.Local.load() != 1) return false;
  // Without the main socket the program would connect to another instance.
  if (!g_serving.load()) {
    ShowServedElsewhere();
    return false;
  }
  g_startingSlot.store(selected);
  g_PluginStarting.store(1);
  ReapEndedChildren();
  const std::string path(BoundedText(g_PluginTable[selected].Path, sizeof g_PluginTable[selected].Path));
  const SpawnResult started = SpawnProgram(path, {"/L"});
  if (!started.ok()) {
    g_PluginStarting.store(0);
    g_startingSlot.store(-1);
    ShowPluginError(FormatWithNumber(pitext::kStartError, started.error));
    return false;
  }
  return true;
}

bool FinishPluginStart() {
  g_PluginStarting.store(0);
  const int slot = g_startingSlot.exchange(-1);
  if (slot < 0 || g_PluginRuntime[slot].Running.load() != 1) return false;
  PostToSlotStrand(slot, [slot] { PINotifyState(slot, static_cast<uint8_t>(g_ConnectState.load())); });
  return true;
}

void StopPluginSlot(int slot) {
  if (slot < 0 || slot >= static_cast<int>(kMaxPlugins)) return;
  auto pipes = SlotPipesOf(slot);
  if (!pipes || g_PluginRuntime[slot].Running.load() != 1) return;
  g_PluginRuntime[slot].Closing.store(1);
  if (!PostToSlotStrand(slot, [slot, pipes] { CloseSlot(slot, pipes, true); })) CloseSlot(slot, pipes, false);
}

void PlugInErrorBoxThread(std::string text) { ShowPluginError(std::move(text)); }

void NotifyPluginsRunState(uint32_t state) {
  FlushPlugInMessages();
  const int count = g_wPluginRuntimeCount.load();
  for (int slot = 0; slot < count; ++slot) {
    if (g_PluginRuntime[slot].Running.load() != 1) continue;
    PostToSlotStrand(slot, [slot, state] { PINotifyState(slot, static_cast<uint8_t>(state)); });
  }
}

}  // namespace vx
