// Saves and restores every global the status bar reads or writes, and starts
// each test from an idle online analyzer with tool tips on.
#pragma once

#include <gtest/gtest.h>

#include "common/status_indicators.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "network/status_indicators.h"

class StatusGlobalsTest : public testing::Test {
 protected:
  // A derived fixture with its own SetUp must call this one first, or TearDown writes back values
  // that were never saved.
  void SetUp() override {
    saved_ = g_Parameters;
    savedTimed_ = g_RecordTimedRecording;
    // The order here must match the pointer list in TearDown, which restores by index; a new
    // global goes at the same place in both, and the array grows with them.
    savedAtomics_ = {g_ConnectState.load(),    g_NetStatus.load(),       g_bTimeoutSeen.load(),
                     g_bReconSeen.load(),      g_bDataOverflowSeen.load(), g_bFpgaErrorSeen.load(),
                     g_nActiveNodes.load(),    g_bTriggerOccurred.load(), g_AlarmOutputActive.load(),
                     g_bAlarmResetRequest.load()};
    // The two load values are saved but not preset, so a test that depends on them has to store
    // its own.
    savedLoad_ = {g_SramLoad.load(), g_SramPeak.load()};
    SetDefaultParameters(g_Parameters);
    g_Parameters.OperatingMode = MODE_ONLINE;
    g_Parameters.ToolTipsOn = 1;
    g_RecordTimedRecording = S_TIMED_RECORDING{};
    g_ConnectState = RUN_IDLE;
    for (auto* a : {&g_NetStatus, &g_bTimeoutSeen, &g_bReconSeen, &g_bDataOverflowSeen, &g_bFpgaErrorSeen,
                    &g_nActiveNodes, &g_bTriggerOccurred, &g_AlarmOutputActive, &g_bAlarmResetRequest})
      a->store(0);
    // Comes after the globals are set, so that a test does not compare against copies left by an
    // earlier one.
    vx::ui::CStatusIndicators::Instance().ResetDrawnCopies();
  }

  void TearDown() override {
    g_Parameters = saved_;
    g_RecordTimedRecording = savedTimed_;
    std::atomic<uint32_t>* atomics[] = {&g_ConnectState,    &g_NetStatus,       &g_bTimeoutSeen,
                                        &g_bReconSeen,      &g_bDataOverflowSeen, &g_bFpgaErrorSeen,
                                        &g_nActiveNodes,    &g_bTriggerOccurred, &g_AlarmOutputActive,
                                        &g_bAlarmResetRequest};
    for (std::size_t i = 0; i < std::size(atomics); ++i) atomics[i]->store(savedAtomics_[i]);
    g_SramLoad = savedLoad_[0];
    g_SramPeak = savedLoad_[1];
    // Repeated after the restore, because the globals have just changed again.
    vx::ui::CStatusIndicators::Instance().ResetDrawnCopies();
  }

 private:
  S_PARAMETERS saved_{};
  S_TIMED_RECORDING savedTimed_{};
  std::array<uint32_t, 10> savedAtomics_{};
  std::array<uint8_t, 2> savedLoad_{};
};
