#pragma once
// Circles its object around the selected car of the course.
#include "engine/behaviour.hpp"
#include "props/car_list.hpp"

class rotateAround1 : public lw::Behaviour {
  LW_BEHAVIOUR(rotateAround1)
 public:
  float rotationSpeed = 0.f;  // degrees per second
  CarList* manager = nullptr;

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& map) override;

 private:
  lw::GameObject* pivotObj = nullptr;
};
