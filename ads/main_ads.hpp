#pragma once
// Gameplay banner while the object shows, the menu banner once it hides.
#include "engine/behaviour.hpp"

class Main_Ads : public lw::Behaviour {
  LW_BEHAVIOUR(Main_Ads)
 public:
  void onEnable() override;
  void onDisable() override;
};
