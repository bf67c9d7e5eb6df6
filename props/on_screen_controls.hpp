#pragma once
// The on-screen driving controls of the four control types, shared by every
// HUD: pedals, left/right buttons, a steering wheel turned by dragging and a
// joystick. Feeds what is held into the player's vehicle input and shows the
// controls of the type in effect.
namespace lw {
class GameObject;
class ObjectRemap;
class UiButton;
class UiRect;
}  // namespace lw

struct OnScreenControls {
  // Degrees the wheel turns per window width the pointer moves.
  static constexpr float kWheelGain = 900.f;
  // How fast a released wheel returns to the centre (per second).
  static constexpr float kWheelReturn = 6.f;

  // Held while pressed.
  lw::UiButton* gasPedal = nullptr;
  lw::UiButton* brakePedal = nullptr;
  lw::UiButton* leftButton = nullptr;
  lw::UiButton* rightButton = nullptr;
  lw::UiButton* wheel = nullptr;
  lw::UiButton* joystickUp = nullptr;
  lw::UiButton* joystickDown = nullptr;
  lw::UiRect* wheelMarker = nullptr;  // rides the wheel's rim at its angle
  lw::UiRect* joystickBase = nullptr;
  lw::UiRect* joystickKnob = nullptr;  // follows the stick

  // Shown for the control types: buttons (0), tilt (1), wheel (2), joystick
  // (3); the pedals for every type but the joystick.
  lw::GameObject* buttonsGroup = nullptr;
  lw::GameObject* tiltGroup = nullptr;
  lw::GameObject* wheelGroup = nullptr;
  lw::GameObject* joystickGroup = nullptr;
  lw::GameObject* pedalsGroup = nullptr;

  void show() const;
  void feed(float dt);
  void release();
  void remap(const lw::ObjectRemap& m);
  float wheelAngle() const { return wheelAngle_; }

 private:
  float wheelAngle_ = 0.f;
  bool wheelHeld_ = false;
  float grabX_ = 0.f;
  float grabAngle_ = 0.f;
};
