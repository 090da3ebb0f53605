// One lock file per emulated device name in the private runtime folder, so
// that a second instance sees the device as busy. The folder is
// $XDG_RUNTIME_DIR/velmorantix, else /tmp/velmorantix-<uid> (the folder of
// the plug-in sockets, platform/private_folder.h); it is created with mode
// 0700 and used only when it is a real folder (not a link) of ours with mode
// 0700.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/unique_fd.h"

namespace vx::emu {

// The private runtime folder, created and checked; empty on failure (error
// text in *error).
std::string PrivateRuntimeFolder(std::string* error = nullptr);

class DeviceLock {
 public:
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  // Takes the lock of name (flock, not waiting). Null when another holder
  // has it or the folder is not usable; *busy tells the two apart, and
  // *error says why the folder or the lock file could not be used.
  static std::unique_ptr<DeviceLock> Acquire(std::string_view name, bool* busy, std::string* error = nullptr);

 private:
  explicit DeviceLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;  // closing it releases the flock
};

}  // namespace vx::emu
