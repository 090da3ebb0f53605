/*
 * Writes record files to a temporary folder, opens them with OpenRecordFile and plays them through
 * RecordPlayer::Take, which is asked for the words due up to a given tick. The body tests build
 * the file in memory first, as a filler header with body words appended, and the player shares the
 * opened file. Successive Take calls use growing tick limits, because a player carries its place
 * in the body from one call to the next. The last two tests turn to opening itself: paths and
 * sizes that are refused, and a huge file that is accepted.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "emulator/record_player.h"
#include "emulator/scenario.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

namespace vx::emu {
namespace {

// Builds a record file in memory: a header of fixed size, then body words of four bytes, code and
// data first and the 16-bit word low byte first.
struct FileBuilder {
  // The 0xEE filler matches no 0xF0 item, so the header names a setting exactly when a test puts
  // one there.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kRecordHeaderWords * 4, 0xEE);
  void Add(uint8_t c, uint8_t d, uint16_t w) { bytes.insert(bytes.end(), {c, d, uint8_t(w), uint8_t(w >> 8)}); }
  void SetHeaderWord(std::size_t i, uint8_t c, uint8_t d, uint16_t w) {
    bytes[i * 4] = c;
    bytes[i * 4 + 1] = d;
    bytes[i * 4 + 2] = uint8_t(w);
    bytes[i * 4 + 3] = uint8_t(w >> 8);
  }
  // A failed open is reported here with its error text and still returns null, so callers assert
  // on the result before playing it.
  std::shared_ptr<const RecordFile> Open(const test::TempFolder& dir) const {
    const std::string path = dir.File("run.qar");
    test::WriteAll(path, bytes);
    std::string error;
    auto file = OpenRecordFile(path, &error);
    EXPECT_NE(file, nullptr) << error;
    return file;
  }
};

TEST(RecordPlayer, StreamsTheBodyUpToTheStopWordPacedByItsWraps) {
  test::TempFolder dir;
  FileBuilder f;
  f.Add(code::kItt, 5, 100);
  f.Add(code::kTimeWrap, 0, 0);
  f.Add(code::kItt, 7, 10);
  f.Add(code::kMeta, kMetaStop, 0);
  f.Add(code::kItt, 9, 20);  // trailer side: never played
  auto file = f.Open(dir);
  ASSERT_NE(file, nullptr);
  RecordPlayer p(file);
  std::vector<Word> out(16);
  // The first word is due at tick 100, so a limit of 50 yields nothing.
  EXPECT_EQ(p.Take(50, out), 0u);
  // The limit is exclusive: the wrap falls exactly on kWrapTicks and stays behind, leaving the
  // pass at tick 100.
  ASSERT_EQ(p.Take(kWrapTicks, out), 1u);
  EXPECT_EQ(out[0].data, 5);
  // The second pass is due at kWrapTicks + 10, just under the limit; the stop word behind it is
  // delivered as no activity.
  ASSERT_EQ(p.Take(kWrapTicks + 11, out), 3u);  // wrap, ITT 7, no activity
  EXPECT_EQ(out[0].code, code::kTimeWrap);
  EXPECT_EQ(out[1].data, 7);
  EXPECT_EQ(out[2].code, code::kNoActivity);
  // After the body the player goes on making wraps to keep time moving: here those at 2 and 3
  // times kWrapTicks.
  EXPECT_EQ(p.Take(3 * kWrapTicks + 1, out), 2u);  // wraps only
  EXPECT_EQ(out[0].code, code::kTimeWrap);
}

TEST(RecordPlayer, DetectsTheBitRateTheHeaderNamesUntilTheBodyIsOver) {
  // The capture settings item (0xF0, 0x11): time-out index x 16 + bit-rate index.
  const struct {
    // Worked example: 0x30 is 3 x 16 + 0, so time-out index 3 and bit-rate index 0. 0x0A gives
    // index 10, one past the last rate.
    const char* what;
    std::optional<uint16_t> item;
    uint16_t detected;
  } cases[] = {
      {"2.5 MBit/s, standard time-outs", 0x02, 2},
      {"10 MBit/s, time-outs x 16", 0x30, 0},
      {"19.5 kBit/s", 0x09, 9},
      {"an index that names no bit rate", 0x0A, kBitRateNone},
      {"no capture settings item", std::nullopt, kBitRateNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    FileBuilder f;
    // Another 0xF0 item is present in every case. It must not be taken for the capture settings,
    // as the last case shows by expecting no rate.
    f.SetHeaderWord(0, 0xF0, 0x00, 0x0502);
    if (c.item) f.SetHeaderWord(5, 0xF0, 0x11, *c.item);
    f.Add(code::kItt, 5, 100);
    f.Add(code::kMeta, kMetaStop, 0);
    auto file = f.Open(dir);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->bitRate, c.detected);  // what the adapter answers before a run
    RecordPlayer p(file);
    EXPECT_EQ(p.DetectedBitRate(), c.detected);
    std::vector<Word> out(16);
    ASSERT_EQ(p.Take(kWrapTicks, out), 2u);  // the pass, then no activity
    // Once the stop word is reached there is no traffic left to detect, so the header's rate no
    // longer counts.
    EXPECT_EQ(p.DetectedBitRate(), kBitRateNone);
  }
}

TEST(RecordPlayer, ABodyLongerThanItsBufferIsPlayedWholeInOrderByEveryPlayer) {
  // 100,000 token passes with a wrap after every 100, a stop word, then a
  // word cut by the end of the file.
  test::TempFolder dir;
  FileBuilder f;
  constexpr uint32_t kPasses = 100'000;
  for (uint32_t i = 0; i < kPasses; ++i) {
    // Ticks run from 0 to 99 x 600 = 59,400, which fits 16 bits, and restart after each wrap. The
    // data byte is the pass number modulo 256.
    f.Add(code::kItt, static_cast<uint8_t>(i), static_cast<uint16_t>(i % 100 * 600));
    if (i % 100 == 99) f.Add(code::kTimeWrap, 0, 0);
  }
  f.Add(code::kMeta, kMetaStop, 0);
  f.bytes.insert(f.bytes.end(), {code::kItt, 1});
  auto file = f.Open(dir);
  ASSERT_NE(file, nullptr);
  // Two players of one file (a reset plays it again) each get the whole body.
  for (int player = 0; player < 2; ++player) {
    RecordPlayer p(file);
    std::vector<Word> out(1000);
    uint32_t passes = 0, wraps = 0, noActivity = 0;
    bool inOrder = true;
    // The body holds 101,000 passes and wraps; five more prove that wraps go on after it. The
    // second bound ends the loop if the player stalls. Each step covers one wrap, about 101 words,
    // well within the 1,000 of the buffer.
    for (uint64_t until = kWrapTicks / 2; passes + wraps < kPasses * 101 / 100 + 5 && until < 2000 * kWrapTicks;
         until += kWrapTicks) {
      const std::size_t n = p.Take(until, out);
      for (std::size_t i = 0; i < n; ++i) {
        // The expected byte comes from the running count. After a first mismatch the short circuit
        // stops the count as well, so both checks below fail.
        if (out[i].code == code::kItt) inOrder = inOrder && out[i].data == static_cast<uint8_t>(passes++);
        wraps += out[i].code == code::kTimeWrap;
        noActivity += out[i].code == code::kNoActivity;
      }
    }
    EXPECT_EQ(passes, kPasses) << player;
    EXPECT_TRUE(inOrder) << player;
    EXPECT_EQ(noActivity, 1u) << player;
    // At least 1,000 wraps come from the body, and the player adds its own after the end.
    EXPECT_GE(wraps, kPasses / 100) << player;
  }
}

}  // namespace
}  // namespace vx::emu

TEST(EmulatorFiles, ARecordFileOrScenarioThatIsNoFileIsRefusedAtOnce) {
  vx::test::TempFolder dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_TRUE(vx::test::MakeFifo(fifo));
  // Opening a FIFO for reading normally blocks until a writer appears, and here none does, so the
  // guard stands before the first open.
  vx::test::HangGuard guard;
  for (const std::string& path : {fifo, dir.Path().string()}) {
    std::string error;
    EXPECT_EQ(vx::emu::OpenRecordFile(path, &error), nullptr);
    EXPECT_EQ(error, "cannot open " + path);
    const vx::emu::ScenarioParse p = vx::emu::LoadScenarioFile(path);
    EXPECT_FALSE(p.scenario);
    EXPECT_EQ(p.error, "cannot open " + path);
  }
  // A file shorter than a record file's header.
  const std::string shortFile = dir.File("short.qar");
  // One byte less than the header is the largest size that must still be refused for being too
  // short.
  vx::test::WriteAll(shortFile, std::vector<uint8_t>(vx::emu::kRecordHeaderWords * 4 - 1, 0xF0));
  std::string error;
  EXPECT_EQ(vx::emu::OpenRecordFile(shortFile, &error), nullptr);
  EXPECT_EQ(error, shortFile + ": not a record file of a usable size");
}

TEST(EmulatorFiles, ARecordFileOfAnySizeIsOpenedWithoutReadingIt) {
  // 3 GiB, sparse: opening it must neither read it into memory nor refuse it.
  vx::test::TempFolder dir;
  const std::string big = dir.File("big.qar");
  {
    std::ofstream create(big, std::ios::binary);
  }
  std::error_code ec;
  std::filesystem::resize_file(big, uint64_t{3} << 30, ec);
  if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
  std::string error;
  const auto file = vx::emu::OpenRecordFile(big, &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->size, uint64_t{3} << 30);
  vx::emu::RecordPlayer p(file);
  std::vector<vx::emu::Word> out(16);
  // Zero words carry no wrap and tick 0, so all of them are due before tick 1 and the 16 places in
  // the buffer set the count.
  EXPECT_EQ(p.Take(1, out), 16u);  // the body's first words (zeros)
}
