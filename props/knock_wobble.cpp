/*
 * Derives a damped sine swing from the time the animator has been running, and resets it to
 * upright when the animator stops.
 */
#include "props/knock_wobble.hpp"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/animator.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"

void KnockWobble::update() {
  if (!body) return;
  const bool running = animator && animator->isActiveAndEnabled();
  if (running) {
    t_ += time().deltaTime();
    // The swing dies away over a few rocks.
    swing_ = degrees * std::exp(-0.6f * t_) * std::sin(2.f * lw::kPi * swingsPerSecond * t_);
  } else {
    t_ = 0.f;
    swing_ = 0.f;
  }
  body->setLocalRotation(glm::angleAxis(glm::radians(swing_), glm::normalize(axis)));
}
