#pragma once
// Turns its object by fixed Euler angles every frame.
#include "engine/behaviour.hpp"

class rotateAround2 : public lw::Behaviour {
  LW_BEHAVIOUR(rotateAround2)
 public:
  // Degrees per frame, about the object's own axes.
  float x = 0.f;
  float y = 0.f;
  float z = 0.f;

  void update() override;
};
