#pragma once

// Side-by-side timing for the benchmark programs: the two sides run in turns
// (A B A B ...), so whatever else loads the machine falls on both alike, and
// each pair gives one ratio. Header-only, since each program is one file.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seconds `run` took; `run` says whether it worked, and a failure ends
// the program, since its figures would mean nothing.
template <typename Run>
double timeOrExit(const char* what, Run&& run) {
  const auto start = Clock::now();
  const bool worked = run();
  const double seconds = secondsSince(start);
  if (!worked) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
  return seconds;
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Seconds of each side, pair by pair.
struct Pairs {
  std::vector<double> a;
  std::vector<double> b;

  std::vector<double> ratios() const {
    std::vector<double> each;
    for (std::size_t i = 0; i < a.size(); ++i)
      each.push_back(a[i] / b[i]);
    return each;
  }
};

// `rounds` pairs, A first in even rounds and B first in odd ones, so neither
// side always runs on the other's warm caches.
template <typename A, typename B>
Pairs interleave(int rounds, A&& timeA, B&& timeB) {
  Pairs pairs;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      pairs.a.push_back(timeA());
      pairs.b.push_back(timeB());
    } else {
      pairs.b.push_back(timeB());
      pairs.a.push_back(timeA());
    }
  }
  return pairs;
}

// "the 1-minute load average" as /proc/loadavg has it, for the printout.
inline std::string loadAverage() {
  char text[64] = "?";
  if (FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(text, sizeof text, file))
      text[0] = '\0';
    std::fclose(file);
  }
  std::string line(text);
  return line.substr(0, line.find(' '));
}

// Both sides' medians in milliseconds, then the ratio A/B's min and median
// against `goal` (at most).
inline void printPairs(FILE* out, const char* nameA, const char* nameB, const Pairs& pairs,
                       double goal) {
  const std::vector<double> ratios = pairs.ratios();
  const double worst = *std::max_element(ratios.begin(), ratios.end());
  const double best = *std::min_element(ratios.begin(), ratios.end());
  const double middle = median(ratios);
  std::fprintf(out, "  %-28s median %9.2f ms\n", nameA, median(pairs.a) * 1000);
  std::fprintf(out, "  %-28s median %9.2f ms\n", nameB, median(pairs.b) * 1000);
  std::fprintf(out, "  ratio over %zu pairs: min %.3f, median %.3f, max %.3f (goal <= %.2f: %s)\n",
               ratios.size(), best, middle, worst, goal, middle <= goal ? "met" : "NOT met");
}

}  // namespace bench
