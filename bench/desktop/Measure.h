#pragma once

// What both sides of a window benchmark measure about themselves, printed as
// one line of key=value pairs for the parent to read.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace windowbench {

// CPU of every thread of this process, and the times it gave up the CPU
// (each a wake-up when it next runs).
struct Usage {
  double cpuSeconds = 0;
  long switches = 0;

  static Usage now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw + usage.ru_nivcsw};
  }
};

inline double quantile(std::vector<double> values, double q) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// One measured stretch: CPU and switches between `start` and `stop`, over
// the wall time between them.
class Stretch {
 public:
  void start() {
    usage_ = Usage::now();
    wall_ = std::chrono::steady_clock::now();
  }
  // Prints "cpu=… wall=… switches=…" and any extra pairs, then a newline.
  void stop(const std::string& extra = {}) const {
    const Usage end = Usage::now();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
    std::printf("cpu=%.4f wall=%.4f switches=%ld %s\n", end.cpuSeconds - usage_.cpuSeconds, wall,
                end.switches - usage_.switches, extra.c_str());
    std::fflush(stdout);
  }

 private:
  Usage usage_;
  std::chrono::steady_clock::time_point wall_;
};

// Frame times in milliseconds as "frame_p50=… frame_p95=… frame_max=…".
inline std::string frameFigures(const std::vector<double>& millis, const std::string& prefix) {
  char text[160];
  std::snprintf(text, sizeof text, "%s_p50=%.3f %s_p95=%.3f %s_max=%.3f", prefix.c_str(),
                quantile(millis, 0.5), prefix.c_str(), quantile(millis, 0.95), prefix.c_str(),
                quantile(millis, 1.0));
  return text;
}

constexpr double kFrameSeconds = 1.0 / 60;

}  // namespace windowbench
