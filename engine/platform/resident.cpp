/*
 * Finds the mapped code of a library through /proc/self/maps and lets the kernel drop its pages
 * with madvise, either straight away or from a worker thread. Callers of the trimmer only change
 * flags and counters under one mutex and signal a condition variable. The worker, started by the
 * first request, takes those up in run(), does the slow part unlocked and reports back through the
 * same state.
 */
#include "engine/platform/resident.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace lw {

std::vector<CodeRange> codeRanges(std::string_view file) {
  std::vector<CodeRange> out;
  if (file.empty()) return out;
  // /proc/self/maps, not smaps: it does not walk the page tables.
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long lo = 0, hi = 0;
    char perms[5] = {};
    int pathAt = 0;
    // %n is not counted in the result, so 3 stands for lo, hi and perms; a pathAt still at 0 means
    // the line broke off before the path column.
    if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &lo, &hi, perms, &pathAt) < 3 || pathAt <= 0) continue;
    if (std::strcmp(perms, "r-xp") != 0 || hi <= lo) continue;
    const std::string_view path(line + pathAt);
    if (path.starts_with('/') && path.find(file) != std::string_view::npos) out.push_back({lo, hi});
  }
  std::fclose(maps);
  return out;
}

std::size_t releaseCodePages(const std::vector<CodeRange>& ranges) {
  std::size_t released = 0;
  for (const CodeRange& r : ranges)
    if (r.hi > r.lo && madvise(reinterpret_cast<void*>(r.lo), r.hi - r.lo, MADV_DONTNEED) == 0)
      released += r.hi - r.lo;
  return released;
}

std::size_t residentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (!statm) return 0;
  unsigned long size = 0, resident = 0;
  const int got = std::fscanf(statm, "%lu %lu", &size, &resident);
  std::fclose(statm);
  const long page = sysconf(_SC_PAGESIZE);
  // statm counts pages, not bytes: 25600 resident pages of 4096 bytes give 104857600.
  return got == 2 && page > 0 ? resident * static_cast<std::size_t>(page) : 0;
}

CodePageTrimmer::CodePageTrimmer(std::string file, std::chrono::milliseconds period, std::size_t budget)
    : file_(std::move(file)), period_(period), budget_(budget) {}

CodePageTrimmer::~CodePageTrimmer() {
  {
    std::lock_guard lock(m_);
    // Set under the lock so the worker cannot miss it between testing its condition and going to
    // sleep.
    quit_ = true;
  }
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void CodePageTrimmer::releaseOnce() {
  std::lock_guard lock(m_);
  ++pending_;
  if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
  cv_.notify_all();
}

void CodePageTrimmer::begin() {
  std::lock_guard lock(m_);
  burst_ = true;
  if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
  cv_.notify_all();
}

void CodePageTrimmer::end() {
  std::lock_guard lock(m_);
  if (!burst_) return;
  burst_ = false;
  ++pending_;
  cv_.notify_all();
}

bool CodePageTrimmer::busy() const {
  std::lock_guard lock(m_);
  return burst_ || pending_ > 0 || working_;
}

int CodePageTrimmer::releases() const {
  std::lock_guard lock(m_);
  return releases_;
}

void CodePageTrimmer::run() {
  std::unique_lock lock(m_);
  for (;;) {
    // In a burst a timeout is itself the tick, so the result of the wait is ignored.
    if (burst_)
      cv_.wait_for(lock, period_, [&] { return quit_ || pending_ > 0; });
    else
      cv_.wait(lock, [&] { return quit_ || pending_ > 0 || burst_; });
    if (quit_) return;
    const bool asked = pending_ > 0;
    // Requests that piled up are served together: three before the worker wakes make one release.
    pending_ = 0;
    working_ = true;
    lock.unlock();
    bool released = false;
    if (asked || budget_ == 0 || residentBytes() > budget_) {
      // Looked up each time: only what is mapped as code right now is let go.
      releaseCodePages(codeRanges(file_));
      released = true;
    }
    lock.lock();
    if (released) ++releases_;
    working_ = false;
    cv_.notify_all();
  }
}

}  // namespace lw
