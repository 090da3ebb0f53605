// The log store: paging, size limit, class filter, corruption, run start and
// end, concurrent readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/recording_host.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "files/log_check.h"
#include "files/log_run.h"
#include "files/log_store.h"
#include "files/node_map.h"
#include "files/parameter_file.h"
#include "files/record_file.h"
#include "platform/clock.h"
#include "platform/unique_fd.h"
#include "support/address_limit.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

using namespace vx;

namespace {

const LogFilter kAll{true, 0xF};

// The bytes this process has read so far (read and pread alike).
uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

S_LOG_ENTRY Entry(uint64_t time, uint32_t type = LOG_RECON, uint16_t p1 = 0) {
  S_LOG_ENTRY e;
  e.Time = time;
  e.Type = type;
  e.Param1 = p1;
  return e;
}

class LogStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host_);
    g_Parameters = S_PARAMETERS{};
    g_LogMaxPages.store(1000);
    g_LogItemCount.store(0);
    g_AlarmOutputState.store(0);
    path_ = dir_.File("log.qal");
  }
  void TearDown() override {
    g_Log.HoldWrites(false);  // a test that held the writes leaves them held
    g_Log.Close();
    g_LogMaxPages.store(1000);
    SetHost(nullptr);
  }
  std::size_t Boxes(const std::string& text) const {
    std::size_t n = 0;
    for (const HostCall& c : host_.CallsOf(HostCall::Kind::Message)) n += c.text == text;
    return n;
  }

  RecordingHost host_;
  vx::test::TempFolder dir_;
  std::string path_;
};

}  // namespace

TEST_F(LogStoreTest, AtTheSizeLimitOneLogTooBigEntryIsWrittenThenNothing) {
  g_LogMaxPages.store(1);
  uint32_t count = 99;
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), &count, false));
  EXPECT_EQ(count, 0u);
  int written = 0;
  for (uint32_t i = 0; i < 10'000; ++i) written += WriteLogEntry(Entry(100 + i), kAll);
  EXPECT_EQ(written, 9'999);
  EXPECT_EQ(g_LogItemCount.load(), 9'999u);
  EXPECT_EQ(std::filesystem::file_size(path_), 9'999u * 24);
  S_LOG_ENTRY last;
  ASSERT_TRUE(g_Log.ReadEntry(last, 9'998, 0));
  EXPECT_EQ(last.Type, LOG_TOO_BIG);
  EXPECT_EQ(last.Time, 100u + 9'998);
  const auto pages = g_Log.Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].FirstTime, 100u);
  EXPECT_EQ(pages[0].LastTime, 100u + 9'998);
}

TEST_F(LogStoreTest, PagesIndexEveryTenThousandEntriesAndAreRebuiltAtOpen) {
  g_LogMaxPages.store(3);
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
  for (uint32_t i = 0; i < 25'000; ++i) {
    S_LOG_ENTRY e = Entry(i * 10);
    ASSERT_TRUE(g_Log.Write(e, kAll));
  }
  const auto written = g_Log.Pages();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[1].FirstTime, 100'000u);
  EXPECT_EQ(written[1].LastTime, 199'990u);
  EXPECT_EQ(written[2].LastTime, 249'990u);
  const uint64_t generation = g_Log.Generation();

  uint32_t count = 0;
  ASSERT_TRUE(g_Log.Open(false, path_.c_str(), &count, true));
  EXPECT_GT(g_Log.Generation(), generation);
  EXPECT_EQ(count, 25'000u);
  const auto rebuilt = g_Log.Pages();
  ASSERT_EQ(rebuilt.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rebuilt[i].FirstTime, written[i].FirstTime);
    EXPECT_EQ(rebuilt[i].LastTime, written[i].LastTime);
  }
  S_LOG_ENTRY e = Entry(1);
  EXPECT_FALSE(g_Log.Write(e, kAll));  // read-only
  EXPECT_EQ(Boxes("Log file is corrupted"), 0u);
}

TEST_F(LogStoreTest, ANewOrEmptyLogStartsWithOneClearedPage) {
  g_LogMaxPages.store(3);
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
  for (uint32_t i = 0; i < 25'000; ++i) {
    S_LOG_ENTRY e = Entry(1'000 + i);
    ASSERT_TRUE(g_Log.Write(e, kAll));
  }
  ASSERT_EQ(g_Log.PageCount(), 3);
  // Another log (a window refuses an empty file, the program's own log may
  // be one): empty, then new; none keeps the old index.
  const std::string empty = dir_.File("empty.qal");
  vx::test::WriteAll(empty, {});
  for (const std::string& other : {empty, dir_.File("new.qal")}) {
    SCOPED_TRACE(other);
    uint32_t count = 99;
    ASSERT_TRUE(g_Log.Open(false, other.c_str(), &count, false));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(g_Log.PageCount(), 1);
    const auto pages = g_Log.Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].FirstTime, 0u);
    EXPECT_EQ(pages[0].LastTime, 0u);
  }
  // A smaller log after a larger one: only its own page, its own times.
  const std::string small = dir_.File("small.qal");
  ASSERT_TRUE(g_Log.Open(true, small.c_str(), nullptr, false));
  S_LOG_ENTRY e = Entry(7);
  ASSERT_TRUE(g_Log.Write(e, kAll));
  const auto pages = g_Log.Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].FirstTime, 7u);
  EXPECT_EQ(pages[0].LastTime, 7u);
}

TEST_F(LogStoreTest, AnExistingFileOverTheLimitWarnsAndTakesOneLastEntry) {
  g_LogMaxPages.store(20);
  {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_EQ(::ftruncate(fileno(f), 250'000 * 24), 0);
    std::fclose(f);
  }
  uint32_t count = 0;
  ASSERT_TRUE(g_Log.Open(false, path_.c_str(), &count, false));
  EXPECT_EQ(count, 250'000u);
  EXPECT_EQ(Boxes("Logfile too big. Not all entries are displayed."), 1u);
  EXPECT_EQ(g_Log.PageCount(), 20u);
  S_LOG_ENTRY e = Entry(5);
  EXPECT_TRUE(g_Log.Write(e, kAll));
  EXPECT_EQ(e.Type, LOG_TOO_BIG);
  EXPECT_FALSE(g_Log.Write(e, kAll));
  EXPECT_EQ(g_Log.PageCount(), 20u);  // the page records never pass their array
}

TEST_F(LogStoreTest, ClassFilterAndInactiveLog) {
  struct Case {
    LogFilter filter;
    uint32_t type;
    bool written;
  };
  const Case cases[] = {
      {{false, 0xF}, LOG_LOGSTART, false}, {{true, 0}, LOG_LOGSTART, true}, {{true, 0}, LOG_LOGEND, true},
      {{true, 0}, LOG_NODE_IN, false},     {{true, 1}, LOG_NODE_IN, true},  {{true, 1}, LOG_RECON, false},
      {{true, 2}, LOG_RECON, true},        {{true, 4}, LOG_CRC_ERROR, true}, {{true, 3}, LOG_CRC_ERROR, false},
      {{true, 8}, LOG_EXT_TIMEOUT, true},  {{true, 7}, LOG_EXT_TIMEOUT, false}, {{true, 0xF}, 0, false},
  };
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const uint32_t before = g_LogItemCount.load();
    EXPECT_EQ(WriteLogEntry(Entry(1, c.type), c.filter), c.written);
    EXPECT_EQ(g_LogItemCount.load(), before + (c.written ? 1 : 0));
  }
}

TEST_F(LogStoreTest, ALiveRunThenAnAppendedReplayThenARestart) {
  SetParamText(g_Parameters.LogFileName, path_);
  g_Parameters.LogActive = 1;
  g_Parameters.LogClasses = 0xF;
  g_Parameters.LogClearOnConnect = 1;
  g_AlarmOutputState.store(2);

  LogRun live;
  g_TimeBase.store(2'000'000);
  LogRunStart(live);
  EXPECT_EQ(live.ExtenderBoxState(), 2u);
  for (int i = 0; i < 5; ++i) WriteLogEntry(Entry(2'000'000 + i));
  LogRunEnd(live, 2'100'000);
  EXPECT_EQ(g_LogItemCount.load(), 8u);  // Logstart, Extenderbox, 5 entries, Logend

  g_Parameters.LogClearOnConnect = 0;  // a replay of an older recording is appended
  g_AlarmOutputState.store(1);
  LogRun replay;
  g_TimeBase.store(1'000);
  LogRunStart(replay);
  EXPECT_EQ(g_LogItemCount.load(), 9u);
  EXPECT_EQ(g_Log.Pages()[0].FirstTime, 2'000'000u);  // the appended log keeps its page times
  WriteLogEntry(Entry(1'500));
  LogRunEnd(replay, 2'000);
  EXPECT_EQ(host_.CountNotices(WindowNotice::LogReset), 2u);
  const auto resets = host_.CallsOf(HostCall::Kind::Notify);
  EXPECT_EQ(static_cast<uint64_t>(resets.back().lParam), g_Log.Generation());

  // Restart: the log opens, every entry reads, the corruption is reported once.
  uint32_t count = 0;
  ASSERT_TRUE(g_Log.Open(false, path_.c_str(), &count, false));
  ASSERT_EQ(count, 11u);
  uint64_t previous = 0;
  std::vector<uint32_t> types;
  for (uint32_t i = 0; i < count; ++i) {
    S_LOG_ENTRY e;
    ASSERT_TRUE(g_Log.ReadEntry(e, i, previous));
    previous = e.Time;
    types.push_back(e.Type);
  }
  EXPECT_EQ(Boxes("Log file is corrupted"), 1u);
  EXPECT_EQ(types.front(), LOG_LOGSTART);
  EXPECT_EQ(types[1], LOG_EXTENDERBOX);
  EXPECT_EQ(types[7], LOG_LOGEND);
  EXPECT_EQ(types[8], LOG_LOGSTART);
  EXPECT_EQ(types.back(), LOG_LOGEND);
  EXPECT_TRUE(WriteLogEntry(Entry(3'000)));  // still writable
}

TEST_F(LogStoreTest, TheDefaultPathTakesAbsoluteNamesAsTheyStandAndBareNamesUnderTheDataFolder) {
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
  SetParamText(g_Parameters.LogFileName, "velmorantix.log");
  EXPECT_EQ(DefaultLogPath(g_Parameters), dir_.File("Wexalithe-A/5.2/velmorantix.log"));
  EXPECT_TRUE(g_Log.Open(false, nullptr, nullptr, false));
  EXPECT_EQ(g_Log.Path(), dir_.File("Wexalithe-A/5.2/velmorantix.log"));
  SetParamText(g_Parameters.LogFileName, path_);
  EXPECT_TRUE(g_Log.Open(false, nullptr, nullptr, false));
  EXPECT_EQ(g_Log.Path(), path_);
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

TEST_F(LogStoreTest, AWriteErrorClosesTheLogAndIsReported) {
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
  {
    vx::test::FileSizeLimit limit(5 * 24);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(WriteLogEntry(Entry(i), kAll));
    EXPECT_FALSE(WriteLogEntry(Entry(5), kAll));
  }
  EXPECT_FALSE(g_Log.IsOpen());
  EXPECT_EQ(host_.ErrorTexts(), std::vector<std::string>{"Write error (Logfile)"});
  EXPECT_FALSE(WriteLogEntry(Entry(6), kAll));
  EXPECT_FALSE(g_Log.Open(false, dir_.File("missing/log").c_str(), nullptr, true));
  EXPECT_EQ(host_.CallsOf(HostCall::Kind::Message).back().text.rfind("Failed to open the log file:\n", 0), 0u);
}

// Entries written one by one, and held by a run and flushed as they come due.
TEST_F(LogStoreTest, AReaderRacesAWriterAndAReopen) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "one by one");
    ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
    g_Log.HoldWrites(held);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
      while (!done.load()) {
        const uint32_t n = g_Log.EntryCount();
        for (uint32_t i = n > 50 ? n - 50 : 0; i < n; ++i) {
          S_LOG_ENTRY e;
          if (g_Log.ReadEntry(e, i, 0) && (e.Time != i || e.Param1 != static_cast<uint16_t>(i))) ++torn;
        }
      }
    });
    std::thread writer([&] {
      for (uint32_t i = 0; i < 20'000; ++i) {
        S_LOG_ENTRY e = Entry(i, LOG_RECON, static_cast<uint16_t>(i));
        g_Log.Write(e, kAll);
        if (i % 64 == 0) g_Log.FlushIfDue();
      }
    });
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      g_Log.Open(false, path_.c_str(), nullptr, false);  // the reopen appends
    }
    writer.join();
    done.store(true);
    reader.join();
    g_Log.HoldWrites(false);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(g_Log.EntryCount(), 20'000u);
    EXPECT_EQ(std::filesystem::file_size(path_), 20'000u * kLogEntrySize);
  }
}

TEST_F(LogStoreTest, HeldEntriesAreReadAtOnceAndReachTheFileTogether) {
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
  g_Log.HoldWrites(true);
  const uint64_t heldAt = MonotonicMs();
  for (uint16_t i = 0; i < 10; ++i) EXPECT_TRUE(WriteLogEntry(Entry(100 + i, LOG_RECON, i), kAll));
  EXPECT_EQ(g_Log.EntryCount(), 10u);
  EXPECT_EQ(g_LogItemCount.load(), 10u);
  S_LOG_ENTRY e;
  ASSERT_TRUE(g_Log.ReadEntry(e, 7, 0));
  EXPECT_EQ(e.Time, 107u);
  EXPECT_EQ(e.Param1, 7);
  g_Log.FlushIfDue();
  // Not yet due, unless a busy machine kept this thread away that long (the
  // coarse clock may run a tick ahead of the fine one's difference).
  if (MonotonicMs() - heldAt < kLogHoldMs / 4) {
    EXPECT_EQ(std::filesystem::file_size(path_), 0u);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kLogHoldMs + 10));  // the clock is coarse
  g_Log.FlushIfDue();
  EXPECT_EQ(std::filesystem::file_size(path_), 10u * kLogEntrySize);

  // A full hold goes to the file with its last entry; release writes the rest.
  for (uint32_t i = 10; i < 10 + kLogHeldEntries + 3; ++i) WriteLogEntry(Entry(100 + i), kAll);
  EXPECT_EQ(std::filesystem::file_size(path_), (10u + kLogHeldEntries) * kLogEntrySize);
  g_Log.HoldWrites(false);
  EXPECT_EQ(std::filesystem::file_size(path_), (13u + kLogHeldEntries) * kLogEntrySize);
  // Released: straight to the file.
  WriteLogEntry(Entry(1'000'000), kAll);
  EXPECT_EQ(std::filesystem::file_size(path_), (14u + kLogHeldEntries) * kLogEntrySize);

  // Close writes what is held; the file reads back in order.
  g_Log.HoldWrites(true);
  WriteLogEntry(Entry(2'000'000), kAll);
  g_Log.Close();
  uint32_t count = 0;
  ASSERT_TRUE(g_Log.Open(false, path_.c_str(), &count, true));
  ASSERT_EQ(count, 15u + kLogHeldEntries);
  for (uint32_t i = 0; i < count; ++i) {
    ASSERT_TRUE(g_Log.ReadEntry(e, i, 0));
    const uint64_t want = i == count - 1 ? 2'000'000 : i == count - 2 ? 1'000'000 : 100 + i;
    ASSERT_EQ(e.Time, want) << i;
  }
  EXPECT_TRUE(host_.ErrorTexts().empty());
}

TEST_F(LogStoreTest, AHeldWriteThatFailsKeepsWhatReachedTheFileAndIsReported) {
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
  g_Log.HoldWrites(true);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(WriteLogEntry(Entry(i), kAll));
  {
    vx::test::FileSizeLimit limit(5 * kLogEntrySize + 7);
    g_Log.HoldWrites(false);
  }
  EXPECT_FALSE(g_Log.IsOpen());
  EXPECT_EQ(host_.ErrorTexts(), std::vector<std::string>{"Write error (Logfile)"});
  // As one by one: the five whole entries that fitted count, the rest is gone.
  EXPECT_EQ(g_LogItemCount.load(), 5u);
  EXPECT_EQ(g_Log.EntryCount(), 5u);
  uint32_t count = 0;
  ASSERT_TRUE(g_Log.Open(false, path_.c_str(), &count, true));
  EXPECT_EQ(count, 5u);
}

TEST_F(LogStoreTest, HeldWritesWithoutMemoryForTheHoldGoStraightToTheFile) {
  if (!test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
  const std::string path = path_;
  EXPECT_EQ(test::RunWithAddressRoom(std::size_t{64} << 20, [&] {
              g_Log.HoldWrites(true);
              test::TakeAllMemory();
              for (uint16_t i = 0; i < 3; ++i) {
                if (!WriteLogEntry(Entry(100 + i, LOG_RECON, i), kAll)) return 1;
              }
              // In the file already, each as it came.
              struct stat st {};
              if (::stat(path.c_str(), &st) != 0 || st.st_size != 3 * kLogEntrySize) return 2;
              S_LOG_ENTRY e;
              if (!g_Log.ReadEntry(e, 2, 0) || e.Param1 != 2) return 3;
              g_Log.HoldWrites(false);
              return g_Log.IsOpen() ? 0 : 4;
            }),
            0);
}

TEST_F(LogStoreTest, ALogPathThatIsNoFileIsReportedOnceAndNeverWaitedOn) {
  const std::string fifo = dir_.File("fifo.qal");
  ASSERT_TRUE(vx::test::MakeFifo(fifo));
  vx::test::HangGuard guard;
  const std::string text = "Failed to open the log file:\nNot a regular file";
  for (const std::string& path : {fifo, dir_.Path().string()}) {
    host_.Clear();
    // At start-up and again at the start of each run: one message.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(g_Log.Open(false, path.c_str(), nullptr, false)) << path;
    const auto boxes = host_.CallsOf(HostCall::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u) << path;
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_FALSE(g_Log.IsOpen());
  }
  // A log chosen to be read is reported each time.
  host_.Clear();
  EXPECT_FALSE(g_Log.Open(false, fifo.c_str(), nullptr, true));
  EXPECT_FALSE(g_Log.Open(false, fifo.c_str(), nullptr, true));
  EXPECT_EQ(Boxes(text), 2u);
  // After a good open the failure is news again.
  host_.Clear();
  ASSERT_TRUE(g_Log.Open(false, path_.c_str(), nullptr, false));
  EXPECT_FALSE(g_Log.Open(false, fifo.c_str(), nullptr, false));
  EXPECT_EQ(Boxes(text), 1u);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// Two instances on one log (a second store here: the lock belongs to the open
// file, as between processes). The first writes; the second opens the log
// read-only, neither truncates nor writes it, and says so once.
TEST_F(LogStoreTest, ASecondInstanceOnTheSameLogWritesNothingAndSaysSoOnce) {
  CLog first;
  ASSERT_TRUE(first.Open(true, path_.c_str(), nullptr, false));
  for (uint64_t t : {100, 101}) {
    S_LOG_ENTRY e = Entry(t);
    ASSERT_TRUE(first.Write(e, kAll));
  }
  const std::string inUse = ResString(ids::kLogInUseElsewhere);
  for (bool truncate : {true, false}) {
    uint32_t count = 0;
    ASSERT_TRUE(g_Log.Open(truncate, path_.c_str(), &count, false));
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(WriteLogEntry(Entry(50), kAll));
  }
  EXPECT_EQ(Boxes(inUse), 1u);
  S_LOG_ENTRY read;
  ASSERT_TRUE(g_Log.ReadEntry(read, 1, 0));
  EXPECT_EQ(read.Time, 101u);
  S_LOG_ENTRY third = Entry(102);
  EXPECT_TRUE(first.Write(third, kAll));
  EXPECT_EQ(std::filesystem::file_size(path_), 3u * 24);

  // The first one ends: the log is this one's now.
  first.Close();
  uint32_t count = 0;
  ASSERT_TRUE(g_Log.Open(false, path_.c_str(), &count, false));
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(WriteLogEntry(Entry(103), kAll));
  EXPECT_EQ(std::filesystem::file_size(path_), 4u * 24);
  EXPECT_EQ(Boxes(inUse), 1u);
  // While this one holds it, another open is turned away in turn.
  CLog other;
  ASSERT_TRUE(other.Open(true, path_.c_str(), &count, false));
  S_LOG_ENTRY late = Entry(104);
  EXPECT_FALSE(other.Write(late, kAll));
  EXPECT_EQ(std::filesystem::file_size(path_), 4u * 24);
}

// Files that are not logs, loaded for viewing: refused with a message, and
// the log that was open stays open as it was.
TEST_F(LogStoreTest, AFileThatIsNoLogIsRefusedAndTheOpenLogStays) {
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
  for (uint64_t t : {100, 200, 300}) ASSERT_TRUE(WriteLogEntry(Entry(t), kAll));

  const std::string nodeMap = dir_.File("nodes.qnm");
  NodeMapTable aliases = DefaultNodeMap();
  std::memcpy(aliases[7].data(), "Press 7", 7);
  ASSERT_TRUE(SaveNodeAliasFile(nodeMap, aliases));
  std::vector<uint8_t> record = BuildRecordFileHeader(RecordHeaderSource{});
  const std::vector<uint8_t> nodes = BuildNodeList(NodeTable{});
  record.insert(record.end(), nodes.begin(), nodes.end());
  record.resize(record.size() / 24 * 24);
  std::mt19937 random(12345);
  std::vector<uint8_t> noise(24 * 500);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  const std::string parameters = dir_.File("settings.qai");
  S_PARAMETERS block{};
  SetDefaultParameters(block);
  ASSERT_TRUE(CParameterFile{}.Write(parameters, block));
  const std::vector<uint8_t> zeros(24 * 3, 0);
  const std::vector<uint8_t> partial(20, 0x55);
  // Log entries here and there among what is no log (two in three).
  std::vector<uint8_t> sparse(24 * 3'000, 0);
  for (std::size_t i = 0; i < 3'000; i += 3) vx::WriteLogEntry(Entry(i, LOG_NODE_IN), &sparse[i * 24]);
  // A whole log, but after 1,024 entries of zeros.
  std::vector<uint8_t> late(24 * 2'000, 0);
  for (std::size_t i = 1'024; i < 2'000; ++i) vx::WriteLogEntry(Entry(i, LOG_NODE_IN), &late[i * 24]);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: the file is there already
    std::string reason;
    uint64_t sparseSize = 0;  // a sparse file of zeros this big
  };
  const Case cases[] = {
      {"nodes.qnm", {}, "None of its 87 entries is a log entry."},
      {"record.qar", record, "None of its 173 entries is a log entry."},
      {"noise.bin", noise, "None of its 500 entries is a log entry."},
      {"settings.qai", {}, "None of its first 1024 entries is a log entry."},
      {"zeros.qal", zeros, "None of its 3 entries is a log entry."},
      {"empty.qal", {}, "The file holds no log entries."},
      {"partial.qal", partial, "The file holds no log entries."},
      {"sparse.qal", sparse, "682 of its first 1024 entries are no log entries."},
      {"late.qal", late, "None of its first 1024 entries is a log entry."},
      // Refused from its head, never read to its end.
      {"huge-zeros.qal", {}, "None of its first 1024 entries is a log entry.", uint64_t{3} << 30},
  };
  vx::test::WriteAll(dir_.File("empty.qal"), {});
  const uint64_t generation = g_Log.Generation();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.File(c.name);
    if (!c.bytes.empty()) vx::test::WriteAll(file, c.bytes);
    if (c.sparseSize > 0) {
      UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
      ASSERT_TRUE(out);
      ASSERT_EQ(::ftruncate(out.get(), static_cast<off_t>(c.sparseSize)), 0);
    }
    const auto before = std::filesystem::file_size(file);
    host_.Clear();
    uint32_t count = 99;
    const uint64_t readBefore = BytesReadSoFar();
    EXPECT_FALSE(g_Log.Open(false, file.c_str(), &count, true));
    // The head decides: its 1,024 entries are read at most (and the
    // counter's own file once).
    EXPECT_LE(BytesReadSoFar() - readBefore, 24u * 1'024 + 4'096);
    EXPECT_EQ(count, 0u);
    const auto boxes = host_.CallsOf(HostCall::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("The file is not a log file:\n" + file + "\n", 0), 0u) << boxes[0].text;
    if (!c.reason.empty()) {
      EXPECT_EQ(boxes[0].text, "The file is not a log file:\n" + file + "\n" + c.reason);
    }
    EXPECT_EQ(std::filesystem::file_size(file), before);
    // Nothing changed: the log that was open is open, with its entries.
    EXPECT_TRUE(g_Log.IsOpen());
    EXPECT_EQ(g_Log.Path(), path_);
    EXPECT_EQ(g_Log.EntryCount(), 3u);
    EXPECT_EQ(g_Log.Generation(), generation);
    S_LOG_ENTRY e;
    ASSERT_TRUE(g_Log.ReadEntry(e, 2, 0));
    EXPECT_EQ(e.Time, 300u);
  }
  // A log of every defined type loads, also with the bytes of an interrupted
  // write at its end.
  std::vector<uint8_t> every;
  for (int bit = 0; bit < 32; ++bit) {
    if (!(kLogDefinedTypes & (1u << bit))) continue;
    every.resize(every.size() + 24);
    vx::WriteLogEntry(Entry(static_cast<uint64_t>(bit), 1u << bit), &every[every.size() - 24]);
  }
  const std::string good = dir_.File("good.qal");
  every.resize(every.size() + 5, 0x55);
  vx::test::WriteAll(good, every);
  uint32_t count = 0;
  EXPECT_TRUE(g_Log.Open(false, good.c_str(), &count, true));
  EXPECT_EQ(count, 28u);
}

// Damage anywhere in a log (zeros or garbage a crash, a power cut or a bad
// disk leaves) is left out entry by entry: the log entries on both sides
// load, numbered on without the damage, and one box says how many entries
// were left out and where. Entry i of the log has time 1,000 + i, so every
// entry read back names its place in the file.
TEST_F(LogStoreTest, ADamagedLogKeepsTheEntriesOnBothSidesAndSaysWhatWasLeftOutWhere) {
  ASSERT_TRUE(g_Log.Open(true, path_.c_str(), nullptr, false));
  ASSERT_TRUE(WriteLogEntry(Entry(1), kAll));
  constexpr std::size_t kEntries = 35'321;
  std::vector<uint8_t> log(24 * kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) vx::WriteLogEntry(Entry(1'000 + i, LOG_NODE_IN), &log[i * 24]);
  std::mt19937 random(777);
  // Bytes from an entry's offset on, garbage that is never a log entry's
  // type (bit 4 and 5 of every byte set).
  auto garbage = [&](std::vector<uint8_t>& b, std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i) b[i] = static_cast<uint8_t>(random() | 0x30);
  };
  auto type = [](std::vector<uint8_t>& b, std::size_t entry, uint32_t t) {
    for (int i = 0; i < 4; ++i) b[entry * 24 + 8 + i] = static_cast<uint8_t>(t >> (8 * i));
  };
  const std::string end171 = "The end of the log file is damaged:\n171 entries at its end were left out.";

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::vector<LogEntryRun> kept;  // in the file
    std::string told;               // the box's text (empty: none)
  };
  const Case cases[] = {
      {"whole", [](auto&) {}, {{0, kEntries}}, ""},
      // 4,096 bytes from the type of entry 12,345: 171 entries, between the
      // first and last entries of a page.
      {"4 KB garbage inside a page", [&](auto& b) { garbage(b, 24 * 12'345 + 8, 4096); },
       {{0, 12'345}, {12'516, kEntries - 12'516}},
       "The log file is damaged inside:\n171 entries were left out:\n"
       "file entries 12345-12515, between entries 12344 and 12345 of the list."},
      {"4 KB zeros over the first entry of a page", [](auto& b) { std::fill_n(b.begin() + 24 * 19'950 + 8, 4096, 0); },
       {{0, 19'950}, {20'121, kEntries - 20'121}},
       "The log file is damaged inside:\n171 entries were left out:\n"
       "file entries 19950-20120, between entries 19949 and 19950 of the list."},
      // Only the parameters and the reserved bytes hit: the type stands.
      {"garbage after the type", [&](auto& b) { garbage(b, 24 * 700 + 14, 10); }, {{0, 700}, {701, kEntries - 701}},
       "The log file is damaged inside:\n1 entry was left out:\n"
       "file entry 700, between entries 699 and 700 of the list."},
      {"undefined type at entry 5", [&](auto& b) { type(b, 5, 0x0800'0000); }, {{0, 5}, {6, kEntries - 6}},
       "The log file is damaged inside:\n1 entry was left out:\nfile entry 5, between entries 4 and 5 of the list."},
      {"two type bits at entry 30,000", [&](auto& b) { type(b, 30'000, LOG_NODE_IN | LOG_NODE_OUT); },
       {{0, 30'000}, {30'001, kEntries - 30'001}},
       "The log file is damaged inside:\n1 entry was left out:\n"
       "file entry 30000, between entries 29999 and 30000 of the list."},
      {"first entry zeroed", [](auto& b) { std::fill_n(b.begin(), 24, 0); }, {{1, kEntries - 1}},
       "The log file is damaged inside:\n1 entry was left out:\nfile entry 0, before entry 0 of the list."},
      // Five places are named, the others counted.
      {"six places", [&](auto& b) { for (std::size_t e : {3, 9, 10, 500, 9'999, 10'000, 20'000, 35'000}) type(b, e, 0); },
       {{0, 3}, {4, 5}, {11, 489}, {501, 9'498}, {10'001, 9'999}, {20'001, 14'999}, {35'001, kEntries - 35'001}},
       "The log file is damaged inside:\n8 entries were left out:\n"
       "file entry 3, between entries 2 and 3 of the list\n"
       "file entries 9-10, between entries 7 and 8 of the list\n"
       "file entry 500, between entries 496 and 497 of the list\n"
       "file entries 9999-10000, between entries 9994 and 9995 of the list\n"
       "file entry 20000, between entries 19993 and 19994 of the list\nand 1 more place."},
      // The damaged end, as a crash leaves it.
      {"last entry zeroed", [](auto& b) { std::fill(b.end() - 24, b.end(), 0); }, {{0, kEntries - 1}},
       "The end of the log file is damaged:\n1 entries at its end were left out."},
      // 4,096 bytes: 170 entries and the type of the one before them.
      {"last 4 KB zeroed", [](auto& b) { std::fill(b.end() - 4096, b.end(), 0); }, {{0, kEntries - 171}}, end171},
      {"garbage tail", [&](auto& b) { garbage(b, b.size() - 24 * 300, 24 * 300); }, {{0, kEntries - 300}},
       "The end of the log file is damaged:\n300 entries at its end were left out."},
      {"zeroed tail and half an entry", [](auto& b) { std::fill(b.end() - 48, b.end(), 0); b.resize(b.size() + 10, 0); },
       {{0, kEntries - 2}}, "The end of the log file is damaged:\n2 entries at its end were left out."},
      {"4 KB garbage inside and the last 4 KB zeroed",
       [&](auto& b) {
         garbage(b, 24 * 12'345 + 8, 4096);
         std::fill(b.end() - 4096, b.end(), 0);
       },
       {{0, 12'345}, {12'516, kEntries - 171 - 12'516}},
       "The log file is damaged inside:\n171 entries were left out:\n"
       "file entries 12345-12515, between entries 12344 and 12345 of the list.\n\n" + end171},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = log;
    c.damage(bytes);
    const std::string file = dir_.File("damaged.qal");
    vx::test::WriteAll(file, bytes);
    host_.Clear();
    uint32_t count = 0;
    const bool opened = g_Log.Open(false, file.c_str(), &count, true);
    const auto boxes = host_.CallsOf(HostCall::Kind::Message);
    if (!opened) {
      ADD_FAILURE() << "refused: " << (boxes.empty() ? std::string() : boxes[0].text);
      continue;
    }
    uint32_t kept = 0;
    for (const LogEntryRun& run : c.kept) kept += static_cast<uint32_t>(run.count);
    EXPECT_EQ(count, kept);
    EXPECT_EQ(g_Log.EntryCount(), kept);
    EXPECT_EQ(g_Log.Path(), file);
    EXPECT_EQ(g_Log.PageCount(), (kept + 9'999) / 10'000);
    // Every entry of the store is the file's next log entry, in order: the
    // first that is not is told.
    [&] {
      uint32_t index = 0;
      for (const LogEntryRun& run : c.kept) {
        for (uint64_t f = run.first; f < run.end(); ++f, ++index) {
          S_LOG_ENTRY e;
          ASSERT_TRUE(g_Log.ReadEntry(e, index, 0)) << index;
          ASSERT_EQ(e.Time, 1'000 + f) << "entry " << index << " of the list";
        }
      }
    }();
    S_LOG_ENTRY e;
    EXPECT_FALSE(g_Log.ReadEntry(e, kept, 0));
    if (c.told.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes.empty() ? std::string("(nothing)") : boxes[0].text, c.told);
      EXPECT_EQ(boxes.empty() ? std::string() : boxes[0].caption, ResString(ids::kWarning));
    }
  }
}

// A log longer than the store holds is looked at only as far as it is shown:
// damage up to there is told, the rest is neither read nor shown (a huge
// file of zeros after a few log entries included).
TEST_F(LogStoreTest, ALogLongerThanTheStoreIsCheckedAsFarAsItIsShown) {
  g_LogMaxPages.store(2);
  std::vector<uint8_t> bytes(24 * 25'000);
  for (std::size_t i = 0; i < 25'000; ++i)
    if (i < 19'995 || i >= 20'000) vx::WriteLogEntry(Entry(1'000 + i, LOG_NODE_IN), &bytes[i * 24]);
  const std::string damaged = dir_.File("long.qal");
  vx::test::WriteAll(damaged, bytes);
  bytes.resize(24 * 1'000);
  const std::string zeros = dir_.File("zeros-after.qal");
  vx::test::WriteAll(zeros, bytes);
  {
    UniqueFd out(::open(zeros.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(out);
    ASSERT_EQ(::ftruncate(out.get(), off_t{3} << 30), 0);
  }
  struct Case {
    std::string file;
    uint32_t entries;
    std::string told;
  };
  const Case cases[] = {
      {damaged, 19'995,
       "The log file is damaged inside:\n5 entries were left out:\nfile entries 19995-19999, after entry 19994 of the list."},
      {zeros, 1'000,
       "The log file is damaged inside:\n19000 entries were left out:\nfile entries 1000-19999, after entry 999 of the list."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    host_.Clear();
    uint32_t count = 0;
    const uint64_t readBefore = BytesReadSoFar();
    ASSERT_TRUE(g_Log.Open(false, c.file.c_str(), &count, true));
    EXPECT_LE(BytesReadSoFar() - readBefore, 24u * 20'000 + 8'192);
    EXPECT_EQ(count, c.entries);
    S_LOG_ENTRY e;
    ASSERT_TRUE(g_Log.ReadEntry(e, c.entries - 1, 0));
    EXPECT_EQ(e.Time, 1'000u + c.entries - 1);
    EXPECT_FALSE(g_Log.ReadEntry(e, c.entries, 0));
    const auto boxes = host_.CallsOf(HostCall::Kind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Logfile too big. Not all entries are displayed.");
    EXPECT_EQ(boxes[1].text, c.told);
  }
}

// A log cut shorter while it is checked (another instance emptied it) has
// changed; no read failed.
TEST_F(LogStoreTest, ALogCutWhileItIsCheckedHasChanged) {
  std::vector<uint8_t> bytes(24 * 10);
  for (std::size_t i = 0; i < 10; ++i) vx::WriteLogEntry(Entry(i, LOG_NODE_IN), &bytes[i * 24]);
  const std::string file = dir_.File("cut.qal");
  vx::test::WriteAll(file, bytes);
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  EXPECT_TRUE(CheckLogContent(fd.get(), bytes.size(), 1000).ok);
  // Its size taken before the cut: 20 entries, now 10.
  const LogContentCheck check = CheckLogContent(fd.get(), 2 * bytes.size(), 1000);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.reason, "Read error: The file changed while it was read.");
}
