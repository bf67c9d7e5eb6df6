#pragma once
// The driving HUD every course shares. Feeds the on-screen controls into the
// player's vehicle input and shows those of the control type in effect,
// blinks the indicator lamps, keeps the needles, readouts and engine looks
// current, and gives the HUD's buttons their operations:
//   engineToggle, engineOn, indicatorLeft, indicatorRight, indicatorOff, hazard,
//   nextControl (also NextControl), resetCar (the shown vehicle's
//   kit::CarRecovery), show NAME, hide NAME.
// It also sets the scene's engine, indicator, hazard and reset keys: each presses the
// HUD's own button for it (running all that button's calls, as a click
// would), or acts on the vehicle when no such button can be pressed.
// Every element is optional: a HUD without an RPM needle leaves it null.
// A course subclasses it for the vehicle it shows and what it adds.
#include <glm/vec4.hpp>

#include "engine/behaviour.hpp"
#include "props/on_screen_controls.hpp"

namespace lw {
class UiButton;
class UiImage;
class UiText;
class VehicleController;
}  // namespace lw

class DrivingHud : public lw::Behaviour {
  LW_BEHAVIOUR(DrivingHud)
 public:
  OnScreenControls controls;

  // Needles are radial fills from 0 to the dial's top.
  lw::UiImage* speedNeedle = nullptr;
  lw::UiImage* rpmNeedle = nullptr;
  float dialTopKmh = 240.f;
  float dialTopRpm = 8000.f;
  lw::UiText* speedText = nullptr;    // whole km/h
  lw::UiText* gearText = nullptr;     // R, N or the gear
  lw::UiText* wheelText = nullptr;    // the steering wheel's angle
  lw::UiText* controlName = nullptr;  // the control type in effect

  // While a lamp blinks it is lit with the vehicle's indicator and dims to
  // `lampDim` between flashes; otherwise it shows `lampIdle`.
  lw::UiImage* leftLamp = nullptr;
  lw::UiImage* rightLamp = nullptr;
  glm::vec4 lampIdle{1.f, 1.f, 1.f, 0.35f};
  glm::vec4 lampDim{1.f, 1.f, 1.f, 0.35f};

  lw::UiImage* engineButton = nullptr;    // dimmed while the engine is off
  lw::GameObject* engineGlow = nullptr;   // shown while the engine runs
  lw::GameObject* startButton = nullptr;  // hidden once it starts the engine

  void onEnable() override;
  void update() override;
  void onDisable() override;
  void remap(const lw::ObjectRemap& m) override;

  float wheelAngle() const { return controls.wheelAngle(); }

 protected:
  // The vehicle shown and driven: the scene's player vehicle.
  virtual lw::VehicleController* vehicle() const;
  // Whether the lamp of a side (0 left, 1 right) blinks: while the indicator
  // of `v` (the vehicle shown) covers that side.
  virtual bool lampBlinking(int side, const lw::VehicleController* v) const;
  // After engineToggle started or stopped the engine.
  virtual void engineSwitched(bool /*running*/) {}

  void declareActions(lw::ActionTable& t) override;

 private:
  void showReadouts(const lw::VehicleController* v);
  void showLamps(const lw::VehicleController* v);
  void toggleIndicator(int which);
  void engineToggle();
  // The first button a player could press now that calls `action` on this
  // HUD; `first`, when it can be pressed, comes before any other.
  lw::UiButton* pressable(const char* action, lw::GameObject* first = nullptr) const;
  // What the engine key does: presses the start prompt or the engine button.
  void engineKey();

  signed char lampShown_[2] = {-1, -1};  // idle (0), lit (1), dim (2), unset (-1)
  long shownSpeed_ = -1;
};
