#pragma once
// The drawing camera of a driving course. While the chase camera follows the
// course's car the rig keeps the drawing camera on the chase camera's pose,
// and lets it go (to orbit or stand) when it does not; entering the town it
// comes down from above first. The camera's fog ends before its far clip.
#include <glm/glm.hpp>

#include "engine/behaviour.hpp"
#include "props/car_list.hpp"

namespace lw {
class Camera;
class FollowCamera;
}  // namespace lw

class CourseCameraRig : public lw::Behaviour {
  LW_BEHAVIOUR(CourseCameraRig)
 public:
  lw::FollowCamera* follow = nullptr;
  // The course's cars: the chase camera follows the one in play (the first
  // active one).
  CarList* cars = nullptr;
  lw::Camera* camera = nullptr;
  // The way down into the town; no way down with 0 seconds.
  float introSeconds = 3.f;
  glm::vec3 introFrom{0.f, 240.f, -60.f};
  glm::vec3 introLookAt{0.f, 0.f, 20.f};

  void lateUpdate() override;
  void remap(const lw::ObjectRemap& m) override;

 private:
  static constexpr float kFogStart = 90.f;
  static constexpr float kFogEnd = 360.f;
  lw::GameObject* carInPlay() const;

  bool following_ = false;
  float intro_ = 0.f;
};
