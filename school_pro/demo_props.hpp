#pragma once
// Small movers of the guided demos.
#include "engine/behaviour.hpp"

// Walks its object forward (+Z) while its animator runs with root motion
// and the animator's phase parameter set, up to `distance` metres; then the
// walker stands and its animator stops walking.
class rootMotionWalk : public lw::Behaviour {
  LW_BEHAVIOUR(rootMotionWalk)
 public:
  float speed = 1.5f;     // metres per scaled second
  float distance = 10.f;  // metres

  float walked() const { return walked_; }
  void update() override;

 private:
  float walked_ = 0.f;
};

// While active, lights its parent car's indicator on one side.
class indicatorLamp : public lw::Behaviour {
  LW_BEHAVIOUR(indicatorLamp)
 public:
  bool left = true;

  void onEnable() override;
  void onDisable() override;
};
