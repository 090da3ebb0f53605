/*
 * Runs the plug-in connection server in this process and plays the plug-ins against it, mostly
 * through PluginClient over local sockets in a temporary folder. A typical test registers entries
 * in a RegistryFile, loads the plug-in table from it, connects a client and then checks the slot
 * state, the recorded message boxes and the socket files. Table, runtime slots, timings, adapter
 * identity and host are process globals, so the fixture sets them before the server starts and
 * puts them back only after it has stopped. The server works on threads of its own: most effects
 * are awaited with a limit, not read straight after the call that causes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "acquisition/data_fetch.h"
#include "acquisition/fetch_run.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "decode/ape_element.h"
#include "decode/decoder_outputs.h"
#include "driver/adapter_identity.h"
#include "platform/file_lock.h"
#include "platform/named_sync.h"
#include "platform/private_folder.h"
#include "platform/registry_file.h"
#include "platform/seqpacket.h"
#include "plugins/plugin_client.h"
#include "plugins/plugin_pipes.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_senders.h"
#include "plugins/plugin_server.h"
#include "support/address_limit.h"

using namespace vx;
using namespace std::chrono_literals;

namespace {

// Slot numbers follow from the table: the loaded entries take slots 0 to n-1, and a plug-in that
// connects on its own gets the first extra slot behind them. With one registered plug-in, slot 0
// is therefore the one started by the analyzer and slot 1 the one connected on its own.
class PluginServerTest : public ::testing::Test {
 protected:
  // The runtime folder, the host and the timings have to be in place before the server starts,
  // because its sockets are made below XDG_RUNTIME_DIR and its messages go to the host. A failed
  // assertion in here skips the test body, but TearDown still runs.
  void SetUp() override {
    char tmpl[] = "/tmp/vx-plugin-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    SetHost(&host_);
    PipeTimings& t = PluginPipeTimings();
    t = PipeTimings{};
    // Short steps, but time-outs long enough for a loaded machine.
    t.controlStepMs = 10;
    // With steps of 10 ms, 150 of them come to about 1.5 s.
    t.controlSteps = 150;
    t.dataSteps = 150;
    t.infoPauseMs = 20;
    ResetPluginTables();
    g_ConnectState.store(RUN_IDLE);
    ASSERT_TRUE(StartPluginConnectionServer());
  }
  // The server stops first, since its threads use the host, the tables and the timings that are
  // replaced afterwards. Some tests have already stopped it, so this call also has to work when no
  // server is running.
  void TearDown() override {
    StopPluginConnectionServer();
    SetHost(nullptr);
    ResetPluginTables();
    // Without this the serial number set by one test would be reported to the plug-ins of later
    // ones.
    g_AdapterIdentity.Set(AdapterIdentity{});
    PluginPipeTimings() = PipeTimings{};
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }

  // Writes the entry into reg_ only; the table learns of it in LoadTable. The program is split at
  // its last slash, so "/bin/true" is stored as PATH "/bin" and FILENAME "true". The friendly name
  // is cut to 10 characters because an entry with 11 is rejected on loading, while the key stays
  // whole.
  void Register(const std::string& key, uint32_t rights, const std::string& program = "/bin/true") {
    const std::string k = std::string(kPluginRegistryKey) + "\\" + key;
    reg_.SetString(k, "FRIENDLYNAME", key.substr(0, 10));
    reg_.SetString(k, "PATH", program.substr(0, program.rfind('/')));
    reg_.SetString(k, "FILENAME", program.substr(program.rfind('/') + 1));
    reg_.SetDword(k, "RIGHTS", rights);
  }
  // Starting from empty tables lets a test load again after changing reg_, as the loop over the
  // rights does. Loading can also write to reg_, when a friendly name that is already taken is
  // made unique.
  void LoadTable() {
    ResetPluginTables();
    LoadPluginRegistry(reg_);
  }

  // The name is compared with the registered one without regard to case. The folder has to be the
  // one the server derives from XDG_RUNTIME_DIR, otherwise the client finds no main socket.
  PluginClientOptions Options(const std::string& name, uint32_t filter = kPiFilterElements) {
    PluginClientOptions o;
    o.name = name;
    o.filter = filter;
    o.folder = dir_ + "/velmorantix";
    o.timeoutMs = 5000;
    return o;
  }

  std::string Folder() const { return dir_ + "/velmorantix"; }
  std::string MainPath() const { return Folder() + "/" + kPiMainPipeName; }
  // The files in the private folder, sorted.
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Folder())) files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }
  // Listed in sorted order, the shorter name before the one with the suffix, so the result
  // compares directly with FolderFiles.
  static std::vector<std::string> MainSocketFiles() {
    return {kPiMainPipeName, std::string(kPiMainPipeName) + ".lock"};
  }

  // Keeps the order in which the host recorded the boxes. Comparing the whole list therefore also
  // proves that no further box was shown.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& c : host_.CallsOf(HostCall::Kind::Message)) texts.push_back(c.text);
    return texts;
  }
  // Looks at everything recorded since the last Clear, so a box left over from an earlier step
  // would satisfy it at once. Tests that expect the same text again have to clear the host in
  // between.
  bool WaitBox(const std::string& text) {
    return host_.WaitFor([&](const std::vector<HostCall>& calls) {
      for (const auto& c : calls) if (c.kind == HostCall::Kind::Message && c.text == text) return true;
      return false;
    }, 5000);
  }
  // The request reaches the host after the reply is sent.
  std::size_t RunControlCalls(std::size_t expected) {
    // The wait's own result is dropped and the total count returned: a call that never came shows
    // as too small a number, a surplus one as too large.
    host_.WaitFor([&](const std::vector<HostCall>& calls) {
      std::size_t n = 0;
      for (const auto& c : calls) n += c.kind == HostCall::Kind::RunControl;
      return n >= expected;
    }, expected ? 2000 : 50);
    return host_.CallsOf(HostCall::Kind::RunControl).size();
  }
  // Waits up to 500 times 10 ms, that is 5 s. Both conditions are needed, because a slot is free
  // only when it is marked as not running and its pipes have been given up as well.
  bool WaitSlotFree(int slot) {
    for (int i = 0; i < 500; ++i) {
      if (g_PluginRuntime[slot].Running.load() == 0 && !SlotPipesOf(slot)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // Starts a registered plug-in the way the main window does, with the
  // client's code on this thread in place of the program.
  PluginClient::Result StartAsAnalyzer(int index, PluginClient& client, const PluginClientOptions& o) {
    g_SelectedPlugin.store(static_cast<uint16_t>(index));
    // Reset before the start, or the event left set by an earlier connection would end the wait
    // below too soon.
    OpenNamedEvent(kPluginConnectionEvent)->Reset();
    // By default this launches /bin/true, which ends without connecting; the client on this thread
    // then takes the place reserved for the started plug-in.
    EXPECT_TRUE(PIStartPlugin());
    const auto r = client.Connect(o);
    EXPECT_TRUE(OpenNamedEvent(kPluginConnectionEvent)->WaitFor(5s));
    // Ends the start by clearing g_PluginStarting. It comes after the wait for the event, since
    // the server assigns the plug-in's own slot only while a start is pending.
    FinishPluginStart();
    return r;
  }

  std::string dir_;
  RecordingHost host_;
  RegistryFile reg_;
};

// Packs sub-code and parameter into one byte so that a log compares with a plain table.
// PI_SUB_OPEN with parameter 0 stays PI_SUB_OPEN; with parameter 1 it becomes PI_SUB_OPEN | 0x80.
std::vector<std::pair<uint8_t, uint8_t>> ClassesAndCodes(const std::vector<S_PI_MESSAGE>& log) {
  std::vector<std::pair<uint8_t, uint8_t>> out;
  for (const auto& m : log) out.emplace_back(m.Class, static_cast<uint8_t>(m.SubCode | (m.Parameter << 7)));
  return out;
}

}  // namespace

TEST_F(PluginServerTest, FirstConnectionRunsTheWholeExchangeInOrder) {
  Register("Sample", PI_RIGHT_STANDALONE);
  LoadTable();
  AdapterIdentity adapter;
  adapter.hwSerial = 4711;
  g_AdapterIdentity.Set(adapter);
  // The pipes are named with the process's connection counter (0 for the
  // first connection of the process).
  const auto counter = g_wPipeCounter.load();
  PluginClient client;
  ASSERT_EQ(client.Connect(Options("sample", 0x0ABCDEF0)), PluginClient::Result::Running) << client.Error() << (Boxes().empty() ? "" : Boxes()[0]);
  // (class, sub-code | parameter << 7)
  const std::vector<std::pair<uint8_t, uint8_t>> expected = {
      {5, PI_SUB_NAME},        {7, PI_SUB_CPIPE_HP},   {7, PI_SUB_CPIPE_PH},       {7, PI_SUB_DPIPE},
      {7, PI_SUB_OPEN | 0x80}, {7, PI_SUB_CLOSE | 0x80}, {5, PI_SUB_FILTER | 0x80}, {7, PI_SUB_VALUE | 0x80},
      {7, PI_SUB_OPEN},        {7, PI_SUB_FLAG},       {7, PI_SUB_VALUE},          {5, PI_SUB_FILTER},
      {7, PI_SUB_STATE},       {7, PI_SUB_RUNNING}};
  // The run state arrives as a message of its own, so the log is compared only after the client
  // has seen it.
  ASSERT_TRUE(client.WaitRunState(RUN_IDLE, 2000));
  EXPECT_EQ(ClassesAndCodes(client.ControlLog()), expected);
  const auto log = client.ControlLog();
  EXPECT_EQ(PayloadString(log[1]), "VELMORANTIX_PIPE_CONTROL_HP" + std::to_string(counter));
  // Entry 7 is the value message with parameter 1; the one with parameter 0 follows later, at
  // entry 10.
  EXPECT_EQ(PayloadU32(log[7]), kPluginIdentValue);
  EXPECT_EQ(client.Serial(), 4711u);
  // Connected on its own: the first extra slot, with a copy of the entry.
  EXPECT_EQ(g_PluginRuntime[1].Running.load(), 1u);
  EXPECT_EQ(g_PluginRuntime[1].Local.load(), 0u);
  EXPECT_EQ(g_PluginRuntime[1].Filter.load(), 0x0ABCDEF0u);
  EXPECT_STREQ(g_PluginTable[1].KeyName, "Sample");
  // The loaded entry counts as slot 0 and the extra connection as slot 1, which makes 2.
  EXPECT_EQ(g_wPluginRuntimeCount.load(), 2);
  EXPECT_EQ(g_wPipeCounter.load(), counter + 1);
  // The per-connection socket files are gone; only the main socket (and its
  // lock file) stays.
  EXPECT_EQ(FolderFiles(), MainSocketFiles());

  ASSERT_TRUE(client.RequestClose());
  EXPECT_TRUE(WaitSlotFree(1));
  // A close that the plug-in asked for leaves no message, unlike a connection that simply breaks
  // off.
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(host_.CallsOf(HostCall::Kind::PluginSlot).empty());
}

TEST_F(PluginServerTest, RepliesToTheOpenNotificationAreChecked) {
  Register("Sample", PI_RIGHT_STANDALONE);
  LoadTable();
  struct Case {
    const char* what;
    std::function<bool(S_PI_MESSAGE&)> change;  // false: no reply
    const char* box;                            // nullptr: accepted
  };
  const Case cases[] = {
      {"good", [](S_PI_MESSAGE&) { return true; }, nullptr},
      {"refused", [](S_PI_MESSAGE& r) { r.Status = 0; return true; }, "Plugin: Error PI_CMSG_NOTIFY_HP/PI_SUB_OPEN"},
      {"wrong ID", [](S_PI_MESSAGE& r) { r.SubCode = 5; return true; }, "Plugin: Communication error (RESPONSE ID)"},
      {"wrong type", [](S_PI_MESSAGE& r) { r.Class = 0x81; return true; }, "Plugin: Communication error (RESPONSE TYPE)"},
      {"none", [](S_PI_MESSAGE&) { return false; }, "Plugin: Communication error READ-Timeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case counts its own boxes and info windows, so the calls of the case before must be
    // gone.
    host_.Clear();
    PluginClientOptions o = Options("Sample");
    // The exchange holds two PI_SUB_OPEN messages, one with parameter 1 and one with parameter 0.
    // Only the reply to the latter is changed; the others go out as the client built them.
    o.replyHook = [&](const S_PI_MESSAGE& in, S_PI_MESSAGE& reply) {
      if (in.Class == PI_CMSG_NOTIFY_HP && in.SubCode == PI_SUB_OPEN && in.Parameter == 0) return c.change(reply);
      return true;
    };
    PluginClient client;
    const auto result = client.Connect(o);
    if (!c.box) {
      EXPECT_EQ(result, PluginClient::Result::Running);
      EXPECT_TRUE(client.RequestClose());
    } else {
      EXPECT_EQ(result, PluginClient::Result::Failed);
      // The client can learn of the failure before the box is recorded, so the text is awaited
      // first and the number of boxes checked after that.
      EXPECT_TRUE(WaitBox(c.box));
      EXPECT_EQ(Boxes().size(), 1u);
    }
    // The next case expects slot 1 again and would be given another slot if this one were still in
    // use.
    EXPECT_TRUE(WaitSlotFree(1));
    // A missing reply is the case that makes the server wait long enough to open its info window.
    // That window must appear once and be taken down once.
    if (std::string(c.what) == "none") {
      const auto infos = host_.CallsOf(HostCall::Kind::ShowInfo);
      ASSERT_EQ(infos.size(), 1u);
      EXPECT_EQ(infos[0].text, "Wait for plugin...");
      EXPECT_EQ(host_.CallsOf(HostCall::Kind::HideInfo).size(), 1u);
    }
  }
}

// The toggle right that counts depends on who started the plug-in: the LOCAL one for a start by
// the analyzer, the REMOTE one for a plug-in connected on its own. In the second case the analyzer
// starts a plug-in that holds only the REMOTE one, so the request is answered with 0.
TEST_F(PluginServerTest, StartStopFollowsTheRights) {
  struct Case {
    uint32_t rights;
    bool startedByAnalyzer;
    uint8_t status;
  };
  const Case cases[] = {
      {PI_RIGHT_LOCAL | PI_RIGHT_TOGGLE_LOCAL, true, 1},
      {PI_RIGHT_LOCAL | PI_RIGHT_TOGGLE_REMOTE, true, 0},
      {PI_RIGHT_LOCAL, true, 0},
      {PI_RIGHT_STANDALONE | PI_RIGHT_TOGGLE_REMOTE, false, 1},
      {PI_RIGHT_STANDALONE | PI_RIGHT_TOGGLE_LOCAL, false, 0},
      {PI_RIGHT_STANDALONE, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rights);
    // A new registry for each case, so that the table holds just this one entry and the slot
    // numbers below stay right.
    reg_ = RegistryFile{};
    Register("Toggler", c.rights);
    LoadTable();
    host_.Clear();
    PluginClient client;
    const auto r = c.startedByAnalyzer ? StartAsAnalyzer(0, client, Options("Toggler")) : client.Connect(Options("Toggler"));
    ASSERT_EQ(r, PluginClient::Result::Running) << client.Error();
    const int slot = c.startedByAnalyzer ? 0 : 1;
    EXPECT_EQ(g_PluginRuntime[slot].Running.load(), 1u);
    // 9 is neither of the two answers, so a status that was never filled in cannot pass for one.
    uint8_t status = 9;
    ASSERT_TRUE(client.RequestStartStop(status));
    EXPECT_EQ(status, c.status);
    uint8_t other = 9;
    ASSERT_TRUE(client.Request(PI_REQ_STARTSTOP, 1, other));  // not 0: nothing, accepted
    EXPECT_EQ(other, 1);
    // Both requests have been answered by now. One call at most is expected, which shows that the
    // request with parameter 1 never reached the run control.
    EXPECT_EQ(RunControlCalls(c.status), c.status == 1 ? 1u : 0u);
    ASSERT_TRUE(client.RequestClose());
    EXPECT_TRUE(WaitSlotFree(slot));
  }
}

TEST_F(PluginServerTest, FilterSelectsElementsOrRawBlocks) {
  Register("Elements", PI_RIGHT_STANDALONE);
  Register("Raw", PI_RIGHT_STANDALONE);
  Register("Nothing", PI_RIGHT_STANDALONE);
  LoadTable();
  PluginClient elements, raw, nothing;
  // The three filters cover the three outcomes: 0 takes elements, 0x80000000 takes raw blocks and
  // 0x40000000 takes neither.
  ASSERT_EQ(elements.Connect(Options("Elements", 0x00000000)), PluginClient::Result::Running);
  ASSERT_EQ(raw.Connect(Options("Raw", 0x80000000)), PluginClient::Result::Running);
  ASSERT_EQ(nothing.Connect(Options("Nothing", 0x40000000)), PluginClient::Result::Running);
  EXPECT_TRUE(PlugInsTakeElements());

  // Raw blocks through a run of the data fetch thread: one message per
  // non-empty block.
  class Blocks : public BlockSource {
   public:
    // The calls yield blocks of 16, 0 and 48 bytes (16 * 1, empty, 16 * 3), and the fourth call
    // ends the run. The empty one must not turn into a message, which is why the raw plug-in reads
    // just 16 and 48.
    bool Fetch(S_DRV_DATA_BLOCK& b) override {
      if (n_ == 3) return false;
      b = S_DRV_DATA_BLOCK{};
      b.Length = n_ == 1 ? 0 : static_cast<uint16_t>(16 * (n_ + 1));
      for (std::size_t i = 0; i < b.Length; ++i) b.Payload[i] = static_cast<uint8_t>(i);
      ++n_;
      return true;
    }
    int n_ = 0;
  } blocks;
  g_ConnectState.store(RUN_SIMULATION);
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &blocks));
  ASSERT_TRUE(WaitDataFetchFinished(10s));
  // The thread reads from the local block source, so it must be gone before that object is.
  JoinDataFetchThread();

  // Elements and time marks, collected and sent after the block.
  uint8_t data[2] = {0xDE, 0xAD};
  S_APE_ELEMENT pac;
  pac.SetTime(0x44);
  pac.Type = APE_TYPE_PAC;
  pac.Sid = 3;
  pac.Did = 4;
  pac.Length = 2;
  pac.Stored = 2;
  pac.Data = data;
  SendElementToPlugIns(pac);
  // Shares the data and all other fields with the PAC element, so the type alone decides that it
  // is not sent.
  S_APE_ELEMENT ack = pac;
  ack.Type = APE_TYPE_ACK;  // only PAC elements go to plug-ins
  SendElementToPlugIns(ack);
  SendInfoToPlugIns(uint64_t{7});
  // No data block follows to trigger the sending, so the collected messages are pushed out by
  // hand.
  FlushPlugInMessages();

  uint8_t buf[kPiMaxDataMessage];
  std::vector<std::size_t> rawSizes;
  // Reads until 300 ms pass without a message, which catches surplus messages as well as missing
  // ones.
  for (IoResult r; (r = raw.ReadData(buf, 300)).ok();) rawSizes.push_back(r.bytes);
  EXPECT_EQ(rawSizes, (std::vector<std::size_t>{16, 48}));
  std::vector<std::size_t> elementSizes;
  for (IoResult r; (r = elements.ReadData(buf, 300)).ok();) {
    elementSizes.push_back(r.bytes);
    // The element message is a 16-byte header followed by the 2 data bytes, so byte 16 is the
    // first data byte, 0xDE. The time mark has no data and stays at 16 bytes.
    if (r.bytes == 18) {
      EXPECT_EQ(buf[10], kPiDataPac);
      EXPECT_EQ(buf[16], 0xDE);
    }
  }
  EXPECT_EQ(elementSizes, (std::vector<std::size_t>{18, 16}));
  // wouldBlock tells an open pipe without data from one that was closed.
  EXPECT_TRUE(nothing.ReadData(buf, 100).wouldBlock);
  // The run's end was told to every plug-in.
  EXPECT_TRUE(raw.WaitRunState(RUN_IDLE, 2000));
  EXPECT_TRUE(Boxes().empty());
  // The only plug-in that takes elements leaves: none takes them now.
  ASSERT_TRUE(elements.RequestClose());
  // The slot is closed only after the reply to the request has gone out, hence the wait of up to 5
  // s.
  for (int i = 0; i < 500 && PlugInsTakeElements(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(PlugInsTakeElements());
}

// A plug-in that reads one data message every 0.4 s.
class SlowReader {
 public:
  // The client is used by reference on the new thread, so it has to outlive the reader.
  explicit SlowReader(PluginClient& client)
      : thread_([this, &client] {
          uint8_t buf[kPiMaxDataMessage];
          while (!stop_.load()) {
            // A read that brings nothing within 50 ms is tried again without the pause and without
            // being counted, so the stop flag is looked at often.
            if (!client.ReadData(buf, 50).ok()) continue;
            ++read_;
            // 40 slices of 10 ms make the 0.4 s, and the destructor has to wait for one slice
            // rather than for the whole pause.
            for (int i = 0; i < 40 && !stop_.load(); ++i) std::this_thread::sleep_for(10ms);
          }
        }) {}
  // The flag goes up before the join; otherwise the loop would never end and neither would the
  // join.
  ~SlowReader() {
    stop_.store(true);
    thread_.join();
  }
  int Read() const { return read_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> read_{0};
  // Declared last because members are initialised in this order: the thread starts at once and
  // already uses the two atomics above.
  std::thread thread_;
};

// The resource text must contain "%s". Without it find returns npos, and replace throws
// std::out_of_range.
std::string DroppedText(const std::string& name) {
  std::string text = ResString(ids::kPluginDataDropped);
  return text.replace(text.find("%s"), 2, name);
}

// Blocks full of ITT words of ten nodes in turn.
class IttBlocks : public BlockSource {
 public:
  explicit IttBlocks(int count) : left_(count) {}
  // Fills 256 words of 4 bytes, 1024 in all. The second byte runs from 1 to 10 and starts over:
  // word 0 gets 1, word 9 gets 10, word 10 gets 1 again. The fourth byte stays as the reset of the
  // block left it.
  bool Fetch(S_DRV_DATA_BLOCK& b) override {
    // The test comes before the decrement takes effect, so a count of 2 gives two blocks and ends
    // the run at the third call.
    if (left_-- <= 0) return false;
    b = S_DRV_DATA_BLOCK{};
    b.Length = 1024;
    for (std::size_t i = 0; i < 256; ++i) {
      b.Payload[4 * i] = 0x02;
      b.Payload[4 * i + 1] = static_cast<uint8_t>(1 + i % 10);
      b.Payload[4 * i + 2] = static_cast<uint8_t>(i);
    }
    return true;
  }

 private:
  int left_;
};

TEST_F(PluginServerTest, SlowPluginDoesNotHoldUpCapture) {
  Register("Slow", PI_RIGHT_STANDALONE);
  LoadTable();
  PluginClient client;
  ASSERT_EQ(client.Connect(Options("Slow", kPiFilterRaw)), PluginClient::Result::Running);
  // The parameters are global; the copy goes back once the fetch thread, which may read them, has
  // been joined.
  const S_PARAMETERS saved = g_Parameters;
  g_Parameters.LogActive = 0;
  // 5,000 blocks: waiting for the plug-in would take over half an hour.
  IttBlocks blocks(5000);
  bool finished = false;
  {
    // The reader lives in a block of its own so that it keeps reading for the whole run, and has
    // stopped before the client is closed further down.
    SlowReader reader(client);
    g_ConnectState.store(RUN_SIMULATION);
    ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &blocks));
    finished = WaitDataFetchFinished(60s);
    EXPECT_TRUE(finished) << "the run waited for the plug-in";
  }
  // If the run hangs on the plug-in, closing the client releases it and the stop request ends it.
  // The join below could otherwise block for good.
  if (!finished) {
    client.Close();
    RequestDataFetchStop();
    WaitDataFetchFinished(60s);
  }
  JoinDataFetchThread();
  g_Parameters = saved;
  // Dropped, counted and told once; on a slow machine the run may outlast
  // the data time-out, and then the plug-in is closed as well.
  EXPECT_GT(PluginDroppedMessages(1), 0u);
  std::vector<std::string> boxes = Boxes();
  // Counted before the erase, which would remove a second notice without a trace.
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), DroppedText("Slow")), 1);
  std::erase(boxes, DroppedText("Slow"));
  std::erase(boxes, "Plugin: Communication error WRITE-Timeout (Data pipe)");
  EXPECT_TRUE(boxes.empty());
}

// Reading, but too slowly for the data time-out: closed as a plug-in whose
// write timed out, after the drops were told once.
TEST_F(PluginServerTest, PluginThatStaysBehindIsClosedAfterTheTimeOut) {
  Register("Slow", PI_RIGHT_STANDALONE);
  LoadTable();
  PluginClient client;
  ASSERT_EQ(client.Connect(Options("Slow", kPiFilterRaw)), PluginClient::Result::Running);
  // This reader is the difference from a plug-in that has stalled altogether: messages are taken,
  // but far fewer than are sent.
  SlowReader reader(client);
  S_DRV_DATA_BLOCK block;
  block.Length = 1024;
  const auto end = std::chrono::steady_clock::now() + 60s;
  // With a pause of 0.2 ms per block and one read every 0.4 s, up to about 2,000 blocks are sent
  // for each one read, so the pipe fills. The 60 s only keep a failing test from running on for
  // ever.
  while (g_PluginRuntime[1].Running.load() == 1 && std::chrono::steady_clock::now() < end) {
    SendRawBlockToPlugIns(block);
    std::this_thread::sleep_for(200us);
  }
  EXPECT_EQ(g_PluginRuntime[1].Running.load(), 0u);
  const std::vector<std::string> expected = {DroppedText("Slow"),
                                             "Plugin: Communication error WRITE-Timeout (Data pipe)"};
  EXPECT_TRUE(WaitBox("Plugin: Communication error WRITE-Timeout (Data pipe)"));
  // The order matters here: the drop notice first, then the time-out that closes the slot.
  EXPECT_EQ(Boxes(), expected);
  EXPECT_STREQ(g_szPlugInErrors[1], "Plugin: Communication error WRITE-Timeout (Data pipe)");
  // Closed: later blocks are not written to it and cost nothing.
  SendRawBlockToPlugIns(block);
  EXPECT_EQ(Boxes(), expected);
  EXPECT_FALSE(SlotPipesOf(1));
}

// No one reads from this client at all. Drops may be reported here too, so only the time-out text
// is counted, and it has to appear exactly once.
TEST_F(PluginServerTest, StalledPluginIsClosedAfterTheTimeOutOnce) {
  Register("Stalled", PI_RIGHT_STANDALONE);
  LoadTable();
  PluginClient client;
  ASSERT_EQ(client.Connect(Options("Stalled", kPiFilterRaw)), PluginClient::Result::Running);
  S_DRV_DATA_BLOCK block;
  block.Length = 1024;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (g_PluginRuntime[1].Running.load() == 1 && std::chrono::steady_clock::now() < end) {
    SendRawBlockToPlugIns(block);
    std::this_thread::sleep_for(200us);
  }
  EXPECT_EQ(g_PluginRuntime[1].Running.load(), 0u);
  EXPECT_TRUE(WaitBox("Plugin: Communication error WRITE-Timeout (Data pipe)"));
  std::vector<std::string> boxes = Boxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Plugin: Communication error WRITE-Timeout (Data pipe)"), 1);
  EXPECT_STREQ(g_szPlugInErrors[1], "Plugin: Communication error WRITE-Timeout (Data pipe)");
  EXPECT_FALSE(SlotPipesOf(1));
}

// Without the room for its thread the server is not started: that is said,
// no plug-in is served, and the program goes on (no abort).
TEST_F(PluginServerTest, ServerWithoutRoomForItsThreadSaysSoAndTheProgramGoesOn) {
  if (!vx::test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  // The server started by the fixture has to go first, so that the start inside the limit really
  // needs a new thread.
  StopPluginConnectionServer();
  // With the LOCAL right the plug-in could normally be started, so a refusal below comes from the
  // absent server and not from its rights.
  Register("Both", PI_RIGHT_LOCAL | PI_RIGHT_STANDALONE);
  LoadTable();
  // The steps report through the return value: each failing check has its own number and 0 means
  // that all of them held. A result of 3, for instance, says that the finished event was not set.
  const int code = vx::test::RunWithAddressRoom(16 << 20, [this] {
    vx::test::FreshThreadStacks();
    if (StartPluginConnectionServer()) return 1;
    if (Boxes() != std::vector<std::string>{"Not enough memory\nPlugin connection server not started"}) return 2;
    if (!OpenNamedEvent(kPluginConnectionFinishedEvent)->IsSet()) return 3;  // the exit does not wait for it
    g_SelectedPlugin.store(0);
    if (PIStartPlugin()) return 4;  // nothing would serve it
    StopPluginConnectionServer();
    const auto files = FolderFiles();  // the main socket is given up
    return std::count(files.begin(), files.end(), std::string(kPiMainPipeName)) != 0 ? 5 : 0;
  });
  EXPECT_EQ(code, 0);
}

// Another process owns the main socket (it holds the lock and answers):
// this one leaves the socket alone, says once that it serves no plug-ins
// and starts none.
TEST_F(PluginServerTest, SecondInstanceLeavesTheFirstOnesMainSocketAlone) {
  // Frees the name, after which the test itself plays the first instance: it takes the lock, then
  // listens on the main socket.
  StopPluginConnectionServer();
  ASSERT_EQ(EnsurePrivateFolder(Folder()), FolderVerdict::Ok);
  bool busy = false;
  UniqueFd firstLock = LockFileAt(MainPath() + ".lock", &busy);
  ASSERT_TRUE(firstLock);
  SocketFileId firstFile;
  UniqueFd firstMain = ListenSeqPacket(MainPath(), 4, nullptr, &firstFile);
  ASSERT_TRUE(firstMain);

  // The start succeeds although the socket belongs to someone else; the server says so in a box
  // afterwards.
  ASSERT_TRUE(StartPluginConnectionServer());
  const std::string servedElsewhere = ResString(ids::kPluginsServedElsewhere);
  EXPECT_TRUE(WaitBox(servedElsewhere));
  Register("Both", PI_RIGHT_LOCAL | PI_RIGHT_STANDALONE);
  LoadTable();
  g_SelectedPlugin.store(0);
  EXPECT_FALSE(PIStartPlugin());
  EXPECT_EQ(g_PluginStarting.load(), 0u);
  // One box comes from the start of the server and the second from the refused PIStartPlugin.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{servedElsewhere, servedElsewhere}));
  // A plug-in still reaches the first instance.
  UniqueFd client = ConnectSeqPacket(MainPath());
  ASSERT_TRUE(client);
  EXPECT_EQ(WaitReadable(firstMain.get(), 2000), WaitResult::Ready);
  EXPECT_TRUE(AcceptPending(firstMain.get()));
  StopPluginConnectionServer();
  EXPECT_EQ(FolderFiles(), MainSocketFiles());
  // Succeeds only if the file at the name is still the one recorded when the first socket was
  // made, so a file that was removed and created anew would be noticed.
  EXPECT_TRUE(RemoveOwnSocketFile(MainPath(), firstFile));  // still the first one's file
}

// At exit only the socket file this process made is removed, not one that
// another socket has put at the name since.
TEST_F(PluginServerTest, ExitRemovesOnlyItsOwnMainSocket) {
  // Removes just the name: the running server keeps its open socket, while the name now leads to a
  // different one.
  ASSERT_EQ(::unlink(MainPath().c_str()), 0);
  UniqueFd other = ListenSeqPacket(MainPath(), 1);
  ASSERT_TRUE(other);
  StopPluginConnectionServer();
  EXPECT_TRUE(std::filesystem::exists(MainPath()));
  // A file could exist with nothing behind it; the connection shows that the other socket still
  // listens.
  EXPECT_TRUE(ConnectSeqPacket(MainPath()));
}

TEST_F(PluginServerTest, HostileRequestsAreRefusedWithoutHarm) {
  Register("Hostile", PI_RIGHT_STANDALONE | PI_RIGHT_TOGGLE_REMOTE);
  LoadTable();
  PluginClient client;
  ASSERT_EQ(client.Connect(Options("Hostile")), PluginClient::Result::Running);
  // One byte more than a message, so that a reply of the wrong length would show in the byte
  // count.
  uint8_t reply[kPiMessageSize + 1];
  const std::vector<std::vector<uint8_t>> hostile = {
      std::vector<uint8_t>(10, 8),     // too short
      std::vector<uint8_t>(1000, 8),   // too long
      std::vector<uint8_t>(64, 0x42),  // another class
  };
  // Each malformed message gets a regular reply with status 0 and the connection stays open. The
  // later requests on the same client depend on that.
  for (const auto& bytes : hostile) {
    ASSERT_TRUE(client.SendRawOnPh(bytes).ok());
    const IoResult r = client.ReadPh(reply, 2000);
    ASSERT_EQ(r.bytes, kPiMessageSize);
    EXPECT_EQ(reply[0], PI_CMSG_REPLY_PH);
    EXPECT_EQ(reply[3], 0);  // refused
  }
  uint8_t status = 0;
  // Request returning true says only that a reply came; the verdict is in the status.
  ASSERT_TRUE(client.Request(0x33, 0, status));  // unknown request
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(client.Request(0xFE, 0, status));
  EXPECT_EQ(status, 1);
  ASSERT_TRUE(client.RequestStartStop(status));   // still served
  EXPECT_EQ(status, 1);
  EXPECT_EQ(RunControlCalls(1), 1u);
  // A plug-in that goes away without asking: its slot is closed with the text.
  client.Close();
  EXPECT_TRUE(WaitSlotFree(1));
  EXPECT_TRUE(WaitBox("Plugin: Communication error PH-READ (32)"));
}

TEST_F(PluginServerTest, UnknownNamesAndMissingRightsAreTurnedAway) {
  Register("Local", PI_RIGHT_LOCAL);
  LoadTable();
  PluginClient stranger;
  // An unknown name ends with a box, whereas the known plug-in without the right to connect on its
  // own is refused silently.
  EXPECT_EQ(stranger.Connect(Options("Stranger")), PluginClient::Result::Failed);
  EXPECT_TRUE(WaitBox("Plugin: Name mismatch"));
  host_.Clear();
  PluginClient local;
  EXPECT_EQ(local.Connect(Options("LOCAL")), PluginClient::Result::Refused);  // case ignored; no R
  EXPECT_EQ(g_PluginRuntime[0].Running.load(), 0u);
  EXPECT_EQ(g_wPluginRuntimeCount.load(), 1);
  // The absence of a box cannot be waited for, so a late one gets 50 ms to turn up.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(FolderFiles(), MainSocketFiles());
}

TEST_F(PluginServerTest, OwnSlotOnlyForThePluginBeingStarted) {
  Register("Both", PI_RIGHT_LOCAL | PI_RIGHT_STANDALONE);
  LoadTable();
  PluginClient started;
  ASSERT_EQ(StartAsAnalyzer(0, started, Options("Both")), PluginClient::Result::Running);
  EXPECT_EQ(g_PluginRuntime[0].Running.load(), 1u);
  // A second instance while the first runs gets an extra slot, also during a start.
  g_PluginStarting.store(1);
  PluginClient second;
  ASSERT_EQ(second.Connect(Options("Both")), PluginClient::Result::Running);
  g_PluginStarting.store(0);
  EXPECT_EQ(g_PluginRuntime[1].Running.load(), 1u);
  EXPECT_EQ(g_PluginRuntime[1].Local.load(), 0u);
  // The user's stop: closed through the slot's strand, the plug-in hears of it.
  StopPluginSlot(0);
  EXPECT_TRUE(started.WaitClosedByAnalyzer(2000));
  EXPECT_TRUE(WaitSlotFree(0));
  // Stopping one instance leaves the other one of the same plug-in connected.
  EXPECT_EQ(g_PluginRuntime[1].Running.load(), 1u);
}

TEST_F(PluginServerTest, ThePluginsSocketsShareOneSetUpTimeOut) {
  PipeTimings& t = PluginPipeTimings();
  // The info window opens after 10 of the 20 steps, so half of the set-up time is used up when it
  // appears. A wait that started afresh for the next socket would reach 10 steps again and open a
  // second window.
  t.infoAfterSteps = 10;
  t.controlSteps = 20;
  Register("Slow", PI_RIGHT_STANDALONE);
  LoadTable();
  // The condition also holds as soon as any box was recorded, so the client is not kept waiting
  // for a second window after the server has given up.
  auto infosShown = [&](std::size_t n) {
    return [this, n](const std::vector<HostCall>& calls) {
      std::size_t shown = 0;
      bool failed = false;
      for (const auto& c : calls) {
        shown += c.kind == HostCall::Kind::ShowInfo;
        failed |= c.kind == HostCall::Kind::Message;
      }
      return shown >= n || failed;
    };
  };
  // HP comes when the wait has used half its steps (the window opened); PH
  // only when a fresh wait would open the window again. The set-up time-out
  // covers all three sockets together, so no second window opens and the
  // connection fails first.
  PluginClientOptions o = Options("Slow");
  // Socket 0 is HP and socket 1 is PH. For PH the hook returns false once a box has been shown,
  // because the connection has failed by then.
  o.beforeSocket = [&](int socket) {
    if (socket == 0) return host_.WaitFor(infosShown(1), 5000);
    if (socket == 1) {
      host_.WaitFor(infosShown(2), 5000);
      return host_.CallsOf(HostCall::Kind::Message).empty();
    }
    return true;
  };
  PluginClient slow;
  EXPECT_EQ(slow.Connect(o), PluginClient::Result::Failed);
  EXPECT_TRUE(WaitBox("Plugin: Connection failed (Control pipe)"));
  EXPECT_EQ(host_.CallsOf(HostCall::Kind::ShowInfo).size(), 1u);
  EXPECT_EQ(g_PluginRuntime[0].Running.load(), 0u);
}

TEST_F(PluginServerTest, AMainSocketTimeOutLeavesTheStartToItsCaller) {
  PipeTimings& t = PluginPipeTimings();
  t.controlSteps = 20;
  // No client connects in this test, so the pending start alone makes the server wait on the main
  // socket and run into its time-out.
  g_PluginStarting.store(1);  // a start that never connects
  EXPECT_TRUE(WaitBox("Plugin: Connection failed (Mainpipe)"));
  EXPECT_EQ(g_PluginStarting.load(), 1u);  // cleared by the caller once it has seen the attempt
  FinishPluginStart();
  EXPECT_EQ(g_PluginStarting.load(), 0u);
}

TEST_F(PluginServerTest, RegistryEntriesAreCheckedAndNamesMadeUnique) {
  Register("Good", PI_RIGHT_LOCAL);
  const std::string base = std::string(kPluginRegistryKey) + "\\";
  reg_.SetString(base + "TextRights", "FRIENDLYNAME", "T");
  reg_.SetString(base + "TextRights", "PATH", "/x");
  reg_.SetString(base + "TextRights", "FILENAME", "y");
  // The rights are stored as text where a DWORD is required, which makes the whole entry invalid.
  reg_.SetString(base + "TextRights", "RIGHTS", "5");
  Register("LongFriendly", PI_RIGHT_LOCAL);
  // Eleven characters, one more than a friendly name may have.
  reg_.SetString(base + "LongFriendly", "FRIENDLYNAME", "ElevenChars");
  const std::string longKey(63, 'k');
  Register(longKey, PI_RIGHT_LOCAL);
  Register(longKey + "x", PI_RIGHT_LOCAL);  // 64: beyond the limit
  Register("Twin", PI_RIGHT_LOCAL);
  reg_.SetString(base + "Twin", "FRIENDLYNAME", "GOOD");
  LoadTable();
  // Six entries were registered and three are invalid. The others are loaded in the order of their
  // keys without regard to case, so the key of k's comes between "Good" and "Twin" although it was
  // registered after "LongFriendly".
  ASSERT_EQ(g_PluginCount.load(), 3);
  EXPECT_STREQ(g_PluginTable[0].KeyName, "Good");
  EXPECT_EQ(std::string(g_PluginTable[1].KeyName), longKey);  // kept whole
  EXPECT_EQ(std::string(g_PluginRuntime[1].KeyName), longKey);
  // "GOOD" differs from "Good" only in case and still counts as taken, so the later entry gets the
  // suffix; its key stays "Twin".
  EXPECT_STREQ(g_PluginTable[2].FriendlyName, "GOOD~2");
  EXPECT_STREQ(g_PluginTable[0].Path, "/bin/true");
  EXPECT_EQ(g_PluginRuntime[2].Local.load(), 1u);
  EXPECT_EQ(reg_.Find(base + "Twin", "FRIENDLYNAME")->text, "GOOD~2");  // written back
  const auto boxes = Boxes();
  // The messages follow the same order of keys, not the order of registration.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "Registry entries of plugin\n" + longKey + "x\nmissing or invalid");
  EXPECT_EQ(boxes[1], "Registry entries of plugin\nLongFriendly\nmissing or invalid");
  EXPECT_EQ(boxes[2], "Registry entries of plugin\nTextRights\nmissing or invalid");
}

TEST_F(PluginServerTest, MoreThanThirtyTwoPluginsAreRefused) {
  // The keys run from P100 to P132, one more than the table holds.
  for (int i = 0; i < 33; ++i) Register("P" + std::to_string(100 + i), PI_RIGHT_STANDALONE);
  LoadTable();
  EXPECT_EQ(g_PluginCount.load(), 32);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Max. number of plugins exceeded"});
  host_.Clear();
  PluginClient extra;  // no free extra slot
  // P100 is in the table and may connect on its own, but the 32 entries fill every slot. The
  // server then answers as it does for an unknown name.
  EXPECT_EQ(extra.Connect(Options("P100")), PluginClient::Result::Failed);
  EXPECT_TRUE(WaitBox("Plugin: Name mismatch"));
}

TEST_F(PluginServerTest, StartOfAMissingProgramShowsTheSystemError) {
  Register("Gone", PI_RIGHT_LOCAL, "/nonexistent/velmorantix-gone");
  LoadTable();
  g_SelectedPlugin.store(0);
  EXPECT_FALSE(PIStartPlugin());
  // A failed start takes the pending mark back itself; no FinishPluginStart is needed here.
  EXPECT_EQ(g_PluginStarting.load(), 0u);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error 2 during start of plugin process occurred"});
}

// The sample program, started by the analyzer as a real process.
TEST_F(PluginServerTest, SampleProgramConnectsTogglesAndDisconnects) {
  // The sample is looked up relative to this test's own binary, two folders up and then into
  // tools, so the working directory does not matter.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const auto sample = self.parent_path().parent_path() / "tools/plugin-sample/velmorantix-plugin-sample";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "sample plug-in not built: " << sample;
  // A separate program starts slowly on a loaded machine (sanitizer builds):
  // the real time-outs here, not the shortened ones of the fixture (set while
  // the server is stopped).
  StopPluginConnectionServer();
  PluginPipeTimings() = PipeTimings{};
  ASSERT_TRUE(StartPluginConnectionServer());
  Register("VelmorantixSample", PI_RIGHT_LOCAL | PI_RIGHT_TOGGLE_LOCAL, sample.string());
  LoadTable();
  // The started program inherits the environment of this moment, so the variables are set before
  // the start and can be removed directly after it.
  setenv("VELMORANTIX_SAMPLE_FILTER", "0x80000000", 1);
  setenv("VELMORANTIX_SAMPLE_TOGGLE_AFTER", "0", 1);
  setenv("VELMORANTIX_SAMPLE_CLOSE_AFTER", "2", 1);
  g_SelectedPlugin.store(0);
  OpenNamedEvent(kPluginConnectionEvent)->Reset();
  ASSERT_TRUE(PIStartPlugin());
  unsetenv("VELMORANTIX_SAMPLE_FILTER");
  unsetenv("VELMORANTIX_SAMPLE_TOGGLE_AFTER");
  unsetenv("VELMORANTIX_SAMPLE_CLOSE_AFTER");
  ASSERT_TRUE(OpenNamedEvent(kPluginConnectionEvent)->WaitFor(10s));
  ASSERT_TRUE(FinishPluginStart());
  // The value comes from the environment variable, so the slot shows that the real program
  // connected and passed its filter on.
  EXPECT_EQ(g_PluginRuntime[0].Filter.load(), 0x80000000u);
  ASSERT_TRUE(host_.WaitFor([](const std::vector<HostCall>& calls) {
    for (const auto& c : calls) if (c.kind == HostCall::Kind::RunControl) return true;
    return false;
  }, 10000));
  S_DRV_DATA_BLOCK block;
  block.Length = 8;
  // Two blocks, because the sample was told to close after 2. The wait below then sees the slot
  // freed by the plug-in's own request.
  for (int i = 0; i < 2; ++i) SendRawBlockToPlugIns(block);
  EXPECT_TRUE(WaitSlotFree(0));
  // No box is expected; one that did appear fails the test with its text.
  for (const std::string& text : Boxes()) ADD_FAILURE() << text;
}
