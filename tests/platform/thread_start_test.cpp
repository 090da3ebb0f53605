// A thread that cannot be started is refused without an exception, and the
// refusal is told apart: no address space for its stack, or a limit on
// threads.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "platform/thread_start.h"
#include "support/address_limit.h"

using namespace vx;

namespace {

// In the child: starts a thread; 0 when it was refused for the expected
// reason, 1 when it started, 2 when the reason was another.
int RefusedFor(ThreadShortage expected) {
  std::thread t;
  if (TryStartThread(t, [] {})) {
    t.join();
    return 1;
  }
  return WhyNoThread() == expected ? 0 : 2;
}

}  // namespace

TEST(ThreadStart, ARefusedThreadIsToldByWhatWasShort) {
  if (!test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  // Less address space than a stack takes.
  EXPECT_EQ(test::RunWithAddressRoom(DefaultThreadStackBytes() / 4, [] { return RefusedFor(ThreadShortage::Memory); }),
            0);
  // Room enough, but no thread allowed: a user's limit on processes (the
  // superuser's is not enforced, so the child gives up its rights first).
  EXPECT_EQ(test::RunWithAddressRoom(uint64_t{1} << 40, [] {
              if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) return 3;
              struct rlimit none {0, 0};
              if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 4;
              return RefusedFor(ThreadShortage::ThreadLimit);
            }),
            0);
  // Nothing short: the thread runs.
  std::thread t;
  ASSERT_TRUE(TryStartThread(t, [] {}));
  t.join();
}
