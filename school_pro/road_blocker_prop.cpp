/*
 * Waits for the object's animator to be enabled, then releases the bus once and turns the arm by
 * its own timer.
 */
#include "school_pro/road_blocker_prop.hpp"

#include <algorithm>

#include "engine/animator.hpp"
#include "engine/object.hpp"
#include "engine/runtime.hpp"
#include "engine/waypoint_follower.hpp"

void RoadBlockerProp::update() {
  const lw::Animator* anim = gameObject().get<lw::Animator>();
  if (!anim || !anim->enabled()) return;
  if (!running_) {
    running_ = true;
    if (arm) rest_ = arm->localRotation();
    if (bus) bus->setEnabled(true);
  }
  t_ += time().deltaTime();
  // With the default times, t_ = 4 gives k = 0.5, eased = 0.5 and an arm 41 degrees from rest.
  const float k = std::clamp((t_ - liftAfter) / liftSeconds, 0.f, 1.f);
  const float eased = k * k * (3.f - 2.f * k);
  if (arm) arm->setLocalRotation(rest_ * glm::angleAxis(glm::radians(82.f * eased), glm::vec3(0, 0, 1)));
}

void RoadBlockerProp::remap(const lw::ObjectRemap& m) {
  arm = m(arm);
  bus = m.component(bus);
}
