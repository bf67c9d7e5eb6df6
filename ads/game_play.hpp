#pragma once
// Gameplay banner while the object shows.
#include "engine/behaviour.hpp"

class game_play : public lw::Behaviour {
  LW_BEHAVIOUR(game_play)
 public:
  void onEnable() override;
};
