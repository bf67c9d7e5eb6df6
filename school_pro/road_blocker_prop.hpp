#pragma once
// The road blocker: once its animation is switched on, the school bus pulls
// away and then the barrier arm lifts.
#include <glm/gtc/quaternion.hpp>

#include "engine/behaviour.hpp"

namespace lw {
class WaypointFollower;
}  // namespace lw

class RoadBlockerProp : public lw::Behaviour {
  LW_BEHAVIOUR(RoadBlockerProp)
 public:
  lw::GameObject* arm = nullptr;
  lw::WaypointFollower* bus = nullptr;
  float liftAfter = 3.f;
  float liftSeconds = 2.f;

  float elapsed() const { return t_; }

  void update() override;
  void remap(const lw::ObjectRemap& m) override;

 private:
  bool running_ = false;
  float t_ = 0.f;
  glm::quat rest_{1.f, 0.f, 0.f, 0.f};
};
