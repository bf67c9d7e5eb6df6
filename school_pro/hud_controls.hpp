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
#include "props/on_screen_controls.hpp"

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
  gameManagerDP* manager = nullptr;
  OnScreenControls controls;

  lw::GameObject* engineGlow = nullptr;   // lit while the engine runs
  lw::GameObject* startButton = nullptr;  // hidden once it starts the engine
  lw::UiImage* musicIcon = nullptr;
  lw::UiImage* controlIcon = nullptr;
  lw::UiText* speedText = nullptr;
  // Panels that close by squashing to zero size: their texts are hidden
  // while squashed, as a zero-wide box would not hold them.
  std::vector<lw::GameObject*> squashPanels;
  static constexpr float kShowTextsAbove = 0.7f;

  void update() override;
  void onDisable() override;
  void remap(const lw::ObjectRemap& m) override;

  float wheelAngle() const { return controls.wheelAngle(); }

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::VehicleController* vehicle() const;
  void toggleIndicator(int which);
  void showControls();
  void blink();
  void hideSquashedTexts();

  bool blinking_[2] = {false, false};
  // Whether each squash panel's texts were last shown (1), hidden (0) or
  // not yet set (-1): they are walked only when that changes.
  std::vector<signed char> squashShown_;
  long shownSpeed_ = -1;  // the speed the text shows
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
