#pragma once
// On the demo car of a guided demo: entering a tagged volume starts that
// lesson's opening routine, leaving it the closing one. Routines run on this
// component, so they stop when the demo car is hidden.
#include "engine/behaviour.hpp"

class demoManagerDP;

class demoCarPlay : public lw::Behaviour {
  LW_BEHAVIOUR(demoCarPlay)
 public:
  lw::GameObject* leftIndicator = nullptr;
  lw::GameObject* rightIndicator = nullptr;
  demoManagerDP* manager = nullptr;
  lw::GameObject* carCam = nullptr;
  lw::GameObject* camPosition = nullptr;
  lw::GameObject* crossingObjects = nullptr;
  lw::GameObject* bus = nullptr;

  void onTriggerEnter(lw::Collider& other) override;
  void onTriggerExit(lw::Collider& other) override;
  void remap(const lw::ObjectRemap& m) override;

 private:
  demoManagerDP& lessons() const;
};
