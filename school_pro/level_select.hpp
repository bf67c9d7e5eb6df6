#pragma once
// A level zone of the town: a "levelSelect" trigger volume with a lock model,
// a sign group and a completed mark. It takes its look from the saved
// progress when it first becomes active; the vehicle's router decides what
// entering it does.
#include <string>

#include "engine/behaviour.hpp"

class levelSelect : public lw::Behaviour {
  LW_BEHAVIOUR(levelSelect)
 public:
  int levelNo = 0;
  lw::GameObject* lockModel = nullptr;
  lw::GameObject* completedImage = nullptr;
  lw::GameObject* signGroup = nullptr;

  void start() override;
  void remap(const lw::ObjectRemap& m) override;

  // The zone's completion key, set at start.
  const std::string& prefName() const { return PrefName; }

 private:
  std::string PrefName;
};
