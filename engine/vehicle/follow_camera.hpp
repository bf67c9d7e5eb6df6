#pragma once
// The chase camera of a course: follows a vehicle from behind and above,
// smoothly, and never ends up inside the ground or a wall.
#include "engine/behaviour.hpp"

namespace lw {

class FollowCamera : public Behaviour {
  LW_BEHAVIOUR(FollowCamera)
 public:
  enum class Mode { Chase = 0, Orbit = 1 };

  GameObject* target = nullptr;
  Mode mode = Mode::Chase;
  // Behind the rear of the vehicle, and above its roof line.
  float distance = 3.f;
  float height = 1.3f;
  float followSharpness = 6.f;  // larger follows tighter
  float lookAhead = 2.f;        // metres in front of the car the camera aims at

  // The first mode: the third-person chase.
  void setFirstMode() { mode = Mode::Chase; }
  void setThirdPersonFraming(float d, float h) {
    distance = d;
    height = h;
  }
  // Places the camera at its resting spot at once.
  void snap();

  void start() override { snap(); }
  void lateUpdate() override;
  void remap(const ObjectRemap& m) override { target = m(target); }

 private:
  glm::vec3 desiredPosition() const;
  glm::vec3 aimPoint() const;
  glm::vec3 clearOfWalls(glm::vec3 pos) const;
};

}  // namespace lw
