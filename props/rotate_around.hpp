#pragma once
// Circles its object around a pivot object.
#include "engine/behaviour.hpp"

class rotateAround : public lw::Behaviour {
  LW_BEHAVIOUR(rotateAround)
 public:
  lw::GameObject* pivotObj = nullptr;
  float rotationSpeed = 0.f;  // degrees per second

  void update() override;
  void remap(const lw::ObjectRemap& map) override { pivotObj = map(pivotObj); }
};
