// Fingerprint window tests: the parameter block, host, file choices and
// print set-up restored after each test, the one engine deleted; a record
// file recorded from the emulated network; fingerprints written by hand.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "acquisition/data_fetch.h"
#include "common/qt_host.h"
#include "core/element_stream.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "emulator/network_model.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "fingerprint/fingerprint.h"
#include "fingerprint/fingerprint_file.h"
#include "monitors/fingerprint/fingerprint_print.h"
#include "settings/settings_texts.h"
#include "support/temp_folder.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

class FingerPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    JoinDataFetchThread();
    saved_ = g_Parameters;
    alias_ = g_NodeAlias.Get();
    {
      ParamsWriteLock lock;
      SetDefaultParameters(g_Parameters);
      g_Parameters.LogActive = 0;
      g_Parameters.RecordToFile = 0;
      g_Parameters.TriggerSettings.TriggerActive = 0;
    }
    g_ConnectState.store(RUN_IDLE);
    SetHost(&host_);
    DeleteFingerPrint();
    ui::SetFileChooser([this](QWidget*, const ui::FileChoice& choice) {
      offered_.push_back(choice);
      if (choices_.empty()) return QString();
      QString path = choices_.front();
      choices_.pop_front();
      return path;
    });
  }
  void TearDown() override {
    if (DataFetchActive()) {
      RequestDataFetchStop();
      WaitDataFetchFinished(std::chrono::seconds(30));
    }
    QTest::qWait(1);
    JoinDataFetchThread();
    QCoreApplication::sendPostedEvents();
    // No box of the engine outlives its test.
    host_.AnswerOpenQuestions();
    for (QMessageBox* box : {host_.ErrorBox(), host_.MessageBoxShown()})
      if (box) box->done(QMessageBox::Ok);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::SetFileChooser({});
    SetFingerPrintPrintSetup({});
    SetHost(nullptr);
    DeleteFingerPrint();
    g_ConnectState.store(RUN_IDLE);
    {
      ParamsWriteLock lock;
      g_Parameters = saved_;
    }
    g_NodeAlias.Set(alias_);
  }

  // The next file dialogs answer these paths (an empty one: cancelled).
  std::deque<QString> choices_;
  std::vector<ui::FileChoice> offered_;
  ui::CQtHost host_;
  TempFolder dir_;

 private:
  S_PARAMETERS saved_{};
  NodeMapTable alias_{};
};

// A record file of the emulated default network as an adapter with every
// token pass reported (IttAlwaysOn 1) records it: header, node list, the
// element words of `rotations` rotations or more, trailer.
inline bool RecordEmulatedNetwork(const std::string& path, int rotations) {
  emu::CaptureSettings capture;
  capture.itt = true;
  capture.firstNode = true;
  const emu::Scenario scenario = emu::DefaultScenario();
  emu::NetworkModel network(scenario, capture);
  std::vector<uint8_t> body;
  std::vector<emu::Word> words(4096);
  int firstNodes = 0;
  for (uint64_t until = kWrapTicks; firstNodes < rotations && until < 120 * kTicksPerSecond; until += kWrapTicks) {
    std::size_t n;
    while ((n = network.Take(until, words)) > 0) {
      for (std::size_t i = 0; i < n; ++i) {
        const emu::Word& w = words[i];
        firstNodes += w.code == ELEM_ITT_FIRST_NODE;
        body.insert(body.end(), {w.code, w.data, static_cast<uint8_t>(w.word), static_cast<uint8_t>(w.word >> 8)});
      }
    }
  }
  RecordHeaderSource src;
  src.ittAlwaysOn = 1;
  src.ittFirstNodeAlwaysOn = 1;
  src.pacDataOn = 1;
  src.bitRateIndex = static_cast<uint32_t>(scenario.bitRateIndex);
  src.networkType = 0;  // ARCNET, as the emulated network
  src.pageSizeIndex = 0;
  src.startTime = 1'700'000'000ull * kTicksPerSecond;
  src.nodeMap = DefaultNodeMap();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = WriteRecordFileHeader(f, src) && WriteNodeList(f, NodeTable{}) &&
            std::fwrite(body.data(), 1, body.size(), f) == body.size() && WriteTrailer(f, NodeTable{}, {});
  ok = std::fclose(f) == 0 && ok;
  return ok && firstNodes >= rotations;
}

// A fingerprint file with these rows (header of a saved file).
inline void WriteFingerPrintFile(const std::string& path, const std::vector<S_FINGERPRINT>& rows,
                                 const std::string& description = "reference", const std::string& location = "hall") {
  FingerPrintHeader header;
  header.date = "2026-12-01, 10:00";
  header.location = location;
  header.description = description;
  header.toleranceNs = 100;
  header.precisionNs = 50;
  header.bitRate = "2.5 MBit/s";
  const std::string text = FormatFingerPrintHeader(header) + FormatFingerPrintBody(rows);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
}

}  // namespace vx::test
