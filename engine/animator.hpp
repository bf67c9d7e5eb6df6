#pragma once
// Animation state for drawing: bool parameters by name and a walk phase.
// Nothing here draws; the renderer reads these values.
#include <map>
#include <string>

#include "engine/behaviour.hpp"

namespace lw {

class Animator : public Behaviour {
  LW_BEHAVIOUR(Animator)
 public:
  Animator() = default;
  // Copies the settings and parameters; the phase starts at 0.
  Animator(const Animator& other);

  // Whether animation may move the object (read by the game's movers).
  bool applyRootMotion = false;
  // The bool parameter that drives the phase.
  std::string phaseParam = "walk";
  // Phase cycles per scaled second.
  float phaseRate = 1.f;

  void setBool(const std::string& name, bool on) { bools_[name] = on; }
  // False for a parameter never set.
  bool getBool(const std::string& name) const;
  const std::map<std::string, bool>& bools() const { return bools_; }

  // Walk cycle position in [0, 1): it advances with scaled time while the
  // animator runs and the phase parameter is true, and holds otherwise.
  // A walker's legs swing with sin(2π·phase).
  float phase() const { return phase_; }

  void update() override;

 private:
  std::map<std::string, bool> bools_;
  float phase_ = 0.f;
};

}  // namespace lw
