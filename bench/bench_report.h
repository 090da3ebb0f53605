// What every benchmark shares: its registration, the one line it prints
// (figure, goal, ratio), the median of repeated timings, and a plain
// word-sum loop over words in memory that throughput figures are set
// against.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vx::bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Registers a benchmark under a name; the program runs the ones whose name
// contains one of its arguments (all without arguments).
// Benchmarks run in the order of their numbers.
struct Register {
  Register(int order, const char* name, std::function<void()> run);
};
struct Entry {
  int order;
  std::string name;
  std::function<void()> run;
};
std::vector<Entry>& Registered();

// Timed rounds of the throughput benchmarks (VX_BENCH_ROUNDS, default 5).
int Rounds();

double Median(std::vector<double> v);

// Seconds for one plain sum over the words (the figure's yardstick; the
// fastest of a few sums).
double WordSumSeconds(std::span<const uint32_t> words);

// "name  figure unit  goal ...  ratio ..." on one line.
void PrintLine(const std::string& name, const std::string& figure, const std::string& goal,
               const std::string& ratio);

// A throughput line: words/s, its goal in M words/s, and the ratio to the
// word-sum loop with its goal (0 = none).
void PrintThroughput(const std::string& name, double wordsPerSecond, double goalMWords, double ratioToSum,
                     double ratioGoal, const std::string& note = {});

std::string Fixed(double v, int decimals);

}  // namespace vx::bench
