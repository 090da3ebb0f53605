// Special files at paths where a program expects a regular file, and a guard
// that ends a test that hangs on one instead of letting it wait for good.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace vx::test {

// A FIFO nobody writes to: opening it for reading the usual way waits for a
// writer for ever.
inline bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// Kills the test program (SIGALRM) when the scope lasts longer than the
// bound: generous, it only ends a test that would otherwise never end.
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds = 60) { ::alarm(seconds); }
  ~HangGuard() { ::alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

}  // namespace vx::test
