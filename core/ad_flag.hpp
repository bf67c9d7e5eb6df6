#pragma once
// The ad flag and the ad calls the game makes; every call tests the flag.
#include "engine/services/ads.hpp"

namespace ads {

inline bool enabled() { return lw::AdService::ram_ok; }
void interstitial();
void banner(lw::BannerSlot slot);
void hide(lw::BannerSlot slot);
void hideAll();

}  // namespace ads
