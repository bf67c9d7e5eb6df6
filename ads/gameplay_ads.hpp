#pragma once
// Course banners, by device memory; all go when the object hides. Shown
// whatever the ad flag says.
#include <cstdint>

#include "engine/behaviour.hpp"

class GameplayAds : public lw::Behaviour {
  LW_BEHAVIOUR(GameplayAds)
 public:
  // Above this much memory a third banner shows.
  static constexpr std::int64_t kThreeBannerMb = 4100;

  void onEnable() override;
  void onDisable() override;
};
