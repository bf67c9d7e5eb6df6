#pragma once
// A plain intro delay: opens "Splash" after 4 s. No scene uses it at present.
#include "engine/behaviour.hpp"

class morvek : public lw::Behaviour {
  LW_BEHAVIOUR(morvek)
 public:
  void start() override;

 private:
  lw::Sequence Dlay();
};
