#pragma once
// The chase camera of a course: follows a vehicle from behind and above,
// smoothly, looking ahead of it. Anything solid between the car and the
// camera's spot pulls the camera in at once; it eases back out when clear.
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
  float lookAhead = 2.5f;       // metres in front of the car the camera aims at
  float aimHeight = -0.4f;      // and above its origin (below: its wheels)
  float easeOut = 2.5f;         // 1/s: how fast it moves back out after being pulled in
  float radius = 0.3f;          // the camera's own room, kept clear of walls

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
  glm::vec3 pivot() const;
  // Puts the camera on the line from the pivot to `wanted`, short of walls;
  // dt < 0 places it at once.
  void place(glm::vec3 wanted, float dt);

  glm::vec3 wanted_{0.f};  // the smoothed spot it would take in the open
  float reach_ = -1.f;     // metres from the pivot it may go now
  glm::vec3 placed_{0.f};  // where it put itself last
};

}  // namespace lw
