/*
 * Moves its object forward in steps while the animator's walk parameter is on, counting the metres
 * of the current leg until it stops or turns.
 */
#include "kit/walker.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/animator.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/runtime.hpp"

void Walker::start() {
  // Only the count starts part way; the object stays where it was placed.
  walked_ = startAlong;
  if (auto* anim = gameObject().get<lw::Animator>(); anim && walkOnStart) anim->setBool(anim->phaseParam, true);
}

void Walker::update() {
  lw::Animator* anim = gameObject().get<lw::Animator>();
  if (!anim || !anim->isActiveAndEnabled() || !anim->applyRootMotion || !anim->getBool(anim->phaseParam)) return;
  // The last step is cut to what is left, so a leg never overshoots distance.
  const float step = std::min(speed * time().deltaTime(), distance - walked_);
  if (step > 0.f) {
    gameObject().setPosition(gameObject().position() + gameObject().rotation() * glm::vec3(0.f, 0.f, step));
    walked_ += step;
  }
  if (walked_ < distance) return;
  if (!toAndFro) {
    anim->setBool(anim->phaseParam, false);
    return;
  }
  walked_ = 0.f;
  gameObject().setRotation(gameObject().rotation() * glm::angleAxis(lw::kPi, glm::vec3(0.f, 1.f, 0.f)));
}
