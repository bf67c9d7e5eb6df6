#pragma once
// Frame timing summaries for the benchmark line and the debug overlay.
#include <string>
#include <vector>

namespace lw {

struct FrameTimeSummary {
  int frames = 0;
  double mean = 0, p50 = 0, p99 = 0, max = 0;  // milliseconds
};

// Percentiles by nearest rank (p50 of 1..100 is 50, p99 is 99).
FrameTimeSummary summarizeFrameTimes(std::vector<double> ms);

// "frames N mean A p50 B p99 C max D ms startup E ms peak-rss F MB"
std::string benchLine(const FrameTimeSummary& s, double startupMs, double peakRssMb);

// Milliseconds since this process started (from the kernel's start time).
double msSinceProcessStart();
// Peak resident set size of this process so far, MB.
double peakRssMb();

}  // namespace lw
