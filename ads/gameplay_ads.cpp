/*
 * Enabling asks the runtime's ad service directly for two or three banners, and disabling hides
 * them.
 */
#include "ads/gameplay_ads.hpp"

#include "engine/runtime.hpp"

void GameplayAds::onEnable() {
  lw::AdService& ads = runtime().ads();
  const std::int64_t m = runtime().device().memoryMb();
  ads.showBanner(lw::BannerSlot::TopLeft);
  ads.showBanner(lw::BannerSlot::TopRight);
  // The comparison is strict: 4100 gives two banners, 4101 gives three.
  if (m > kThreeBannerMb) ads.showBanner(lw::BannerSlot::BottomLeft);
}

void GameplayAds::onDisable() { runtime().ads().hideAll(); }
