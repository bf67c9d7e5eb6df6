#pragma once
// The device: memory size, vibration, web addresses, quitting, screen sleep
// and the graphics quality level.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lw {

class Trace;

// Screen sleep timeouts.
constexpr int kSleepNever = -1;
constexpr int kSleepSystem = -2;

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
  // Returns false (and opens nothing) for any other address.
  bool openUrl(const std::string& url);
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
