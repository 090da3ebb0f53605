/*
 * Runs a single-shot timer that each tick arms again with the wait its RunTick returned, until
 * Stop.
 */
#include "monitors/common/tick_machine.h"

#include <QElapsedTimer>

#include <algorithm>

namespace vx::ui {

namespace {

int64_t MonotonicMs() {
  // Starts at the first reading, so only differences between readings mean anything.
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

}  // namespace

TickMachine::TickMachine(Qt::TimerType timerType, int64_t maxWaitMs, QObject* parent)
    : QObject(parent), clock_(&MonotonicMs), maxWaitMs_(maxWaitMs) {
  timer_.setSingleShot(true);
  timer_.setTimerType(timerType);
  connect(&timer_, &QTimer::timeout, this, &TickMachine::OnTimer);
}

void TickMachine::Start() {
  running_ = true;
  timer_.start(0);
}

void TickMachine::Stop() {
  running_ = false;
  timer_.stop();
}

int64_t TickMachine::Tick() {
  ++ticks_;
  return RunTick();
}

void TickMachine::TickNow() {
  if (running_) timer_.start(0);
}

void TickMachine::OnTimer() {
  if (!running_) return;
  const int64_t wait = Tick();
  // Tested again because the tick itself may have called Stop(). With maxWaitMs_ at 1000, a wait
  // of -5 becomes 0 and 5000 becomes 1000.
  if (running_) timer_.start(static_cast<int>(std::clamp<int64_t>(wait, 0, maxWaitMs_)));
}

}  // namespace vx::ui
