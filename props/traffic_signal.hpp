#pragma once
// One set of traffic lights: world lamps, matching on-screen lamps and flags
// telling which light is lit. Cycles red 5 s, yellow 3 s, green 15 s from
// the moment it is enabled.
#include "engine/behaviour.hpp"

class trafficSignal : public lw::Behaviour {
  LW_BEHAVIOUR(trafficSignal)
 public:
  static constexpr float kRedSeconds = 5.f;
  static constexpr float kYellowSeconds = 3.f;
  static constexpr float kGreenSeconds = 15.f;

  // A lamp is lit while its object is active. Unset lamps are skipped.
  lw::GameObject* redLight = nullptr;
  lw::GameObject* greenLight = nullptr;
  lw::GameObject* yellowLight = nullptr;
  lw::GameObject* redLightUi = nullptr;
  lw::GameObject* greenLightUi = nullptr;
  lw::GameObject* yellowLightUi = nullptr;

  bool red = false;
  bool green = false;
  bool yellow = false;

  void onEnable() override;
  // Holds the lamps and flags where they are.
  void onDisable() override;
  void remap(const lw::ObjectRemap& m) override;

 private:
  lw::Sequence cycle();
  void show(bool r, bool y, bool g);
};
