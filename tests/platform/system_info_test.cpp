// Disk space of a folder and the system's name, checked against what the
// system itself reports.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include "platform/system_info.h"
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
  EXPECT_EQ(space->totalBytes, static_cast<uint64_t>(s.f_blocks) * s.f_frsize);
  // A file inside gives the same file system.
  std::ofstream(dir.File("a.qar")) << "x";
  const auto viaFile = FolderDiskSpace(dir.File("a.qar"));
  ASSERT_TRUE(viaFile);
  EXPECT_EQ(viaFile->totalBytes, space->totalBytes);
}

TEST(SystemInfo, DiskSpaceOfAMissingFolderIsUnknown) {
  vx::test::TempFolder dir;
  EXPECT_FALSE(FolderDiskSpace(dir.File("missing/deeper")));
  EXPECT_FALSE(FolderDiskSpace(""));
}

TEST(SystemInfo, SystemNameIsTheRunningKernels) {
  struct utsname u {};
  ASSERT_EQ(::uname(&u), 0);
  const auto s = QuerySystemName();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, u.sysname);
  EXPECT_EQ(s->release, u.release);
  EXPECT_EQ(s->machine, u.machine);
  EXPECT_EQ(SystemNameText(), std::string(u.sysname) + " " + u.release + " (" + u.machine + ")");
}

}  // namespace
}  // namespace vx
