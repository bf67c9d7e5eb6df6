#pragma once
// A driving HUD for any scene with a player vehicle: feeds the on-screen
// pedals, buttons, wheel and joystick into the vehicle input, shows the
// controls of the control type in effect, moves the speed and RPM needles and
// blinks the indicator buttons.
#include "engine/behaviour.hpp"

namespace lw {
class UiButton;
class UiImage;
class UiRect;
class UiText;
class VehicleController;
}  // namespace lw

class DriveHud : public lw::Behaviour {
  LW_BEHAVIOUR(DriveHud)
 public:
  static constexpr float kWheelDegreesPerAxis = 40.f;
  static constexpr float kJoystickPerAxis = 0.25f;

  lw::UiImage* speedNeedle = nullptr;  // radial fill 0.125..0.875 over the dial
  lw::UiImage* rpmNeedle = nullptr;
  lw::UiText* speedText = nullptr;
  lw::UiText* gearText = nullptr;
  float dialTopKmh = 240.f;
  float dialTopRpm = 8000.f;

  lw::UiButton* gasPedal = nullptr;
  lw::UiButton* brakePedal = nullptr;
  lw::UiButton* leftButton = nullptr;
  lw::UiButton* rightButton = nullptr;
  lw::UiButton* wheel = nullptr;
  lw::UiText* wheelText = nullptr;
  lw::UiButton* joystick = nullptr;
  lw::UiRect* joystickKnob = nullptr;
  lw::UiButton* joystickUp = nullptr;
  lw::UiButton* joystickDown = nullptr;

  lw::UiImage* leftIndicator = nullptr;
  lw::UiImage* rightIndicator = nullptr;
  lw::UiImage* engineButton = nullptr;

  lw::GameObject* buttonsGroup = nullptr;
  lw::GameObject* tiltGroup = nullptr;
  lw::GameObject* wheelGroup = nullptr;
  lw::GameObject* joystickGroup = nullptr;
  lw::GameObject* pedalsGroup = nullptr;
  lw::UiText* controlName = nullptr;

  void update() override;
  void onDisable() override;
  void remap(const lw::ObjectRemap& m) override;

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::VehicleController* vehicle() const;
  void toggleIndicator(int which);
  float wheelAngle_ = 0.f;
  float joystickX_ = 0.f;
};
