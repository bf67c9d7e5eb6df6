#pragma once
// The car component: a raycast vehicle on the object's Rigidbody. It takes
// throttle, brake, steering and handbrake, runs a simple engine and gearbox
// tuned by its spec's drivetrain, and reports speed, RPM and the indicator
// state. It owns its looks (wheels, lamps) and its engine voice, and keeps
// them up to date as it drives.
#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>

#include "engine/behaviour.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/engine_voice.hpp"
#include "engine/vehicle/vehicle_looks.hpp"
#include "engine/vehicle/vehicle_spec.hpp"

namespace lw {

class Rigidbody;

// Whether a rotation stands something on its base: its up axis within 60
// degrees of the vertical (a car on its wheels).
bool standsUpright(const glm::quat& rotation);

class VehicleController : public Behaviour {
  LW_BEHAVIOUR(VehicleController)
 public:
  VehicleController();
  VehicleController(const VehicleController& o);
  ~VehicleController() override;

  VehicleSpec spec;
  // The player's vehicle reads the shared driving input; others (the demo
  // car) are driven through setCommand.
  bool readsPlayerInput = false;

  void setCommand(const DriveCommand& c);
  const DriveCommand& command() const { return command_; }

  bool engineRunning() const { return engineRunning_; }
  void setEngineRunning(bool on);
  void toggleEngine() { setEngineRunning(!engineRunning_); }

  Indicator indicator() const { return indicator_; }
  void setIndicator(Indicator i);
  // Switches to `i`, or off when `i` is already on.
  void toggleIndicator(Indicator i) { setIndicator(indicator_ == i ? Indicator::Off : i); }
  int indicatorState() const { return static_cast<int>(indicator_); }
  // Blink phase for lamps and buttons: true while the lamp is lit.
  bool indicatorLit() const;

  // Speed along the vehicle's heading, km/h, from the vehicle (never negative).
  // A car on a kinematic body (moved by a path follower) reports the speed
  // its object moves at.
  float speedKmh() const { return speedKmh_; }
  // Signed forward speed in m/s.
  float forwardSpeed() const { return forwardSpeed_; }
  float rpm() const { return rpm_; }
  int gear() const { return gear_; }  // -1 reverse, 1.. forward
  bool braking() const { return braking_; }

  // Holds the speed along the heading every physics step (automation).
  void holdSpeed(std::optional<float> kmh) { heldSpeedKmh_ = kmh; }
  std::optional<float> heldSpeed() const { return heldSpeedKmh_; }

  const std::array<WheelPose, 4>& wheels() const { return looks_.wheels; }
  Rigidbody* body() const;

  // How the car looks and sounds now: current after each of its updates and
  // each change made through the setters above.
  const VehicleLooks& looks() const { return looks_; }
  const EngineVoice& voice() const { return voice_; }

  void start() override;
  void onEnable() override;
  void onDisable() override;
  void fixedUpdate() override;
  void update() override;

  // The shared driving input of the player's vehicle (window, gamepad).
  static DriveInputState& playerInput();
  // A script's `drive` command holds this over the devices while set.
  static std::optional<DriveCommand>& scriptedInput();

 private:
  struct Impl;
  // Copies the car's state into its looks and voice.
  void refreshParts();

  std::unique_ptr<Impl> impl_;
  DriveCommand command_;
  bool engineRunning_ = false;
  Indicator indicator_ = Indicator::Off;
  float speedKmh_ = 0.f;
  float forwardSpeed_ = 0.f;
  float rpm_ = 0.f;
  int gear_ = 1;
  bool braking_ = false;
  std::optional<float> heldSpeedKmh_;
  VehicleLooks looks_;
  EngineVoice voice_;
  double blinkClock_ = 0.0;
  std::optional<glm::vec3> movedFrom_;  // last frame's position, when kinematic
};

}  // namespace lw
