#pragma once
// Small movers of the guided demos.
#include "engine/behaviour.hpp"

// While active, lights its parent car's indicator on one side.
class indicatorLamp : public lw::Behaviour {
  LW_BEHAVIOUR(indicatorLamp)
 public:
  bool left = true;

  void onEnable() override;
  void onDisable() override;
};
