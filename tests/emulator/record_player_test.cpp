#include <gtest/gtest.h>

#include "emulator/record_player.h"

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
