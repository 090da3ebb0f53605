/*
 * Pins down how the platform layer packs bytes, sorts out path names and replaces files. The byte
 * test feeds the writer's output to the reader, so the two must agree on widths and order. The
 * file test works in its own folder under the system's temporary directory and removes it at the
 * end.
 */
#include <gtest/gtest.h>

#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "platform/folders.h"

#include <filesystem>
#include <fstream>

using namespace vx;

TEST(ByteOrder, ReaderNeverReadsPastItsBuffer) {
  ByteWriter w;
  w.u8(1);
  w.u16(0x0203);
  w.u32(0x04050607);
  w.u64(0x08090A0B0C0D0E0Full);
  const auto bytes = w.take();
  // 1 + 2 + 4 + 8 bytes: the writer puts no padding between fields.
  ASSERT_EQ(bytes.size(), 15u);
  // The low byte comes first: 0x0203 starts at index 1, after the single u8, with 0x03.
  EXPECT_EQ(bytes[1], 0x03);
  ByteReader r(bytes);
  EXPECT_EQ(r.u8(), 1);
  EXPECT_EQ(r.u16(), 0x0203);
  EXPECT_EQ(r.u32(), 0x04050607u);
  EXPECT_EQ(r.u64(), 0x08090A0B0C0D0E0Full);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.u32(), 0u);  // short: zeros, and the reader remembers
  EXPECT_FALSE(r.ok());
  const char text[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(BoundedText(text, 4), "abcd");  // no terminator: cut at the array
}

TEST(Paths, RulesOfNames) {
  EXPECT_TRUE(IsBareName("record.qar"));
  EXPECT_FALSE(IsBareName("data/record.qar"));
  EXPECT_TRUE(IsAbsolutePath("/tmp/x"));
  EXPECT_EQ(FileNamePart("C:\\data\\rec.qar"), "rec.qar");
  EXPECT_EQ(FileNamePart("/data/my.dir/rec"), "rec");
  SetProgramDirForTesting("/opt/vx");
  // Only a bare name is joined to the program folder; one with a slash, absolute or relative,
  // comes back unchanged.
  EXPECT_EQ(MakeProgramPath("record.qar"), "/opt/vx/record.qar");
  EXPECT_EQ(MakeProgramPath("/abs/record.qar"), "/abs/record.qar");
  EXPECT_EQ(MakeProgramPath("sub/record.qar"), "sub/record.qar");
}

TEST(FileIo, AtomicWriteKeepsTheOldFileOnFailure) {
  const auto dir = std::filesystem::temp_directory_path() / "vx_file_io_test";
  std::filesystem::create_directories(dir);
  const auto path = (dir / "settings.bin").string();
  const std::vector<uint8_t> first{1, 2, 3};
  ASSERT_TRUE(WriteFileAtomically(path, first));
  auto read = ReadFileBytes(path, 100);
  ASSERT_EQ(read.status, ReadStatus::Ok);
  EXPECT_EQ(read.bytes, first);
  // A target that is a folder cannot be replaced: the write fails, nothing is lost.
  std::filesystem::create_directories(dir / "folder");
  // The return value is the only sign of this failure, so a caller has to look at it.
  EXPECT_FALSE(WriteFileAtomically((dir / "folder").string(), first));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  EXPECT_EQ(ReadFileBytes((dir / "missing").string(), 10).status, ReadStatus::Missing);
  // Reading stops one byte past the limit.
  EXPECT_EQ(ReadFileBytes(path, 1).bytes.size(), 2u);
  std::filesystem::remove_all(dir);
}
