#pragma once
// The package-wide on-screen control setting and the driving input that each
// control type produces. The keyboard and a gamepad drive in every mode.
#include <algorithm>
#include <optional>

namespace lw {

enum class MobileControl { Buttons = 0, Tilt = 1, SteeringWheel = 2, Joystick = 3 };

// The control type in effect, shared by every course.
class MobileControls {
 public:
  static MobileControl setting() { return setting_; }
  static void set(MobileControl c) { setting_ = c; }
  static void set(int c) { setting_ = static_cast<MobileControl>(std::clamp(c, 0, 3)); }

 private:
  static inline MobileControl setting_ = MobileControl::Buttons;
};

struct DriveCommand {
  float throttle = 0.f;  // -1 (reverse) .. 1
  float steer = 0.f;     // -1 (left) .. 1 (right)
  float brake = 0.f;     // 0 .. 1
  bool handbrake = false;
  // Steering from keys or buttons (all or nothing): the car eases it in and
  // out. Otherwise the steer value is a stick's or wheel's and is followed directly.
  bool steerDigital = false;
};

// Raw state of every input device, filled by the window each frame.
struct DriveInputState {
  // Keyboard.
  bool keyUp = false, keyDown = false, keyLeft = false, keyRight = false, keyBrake = false;
  // Gamepad (axes -1..1, triggers 0..1).
  float padSteer = 0.f, padThrottle = 0.f, padBrake = 0.f;
  bool padHandbrake = false;
  std::optional<float> padTilt;  // sensor tilt, -1..1, when the pad has one
  // On-screen controls.
  bool pedalGas = false, pedalBrake = false, buttonLeft = false, buttonRight = false;
  float pointerX = 0.5f;       // 0..1 across the window while dragging to tilt (no sensor)
  float wheelAngle = 0.f;      // degrees the on-screen wheel is turned, -wheelRange..wheelRange
  float joystickX = 0.f, joystickY = 0.f;  // -1..1
};

constexpr float kWheelRangeDegrees = 270.f;

// The drive command the current control type makes of the raw input. The
// on-screen part follows the type; keyboard and gamepad always add in.
DriveCommand driveCommandFrom(const DriveInputState& in, MobileControl type);

}  // namespace lw
