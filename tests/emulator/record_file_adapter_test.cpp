// A record file played by the emulated adapter: the work a read does is
// bounded by the adapter's buffer, whatever the file's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "emulator/emulated_adapter.h"
#include "emulator/record_player.h"
#include "emulator/stream_helpers.h"
#include "support/temp_folder.h"

namespace {

// Bytes this process has read so far (read and pread calls of all kinds).
uint64_t BytesReadByThisProcess() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    uint64_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return 0;
}

}  // namespace

TEST(EmulatorFiles, ABodyWithoutTimeIsReadOnlyAsFarAsTheBufferHoldsIt) {
  // 1 GiB of zeros (sparse): words that all fall at the start of the run.
  // Seconds owed at once take words only until the adapter's buffer is
  // full; the rest of the body waits for the host to make room.
  vx::test::TempFolder dir;
  const std::string big = dir.File("zeros.qar");
  {
    std::ofstream create(big, std::ios::binary);
  }
  std::error_code ec;
  std::filesystem::resize_file(big, uint64_t{1} << 30, ec);
  if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
  if (BytesReadByThisProcess() == 0) GTEST_SKIP() << "no read counts in /proc/self/io";
  std::string error;
  const auto file = vx::emu::OpenRecordFile(big, &error);
  ASSERT_NE(file, nullptr) << error;
  auto clock = std::make_shared<vx::emu::ManualEmuClock>();
  vx::emu::AdapterOptions o;
  o.clock = clock;
  using vx::emu::AdapterVariant;
  vx::emu::EmulatedAdapter a(
      AdapterVariant::Pci, [file](const vx::emu::CaptureSettings&) { return std::make_unique<vx::emu::RecordPlayer>(file); },
      vx::emu::kBitRateNone, o);
  vx::emu::test::StartRun(a, AdapterVariant::Pci, 2, 0x1C);
  const uint64_t before = BytesReadByThisProcess();
  clock->Advance(5'000'000'000);
  for (int i = 0; i < 4; ++i) {
    const vx::emu::test::Block b = vx::emu::test::ReadBlock(a);
    EXPECT_EQ(b.words.size(), vx::emu::kBlockWords) << "read " << i;
  }
  const uint64_t read = BytesReadByThisProcess() - before;
  // The buffer holds 65,536 words (256 KiB); the player reads 64 KiB ahead.
  EXPECT_LT(read, uint64_t{2} << 20) << "bytes read for four blocks";
  EXPECT_EQ(a.BufferedWords(), o.bufferWords - vx::emu::kBlockWords) << "each read makes room that the next one fills";
}
