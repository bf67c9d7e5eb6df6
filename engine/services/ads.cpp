/*
 * Tracks ad state in memory: each show or hide call updates the slot flags or the interstitial
 * count, then passes a description to record(), which traces it and appends it to the call list.
 */
#include "engine/services/ads.hpp"

#include "engine/trace.hpp"

namespace lw {

bool AdService::ram_ok = false;

const char* bannerSlotName(BannerSlot slot) {
  switch (slot) {
    case BannerSlot::Top: return "top";
    case BannerSlot::TopLeft: return "top-left";
    case BannerSlot::TopRight: return "top-right";
    case BannerSlot::BottomLeft: return "bottom-left";
  }
  return "?";
}

void AdService::start(std::int64_t memoryMb) {
  if (started_) return;
  started_ = true;
  if (memoryMb > 2048) ram_ok = true;
}

void AdService::record(std::string call) {
  // Traced first, because the next line moves the string away.
  if (trace_) trace_->emit("ad", call);
  calls_.push_back(std::move(call));
}

void AdService::showInterstitial() {
  ++interstitials_;
  record("interstitial");
}

void AdService::showBanner(BannerSlot slot) {
  shown_[static_cast<int>(slot)] = true;
  // Hiding leaves this set, so a slot can be created but not shown.
  created_[static_cast<int>(slot)] = true;
  record(std::string("banner ") + bannerSlotName(slot));
}

void AdService::hideBanner(BannerSlot slot) {
  shown_[static_cast<int>(slot)] = false;
  record(std::string("hide ") + bannerSlotName(slot));
}

void AdService::hideAll() {
  for (bool& s : shown_) s = false;
  record("hide all");
}

}  // namespace lw
