/*
 * Collects benchmarks as Register objects are constructed, and turns their timings into printed
 * lines. Register fills the sorted list that main walks. PrintThroughput formats its figures
 * through Fixed and hands them to PrintLine, which does the printing.
 */
#include "bench/bench_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vx::bench {

std::vector<Entry>& Registered() {
  // Built on the first call, so Register objects in other source files can add to it whatever
  // order those files are initialised in.
  static std::vector<Entry> entries;
  return entries;
}

Register::Register(int order, const char* name, std::function<void()> run) {
  auto& all = Registered();
  all.push_back({order, name, std::move(run)});
  // Entries with equal numbers keep the order they were added in.
  std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
}

int Rounds() {
  const char* v = std::getenv("VX_BENCH_ROUNDS");
  const int n = v ? std::atoi(v) : 5;
  return n > 0 ? n : 5;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // For 4, 1, 3, 2 the sorted values give m = 2 and (2 + 3) / 2 = 2.5.
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double WordSumSeconds(std::span<const uint32_t> words) {
  // The fastest of three: the yardstick is the loop, not a moment the
  // machine was busy elsewhere.
  double best = 0;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    uint64_t sum = 0;
    for (const uint32_t w : words) sum += w;
    // Keeps the sum (and so the loop) alive.
    asm volatile("" : : "r"(sum) : "memory");
    const double s = SecondsSince(start);
    // The first pass must set best, as no time is below its starting 0.
    if (i == 0 || s < best) best = s;
  }
  return best;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void PrintLine(const std::string& name, const std::string& figure, const std::string& goal,
               const std::string& ratio) {
  std::printf("%-44s %-22s goal %-20s ratio %s\n", name.c_str(), figure.c_str(), goal.c_str(), ratio.c_str());
  // Shows the line at once, even through a pipe, before the next benchmark runs.
  std::fflush(stdout);
}

void PrintThroughput(const std::string& name, double wordsPerSecond, double goalMWords, double ratioToSum,
                     double ratioGoal, const std::string& note) {
  std::string ratio = Fixed(ratioToSum, 4) + " to word sum";
  if (ratioGoal > 0) ratio += " (goal >= " + Fixed(ratioGoal, 3) + ")";
  if (!note.empty()) ratio += "; " + note;
  PrintLine(name, Fixed(wordsPerSecond / 1e6, 2) + " M words/s",
            goalMWords > 0 ? ">= " + Fixed(goalMWords, 0) + " M words/s" : "-", ratio);
}

}  // namespace vx::bench
