/*
 * Both swaps return at once while ads::enabled() is false; otherwise one top banner is shown and
 * the other hidden only if bannerCreated reports it.
 */
#include "ads/banners.hpp"

#include "core/ad_flag.hpp"
#include "engine/runtime.hpp"

namespace ad_banners {

void showGameplay() {
  if (!ads::enabled()) return;
  ads::banner(lw::BannerSlot::TopLeft);
  if (lw::Runtime::current().ads().bannerCreated(lw::BannerSlot::Top)) ads::hide(lw::BannerSlot::Top);
}

void showMenu() {
  if (!ads::enabled()) return;
  if (lw::Runtime::current().ads().bannerCreated(lw::BannerSlot::TopLeft)) ads::hide(lw::BannerSlot::TopLeft);
  ads::banner(lw::BannerSlot::Top);
}

}  // namespace ad_banners
