#pragma once
// An interstitial as soon as the object shows.
#include "engine/behaviour.hpp"

class iter : public lw::Behaviour {
  LW_BEHAVIOUR(iter)
 public:
  void onEnable() override;
};
