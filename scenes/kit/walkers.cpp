/*
 * Builds a walker as one scene object, with a figure for its looks and an animator that moves it.
 */
#include "scenes/kit/walkers.hpp"

#include <glm/gtc/quaternion.hpp>

#include "engine/animator.hpp"
#include "engine/render/figure.hpp"

namespace kit {

lw::GameObject& addWalker(lw::Scene& s, const std::string& name, lw::GameObject& parent, glm::vec3 at, float yawDegrees,
                          const WalkerLook& look, float phaseRate) {
  auto& w = s.create(name, &parent);
  w.setPosition(at);
  w.setRotation(glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0.f, 1.f, 0.f)));
  auto& fig = w.add<lw::Figure>();
  fig.shirt = look.shirt;
  fig.height = look.height;
  auto& anim = w.add<lw::Animator>();
  // With root motion on, the animator moves the whole object, not just its legs.
  anim.applyRootMotion = true;
  anim.phaseRate = phaseRate;
  return w;
}

}  // namespace kit
