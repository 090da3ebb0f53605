#include <gtest/gtest.h>

#include "emulator/record_player.h"
#include "emulator/scenario.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

namespace vx::emu {
namespace {

TEST(RecordPlayer, StreamsTheBodyUpToTheStopWordPacedByItsWraps) {
  auto file = std::make_shared<std::vector<uint8_t>>(kRecordHeaderWords * 4, 0xEE);
  auto add = [&](uint8_t c, uint8_t d, uint16_t w) {
    file->insert(file->end(), {c, d, uint8_t(w), uint8_t(w >> 8)});
  };
  add(code::kItt, 5, 100);
  add(code::kTimeWrap, 0, 0);
  add(code::kItt, 7, 10);
  add(code::kMeta, kMetaStop, 0);
  add(code::kItt, 9, 20);  // trailer side: never played
  RecordPlayer p(file);
  std::vector<Word> out(16);
  EXPECT_EQ(p.Take(50, out), 0u);
  ASSERT_EQ(p.Take(kWrapTicks, out), 1u);
  EXPECT_EQ(out[0].data, 5);
  ASSERT_EQ(p.Take(kWrapTicks + 11, out), 3u);  // wrap, ITT 7, no activity
  EXPECT_EQ(out[0].code, code::kTimeWrap);
  EXPECT_EQ(out[1].data, 7);
  EXPECT_EQ(out[2].code, code::kNoActivity);
  EXPECT_EQ(p.Take(3 * kWrapTicks + 1, out), 2u);  // wraps only
  EXPECT_EQ(out[0].code, code::kTimeWrap);
}

}  // namespace
}  // namespace vx::emu

TEST(EmulatorFiles, ARecordFileOrScenarioThatIsNoFileIsRefusedAtOnce) {
  vx::test::TempFolder dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_TRUE(vx::test::MakeFifo(fifo));
  vx::test::HangGuard guard;
  for (const std::string& path : {fifo, dir.Path().string()}) {
    std::string error;
    EXPECT_EQ(vx::emu::LoadRecordFile(path, &error), nullptr);
    EXPECT_EQ(error, "cannot open " + path);
    const vx::emu::ScenarioParse p = vx::emu::LoadScenarioFile(path);
    EXPECT_FALSE(p.scenario);
    EXPECT_EQ(p.error, "cannot open " + path);
  }
  // A plain record file still loads whole.
  const std::string plain = dir.File("plain.qar");
  std::vector<uint8_t> bytes(vx::emu::kRecordHeaderWords * 4 + 8, 0xF0);
  vx::test::WriteAll(plain, bytes);
  std::string error;
  const auto loaded = vx::emu::LoadRecordFile(plain, &error);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_EQ(*loaded, bytes);
}
