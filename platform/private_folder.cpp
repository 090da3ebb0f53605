/*
 * Picks the per-user socket folder, creates it when missing and decides whether it may be used.
 * The check runs whether or not mkdir made the folder, so one that was already there is judged by
 * the same rules.
 */
#include "platform/private_folder.h"

#include <cerrno>
#include <cstdlib>

#include <unistd.h>

namespace vx {

std::string PrivateSocketFolder() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') {
    return std::string(run) + "/velmorantix";
  }
  // The user id in the name keeps users apart in the shared /tmp.
  return "/tmp/velmorantix-" + std::to_string(static_cast<unsigned long>(getuid()));
}

FolderVerdict JudgePrivateFolder(const struct stat& st, uid_t uid) {
  // Needs the result of lstat: stat follows links, so this case would not show.
  if (S_ISLNK(st.st_mode)) return FolderVerdict::IsLink;
  if (!S_ISDIR(st.st_mode)) return FolderVerdict::NotAFolder;
  if (st.st_uid != uid) return FolderVerdict::WrongOwner;
  // The mask includes the set-id and sticky bits, so 01700 is refused just as 0750 is.
  if ((st.st_mode & 07777) != 0700) return FolderVerdict::WrongMode;
  return FolderVerdict::Ok;
}

FolderVerdict CheckPrivateFolder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? FolderVerdict::Missing : FolderVerdict::Error;
  }
  return JudgePrivateFolder(st, getuid());
}

FolderVerdict EnsurePrivateFolder(const std::string& path) {
  // The umask can only take bits away from 0700; a folder that ends up with fewer is reported as
  // WrongMode by the check.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FolderVerdict::Error;
  return CheckPrivateFolder(path);
}

std::string PrivateFolderRefusal() {
  const std::string folder = PrivateSocketFolder();
  const FolderVerdict verdict = EnsurePrivateFolder(folder);
  if (verdict == FolderVerdict::Ok) return {};
  return folder + ": " + FolderVerdictText(verdict);
}

std::string PrivateFolderRefusedText(const std::string& refusal) {
  return "The runtime folder is not private (" + refusal +
         "): plug-ins cannot connect and the adapter emulator cannot be used.";
}

const char* FolderVerdictText(FolderVerdict verdict) {
  switch (verdict) {
    case FolderVerdict::Ok: return "ok";
    case FolderVerdict::Missing: return "missing";
    case FolderVerdict::NotAFolder: return "not a folder";
    case FolderVerdict::IsLink: return "a link";
    case FolderVerdict::WrongOwner: return "owned by another user";
    case FolderVerdict::WrongMode: return "open to other users (mode is not 0700)";
    case FolderVerdict::Error: return "not accessible";
  }
  // Reached only by a value outside the enum.
  return "?";
}

}  // namespace vx
