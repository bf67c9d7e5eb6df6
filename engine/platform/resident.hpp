#pragma once
// Resident memory the process can give back without changing what it does.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lw {

// Address ranges of the code segments (read-only, executable, private
// mappings) of loaded files whose path contains `file`.
struct CodeRange {
  std::uintptr_t lo = 0, hi = 0;
};
std::vector<CodeRange> codeRanges(std::string_view file);

// Unmaps this process's pages of `ranges`. Code pages are never written, so
// each one is the file's own and comes back from the page cache when that
// code runs again. Returns the bytes of the ranges released.
std::size_t releaseCodePages(const std::vector<CodeRange>& ranges);

// The GL driver's shader compiler: busy while shaders are built, idle after.
inline constexpr std::string_view kShaderCompilerLibrary = "libLLVM";

// This process's resident memory now, in bytes (0 when it cannot be read).
std::size_t residentBytes();

// Releases a library's code pages on a thread of its own: once, or while a
// burst of use is under way (a new scene's first frames build their
// shaders) each `period` that finds the process holding more than `budget`
// bytes, so that what the compiler touches over the whole burst is never
// resident at once. Budget 0: every period.
class CodePageTrimmer {
 public:
  explicit CodePageTrimmer(std::string file, std::chrono::milliseconds period = std::chrono::milliseconds(2),
                           std::size_t budget = 0);
  ~CodePageTrimmer();
  CodePageTrimmer(const CodePageTrimmer&) = delete;
  CodePageTrimmer& operator=(const CodePageTrimmer&) = delete;

  void releaseOnce();
  void begin();  // release as the budget asks until end()
  void end();    // one more release, then idle
  bool busy() const;
  int releases() const;  // done so far

 private:
  void run();

  const std::string file_;
  const std::chrono::milliseconds period_;
  const std::size_t budget_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool burst_ = false;
  int pending_ = 0;
  bool working_ = false;
  int releases_ = 0;
  bool quit_ = false;
  std::thread worker_;
};

}  // namespace lw
