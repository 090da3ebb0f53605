// Transmission aborts as the decoder sees them on the emulator's network:
// refused senders ask again at their next token, so a healthy network shows
// none; a receiver that refuses every enquiry makes its senders give up, and
// each give-up is reported with the tries it took.
#include <algorithm>
#include <map>
#include <string>

#include "emulator/network_model.h"
#include "emulator/scenario.h"
#include "engine/decode/decoder_fixture.h"
#include "files/log_entry.h"

namespace vx::test {
namespace {

constexpr uint32_t kAbortType = 0x800000;

class EmulatedAbortTest : public DecoderTest {
 protected:
  emu::Scenario Parse(const std::string& text) {
    const emu::ScenarioParse p = emu::ParseScenario(text);
    EXPECT_TRUE(p.scenario.has_value()) << p.error;
    return p.scenario.value_or(emu::DefaultScenario());
  }

  // Decodes the scenario's stream with every token pass and the first-node
  // marks captured, for the given stream time.
  void Decode(const emu::Scenario& s, uint64_t seconds) {
    emu::CaptureSettings capture;
    capture.itt = true;
    capture.firstNode = true;
    capture.pacData = true;
    capture.bitRateIndex = s.bitRateIndex;
    capture.timeoutIndex = s.timeoutIndex;
    run.settings.bitRateIndex = static_cast<uint32_t>(s.bitRateIndex);
    run.settings.timeoutIndex = static_cast<uint32_t>(s.timeoutIndex);
    run.settings.captureAllItt = true;
    run.settings.captureFirstNodeItt = true;
    emu::NetworkModel network(s, capture);
    std::vector<emu::Word> words(1 << 14);
    std::vector<S_RAW_ELEMENT> raw;
    const uint64_t end = seconds * 20'000'000;
    for (uint64_t until = 0; until < end;) {
      until = std::min(end, until + 20'000'000);
      for (std::size_t n; (n = network.Take(until, words)) > 0;) {
        raw.resize(n);
        for (std::size_t i = 0; i < n; ++i) raw[i] = W(words[i].code, words[i].data, words[i].word);
        Feed(raw);
        // Keep only the log entries that matter here.
        std::erase_if(out.logs, [](const LogRecord& e) { return e.Type != kAbortType; });
      }
    }
  }
};

TEST_F(EmulatedAbortTest, AHealthyNetworkReportsNoAbortInMinutes) {
  // Receivers refuse now and then (at the default rate); nodes leave and
  // come back, the ring reconfigures.
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"default network without errors", "error none\nat 20000 leave 40\nat 40000 join 40\nat 70000 recon\n"},
      {"10 Mbit/s with its random errors", "bitrate 0\nat 30000 leave 3\nat 50000 join 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Decode(Parse(c.text), 120);
    EXPECT_TRUE(out.logs.empty()) << out.logs.size() << " aborts, the first after "
                                  << (out.logs.empty() ? 0 : out.logs[0].Param1) << " tries";
  }
}

TEST_F(EmulatedAbortTest, ARefusingReceiverMakesItsSendersGiveUpWithTheirTries) {
  // Node 40 refuses every enquiry; the others take every packet.
  constexpr uint16_t kTries = 6;
  Decode(Parse("error none\nnak 0\nnak 100 40\ntries 6\n"), 60);
  ASSERT_FALSE(out.logs.empty());
  std::map<uint8_t, int> bySender;
  int exact = 0;
  for (const LogRecord& e : out.logs) {
    EXPECT_EQ(e.Param3, LogNode(40)) << "the receiver of the refused enquiries";
    EXPECT_NE(e.Param2, LogNode(40));
    // A give-up that the detector could not yet tell at the start of the
    // run adds its refusals to the sender's next one.
    EXPECT_TRUE(e.Param1 > 0 && e.Param1 % kTries == 0) << "tries " << e.Param1;
    exact += e.Param1 == kTries;
    ++bySender[static_cast<uint8_t>(e.Param2)];
  }
  EXPECT_GE(exact, static_cast<int>(out.logs.size()) - 9);  // at most one longer report per sender
  EXPECT_EQ(bySender.size(), 9u);                           // every other node sends to it now and then
}

}  // namespace
}  // namespace vx::test
