#pragma once
// The splash screen: shows its ads, then after 8 s opens the main menu.
#include "engine/behaviour.hpp"

class splashDP : public lw::Behaviour {
  LW_BEHAVIOUR(splashDP)
 public:
  void start() override;

 private:
  lw::Sequence Dlay();
};
