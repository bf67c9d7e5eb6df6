/*
 * Blends on-screen, keyboard and gamepad input into one drive command. The on-screen controls
 * contribute first, by control type, then keys and pad are added. Clamping comes last, so opposite
 * inputs cancel and two devices pushed together still stay within range.
 */
#include "engine/vehicle/drive_input.hpp"

#include <cmath>

namespace lw {

DriveCommand driveCommandFrom(const DriveInputState& in, MobileControl type) {
  DriveCommand c;
  float steer = 0.f, throttle = 0.f, brake = 0.f;
  // On-screen pedals exist in every type but the joystick, which has its own.
  if (type != MobileControl::Joystick) {
    if (in.pedalGas) throttle += 1.f;
    if (in.pedalBrake) brake += 1.f;
  }
  switch (type) {
    case MobileControl::Buttons:
      steer += (in.buttonRight ? 1.f : 0.f) - (in.buttonLeft ? 1.f : 0.f);
      break;
    case MobileControl::Tilt: {
      const float tilt = in.padTilt ? *in.padTilt : (in.pointerX - 0.5f) * 2.f;
      // A small dead zone keeps a level device driving straight.
      const float dead = 0.08f;
      // Taking off the dead zone and rescaling lets steering grow from zero at its edge instead of
      // jumping: a tilt of 0.54 gives (0.54 - 0.08) / 0.92 = 0.5, and a full tilt of 1 still gives
      // 1.
      const float a = std::fabs(tilt) < dead ? 0.f : (tilt - std::copysign(dead, tilt)) / (1.f - dead);
      steer += a;
      break;
    }
    case MobileControl::SteeringWheel:
      steer += in.wheelAngle / kWheelRangeDegrees;
      break;
    case MobileControl::Joystick:
      steer += in.joystickX;
      if (in.joystickY > 0)
        throttle += in.joystickY;
      else
        brake += -in.joystickY;
      break;
  }
  steer += (in.keyRight ? 1.f : 0.f) - (in.keyLeft ? 1.f : 0.f) + in.padSteer;
  throttle += (in.keyUp ? 1.f : 0.f) - (in.keyDown ? 1.f : 0.f) + in.padThrottle;
  brake += (in.keyBrake ? 1.f : 0.f) + in.padBrake;
  c.steer = std::clamp(steer, -1.f, 1.f);
  c.throttle = std::clamp(throttle, -1.f, 1.f);
  c.brake = std::clamp(brake, 0.f, 1.f);
  c.handbrake = in.keyBrake || in.padHandbrake;
  return c;
}

}  // namespace lw
