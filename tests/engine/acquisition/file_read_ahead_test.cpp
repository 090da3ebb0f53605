// The replayed file's source reading ahead on its own thread: the same
// blocks as the plain stdio reader, seeks and positions of the blocks handed
// out, read errors and truncation, and its end while the reader is busy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/block_sources.h"
#include "support/address_limit.h"

using namespace vx;

namespace {

struct Block {
  uint16_t length = 0;
  uint8_t fillLevel = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const Block&) const = default;
};

uint8_t PatternByte(std::size_t i) { return static_cast<uint8_t>(i * 7 + (i >> 8)); }

// A temporary file of size bytes in a pattern that shows any shift.
std::FILE* PatternFile(std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (!file) return nullptr;
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = PatternByte(i);
  if ((size > 0 && std::fwrite(bytes.data(), 1, size, file) != size) || std::fflush(file) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

Block TakeBlock(const S_DRV_DATA_BLOCK& b) {
  return {b.Length, b.FillLevel, std::vector<uint8_t>(b.Payload.begin(), b.Payload.begin() + b.Length)};
}

// The plain reader the source replaces: stdio reads from the file's position,
// the skip range passed over by ftell and fseek.
std::vector<Block> PlainBlocks(std::FILE* file, long start, long skipFrom = -1, long skipTo = -1) {
  std::vector<Block> blocks;
  if (std::fseek(file, start, SEEK_SET) != 0) return blocks;
  S_DRV_DATA_BLOCK b;
  for (;;) {
    bool ok = false;
    if (skipFrom >= 0 && std::ftell(file) < skipFrom) {
      ok = ReadRecordBlock(file, b, static_cast<std::size_t>(skipFrom - std::ftell(file)));
    } else {
      if (skipFrom >= 0 && std::fseek(file, skipTo, SEEK_SET) != 0) break;
      skipFrom = -1;
      ok = ReadRecordBlock(file, b);
    }
    if (!ok) break;
    blocks.push_back(TakeBlock(b));
  }
  return blocks;
}

std::vector<Block> SourceBlocks(FileBlockSource& source, std::size_t max = SIZE_MAX) {
  std::vector<Block> blocks;
  auto b = std::make_unique<S_DRV_DATA_BLOCK>();
  while (blocks.size() < max && source.Fetch(*b)) blocks.push_back(TakeBlock(*b));
  return blocks;
}

ReadAheadOptions Chunks(std::size_t bytes, std::size_t count = 4) { return {bytes, count, nullptr}; }

}  // namespace

TEST(FileReadAheadTest, BlocksAreThePlainReadersForEverySizeChunkAndSkipRange) {
  struct Skip {
    long start, from, to;
  };
  // Starts after a header, skip ranges of whole and odd sizes, ranges at and past the end.
  const Skip skips[] = {{0, -1, -1}, {0, 72, 3144}, {17, 72, 3144}, {0, 10, 11}, {0, 0, 2050}, {5, 1030, 1 << 20}};
  const std::size_t sizes[] = {0, 3, 1030, 5001, (64 << 10) + 2, (3 << 20) + 1};
  const ReadAheadOptions options[] = {Chunks(1000), Chunks(4096, 2), Chunks(std::size_t{1} << 20)};
  for (std::size_t size : sizes) {
    std::FILE* file = PatternFile(size);
    ASSERT_NE(file, nullptr);
    for (const Skip& s : skips) {
      const std::vector<Block> plain = PlainBlocks(file, s.start, s.from, s.to);
      for (const ReadAheadOptions& o : options) {
        SCOPED_TRACE(testing::Message() << "size " << size << " start " << s.start << " skip " << s.from << "-"
                                        << s.to << " chunk " << o.chunkBytes);
        ASSERT_EQ(std::fseek(file, s.start, SEEK_SET), 0);
        FileBlockSource source(file, s.from, s.to, o);
        EXPECT_EQ(SourceBlocks(source), plain);
        S_DRV_DATA_BLOCK b;
        EXPECT_FALSE(source.Fetch(b));  // the end stays the end
      }
    }
    std::fclose(file);
  }
}

// Without room for its buffers the source says so and gives no block; the
// run's thread goes on (no exception escapes it).
TEST(FileReadAheadTest, WithoutMemoryForItsBuffersTheSourceGivesNothingAndSaysSo) {
  if (!vx::test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  std::FILE* file = PatternFile(5001);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(vx::test::RunWithAddressRoom(std::size_t{32} << 20, [file] {
              FileBlockSource source(file, -1, -1, ReadAheadOptions{std::size_t{64} << 20, 4, nullptr});
              S_DRV_DATA_BLOCK b;
              return source.OutOfMemory() && !source.Fetch(b) ? 0 : 1;
            }),
            0);
  FileBlockSource source(file, -1, -1, ReadAheadOptions{4096, 4, nullptr});
  EXPECT_FALSE(source.OutOfMemory());
  std::fclose(file);
}

TEST(FileReadAheadTest, TellIsThePositionOfTheBlocksHandedOutAndSeekRestartsThere) {
  std::FILE* file = PatternFile(200'000);
  ASSERT_NE(file, nullptr);
  std::rewind(file);
  FileBlockSource source(file, -1, -1, Chunks(1000));
  ASSERT_EQ(SourceBlocks(source, 5).size(), 5u);
  EXPECT_EQ(source.Tell(), 5 * 1024);  // however far the reader has gone

  for (long pos : {4000L, 0L, 199'999L, 250'000L}) {  // a replay point, the start, the last byte, past the end
    SCOPED_TRACE(pos);
    ASSERT_TRUE(source.Seek(pos));
    EXPECT_EQ(source.Tell(), pos);
    EXPECT_EQ(SourceBlocks(source), PlainBlocks(file, pos));
  }
  // A restart at the file start with the node map skipped again.
  ASSERT_TRUE(source.Seek(0));
  source.SetSkipRange(72, 3144);
  EXPECT_EQ(SourceBlocks(source), PlainBlocks(file, 0, 72, 3144));
  EXPECT_FALSE(source.Seek(-1));
  std::fclose(file);
}

namespace {

constexpr off_t kFailAt = 5000;
ssize_t FailingRead(int fd, void* buffer, std::size_t bytes, off_t offset) {
  if (offset >= kFailAt) {
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buffer, std::min<std::size_t>(bytes, static_cast<std::size_t>(kFailAt - offset)), offset);
}

}  // namespace

TEST(FileReadAheadTest, AReadErrorEndsTheBlocksWithTheBytesReadBeforeIt) {
  std::FILE* file = PatternFile(20'000);
  std::FILE* prefix = PatternFile(kFailAt);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(prefix, nullptr);
  const std::vector<Block> plain = PlainBlocks(prefix, 0, 72, 3144);
  for (std::size_t chunk : {std::size_t{1000}, std::size_t{4096}, std::size_t{1} << 20}) {
    SCOPED_TRACE(chunk);
    std::rewind(file);
    FileBlockSource source(file, 72, 3144, {chunk, 3, &FailingRead});
    EXPECT_EQ(SourceBlocks(source), plain);
    S_DRV_DATA_BLOCK b;
    EXPECT_FALSE(source.Fetch(b));
  }
  std::fclose(prefix);
  std::fclose(file);
}

TEST(FileReadAheadTest, AFileTruncatedWhileReadEndsWhereTheReadsFindItsEnd) {
  constexpr std::size_t kSize = 3 << 20;
  constexpr long kCut = 10'001;
  std::FILE* file = PatternFile(kSize);
  ASSERT_NE(file, nullptr);
  std::rewind(file);
  FileBlockSource source(file, -1, -1, Chunks(4096));
  std::vector<Block> blocks = SourceBlocks(source, 1);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(ftruncate(fileno(file), kCut), 0);
  const std::vector<Block> rest = SourceBlocks(source);
  blocks.insert(blocks.end(), rest.begin(), rest.end());

  // What was read ahead before the cut may still come; then the end. Every
  // byte handed out is the file's own, in order.
  std::size_t pos = 0;
  for (const Block& b : blocks) {
    for (uint8_t byte : b.bytes) ASSERT_EQ(byte, PatternByte(pos++));
  }
  EXPECT_GE(source.Tell(), kCut);
  EXPECT_LT(static_cast<std::size_t>(source.Tell()), kSize);
  S_DRV_DATA_BLOCK b;
  EXPECT_FALSE(source.Fetch(b));
  std::fclose(file);
}

namespace {

// Counts the reads; from the call holdFrom on, each waits until the test lets it go.
struct HeldRead {
  std::mutex mutex;
  std::condition_variable cv;
  int calls = 0;
  int holdFrom = 0;
  bool released = false;
};
HeldRead* g_held = nullptr;

ssize_t HoldingRead(int fd, void* buffer, std::size_t bytes, off_t offset) {
  {
    std::unique_lock lock(g_held->mutex);
    ++g_held->calls;
    g_held->cv.notify_all();
    if (g_held->calls >= g_held->holdFrom) g_held->cv.wait(lock, [] { return g_held->released; });
  }
  return ::pread(fd, buffer, bytes, offset);
}

}  // namespace

TEST(FileReadAheadTest, TheSourceEndsWhileItsReaderIsAheadOrInARead) {
  std::FILE* file = PatternFile(3 << 20);
  ASSERT_NE(file, nullptr);
  const Block first = PlainBlocks(file, 0).front();
  struct Case {
    const char* name;
    int holdFrom;     // the read that is held (none: the reader fills every buffer and waits for one)
    int callsBefore;  // reads made before the source goes
  };
  for (const Case& c : {Case{"ahead", 1'000'000, 4}, Case{"in a read", 2, 2}}) {
    SCOPED_TRACE(c.name);
    HeldRead held;
    held.holdFrom = c.holdFrom;
    g_held = &held;
    std::rewind(file);
    auto source = std::make_unique<FileBlockSource>(file, -1, -1, ReadAheadOptions{4096, 4, &HoldingRead});
    // A failed assertion below still lets the held read go before the
    // source is joined.
    struct ReleaseOnExit {
      HeldRead& held;
      ~ReleaseOnExit() {
        {
          std::lock_guard lock(held.mutex);
          held.released = true;
        }
        held.cv.notify_all();
      }
    } releaseOnExit{held};
    ASSERT_EQ(SourceBlocks(*source, 1), std::vector<Block>{first});
    {
      std::unique_lock lock(held.mutex);
      ASSERT_TRUE(held.cv.wait_for(lock, std::chrono::seconds(60), [&] { return held.calls >= c.callsBefore; }));
    }
    // The source goes while the read is held; it ends once that read returns.
    std::thread end([&] { source.reset(); });
    {
      std::lock_guard lock(held.mutex);
      held.released = true;
    }
    held.cv.notify_all();
    end.join();
    EXPECT_EQ(source, nullptr);
    g_held = nullptr;
  }
  std::fclose(file);
}
