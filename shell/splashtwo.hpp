#pragma once
// The first scene: picks the graphics quality from the device's memory and
// puts the stored control type in effect, then after 6 s opens "Profile"
// until a profile has been saved, else "Splash".
#include <cstdint>

#include "engine/behaviour.hpp"

class splashtwo : public lw::Behaviour {
  LW_BEHAVIOUR(splashtwo)
 public:
  void start() override;

  // Above 5000 MB level 2, above 2050 MB level 1, else level 0.
  static int qualityFor(std::int64_t memoryMb);

 private:
  lw::Sequence Dlay();
};
