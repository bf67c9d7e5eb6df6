/*
 * Moves the camera towards a spot behind and above the target, then shortens its arm where
 * something solid is in the way. lateUpdate smooths the open-air spot in wanted_, and place turns
 * that into a real position, with reach_ as the allowed arm length and placed_ to notice moves
 * made by others. While reach_ is negative, lateUpdate snaps instead of smoothing.
 */
#include "engine/vehicle/follow_camera.hpp"

#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace lw {

namespace {
constexpr float kGroundClearance = 0.45f;
constexpr float kWallMargin = 0.05f;

glm::vec3 flatForward(const GameObject& o) {
  glm::vec3 f = o.forward();
  f.y = 0.f;
  const float len = glm::length(f);
  // A target facing straight up or down has no flat direction, so +z stands in and the division by
  // zero is avoided.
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
  return target->position() + flatForward(*target) * lookAhead + glm::vec3(0, aimHeight, 0);
}

glm::vec3 FollowCamera::pivot() const {
  float roof = 0.7f;
  if (auto* v = target->get<VehicleController>()) roof = v->spec.body.y * 0.5f;
  return target->position() + glm::vec3(0, roof + 0.3f, 0);
}

void FollowCamera::place(glm::vec3 wanted, float dt) {
  wanted_ = wanted;
  const glm::vec3 from = pivot();
  const glm::vec3 arm = wanted - from;
  const float length = glm::length(arm);
  glm::vec3 pos = wanted;
  PhysicsWorld* world = scene().findSystem<PhysicsWorld>();
  if (world && length > 1e-3f) {
    const Rigidbody* own = target->get<Rigidbody>();
    const glm::vec3 dir = arm / length;
    float free = length;
    // A hit at 3 m allows 2.95 m. The target's own body is left out, or the car itself could pull
    // the camera in.
    if (auto hit = world->sphereCast(from, wanted, radius, own, true)) free = std::max(0.f, hit->distance - kWallMargin);
    // In at once, out gently.
    if (dt < 0.f || reach_ < 0.f || free < reach_)
      reach_ = free;
    else
      reach_ += (free - reach_) * (1.f - std::exp(-easeOut * dt));
    reach_ = std::min(reach_, length);
    pos = from + dir * reach_;
    // Stay above the ground.
    const glm::vec3 above(pos.x, std::max(pos.y, from.y) + 0.5f, pos.z);
    if (auto ground = world->raycast(above, pos - glm::vec3(0, 10.f, 0), own))
      pos.y = std::max(pos.y, ground->point.y + kGroundClearance);
  }
  gameObject().setPosition(pos);
  gameObject().lookAt(aimPoint());
  // lateUpdate compares with this exactly, so it is read back after the move instead of copied
  // from pos.
  placed_ = gameObject().position();
}

void FollowCamera::snap() {
  if (!target) return;
  place(desiredPosition(), -1.f);
}

void FollowCamera::lateUpdate() {
  if (!target || mode != Mode::Chase) return;
  if (reach_ < 0.f) return snap();
  // Moved by something else meanwhile (an orbit): glide on from there.
  if (gameObject().position() != placed_) {
    wanted_ = gameObject().position();
    reach_ = glm::length(wanted_ - pivot());
  }
  const float dt = time().deltaTime();
  // The exponential makes the smoothing independent of the frame rate: at sharpness 6 and 1/60 s,
  // k is about 0.095.
  const float k = 1.f - std::exp(-followSharpness * dt);
  place(glm::mix(wanted_, desiredPosition(), k), dt);
}

}  // namespace lw
