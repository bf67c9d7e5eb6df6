/*
 * Advances the walk phase by scaled time while its bool parameter is true, and holds it otherwise.
 */
#include "engine/animator.hpp"

#include <cmath>

#include "engine/time.hpp"

namespace lw {

Animator::Animator(const Animator& other)
    : Behaviour(other),
      applyRootMotion(other.applyRootMotion),
      phaseParam(other.phaseParam),
      phaseRate(other.phaseRate),
      bools_(other.bools_) {}

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::update() {
  if (!getBool(phaseParam)) return;
  const float p = phase_ + phaseRate * time().deltaTime();
  // Taking the floor off wraps both ways: 1.2 becomes 0.2, and -0.1 from a negative rate becomes
  // 0.9.
  phase_ = p - std::floor(p);
  if (!(phase_ >= 0.f && phase_ < 1.f)) phase_ = 0.f;  // rounding up to 1, or NaN
}

}  // namespace lw
