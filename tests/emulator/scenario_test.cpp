/*
 * Feeds scenario text to ParseScenario and checks the resulting settings, or the error that
 * replaces them. One text uses the keywords together, with repeats and events out of order, to
 * show how lines combine. A table of bad lines then shows that a single one refuses the whole
 * text.
 */
#include <gtest/gtest.h>

#include "emulator/scenario.h"

namespace vx::emu {
namespace {

TEST(Scenario, DefaultMatchesTheDefaultSettings) {
  const Scenario s = DefaultScenario();
  EXPECT_EQ(s.bitRateIndex, 2);
  EXPECT_EQ(s.timeoutIndex, 0);
  EXPECT_EQ(s.nodes.size(), 10u);
}

TEST(Scenario, ParsesEveryKeyword) {
  const char* text =
      "# a small network\n"
      "bitrate 0\ntimeout 1\nseed 0x10\nnodes 9 3 3 200\n"
      "packets 50\nbroadcast 20\nnak 0\nnak 100 9 200\ntries 3\nlength 4 16\nlong 0\n"
      "error none\nerror crc 100\nextender 1\n"
      "at 500 leave 9   # node 9 goes\n"
      "at 100 join 44\nat 200 silence 50\nat 300 extin 2\nat 300 bitrate-report 0xF000\n"
      "at 400 fault 30 0xE0050446 completion 3\nat 400 badblock 6\nat 400 busy 1\nat 10 alertburst\n";
  ScenarioParse p = ParseScenario(text);
  ASSERT_TRUE(p.scenario) << p.error;
  const Scenario& s = *p.scenario;
  EXPECT_EQ(s.bitRateIndex, 0);
  EXPECT_EQ(s.timeoutIndex, 1);
  EXPECT_EQ(s.seed, 16u);
  // The text gives 9 3 3 200: nodes come out sorted and without duplicates.
  EXPECT_EQ(s.nodes, (std::vector<uint8_t>{3, 9, 200}));
  EXPECT_EQ(s.maxLength, 16u);
  EXPECT_EQ(s.nakPercent, 0u);
  // A nak line without nodes sets the general percentage; one with nodes sets theirs alone, so the
  // earlier 0 stays in force for the others.
  EXPECT_EQ(s.nakPercentOf, (std::map<uint8_t, uint32_t>{{9, 100}, {200, 100}}));
  EXPECT_EQ(s.giveUpTries, 3u);
  EXPECT_EQ(s.errors.crc, 100u);
  EXPECT_EQ(s.errors.unknown, 0u);
  EXPECT_TRUE(s.extenderBox);
  ASSERT_EQ(s.timeline.size(), 9u);
  EXPECT_EQ(s.timeline.front().kind, EventKind::AlertBurst);
  EXPECT_EQ(s.timeline.back().kind, EventKind::Leave);
  // Events are sorted by time, and those of equal time keep their order in the text. Before index
  // 5 come the events at 10, 100, 200 and the two at 300; the fault is the first of three at 400.
  const TimelineEvent& f = s.timeline[5];
  EXPECT_EQ(f.kind, EventKind::Fault);
  EXPECT_EQ(f.function, 30u);
  EXPECT_EQ(f.value, 0xE0050446u);
  EXPECT_EQ(f.count, 3u);
}

TEST(Scenario, RefusesBadLinesWithTheirNumber) {
  const char* bad[] = {"bitrate 10", "nodes 0", "nodes 256", "length 9 3", "length 1 254", "packets 101",
                       "error crc", "error bogus 1", "at x recon", "at 5 join", "at 5 fault 22 1 immediate",
                       "at 5 fault 30 1 later", "at 5 silence 0", "frobnicate", "seed -1", "at 5 recon 3",
                       "nak", "nak 101", "nak 50 0", "tries 0", "tries 1001"};
  for (const char* line : bad) {
    ScenarioParse p = ParseScenario(std::string("nodes 1\n") + line + "\n");
    EXPECT_FALSE(p.scenario) << line;
    EXPECT_EQ(p.error.rfind("line 2:", 0), 0u) << line << " -> " << p.error;
  }
}

}  // namespace
}  // namespace vx::emu
