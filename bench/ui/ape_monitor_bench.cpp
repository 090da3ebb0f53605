// The protocol monitor under load (a plain program, not a timed test):
//  - the first fill of a list of N rows (VX_BENCH_ROWS, default 1,000,000;
//    10,000,000 needs about 1 GB for the ring itself), measured on its own;
//  - the window's memory per row beyond the ring (goal <= 16 bytes);
//  - elements arriving at full speed in blocks, as the fetch thread stores
//    them, while the window is open: the longest event-loop stall (goal
//    under 100 ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/parameters.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"

using namespace vx;
using namespace vx::ui;

namespace {

void Store(ApeRing& ring, uint64_t k, bool ringMode) {
  S_APE_ELEMENT e;
  e.Type = (k % 3 == 0) ? APE_TYPE_ITT : (k % 3 == 1 ? APE_TYPE_PAC : APE_TYPE_ACK);
  e.Sid = static_cast<uint8_t>(k % 200 + 1);
  e.Did = static_cast<uint8_t>((k + 7) % 200 + 1);
  e.SetTime(1'000'000'000ull + k * 400);
  ring.Store(e, nullptr, ringMode);
}

// Runs the event loop until done() or the limit; returns the longest gap
// between two turns of a 1 ms timer.
int64_t RunLoop(const std::function<bool()>& done, int64_t limitMs) {
  QElapsedTimer clock;
  clock.start();
  int64_t last = 0, worst = 0;
  QEventLoop loop;
  QTimer probe;
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const int64_t now = clock.elapsed();
    worst = std::max(worst, now - last);
    last = now;
    if (done() || now > limitMs) loop.quit();
  });
  probe.start();
  loop.exec();
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const char* env = std::getenv("VX_BENCH_ROWS");
  const uint32_t rows = env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 1'000'000u;
  SetDefaultParameters(g_Parameters);
  g_Parameters.ApeRecordFilter = g_Parameters.ApeViewFilter = 0xFF;
  g_Parameters.ApeMaxViewElements = rows;
  g_Parameters.ApeRecordMode = 0;

  ApeRing ring(rows);
  {
    CAPEListWnd wnd(&ring);
    wnd.show();
    g_bApeRecording.store(1);
    for (uint64_t k = 0; k < rows; ++k) Store(ring, k, false);
    g_bApeRecording.store(0);
    wnd.RefreshView(3);
    QElapsedTimer t;
    t.start();
    const int64_t stall =
        RunLoop([&] { return wnd.Model()->rowCount() >= static_cast<int>(rows); }, 600'000);
    std::printf("first fill of %u rows: %lld ms (longest event-loop stall %lld ms)\n", rows,
                static_cast<long long>(t.elapsed()), static_cast<long long>(stall));
    std::printf("window memory per row beyond the ring: %zu bytes a row record, %.1f bytes a row with the list's reserve\n",
                CApeListModel::BytesPerRow(), double(wnd.Model()->RowMemoryBytes()) / rows);
  }

  // Full speed in ring mode while the window follows.
  ApeRing live(100'000);
  CAPEListWnd wnd(&live);
  wnd.show();
  g_Parameters.ApeRecordMode = 1;
  wnd.OnStartStop();
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> stored{0};
  std::thread writer([&] {
    uint64_t k = 0;
    while (!stop.load()) {
      std::lock_guard lock(ParamsMutex());  // one block
      for (int i = 0; i < 4096; ++i) Store(live, k++, true);
      stored.store(k);
    }
  });
  QElapsedTimer t;
  t.start();
  const int64_t stall = RunLoop([] { return false; }, 3000);
  stop.store(true);
  writer.join();
  std::printf("live: %llu elements in %lld ms, longest event-loop stall %lld ms (goal < 100 ms)\n",
              static_cast<unsigned long long>(stored.load()), static_cast<long long>(t.elapsed()),
              static_cast<long long>(stall));
  g_bApeRecording.store(0);
  return 0;
}
