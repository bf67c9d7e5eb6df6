#pragma once
// What a car shows on the outside, kept by the car as it drives: its wheels
// and its lamps. The renderer only reads it.
#include <array>
#include <glm/glm.hpp>

namespace lw {

enum class Indicator { Off = 0, Right = 1, Left = 2, All = 3 };

struct WheelPose {
  glm::mat4 world{1.f};  // wheel centre, spin and steer included
  float radius = 0.3f;
  float width = 0.22f;
  bool front = false;
  bool grounded = false;
};

struct VehicleLooks {
  // Wheels of a car on its own suspension, posed by the physics step. All
  // identity while the car is moved by its object: the wheels are then
  // placed from the body, turned by `wheelSpin` and steered by `steerDegrees`.
  std::array<WheelPose, 4> wheels{};
  float wheelSpin = 0.f;     // radians, within one turn either way
  float steerDegrees = 0.f;  // front wheels, right positive
  bool headLamps = false;    // while the engine runs
  bool brakeLamps = false;
  Indicator indicator = Indicator::Off;
  bool indicatorLit = false;  // blink phase

  // Whether the physics step posed the wheels.
  bool posed() const;
  // Turns the placed wheels as a car rolling at `forwardSpeed` m/s does
  // over `dt` seconds.
  void roll(float forwardSpeed, float wheelRadius, float dt);
};

}  // namespace lw
