#pragma once
// Spins its object about its own Z axis.
#include "engine/behaviour.hpp"

class rotate : public lw::Behaviour {
  LW_BEHAVIOUR(rotate)
 public:
  float rotationSpeed = 180.f;  // degrees per second

  void update() override;
};
