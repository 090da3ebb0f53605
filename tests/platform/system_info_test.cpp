// Disk space of a folder and the system's name, checked against what the
// system itself reports.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string_view>

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include "platform/system_info.h"
#include "support/address_limit.h"
#include "support/temp_folder.h"

namespace vx {
namespace {

TEST(SystemInfo, DiskSpaceOfAFolderIsThatOfItsFileSystem) {
  vx::test::TempFolder dir;
  const auto space = FolderDiskSpace(dir.Path().string());
  ASSERT_TRUE(space);
  EXPECT_GT(space->totalBytes, 0u);
  EXPECT_LE(space->freeBytes, space->totalBytes);
  struct statvfs s {};
  ASSERT_EQ(::statvfs(dir.Path().c_str(), &s), 0);
  // f_blocks counts units of f_frsize, not of f_bsize. The total can be compared exactly, while
  // free space may change between the two queries and is only checked against its bound.
  EXPECT_EQ(space->totalBytes, static_cast<uint64_t>(s.f_blocks) * s.f_frsize);
  // A file inside gives the same file system.
  std::ofstream(dir.File("a.qar")) << "x";
  const auto viaFile = FolderDiskSpace(dir.File("a.qar"));
  ASSERT_TRUE(viaFile);
  EXPECT_EQ(viaFile->totalBytes, space->totalBytes);
}

TEST(SystemInfo, DiskSpaceOfAMissingFolderIsUnknown) {
  vx::test::TempFolder dir;
  // The answer is not taken from the nearest existing parent, although the temporary folder itself
  // exists.
  EXPECT_FALSE(FolderDiskSpace(dir.File("missing/deeper")));
  EXPECT_FALSE(FolderDiskSpace(""));
}

TEST(SystemInfo, AvailableMemoryIsReadFromMeminfo) {
  // MemAvailable counts, not MemFree, and a kB is 1024 bytes. The last line may lack its newline.
  // The 20-digit number exceeds 64 bits and has to give no value rather than a wrapped one.
  const struct { std::string_view text; std::optional<uint64_t> bytes; } cases[] = {
      {"MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    8000000 kB\n", 8'000'000ull * 1024},
      {"MemAvailable: 1 kB", 1024},
      {"MemTotal: 5 kB\n", std::nullopt},
      {"MemAvailable:   kB\n", std::nullopt},
      {"MemAvailable: 99999999999999999999 kB\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MemAvailableFromMeminfo(c.text), c.bytes) << c.text;
  const auto here = AvailableMemoryBytes();
  ASSERT_TRUE(here);
  EXPECT_GT(*here, 0u);
}

TEST(SystemInfo, AvailableMemoryStaysWithinTheProcesssOwnLimits) {
  constexpr uint64_t kMiB = 1 << 20;
  const std::string_view status = "Name:\tvx\nVmPeak:\t  900 kB\nVmSize:\t  800 kB\nVmData:\t  300 kB\n";
  // Room is the limit less the current use: VmSize 800 kB for the address limit, VmData 300 kB for
  // the data limit. With limits of 1000 and 400 kB the rooms are 200 and 100, and the smaller
  // counts. A limit of 500 is below the 800 in use and gives 0, where a plain unsigned subtraction
  // would wrap to a huge number.
  const struct { std::optional<uint64_t> address, data, room; } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {1000 * 1024, std::nullopt, 200 * 1024},
      {std::nullopt, 1000 * 1024, 700 * 1024},
      {1000 * 1024, 400 * 1024, 100 * 1024},  // the smaller room
      {500 * 1024, std::nullopt, 0},          // already beyond it
  };
  for (const auto& c : cases)
    EXPECT_EQ(HeadroomUnderLimits(status, c.address, c.data), c.room) << c.address.value_or(0) << " " << c.data.value_or(0);
  // A limit whose use cannot be read leaves no room.
  EXPECT_EQ(HeadroomUnderLimits("Name:\tvx\n", 1000, std::nullopt), 0u);
  EXPECT_EQ(KibFieldBytes(status, "VmSize"), 800u * 1024);
  // The name has to match up to the colon: "Vm" starts several fields but is none of them.
  EXPECT_EQ(KibFieldBytes(status, "Vm"), std::nullopt);

  // Under `prlimit --as`: no more than the room the limit leaves, whatever the machine has free.
  if (!vx::test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  // The body runs in a forked child, where a failed expectation would not reach this process, so
  // the verdict travels as the exit code: 0 for good, 1 for no value or too large a one.
  EXPECT_EQ(vx::test::RunWithAddressRoom(64 * kMiB, [] {
              const auto available = AvailableMemoryBytes();
              return available && *available <= 64 * kMiB ? 0 : 1;
            }),
            0);
}

TEST(SystemInfo, SystemNameIsTheRunningKernels) {
  struct utsname u {};
  ASSERT_EQ(::uname(&u), 0);
  const auto s = QuerySystemName();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, u.sysname);
  EXPECT_EQ(s->release, u.release);
  EXPECT_EQ(s->machine, u.machine);
  // The text joins name, release and machine as "name release (machine)".
  EXPECT_EQ(SystemNameText(), std::string(u.sysname) + " " + u.release + " (" + u.machine + ")");
}

}  // namespace
}  // namespace vx
