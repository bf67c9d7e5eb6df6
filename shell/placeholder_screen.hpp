#pragma once
// The "coming soon" screen of a course that is not built yet: Back opens the
// mode selection.
#include "engine/behaviour.hpp"

class PlaceholderScreen : public lw::Behaviour {
  LW_BEHAVIOUR(PlaceholderScreen)
 public:
  void start() override;

 protected:
  void declareActions(lw::ActionTable& t) override;
};
