#pragma once
// Keeps its object facing the camera.
#include "engine/behaviour.hpp"

class lookatcamera : public lw::Behaviour {
  LW_BEHAVIOUR(lookatcamera)
 public:
  lw::GameObject* cameraobject = nullptr;

  void update() override;
  void remap(const lw::ObjectRemap& map) override { cameraobject = map(cameraobject); }
};
