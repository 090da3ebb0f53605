#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace vx {

FileBytes ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  FileBytes result;
  const OpenedFile opened = OpenRegularFile(path, FileAccess::Read);
  if (!opened) {
    result.status = (opened.error == ENOENT || opened.error == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Error;
    return result;
  }
  const int fd = opened.fd.get();
  struct stat st{};
  if (::fstat(fd, &st) != 0) return result;
  // Room for the file as it is now (one byte more shows a file that is too
  // long); a file that grows while it is read gets more room, up to the limit.
  const std::size_t limit = maxBytes + 1;
  const auto size = static_cast<std::size_t>(st.st_size);
  result.bytes.resize(std::min(limit, size + 1));
  std::size_t have = 0;
  while (have < limit) {
    if (have == result.bytes.size()) result.bytes.resize(std::min(limit, 2 * have + 4096));
    const ssize_t n = ::read(fd, result.bytes.data() + have, result.bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.bytes.clear();
      result.status = ReadStatus::ReadFailed;
      return result;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  result.bytes.resize(have);
  result.status = ReadStatus::Ok;
  return result;
}

namespace {

constexpr int kMaxLinks = 40;
constexpr std::string_view kTempMark = ".tmp";
constexpr std::size_t kTempRandomChars = 6;
constexpr std::string_view kTempAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write lands in: path with its symbolic links followed, so that
// the link stays and its target is replaced. A link to a missing file gives
// the file it names.
bool ResolveLinks(std::string path, std::string& out) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      out = path;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = path;
      return true;
    }
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) >= target.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    target.resize(static_cast<std::size_t>(n));
    path = (!target.empty() && target.front() == '/') ? target : FolderOf(path) + "/" + target;
  }
  errno = ELOOP;
  return false;
}

// Our temporary files: the target's name, ".tmp" and six letters or digits.
bool IsTempOf(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + kTempMark.size() + kTempRandomChars) return false;
  if (entry.substr(0, name.size()) != name || entry.substr(name.size(), kTempMark.size()) != kTempMark) return false;
  const std::string_view tail = entry.substr(name.size() + kTempMark.size());
  return std::all_of(tail.begin(), tail.end(), [](char c) { return kTempAlphabet.find(c) != std::string_view::npos; });
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A writer holds a lock on its temporary file from its creation to the
// rename; one nobody holds was left by a writer that died. Only our own
// plain files are removed.
void RemoveLeftTempFiles(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (const dirent* e = ::readdir(dir)) {
    if (IsTempOf(e->d_name, name)) found.emplace_back(e->d_name);
  }
  ::closedir(dir);
  for (const std::string& entry : found) {
    const std::string path = folder + "/" + entry;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st{}, now{};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is alive
    if (::lstat(path.c_str(), &now) == 0 && SameFile(st, now)) ::unlink(path.c_str());
  }
}

// Creates and locks a new temporary file beside the target; created with
// 0666 less the umask, as a new file would be.
UniqueFd CreateTempFile(const std::string& folder, const std::string& name, std::string& tempPath) {
  std::random_device seed;
  std::mt19937 rng(seed());
  std::uniform_int_distribution<std::size_t> pick(0, kTempAlphabet.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder + "/" + name + std::string(kTempMark);
    for (std::size_t i = 0; i < kTempRandomChars; ++i) candidate += kTempAlphabet[pick(rng)];
    UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
      if (errno == EEXIST) continue;
      return {};
    }
    // A clean-up of another writer may have taken the new file for a left
    // one between its creation and the lock: then it is gone, try again.
    struct stat mine{}, now{};
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &mine) != 0 ||
        ::lstat(candidate.c_str(), &now) != 0 || !SameFile(mine, now)) {
      continue;
    }
    tempPath = std::move(candidate);
    return fd;
  }
  errno = EEXIST;
  return {};
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Write permission, and at least one write bit: a file marked read-only stays
// so, whoever runs the program.
bool MayReplace(const std::string& path, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    errno = EACCES;
    return false;
  }
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool SyncFolder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return false;
  // Some file systems cannot sync a folder; that is no write error.
  return ::fsync(fd.get()) == 0 || errno == EINVAL;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  std::string target;
  if (path.empty() || !ResolveLinks(path, target)) return false;
  struct stat st{};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!MayReplace(target, st)) return false;
  }
  const std::string folder = FolderOf(target);
  const std::string name = NameOf(target);
  RemoveLeftTempFiles(folder, name);

  std::string temp;
  UniqueFd fd = CreateTempFile(folder, name, temp);
  if (!fd) return false;
  bool ok = WriteAll(fd.get(), bytes);
  if (ok && exists) {
    // The new file keeps the old one's owner (where we may set it) and mode.
    struct stat mine{};
    if (::fstat(fd.get(), &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid))
      (void)::fchown(fd.get(), st.st_uid, st.st_gid);
    ok = ::fchmod(fd.get(), st.st_mode & 07777) == 0;
  }
  if (ok) ok = ::fsync(fd.get()) == 0;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    const int err = errno;
    ::unlink(temp.c_str());
    errno = err;
    return false;
  }
  fd.reset();  // the lock is held until the file has its name
  return SyncFolder(folder);
}

}  // namespace vx
