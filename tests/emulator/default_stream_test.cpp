// The built-in network's stream as the engine will read it: checksums by the
// engine's own packet CRC, node-in words after a reconfiguration, and stream
// time that keeps up with the wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "emulator/packet_check.h"
#include "emulator/stream_helpers.h"

namespace vx::emu {
namespace {

using test::CountCode;
using test::ReadWords;
using test::StartRun;
using test::Unpaced;

TEST(DefaultStream, PacketChecksumsHoldByTheEnginesCrc) {
  Scenario quiet = DefaultScenario();
  quiet.errors = {};
  quiet.longPercent = 20;  // long packets too
  struct Case { const Scenario scenario; bool errors; };
  for (const Case& c : {Case{quiet, false}, Case{DefaultScenario(), true}}) {
    EmulatedAdapter a(AdapterVariant::Usb, c.scenario, Unpaced());
    StartRun(a, AdapterVariant::Usb, 2, 0x1C);
    const std::vector<Word> w = ReadWords(a, 3000);
    const test::Packets p(w);
    EXPECT_GT(p.good, 1000u);
    if (!c.errors) {
      EXPECT_EQ(p.bad, 0u);
    } else {
      // Only the packets the network spoilt: each one goes unanswered.
      EXPECT_LE(p.bad, CountCode(w, code::kPacTimeout));
    }
  }
}

TEST(DefaultStream, EveryNodeIsReportedInAgainAfterAReconfiguration) {
  Scenario s = DefaultScenario();
  s.errors = {};
  s.timeline.push_back({100, EventKind::Silence, 0, 50});
  EmulatedAdapter a(AdapterVariant::Usb, s, Unpaced());
  StartRun(a, AdapterVariant::Usb, 2, 0x1C);
  std::vector<Word> w;
  while (CountCode(w, code::kTimeWrap) * kWrapTicks < 400 * 20'000) {
    const auto more = ReadWords(a, 50);
    w.insert(w.end(), more.begin(), more.end());
  }
  // Node-in words before and after the silence's no-activity mark.
  const auto silence = std::find_if(w.begin(), w.end(), [](const Word& x) { return x.code == code::kNoActivity; });
  ASSERT_NE(silence, w.end());
  const auto recon = std::find_if(silence, w.end(), [](const Word& x) { return x.code == code::kRecon; });
  ASSERT_NE(recon, w.end());
  for (auto [from, to] : {std::pair{w.begin(), silence}, std::pair{recon, w.end()}}) {
    std::map<uint8_t, int> in;
    for (auto it = from; it != to; ++it)
      if (it->code == code::kNodeIntoNet) ++in[it->data];
    for (uint8_t n : s.nodes) EXPECT_EQ(in[n], 1) << "node " << int(n);
    EXPECT_EQ(in.size(), s.nodes.size());
  }
  EXPECT_EQ(CountCode(std::vector<Word>(silence, recon), code::kNodeIntoNet), 0u);
}

TEST(DefaultStream, StreamTimeKeepsUpWithTheWallClock) {
  EmulatedAdapter a(AdapterVariant::Usb, DefaultScenario());  // paced by the real clock
  StartRun(a, AdapterVariant::Usb, 2, 0x1F);
  const auto start = std::chrono::steady_clock::now();
  auto elapsedTicks = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 20'000'000.0;
  };
  // Read until 300 ms of stream time have come, however long a loaded
  // machine takes for it; the stream is never ahead of the wall clock, and
  // the words read never carry more time than the stream has covered.
  constexpr double kTarget = 0.3 * 20'000'000.0;
  std::size_t wraps = 0;
  while (static_cast<double>(a.CoveredTicks()) < kTarget &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    wraps += CountCode(test::ReadBlock(a).words, code::kTimeWrap);
    const double covered = static_cast<double>(a.CoveredTicks());
    ASSERT_LE(covered, elapsedTicks() + 0.2 * 20'000'000.0);
    ASSERT_LE(static_cast<double>(wraps) * kWrapTicks, covered + kWrapTicks);
  }
  EXPECT_GE(static_cast<double>(a.CoveredTicks()), kTarget);
}

}  // namespace
}  // namespace vx::emu
