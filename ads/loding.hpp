#pragma once
// The menu banner once the loading screen hides.
#include "engine/behaviour.hpp"

class loding : public lw::Behaviour {
  LW_BEHAVIOUR(loding)
 public:
  void onDisable() override;
};
