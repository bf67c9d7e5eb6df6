#pragma once
// An interstitial one second after the object shows.
#include "engine/behaviour.hpp"

class dlyint : public lw::Behaviour {
  LW_BEHAVIOUR(dlyint)
 public:
  void onEnable() override;
  void onDisable() override { stopAllSequences(); }

 private:
  lw::Sequence Dly();
};
