#pragma once
// Hides its object 4 seconds after it shows.
#include "engine/behaviour.hpp"

class ObjectHided_p : public lw::Behaviour {
  LW_BEHAVIOUR(ObjectHided_p)
 public:
  void onEnable() override;
  void onDisable() override { stopAllSequences(); }

 private:
  lw::Sequence Delay0();
};
