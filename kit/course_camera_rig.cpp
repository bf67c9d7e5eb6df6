/*
 * Moves its own object onto the chase camera's pose while that camera is active, having first
 * aimed it at the first active car. A new target, or a spell with the chase camera off, clears
 * following_, so the next copy begins with a snap. During the intro the copied pose is blended
 * with a fixed view from above.
 */
#include "kit/course_camera_rig.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/object.hpp"
#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

lw::GameObject* CourseCameraRig::carInPlay() const {
  if (!cars) return nullptr;
  for (lw::GameObject* c : cars->carObjects())
    if (c && c->activeInHierarchy()) return c;
  return nullptr;
}

void CourseCameraRig::lateUpdate() {
  if (!follow) return;
  if (lw::GameObject* car = carInPlay(); car && follow->target != car) {
    follow->target = car;
    if (auto* vc = car->get<lw::VehicleController>()) follow->setThirdPersonFraming(vc->spec.cameraDistance, vc->spec.cameraHeight);
    following_ = false;
  }
  const bool live = follow->isActiveAndEnabled();
  if (live) {
    if (!following_) follow->snap();
    glm::vec3 pos = follow->gameObject().position();
    glm::quat rot = follow->gameObject().rotation();
    if (intro_ < introSeconds) {
      // With 3 seconds k stays 0 until 0.75 s, is 0.5 at 1.875 s and reaches 1 at 3 s. The test
      // above also keeps a zero introSeconds out of the division.
      const float k = std::clamp(intro_ / introSeconds - 0.25f, 0.f, 1.f) / 0.75f;
      const float e = k * k * (3.f - 2.f * k);
      const glm::quat from = glm::quatLookAtLH(glm::normalize(introLookAt - introFrom), glm::vec3(0, 0, 1));
      pos = glm::mix(introFrom, pos, e);
      rot = glm::slerp(from, rot, e);
    }
    gameObject().setPosition(pos);
    gameObject().setRotation(rot);
  }
  following_ = live;
  intro_ += time().unscaledDeltaTime;
  if (camera) {
    auto& env = scene().system<lw::Environment>();
    // A far clip of 200 gives a fog end of 190 and a start of 85.5.
    env.fogEnd = std::min(kFogEnd, camera->farClip * 0.95f);
    env.fogStart = std::min(kFogStart, env.fogEnd * 0.45f);
  }
}

void CourseCameraRig::remap(const lw::ObjectRemap& m) {
  follow = m.component(follow);
  // CarList is not itself a component type, so the pointer is cast across to Behaviour for the
  // lookup and back again.
  if (auto* owner = dynamic_cast<lw::Behaviour*>(cars)) cars = dynamic_cast<CarList*>(m.component(owner));
  camera = m.component(camera);
}
