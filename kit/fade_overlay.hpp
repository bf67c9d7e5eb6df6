#pragma once
// Full-screen images animated while they are shown: a fade in, hold and
// fade out, or a steady pulse.
#include "engine/behaviour.hpp"

// Fades its image in, holds, and fades out over `seconds` each time its
// object is shown.
class FadeOverlay : public lw::Behaviour {
  LW_BEHAVIOUR(FadeOverlay)
 public:
  float seconds = 1.6f;
  float maxAlpha = 1.f;

  void onEnable() override { t_ = 0.f; }
  void update() override;

 private:
  float t_ = 0.f;
};

// Pulses its image's opacity while shown.
class PulseOverlay : public lw::Behaviour {
  LW_BEHAVIOUR(PulseOverlay)
 public:
  float maxAlpha = 0.4f;
  float rate = 1.5f;  // pulses per second

  void onEnable() override { t_ = 0.f; }
  void update() override;

 private:
  float t_ = 0.f;
};
