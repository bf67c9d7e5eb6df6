#pragma once
// Stand-in for the ad wrapper. It lives across scenes and records every call;
// the window draws what is showing.
#include <cstdint>
#include <string>
#include <vector>

namespace lw {

class Trace;

enum class BannerSlot { Top, TopLeft, TopRight, BottomLeft };

class AdService {
 public:
  // Sets the ad flag once, when the device has more than 2048 MB. Later calls
  // change nothing: the flag is never cleared.
  void start(std::int64_t memoryMb);
  bool started() const { return started_; }

  void showInterstitial();
  void showBanner(BannerSlot slot);
  void hideBanner(BannerSlot slot);  // Top or TopLeft
  void hideAll();

  bool bannerShown(BannerSlot slot) const { return shown_[static_cast<int>(slot)]; }
  // Whether a banner of this slot has ever been shown (and so exists).
  bool bannerCreated(BannerSlot slot) const { return created_[static_cast<int>(slot)]; }
  // Interstitials shown and not yet closed by the window.
  int interstitialsPending() const { return interstitials_; }
  void closeInterstitial() {
    if (interstitials_ > 0) --interstitials_;
  }
  // Every call in order: "interstitial", "banner top", "hide all"...
  const std::vector<std::string>& calls() const { return calls_; }
  void setTrace(const Trace* trace) { trace_ = trace; }

  // The ad flag.
  static bool ram_ok;

 private:
  void record(std::string call);
  bool started_ = false;
  bool shown_[4] = {false, false, false, false};
  bool created_[4] = {false, false, false, false};
  int interstitials_ = 0;
  std::vector<std::string> calls_;
  const Trace* trace_ = nullptr;
};

const char* bannerSlotName(BannerSlot slot);

}  // namespace lw
