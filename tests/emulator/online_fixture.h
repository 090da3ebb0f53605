// An online run of the data fetch thread against the emulated adapter, opened
// as the driver device and set up as the bring-up and a connect do (image,
// adapter identity, speed word, event mask from the settings).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/bitrate_check.h"
#include "acquisition/block_sources.h"
#include "acquisition/data_fetch.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/run_state.h"
#include "driver/adapter_identity.h"
#include "driver/driver_interface.h"
#include "emulator/emulated_adapter.h"

namespace vx::emu::test {

// The emulated adapter behind the driver seam, counting bit-rate requests.
class CountingAdapter : public Device {
 public:
  CountingAdapter(const Scenario& s, AdapterOptions o) : adapter_(AdapterVariant::Usb, s, std::move(o)) {}
  DeviceResult Request(uint32_t function, std::span<const uint8_t> in, std::span<uint8_t> out) override {
    if (function == kFnGetBitRate) bitRateRequests.fetch_add(1);
    return adapter_.Request(function, in, out);
  }
  EmulatedAdapter& Adapter() { return adapter_; }
  std::atomic<int> bitRateRequests{0};

 private:
  EmulatedAdapter adapter_;
};

// The driver's blocks, with a look at the run after every block (on the
// fetch thread, between blocks) and a copy of every word.
class WatchingSource : public BlockSource {
 public:
  bool Fetch(S_DRV_DATA_BLOCK& block) override {
    if (afterBlock) afterBlock();
    if (!driver_.Fetch(block)) return false;
    if (keepWords) {
      std::lock_guard lock(m_);
      for (std::size_t i = 0; i < block.WholeWords(); ++i) {
        const S_RAW_ELEMENT e = block.WordAt(i);
        words.push_back(Word{e.Code, e.Data, e.Word});
      }
    }
    return true;
  }
  std::function<void()> afterBlock;
  bool keepWords = false;
  std::vector<Word> words;  // read after the run

 private:
  std::mutex m_;
  DriverBlockSource driver_{kMainWindow};
};

class OnlineRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JoinDataFetchThread();
    SetDefaultParameters(g_Parameters);
    g_Parameters.LogActive = 0;  // no log file in the test's folder
    g_Parameters.TriggerSettings.TriggerActive = 0;
    g_bStopDataFetch.store(0);
    g_nBitRateCheckState.store(0);
    g_TimeBase.store(1'000 * kTicksPerSecond);
    SetHost(&host_);
  }
  void TearDown() override {
    Stop();
    DrvClose();
    SetHost(nullptr);
    g_ConnectState.store(RUN_IDLE);
    g_AdapterIdentity.Set(AdapterIdentity{});
  }

  // Opens and sets up the adapter as the connect does, then starts the run.
  // speedIndex < 0: the set bit rate of the settings.
  void Connect(const Scenario& s, bool paced = false, BlockSource* source = nullptr, int speedIndex = -1) {
    AdapterOptions o;
    o.paced = paced;
    auto device = std::make_unique<CountingAdapter>(s, o);
    adapter_ = device.get();
    DrvOpen(std::move(device), "velmoran-usb");
    const S_PARAMETERS& p = g_Parameters;
    ASSERT_TRUE(DrvInit(EmulatorImage(AdapterVariant::Usb), false, kMainWindow));
    const auto identity = ReadAdapterIdentity(kMainWindow);
    ASSERT_TRUE(identity);
    g_AdapterIdentity.Set(*identity);
    ASSERT_TRUE(DrvSetSpeed(
        SpeedWord(p.ExtTimeoutIndex, speedIndex < 0 ? p.BitRateIndex : static_cast<uint32_t>(speedIndex)), kMainWindow));
    ASSERT_TRUE(DrvSetEventMask(EventMaskWord(p.IttAlwaysOn != 0, p.IttFirstNodeAlwaysOn != 0, p.PacDataOn != 0, false),
                                kMainWindow));
    g_ConnectState.store(RUN_ONLINE);
    startBase_ = g_TimeBase.load();
    S_DATA_FETCH_PARAM param{RunChoicesFromSettings()};
    param.Choices.recordToFile = recordToFile_;
    ASSERT_TRUE(StartDataFetch(param, source));
  }
  // Waits until the run has decoded the given stream time (in wrap periods).
  bool RunFor(uint64_t wraps, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    return WaitUntil([&] { return g_TimeBase.load() - startBase_ >= wraps * kWrapTicks; }, timeout);
  }
  static bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void Stop() {
    RequestDataFetchStop();
    EXPECT_TRUE(WaitDataFetchFinished(std::chrono::seconds(30)));
    JoinDataFetchThread();
    JoinBitRateCheckThread();
  }

  RecordingHost host_;
  bool recordToFile_ = false;  // the run's choice: a record file (named by the settings)
  CountingAdapter* adapter_ = nullptr;  // owned by the driver handle while open
  uint64_t startBase_ = 0;
};

}  // namespace vx::emu::test
