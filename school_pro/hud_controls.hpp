#pragma once
// The course HUD's own behaviours. SchoolProHud feeds the on-screen driving
// controls into the vehicle input, shows the controls of the control type in
// effect, blinks the indicator buttons, keeps the engine, music and control
// buttons' looks and the speed readout current, and gives the HUD's buttons
// their small operations. FadeOverlay and PulseOverlay animate full-screen
// images while they are shown.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {
class UiButton;
class UiImage;
class UiRect;
class UiText;
class VehicleController;
}  // namespace lw

class gameManagerDP;

class SchoolProHud : public lw::Behaviour {
  LW_BEHAVIOUR(SchoolProHud)
 public:
  // Degrees the wheel turns per window width the pointer moves.
  static constexpr float kWheelGain = 900.f;
  // How fast a released wheel returns to the centre (per second).
  static constexpr float kWheelReturn = 6.f;

  gameManagerDP* manager = nullptr;

  // Held while pressed.
  lw::UiButton* gasPedal = nullptr;
  lw::UiButton* brakePedal = nullptr;
  lw::UiButton* leftButton = nullptr;
  lw::UiButton* rightButton = nullptr;
  lw::UiButton* wheel = nullptr;
  lw::UiButton* joystickUp = nullptr;
  lw::UiButton* joystickDown = nullptr;
  lw::UiRect* wheelMarker = nullptr;   // rides the wheel's rim at its angle
  lw::UiRect* joystickBase = nullptr;
  lw::UiRect* joystickKnob = nullptr;  // follows the stick

  // Shown for the control types: buttons (0), tilt (1), wheel (2), joystick
  // (3); the pedals for every type but the joystick.
  lw::GameObject* buttonsGroup = nullptr;
  lw::GameObject* tiltGroup = nullptr;
  lw::GameObject* wheelGroup = nullptr;
  lw::GameObject* joystickGroup = nullptr;
  lw::GameObject* pedalsGroup = nullptr;

  lw::GameObject* engineGlow = nullptr;   // lit while the engine runs
  lw::GameObject* startButton = nullptr;  // hidden once it starts the engine
  lw::UiImage* musicIcon = nullptr;
  lw::UiImage* controlIcon = nullptr;
  lw::UiText* speedText = nullptr;
  // Panels that close by squashing to zero size: their texts are hidden
  // while squashed, as a zero-wide box would not hold them.
  std::vector<lw::GameObject*> squashPanels;

  void update() override;
  void onDisable() override;
  void remap(const lw::ObjectRemap& m) override;

  float wheelAngle() const { return wheelAngle_; }

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::VehicleController* vehicle() const;
  void toggleIndicator(int which);
  void showControls();
  void feedInput(float dt);
  void blink();
  void releaseInput();
  void hideSquashedTexts();

  float wheelAngle_ = 0.f;
  bool wheelHeld_ = false;
  float grabX_ = 0.f;
  float grabAngle_ = 0.f;
  bool blinking_[2] = {false, false};
};

// Fades its image in, holds, and fades out over `seconds` each time its
// object is shown.
class FadeOverlay : public lw::Behaviour {
  LW_BEHAVIOUR(FadeOverlay)
 public:
  float seconds = 1.6f;
  float maxAlpha = 1.f;

  void onEnable() override { t_ = 0.f; }
  void update() override;

 private:
  float t_ = 0.f;
};

// Pulses its image's opacity while shown.
class PulseOverlay : public lw::Behaviour {
  LW_BEHAVIOUR(PulseOverlay)
 public:
  float maxAlpha = 0.4f;
  float rate = 1.5f;  // pulses per second

  void onEnable() override { t_ = 0.f; }
  void update() override;

 private:
  float t_ = 0.f;
};
