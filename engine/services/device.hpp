#pragma once
// The device: memory size, vibration, web addresses, quitting, screen sleep
// and the graphics quality level.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lw {

class Trace;

// Screen sleep timeouts.
constexpr int kSleepNever = -1;
constexpr int kSleepSystem = -2;

// What became of an address given to the opener. The opener reports from a
// thread of its own, so a launched address stays Pending until it ends.
class UrlOpening {
 public:
  enum class State { Pending, Opened, Failed };

  explicit UrlOpening(std::string url) : url_(std::move(url)) {}
  const std::string& url() const { return url_; }
  State state() const { return state_.load(std::memory_order_acquire); }
  // Why it failed; empty until then.
  std::string reason() const { return state() == State::Failed ? reason_ : std::string(); }

  void opened() { state_.store(State::Opened, std::memory_order_release); }
  void failed(std::string why) {
    reason_ = std::move(why);
    state_.store(State::Failed, std::memory_order_release);
  }

 private:
  std::string url_;
  std::string reason_;
  std::atomic<State> state_{State::Pending};
};

class DeviceService {
 public:
  // Physical memory of this machine, in MB.
  static std::int64_t physicalMemoryMb();
  // Only http and https addresses may be opened.
  static bool openableUrl(const std::string& url);

  void setMemoryMb(std::int64_t mb) { memoryMb_ = mb; }
  std::int64_t memoryMb() const { return memoryMb_; }

  void vibrate();
  int vibrations() const { return vibrations_; }
  void setVibrateHook(std::function<void()> hook) { vibrateHook_ = std::move(hook); }

  // Opens an http(s) address with the desktop's opener, without a shell.
  // Returns false (and opens nothing) for any other address, or when the
  // opener cannot be started.
  bool openUrl(const std::string& url);
  // The same, telling what became of it: Failed at once as above; Opened at
  // once when addresses are only recorded; else Pending until the opener
  // ends, then Opened when it exits with status 0 and Failed otherwise.
  std::shared_ptr<const UrlOpening> open(const std::string& url);
  // Headless runs record addresses but launch nothing.
  void setLaunchUrls(bool launch) { launchUrls_ = launch; }
  // The program given each address (found on PATH unless it has a slash).
  void setOpener(std::string program) { opener_ = std::move(program); }
  const std::vector<std::string>& openedUrls() const { return urls_; }

  void quit();
  bool quitRequested() const { return quit_; }

  void setSleepTimeout(int timeout) { sleepTimeout_ = timeout; }
  int sleepTimeout() const { return sleepTimeout_; }

  void setQualityLevel(int level, bool applyExpensiveChanges = true);
  int qualityLevel() const { return quality_; }

  void setTrace(const Trace* trace) { trace_ = trace; }

 private:
  std::int64_t memoryMb_ = 4096;
  int vibrations_ = 0;
  bool launchUrls_ = false;
  std::string opener_ = "xdg-open";
  bool quit_ = false;
  int sleepTimeout_ = kSleepSystem;
  int quality_ = 2;
  std::vector<std::string> urls_;
  std::function<void()> vibrateHook_;
  const Trace* trace_ = nullptr;
};

}  // namespace lw
