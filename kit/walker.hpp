#pragma once
// A figure that walks: forward (its +Z) at `speed` while its animator runs
// with root motion and its walk parameter on, `distance` metres, and then
// stands with the parameter off. Going to and fro it turns round at the end
// of each leg instead and walks back, for ever.
#include "engine/behaviour.hpp"

class Walker : public lw::Behaviour {
  LW_BEHAVIOUR(Walker)
 public:
  float speed = 1.5f;     // metres per scaled second
  float distance = 10.f;  // metres, each leg
  bool toAndFro = false;
  // Switches the walk parameter on when it starts.
  bool walkOnStart = false;
  // How far into its first leg it starts.
  float startAlong = 0.f;

  float walked() const { return walked_; }
  void start() override;
  void update() override;

 private:
  float walked_ = 0.f;
};
