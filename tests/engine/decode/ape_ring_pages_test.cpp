// The pages of a ring's storage taken ahead of its writer: nothing before
// the first write, then a lead that grows with what has been written and
// stays a small part of it, taken where the writer will find them.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "decode/ape_ring_pages.h"

namespace vx {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(ApeRingPages, TheLeadGrowsWithWhatIsWrittenAndStaysAQuarterOfIt) {
  constexpr std::size_t kStep = PageCommitter::kStep, kBig = std::size_t{1} << 32;
  const struct { std::size_t end, bytes, target; } cases[] = {
      {1, kBig, kStep},                       // the first write: one step
      {kStep, kBig, 2 * kStep},
      {40 * kMiB, kBig, 50 * kMiB},           // a quarter ahead, in whole steps
      {41 * kMiB, kBig, 52 * kMiB},
      {1000 * kMiB, kBig, 1064 * kMiB},       // at most kMaxLead ahead
      {1, 100 * 1024, 100 * 1024},            // never past the region
      {900 * kMiB, 910 * kMiB, 910 * kMiB},
  };
  for (const auto& c : cases) EXPECT_EQ(PageCommitter::TargetFor(c.end, c.bytes), c.target) << c.end;
}

// Pages of [p, p + bytes) in memory now.
std::size_t ResidentPages(void* p, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (mincore(p, bytes, in.data()) != 0) return 0;
  std::size_t n = 0;
  for (unsigned char b : in) n += b & 1;
  return n;
}

TEST(ApeRingPages, NothingIsTakenBeforeTheFirstWriteThenTheLeadIsTakenAhead) {
  constexpr std::size_t kBytes = 256 * kMiB;
  void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  // Small pages only, whatever the host's huge-page setting: residence is
  // then exactly what was taken.
  madvise(p, kBytes, MADV_NOHUGEPAGE);
  auto* base = static_cast<uint8_t*>(p);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  {
    PageCommitter committer(base, kBytes);
    EXPECT_EQ(committer.Asked(), 0u);
    committer.Want(100);
    EXPECT_EQ(committer.Asked(), PageCommitter::kStep);
    committer.Want(40 * kMiB);
    EXPECT_EQ(committer.Asked(), 50 * kMiB);
    committer.Want(41 * kMiB);  // within the half of the lead not yet reached: no new request
    EXPECT_EQ(committer.Asked(), 50 * kMiB);

    // The pages up to the lead come without being written here (where the
    // system takes pages on request; bounded wait).
#ifdef MADV_POPULATE_WRITE
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ResidentPages(base + 49 * kMiB, kMiB) < kMiB / page && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ResidentPages(base, page) == 0) GTEST_SKIP() << "the system takes no pages on request";
    EXPECT_EQ(ResidentPages(base + 49 * kMiB, kMiB), kMiB / page);
#endif

    // After the pages were given back, nothing until the next write.
    committer.Restart();
    EXPECT_EQ(committer.Asked(), 0u);
    committer.Want(1);
    EXPECT_EQ(committer.Asked(), PageCommitter::kStep);
  }
  // Nothing was taken beyond what was asked for.
  EXPECT_EQ(ResidentPages(base + 52 * kMiB, kBytes - 52 * kMiB), 0u);
  munmap(p, kBytes);
}

}  // namespace
}  // namespace vx
