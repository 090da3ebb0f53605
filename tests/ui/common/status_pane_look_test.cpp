// The status bar's icon and tool tip table, pane by pane.
#include "common/status_pane_look.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/run_state.h"

namespace vx::ui {
namespace {

// One row of the table. `set` is applied to a fresh StatusSnapshot, so a row names just the fields
// that differ from the defaults, and `what` labels the row in a failure message.
struct Case {
  const char* what;
  int pane;
  std::function<void(StatusSnapshot&)> set;
  int icon;
  const char* tip;
};

// 187 is the icon of a pane with nothing to show, and the rows that expect it expect an empty tip
// too. Net states 3, 4 and 5 share icon 192 and one text, while 6, past the last known state,
// falls back to 187.
TEST(StatusPaneLook, IconAndTipOfEveryPaneState) {
  const Case cases[] = {
      {"idle", 0, [](StatusSnapshot& s) { s.connectState = RUN_IDLE; }, 186,
       "Click on icon to connect the analyzer with the network [F2]"},
      {"online", 0, [](StatusSnapshot& s) { s.connectState = RUN_ONLINE; }, 188,
       "Click on icon to disconnect the analyzer [F2]"},
      {"simulation", 0, [](StatusSnapshot& s) { s.connectState = RUN_SIMULATION; }, 190,
       "Click on icon to disconnect the analyzer [F2]"},
      {"net none", 1, [](StatusSnapshot& s) { s.netStatus = 0; }, 187, ""},
      {"no activity", 1, [](StatusSnapshot& s) { s.netStatus = 1; }, 189, "No activity detected"},
      {"net ok", 1, [](StatusSnapshot& s) { s.netStatus = 2; }, 191, "ARCNET net status OK"},
      {"unknown elements", 1, [](StatusSnapshot& s) { s.netStatus = 3; }, 192,
       "Unknown ARCNET elements, Alertbursterrors or DID-errors detected"},
      {"DID errors", 1, [](StatusSnapshot& s) { s.netStatus = 4; }, 192,
       "Unknown ARCNET elements, Alertbursterrors or DID-errors detected"},
      {"alert bursts", 1, [](StatusSnapshot& s) { s.netStatus = 5; }, 192,
       "Unknown ARCNET elements, Alertbursterrors or DID-errors detected"},
      {"net status out of range", 1, [](StatusSnapshot& s) { s.netStatus = 6; }, 187, ""},
      {"timeouts", 2, [](StatusSnapshot& s) { s.timeoutSeen = 1; }, 262, "ARCNET protocol timeouts occurred"},
      {"no timeouts", 2, [](StatusSnapshot&) {}, 187, ""},
      {"recon", 3, [](StatusSnapshot& s) { s.reconSeen = 1; }, 261, "RECON occured"},
      {"overflow", 4, [](StatusSnapshot& s) { s.dataOverflowSeen = 1; }, 193, "Data overflow detected"},
      {"fpga", 5, [](StatusSnapshot& s) { s.fpgaErrorSeen = 1; }, 208, "FPGA Error detected"},
      {"trigger armed", 7,
       [](StatusSnapshot& s) {
         // An armed trigger shows only together with recording to a file. The rows below each
         // change one condition of this one and drop it from 227 to 187.
         s.triggerActive = 1;
         s.recordToFile = 1;
       },
       227, "Trigger mode active"},
      {"triggered", 7,
       [](StatusSnapshot& s) {
         s.triggerActive = 1;
         s.recordToFile = 1;
         // With both conditions kept, this flag moves the icon from 227 to 228 and adds
         // "(triggered)" to the tip.
         s.triggerOccurred = 1;
       },
       228, "Trigger mode active (triggered)"},
      {"trigger to the monitor", 7,
       [](StatusSnapshot& s) {
         s.triggerActive = 1;
         s.recordToFile = 1;
         // Target 1 alone makes the armed state neutral, though trigger and recording are both on.
         s.triggerTarget = 1;
       },
       187, ""},
      {"trigger in simulation", 7,
       [](StatusSnapshot& s) {
         s.triggerActive = 1;
         s.recordToFile = 1;
         s.operatingMode = MODE_SIMULATION;
       },
       187, ""},
      {"trigger without recording", 7, [](StatusSnapshot& s) { s.triggerActive = 1; }, 187, ""},
      {"alarm output on", 8,
       [](StatusSnapshot& s) {
         // alarmActive gates the pane: with the output on it gives 271, without it 272, and an
         // output flag on its own stays at 187.
         s.alarmActive = 1;
         s.alarmOutputOn = 1;
       },
       271, "Alarm-output active"},
      {"alarm conditions set", 8, [](StatusSnapshot& s) { s.alarmActive = 1; }, 272, "Alarm-conditions set"},
      {"alarm off in the settings", 8, [](StatusSnapshot& s) { s.alarmOutputOn = 1; }, 187, ""},
      {"protocol monitor panes", 9, [](StatusSnapshot& s) { s.timeoutSeen = 1; }, 187, ""},
      {"pane 11", 11, [](StatusSnapshot&) {}, 187, ""},
  };
  for (const Case& c : cases) {
    // A new snapshot for each row keeps one row's settings from leaking into the next.
    StatusSnapshot s;
    c.set(s);
    const PaneLook look = LookOfPane(c.pane, s);
    // EXPECT lets the loop go on after a mismatch, so one run reports each failing row by its
    // label.
    EXPECT_EQ(look.icon, c.icon) << c.what;
    EXPECT_EQ(look.tip.toStdString(), c.tip) << c.what;
  }
}

TEST(StatusPaneLook, TimedRecordingStatesAndLimits) {
  StatusSnapshot s;
  s.recordToFile = 1;
  s.recordTimed.TimedActive = 1;
  s.recordTimed.TimedFromEnabled = 1;
  s.recordTimed.TimedFromTime = 1'800'000'000;
  // The expected limit comes from the same formatter as the tip, so this test checks how the tip
  // is put together and not how a time is written.
  const QString from = TimedLimitText(1, 1'800'000'000);
  const struct {
    uint32_t state;
    int icon;
    QString word;
  } states[] = {{2, 255, "prepared"}, {3, 256, "active"}, {4, 257, "finished"}};
  for (const auto& st : states) {
    s.recordTimed.TimedState = st.state;
    const PaneLook look = LookOfPane(6, s);
    EXPECT_EQ(look.icon, st.icon);
    // Only a from time: the to time is "?".
    EXPECT_EQ(look.tip, "timed recording (low level) " + st.word + " (" + from + " - ?)");
  }
  // State 1 is neutral although recording and the timed settings are still on from the loop above.
  s.recordTimed.TimedState = 1;
  EXPECT_EQ(LookOfPane(6, s).icon, 187);
}

TEST(StatusPaneLook, TimedRecordingNeutralInSimulationOrWithoutRecording) {
  StatusSnapshot s;
  s.recordTimed.TimedState = 3;
  s.recordToFile = 1;
  s.operatingMode = MODE_SIMULATION;
  // The whole look is compared with a default one, not just the icon.
  EXPECT_EQ(LookOfPane(6, s), PaneLook{});
  s.operatingMode = MODE_ONLINE;
  s.recordToFile = 0;
  EXPECT_EQ(LookOfPane(6, s), PaneLook{});
}

TEST(StatusPaneLook, ToolTipsOffKeepsIcons) {
  StatusSnapshot s;
  s.toolTipsOn = 0;
  s.netStatus = 2;
  s.reconSeen = 1;
  // The panes chosen have an icon other than 187 here: net status 2 gives 191, a recon gives 261,
  // and the three connect states in the table above each have their own icon. An icon of 187 would
  // mean the switch had removed more than the tip.
  for (int pane : {0, 1, 3}) {
    EXPECT_NE(LookOfPane(pane, s).icon, 187) << pane;
    EXPECT_TRUE(LookOfPane(pane, s).tip.isEmpty()) << pane;
  }
}

// Zero nodes give no text at all rather than a count of 0. Otherwise the text starts with a blank,
// as in " 7 node(s) in network".
TEST(StatusPaneLook, NodeCountPaneEmptyWithoutActiveNodes) {
  StatusSnapshot s;
  EXPECT_TRUE(LookOfPane(kNodeCountPane, s).text.isEmpty());
  s.activeNodes = 7;
  EXPECT_EQ(LookOfPane(kNodeCountPane, s).text, " 7 node(s) in network");
}

}  // namespace
}  // namespace vx::ui
