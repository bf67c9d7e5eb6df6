/*
 * Condenses a run of frame times into a count, mean, percentiles and maximum, and formats them as
 * one line of text with start-up time and peak memory, which it reads from the kernel. The
 * functions don't call each other: a caller gathers the values and hands them to the formatter.
 */
#include "engine/render/frame_stats.hpp"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <sstream>

namespace lw {

namespace {
// Fallback start time: when the engine's statics were set up.
const auto kLoaded = std::chrono::steady_clock::now();
}  // namespace

FrameTimeSummary summarizeFrameTimes(std::vector<double> ms) {
  FrameTimeSummary s;
  s.frames = static_cast<int>(ms.size());
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  // One-based nearest rank: with 10 samples p99 gives ceil(9.9) = 10, so index 9, the last.
  // Clamping to 1..size keeps the index valid.
  auto rank = [&](double p) {
    const auto n = static_cast<double>(ms.size());
    const auto k = static_cast<std::size_t>(std::max(1.0, std::ceil(p / 100.0 * n)));
    return ms[std::min(k, ms.size()) - 1];
  };
  s.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  s.p50 = rank(50);
  s.p99 = rank(99);
  s.max = ms.back();
  return s;
}

std::string benchLine(const FrameTimeSummary& s, double startupMs, double rssMb) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "frames %d mean %.2f p50 %.2f p99 %.2f max %.2f ms startup %.1f ms peak-rss %.1f MB",
                s.frames, s.mean, s.p50, s.p99, s.max, startupMs, rssMb);
  return buf;
}

double msSinceProcessStart() {
  // Field 22 of /proc/self/stat: start time in clock ticks after boot.
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name sits in parentheses and may itself hold spaces or a ')', so fields are
  // counted from the last one.
  const auto close = stat.rfind(')');
  timespec now{};
  const long ticks = sysconf(_SC_CLK_TCK);
  if (close != std::string::npos && ticks > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    // Fields after the name start at 3 (state).
    for (int i = 3; i <= 22 && fields >> f; ++i) {
      if (i == 22) {
        // At 100 ticks a second, a field of 12345 means 123.45 s after boot, comparable with
        // CLOCK_BOOTTIME since both count time spent suspended.
        const double start = std::stod(f) / static_cast<double>(ticks);
        const double up = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
        if (up >= start) return (up - start) * 1000.0;
      }
    }
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kLoaded).count();
}

double peakRssMb() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0.0;
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace lw
