#pragma once
// A driving HUD for any scene with a player vehicle: the on-screen controls
// of the control type in effect, the speed and RPM needles and the blinking
// indicator buttons.
#include "engine/behaviour.hpp"
#include "props/on_screen_controls.hpp"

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
  lw::UiImage* speedNeedle = nullptr;  // radial fill 0..1 over the dial
  lw::UiImage* rpmNeedle = nullptr;
  lw::UiText* speedText = nullptr;
  lw::UiText* gearText = nullptr;
  float dialTopKmh = 240.f;
  float dialTopRpm = 8000.f;

  OnScreenControls controls;
  lw::UiText* wheelText = nullptr;

  lw::UiImage* leftIndicator = nullptr;
  lw::UiImage* rightIndicator = nullptr;
  lw::UiImage* engineButton = nullptr;

  lw::UiText* controlName = nullptr;

  void update() override;
  void onDisable() override;
  void remap(const lw::ObjectRemap& m) override;

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::VehicleController* vehicle() const;
  void toggleIndicator(int which);
};
