/*
 * Looks the ad service up in the current runtime on a call that passes the flag, so with the flag
 * off the runtime is not touched.
 */
#include "core/ad_flag.hpp"

#include "engine/runtime.hpp"

namespace ads {

namespace {
lw::AdService& service() { return lw::Runtime::current().ads(); }
}  // namespace

void interstitial() {
  if (enabled()) service().showInterstitial();
}
void banner(lw::BannerSlot slot) {
  if (enabled()) service().showBanner(slot);
}
void hide(lw::BannerSlot slot) {
  if (enabled()) service().hideBanner(slot);
}
void hideAll() {
  if (enabled()) service().hideAll();
}

}  // namespace ads
