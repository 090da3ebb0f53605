// The private folder of the plug-in sockets: $XDG_RUNTIME_DIR/velmorantix,
// else /tmp/velmorantix-<uid>. It is used only when it is a real folder (not
// a link), owned by this user and closed to everybody else (mode 0700).
// Which thread: any.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace vx {

enum class FolderVerdict { Ok, Missing, NotAFolder, IsLink, WrongOwner, WrongMode, Error };

// The folder's path for this user (not created here).
std::string PrivateSocketFolder();

// Judges the lstat of a folder: a folder, not a link, owned by uid, mode 0700.
FolderVerdict JudgePrivateFolder(const struct stat& st, uid_t uid);

// lstat and judge.
FolderVerdict CheckPrivateFolder(const std::string& path);

// Creates the folder with mode 0700 when it is missing (the parent must
// exist), then checks it. Ok only when the folder may be used.
FolderVerdict EnsurePrivateFolder(const std::string& path);

const char* FolderVerdictText(FolderVerdict verdict);

// The private folder of this user made when missing and checked: empty when
// it may be used, else "<folder>: <why>".
std::string PrivateFolderRefusal();

// What the user is told, once, about a refused private folder: the plug-ins
// and the adapter emulator both need it.
std::string PrivateFolderRefusedText(const std::string& refusal);

}  // namespace vx
