// Outside paths: opening only regular files without waiting, and the safe
// settings writer (read-only targets, modes, links, left temporary files).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/registry_file.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

using namespace vx;
using vx::test::ReadAll;
using vx::test::WriteAll;

namespace {

// Uses stat, so a link reports the mode of its target. Only the permission, set-id and sticky bits
// are kept. A failed stat gives 0, which none of the modes expected below equals, so a vanished
// file fails its test.
mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The iterator's order is unspecified, so the names are sorted and the expected lists below have
// to stand in byte order.
std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The two contents differ in length and in their bytes, so a target that was only partly rewritten
// equals neither.
const std::vector<uint8_t> kOld{1, 2, 3};
const std::vector<uint8_t> kNew{4, 5, 6, 7};

}  // namespace

TEST(RegularFile, SpecialFilesAreRefusedWithoutWaiting) {
  vx::test::TempFolder dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_TRUE(vx::test::MakeFifo(fifo));
  // Set up before the first open: a plain open of a fifo for reading or writing waits until the
  // other end is opened, and nobody opens it here.
  vx::test::HangGuard guard;
  for (FileAccess access : {FileAccess::Read, FileAccess::Write, FileAccess::ReadWrite, FileAccess::ReadWriteNew}) {
    // A fifo, a folder and a character device, each with every access. The system has its own
    // errors for some of these, such as EISDIR for a folder opened for writing, but the caller has
    // to get kNotRegularFile each time.
    for (const std::string& path : {fifo, dir.Path().string(), std::string("/dev/null")}) {
      const OpenedFile f = OpenRegularFile(path, access);
      EXPECT_FALSE(f) << path;
      EXPECT_EQ(f.error, kNotRegularFile) << path;
    }
  }
  EXPECT_EQ(OpenErrorText(kNotRegularFile), "Not a regular file");
  EXPECT_EQ(ReadFileBytes(fifo, 100).status, ReadStatus::Error);
  RegistryFile reg;
  EXPECT_EQ(reg.Load(fifo), RegistryFile::LoadStatus::Error);
  EXPECT_FALSE(reg.Save(fifo));
  int error = 0;
  EXPECT_EQ(OpenRegularStream(fifo, FileAccess::Read, &error), nullptr);
  EXPECT_EQ(error, kNotRegularFile);
  EXPECT_FALSE(WriteFileAtomically(fifo, kNew));
  // lstat judges the entry itself, so a fifo replaced by a regular file or by a link would both
  // show.
  struct stat st{};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // still there, untouched
}

TEST(RegularFile, OpensCreatesAndEmptiesPlainFiles) {
  vx::test::TempFolder dir;
  const std::string path = dir.File("plain");
  // Read never creates the file. The same path opened with ReadWrite just below does.
  EXPECT_EQ(OpenRegularFile(path, FileAccess::Read).error, ENOENT);
  {
    const OpenedFile f = OpenRegularFile(path, FileAccess::ReadWrite);
    ASSERT_TRUE(f);
    EXPECT_EQ(::write(f.fd.get(), "abc", 3), 3);
    // Blocking mode is a status flag (F_GETFL) and close-on-exec a descriptor flag (F_GETFD),
    // hence the two different queries.
    EXPECT_EQ(::fcntl(f.fd.get(), F_GETFL) & O_NONBLOCK, 0);  // blocking again
    EXPECT_NE(::fcntl(f.fd.get(), F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_EQ(ReadAll(path).size(), 3u);
  EXPECT_TRUE(OpenRegularFile(path, FileAccess::ReadWrite));  // content kept
  EXPECT_EQ(ReadAll(path).size(), 3u);
  // Write empties the file at the open itself: nothing is written here, yet the 3 bytes are gone.
  std::FILE* f = OpenRegularStream(path, FileAccess::Write);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(ReadAll(path).empty());
}

TEST(FileIo, ReadOnlyTargetIsRefusedAndKept) {
  vx::test::TempFolder dir;
  const std::string path = dir.File("settings.qai");
  WriteAll(path, kOld);
  // Renaming a new file over this one would need write permission on the folder only, so the
  // file's own mode has to be respected for the write to be refused.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(WriteFileAtomically(path, kNew));
  EXPECT_EQ(ReadAll(path), kOld);
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"settings.qai"});  // no temporary file left
}

TEST(FileIo, ReplacedTargetKeepsItsMode) {
  vx::test::TempFolder dir;
  const std::string path = dir.File("nodemap.qan");
  WriteAll(path, kOld);
  // A new file made by mkstemp has mode 0600, so 0640 afterwards means the old file's mode was
  // carried over.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(path, kNew));
  EXPECT_EQ(ReadAll(path), kNew);
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST(FileIo, WritesThroughASymbolicLinkToItsTarget) {
  vx::test::TempFolder dir;
  std::filesystem::create_directory(dir.Path() / "real");
  const std::string target = dir.File("real/default.qai");
  WriteAll(target, kOld);
  const std::string link = dir.File("default.qai");
  ASSERT_EQ(::symlink("real/default.qai", link.c_str()), 0);  // relative to the link's folder
  ASSERT_TRUE(WriteFileAtomically(link, kNew));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(target), kNew);
  // Just the link and the folder: nothing temporary is left beside the link either.
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"default.qai", "real"}));

  // A link whose target does not exist yet creates the target.
  const std::string dangling = dir.File("user.qai");
  // This link holds an absolute path, the one above a relative one, so both forms are followed.
  ASSERT_EQ(::symlink(dir.File("real/user.qai").c_str(), dangling.c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(dangling, kNew));
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(ReadAll(dir.File("real/user.qai")), kNew);
}

// The pattern is the target's full name, then ".tmp" and exactly six characters: "Ab3xYz" fits, an
// empty ending or the seven of "Ab3xYz1" do not.
TEST(FileIo, TemporaryFilesLeftByACrashAreRemoved) {
  vx::test::TempFolder dir;
  const std::string path = dir.File("registry.ini");
  WriteAll(path, kOld);
  WriteAll(dir.File("registry.ini.tmpAb3xYz"), kOld);   // left by a writer that died
  WriteAll(dir.File("registry.ini.tmp"), kOld);         // not of the pattern
  WriteAll(dir.File("registry.ini.tmpAb3xYz1"), kOld);  // not of the pattern
  WriteAll(dir.File("other.ini.tmpAb3xYz"), kOld);      // another file's
  // One whose writer is still at work (it holds its lock) stays.
  WriteAll(dir.File("registry.ini.tmpLive01"), kOld);
  // A flock belongs to the open file description, so it also holds against another open of the
  // file within this process. The descriptor has to stay open until the write below is done, or
  // the file would count as abandoned.
  UniqueFd live(::open(dir.File("registry.ini.tmpLive01").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(live.get(), LOCK_EX | LOCK_NB), 0);

  ASSERT_TRUE(WriteFileAtomically(path, kNew));
  EXPECT_EQ(ReadAll(path), kNew);
  // Of the six files only registry.ini.tmpAb3xYz is gone, removed by the write itself.
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"other.ini.tmpAb3xYz", "registry.ini",
                                                           "registry.ini.tmp", "registry.ini.tmpAb3xYz1",
                                                           "registry.ini.tmpLive01"}));
}
