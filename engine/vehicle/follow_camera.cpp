#include "engine/vehicle/follow_camera.hpp"

#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace lw {

namespace {
constexpr float kGroundClearance = 0.45f;
constexpr float kWallMargin = 0.3f;

glm::vec3 flatForward(const GameObject& o) {
  glm::vec3 f = o.forward();
  f.y = 0.f;
  const float len = glm::length(f);
  return len < 1e-4f ? glm::vec3(0, 0, 1) : f / len;
}
}  // namespace

glm::vec3 FollowCamera::desiredPosition() const {
  float halfLength = 2.f, roof = 0.7f;
  if (auto* v = target->get<VehicleController>()) {
    halfLength = v->spec.body.z * 0.5f;
    roof = v->spec.body.y * 0.5f;
  }
  return target->position() - flatForward(*target) * (halfLength + distance) + glm::vec3(0, roof + height, 0);
}

glm::vec3 FollowCamera::aimPoint() const {
  return target->position() + flatForward(*target) * lookAhead + glm::vec3(0, 0.6f, 0);
}

glm::vec3 FollowCamera::clearOfWalls(glm::vec3 pos) const {
  PhysicsWorld* world = scene().findSystem<PhysicsWorld>();
  if (!world) return pos;
  const Rigidbody* own = target->get<Rigidbody>();
  // Pull in front of anything between the car and the camera.
  const glm::vec3 pivot = target->position() + glm::vec3(0, 1.2f, 0);
  if (auto hit = world->raycast(pivot, pos, own)) {
    const glm::vec3 dir = glm::normalize(pos - pivot);
    pos = hit->point - dir * kWallMargin;
  }
  // Stay above the ground.
  const glm::vec3 above(pos.x, std::max(pos.y, pivot.y) + 0.5f, pos.z);
  if (auto ground = world->raycast(above, pos - glm::vec3(0, 10.f, 0), own))
    pos.y = std::max(pos.y, ground->point.y + kGroundClearance);
  return pos;
}

void FollowCamera::snap() {
  if (!target) return;
  gameObject().setPosition(clearOfWalls(desiredPosition()));
  gameObject().lookAt(aimPoint());
}

void FollowCamera::lateUpdate() {
  if (!target || mode != Mode::Chase) return;
  const float dt = time().deltaTime();
  const float k = 1.f - std::exp(-followSharpness * dt);
  const glm::vec3 pos = glm::mix(gameObject().position(), desiredPosition(), k);
  gameObject().setPosition(clearOfWalls(pos));
  gameObject().lookAt(aimPoint());
}

}  // namespace lw
