#pragma once
// Turns its object with horizontal pointer drags; idle, it spins slowly the
// way it was last dragged.
#include "engine/behaviour.hpp"

class rotObject : public lw::Behaviour {
  LW_BEHAVIOUR(rotObject)
 public:
  float f_lastX = 1.f;
  float f_difX = 1.f;
  int i_direction = 1;

  void start() override;
  void update() override;
};
