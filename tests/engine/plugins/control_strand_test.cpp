// A plug-in's control strand serves its jobs in order; one that runs out of
// memory is left out with its message and the strand serves the next.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "core/recording_host.h"
#include "plugins/control_strand.h"
#include "support/address_limit.h"

using namespace vx;

TEST(ControlStrand, AJobThatRunsOutOfMemoryIsLeftOutWithItsMessage) {
  if (!test::kAddressLimitTestable) GTEST_SKIP() << "forked child under a sanitizer";
  EXPECT_EQ(test::RunWithAddressRoom(uint64_t{1} << 40, [] {
              RecordingHost host;
              SetHost(&host);
              std::vector<int> done;
              {
                ControlStrand strand;
                strand.Post([&] { done.push_back(1); });
                strand.Post([] { throw std::bad_alloc(); });
                strand.Post([&] { done.push_back(3); });
                strand.Stop();
              }
              SetHost(nullptr);
              if (done != std::vector<int>{1, 3}) return 1;
              std::vector<std::string> boxes;
              for (const HostCall& c : host.Calls())
                if (c.kind == HostCall::Kind::Message) boxes.push_back(c.text);
              return boxes == std::vector<std::string>{"Not enough memory\nPlugin message not sent"} ? 0 : 2;
            }),
            0);
}
