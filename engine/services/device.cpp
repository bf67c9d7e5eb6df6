/*
 * Answers questions about the device and carries out requests to it, tracing vibration, addresses
 * and quitting when a trace is set. Opening an address checks it, records it and, if launching is
 * on, spawns the opener; a detached thread then reports the result through the shared UrlOpening,
 * using its own copies and not the service object.
 */
#include "engine/services/device.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>
#include <thread>

#include "engine/log.hpp"
#include "engine/trace.hpp"

extern char** environ;

namespace lw {

std::int64_t DeviceService::physicalMemoryMb() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  // sysconf returns -1 when it cannot tell; the result is then 0 MB.
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying: 2097152 pages of 4096 bytes give 8192 MB.
  return static_cast<std::int64_t>(pages) * pageSize / (1024 * 1024);
}

bool DeviceService::openableUrl(const std::string& url) {
  std::string lower(url);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool scheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  if (!scheme) return false;
  const std::size_t hostStart = lower.find("://") + 3;
  if (hostStart >= lower.size()) return false;
  // Refuses spaces, control characters and DEL; bytes above 0x7f pass.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x21 || c == 0x7f; });
}

void DeviceService::vibrate() {
  ++vibrations_;
  if (trace_) trace_->emit("vibrate");
  if (vibrateHook_) vibrateHook_();
}

// Pending counts as success here, so a later failure of the opener shows only through open().
bool DeviceService::openUrl(const std::string& url) { return open(url)->state() != UrlOpening::State::Failed; }

namespace {

std::string endedHow(const std::string& opener, int status) {
  if (WIFEXITED(status)) return opener + " exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return opener + " was stopped by signal " + std::to_string(WTERMSIG(status));
  return opener + " ended abnormally";
}

}  // namespace

std::shared_ptr<const UrlOpening> DeviceService::open(const std::string& url) {
  auto opening = std::make_shared<UrlOpening>(url);
  if (!openableUrl(url)) {
    logLine("refused to open address: " + url);
    opening->failed("not an http or https address");
    return opening;
  }
  urls_.push_back(url);
  if (trace_) trace_->emit("url", url);
  if (!launchUrls_) {
    opening->opened();
    return opening;
  }
  // The address is one argv entry of the opener: no shell sees it.
  std::string opener = opener_;
  char* argv[] = {opener.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
    logLine("could not start " + opener + " for " + url);
    opening->failed("could not start " + opener);
    return opening;
  }
  // The opener may live as long as the browser it starts: wait for it on a
  // thread of its own, so that it does not stay behind as a zombie.
  try {
    std::thread([pid, opening, opener] {
      int status = 0;
      pid_t got = 0;
      // A signal can interrupt the wait before the opener ends, so EINTR means try again.
      while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
      }
      if (got == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        opening->failed(endedHow(opener, status));
      else
        opening->opened();  // also when someone else reaped it: nothing says it failed
    }).detach();
  } catch (const std::system_error&) {
    int status = 0;
    // With no thread to wait on, WNOHANG keeps the caller from blocking for as long as the opener
    // runs.
    waitpid(pid, &status, WNOHANG);
    opening->opened();
  }
  return opening;
}

void DeviceService::quit() {
  // Repeated requests leave a single trace entry.
  if (quit_) return;
  quit_ = true;
  if (trace_) trace_->emit("quit");
}

void DeviceService::setQualityLevel(int level, bool) {
  // Out-of-range levels are pulled in: 5 becomes 2 and -1 becomes 0.
  quality_ = std::clamp(level, 0, 2);
}

}  // namespace lw
