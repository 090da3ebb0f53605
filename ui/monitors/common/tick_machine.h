// The driver of a monitor window's update machine: a state machine on the
// GUI thread that one single-shot timer runs. Each tick runs what is due
// and gives the milliseconds until the next one; the timer then waits that
// long (at most the machine's longest wait). Tests set their own clock and
// call Tick themselves.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace vx::ui {

class TickMachine : public QObject {
  Q_OBJECT

 public:
  // About this much row work a tick; then the event loop runs.
  static constexpr int64_t kRowBudgetMs = 8;

  using Clock = std::function<int64_t()>;  // milliseconds, monotonic

  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // Timer-driven operation from now on / no more ticks.
  void Start();
  void Stop();
  bool Running() const { return running_; }

  // Runs what is due; returns the milliseconds until the next tick is due.
  int64_t Tick();
  uint64_t Ticks() const { return ticks_; }

 protected:
  // maxWaitMs: the longest the timer waits for a tick.
  TickMachine(Qt::TimerType timerType, int64_t maxWaitMs, QObject* parent);

  int64_t Now() const { return clock_(); }
  // The next tick at once (when running).
  void TickNow();
  // What a tick does; the wait until the next one.
  virtual int64_t RunTick() = 0;

 private:
  void OnTimer();

  Clock clock_;
  QTimer timer_;
  int64_t maxWaitMs_;
  bool running_ = false;
  uint64_t ticks_ = 0;
};

}  // namespace vx::ui
