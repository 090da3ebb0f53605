// The adapter under load and without traffic: its reports of codes switched
// off and on tell the state it ends in, and a read never outlasts the
// driver's 100 ms, whatever the stream.
#include <gtest/gtest.h>

#include <memory>

#include "emulator/network_model.h"
#include "emulator/stream_helpers.h"

namespace vx::emu {
namespace {

using test::ReadBlock;
using test::StartRun;

// A stream with nothing in it at all, not even wraps.
class EmptySource : public StreamSource {
 public:
  std::size_t Take(uint64_t untilTick, std::span<Word>) override {
    covered_ = untilTick;
    return 0;
  }
  uint64_t Covered() const override { return covered_; }
  void SetCapture(const CaptureSettings&) override {}
  void SetAutoDisabled(uint8_t, bool) override {}
  uint16_t DetectedBitRate() const override { return kBitRateNone; }
  bool ExtenderBoxPresent() const override { return false; }

 private:
  uint64_t covered_ = 0;
};

TEST(AdapterLoad, ReportsOfACodeEndInItsState) {
  CaptureSettings all;
  all.itt = all.firstNode = all.pacData = true;
  NetworkModel m(DefaultScenario(), all);
  std::array<Word, 64> w;
  m.Take(20'000, w);
  // Switched off and on again before either report went out.
  m.SetAutoDisabled(code::kItt, true);
  m.SetAutoDisabled(code::kPacData, true);
  m.SetAutoDisabled(code::kItt, false);
  std::vector<std::pair<uint8_t, uint8_t>> reports;
  std::array<Word, 1024> more;
  for (int i = 0; i < 10; ++i) {
    const std::size_t n = m.Take(40'000 + 20'000 * i, more);
    for (std::size_t k = 0; k < n; ++k)
      if (more[k].code == code::kAutoDisable || more[k].code == code::kAutoEnable)
        reports.push_back({more[k].code, more[k].data});
  }
  const std::vector<std::pair<uint8_t, uint8_t>> expected = {
      {code::kAutoDisable, code::kItt}, {code::kAutoDisable, code::kPacData}, {code::kAutoEnable, code::kItt}};
  EXPECT_EQ(reports, expected);
}

TEST(AdapterLoad, EveryReadEndsWithin100Ms) {
  Scenario silent = DefaultScenario();
  silent.nodes.clear();
  Scenario slow = DefaultScenario();
  slow.bitRateIndex = 9;
  struct Case {
    const char* name;
    EmulatedAdapter::SourceFactory factory;
    uint16_t speed;
  };
  auto model = [](const Scenario& s) {
    return [s](const CaptureSettings& c) { return std::make_unique<NetworkModel>(s, c); };
  };
  const Case cases[] = {
      {"no words at all", [](const CaptureSettings&) { return std::make_unique<EmptySource>(); }, 2},
      {"silent network", model(silent), 2},
      {"19.5 kbit/s", model(slow), 9},
      {"10 Mbit/s", model([] { Scenario s = DefaultScenario(); s.bitRateIndex = 0; return s; }()), 0},
  };
  for (const Case& c : cases) {
    auto clock = std::make_shared<ManualEmuClock>();
    AdapterOptions o;
    o.clock = clock;
    EmulatedAdapter a(AdapterVariant::Usb, c.factory, kBitRateNone, o);
    StartRun(a, AdapterVariant::Usb, c.speed, 0x1F);
    for (int i = 0; i < 50; ++i) {
      const uint64_t before = clock->NowNs();
      ReadBlock(a);
      EXPECT_LE(clock->NowNs() - before, 100'000'000u) << c.name << ", read " << i;
    }
  }
}

}  // namespace
}  // namespace vx::emu
