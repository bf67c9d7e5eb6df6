#pragma once
// The lamps of a traffic signal run by animators: while `power` runs, the
// lamp of the step `cycle`'s phase is in is lit (phase 0 is the first step,
// so a signal whose cycle has not started shows its first lamp); with
// `power` off every lamp is dark.
#include <array>
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {
class Animator;
}

class SignalLamps : public lw::Behaviour {
  LW_BEHAVIOUR(SignalLamps)
 public:
  // Lamp `lamp` (0 red, 1 yellow, 2 green) until `until` seconds into the cycle.
  struct Step {
    float until;
    int lamp;
  };
  std::array<lw::GameObject*, 3> lamps{};  // red, yellow, green: lit while active
  lw::Animator* cycle = nullptr;
  lw::Animator* power = nullptr;
  float cycleSeconds = 1.f;
  std::vector<Step> steps;

  // The lamp lit now, or -1 for none.
  int lit() const;

  void update() override;
  void remap(const lw::ObjectRemap& m) override;
};
