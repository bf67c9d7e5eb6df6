/*
 * Refreshes a driving display each frame and passes button actions to the player's vehicle. The
 * vehicle is looked up anew on each use and may be missing, in which case the dials keep their
 * last state and vehicle actions do nothing. The on-screen controls are shown and fed before that
 * lookup, so they are served even with no vehicle. Text and image widgets are optional: an unset
 * one is skipped.
 */
#include "props/drive_hud.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace {

const char* controlLabel(lw::MobileControl c) {
  switch (c) {
    case lw::MobileControl::Buttons: return "BUTTONS";
    case lw::MobileControl::Tilt: return "TILT";
    case lw::MobileControl::SteeringWheel: return "WHEEL";
    case lw::MobileControl::Joystick: return "JOYSTICK";
  }
  return "";
}

// Needle images sweep from 0.125 to 0.875 of a turn.
float dialFill(float value, float top) { return std::clamp(value / top, 0.f, 1.f); }

}  // namespace

lw::VehicleController* DriveHud::vehicle() const { return lw::playerVehicle(scene()); }

void DriveHud::update() {
  controls.show();
  // Unscaled time keeps the controls moving when timeScale slows or stops the game.
  controls.feed(runtime().time().unscaledDeltaTime);
  if (wheelText) wheelText->text = fmt::format("{:+.0f}°", controls.wheelAngle());
  if (controlName) controlName->text = controlLabel(lw::MobileControls::setting());

  lw::VehicleController* v = vehicle();
  if (!v) return;
  // 60 km/h on the default 240 km/h dial fills 0.25; values past the top stay at 1.
  if (speedNeedle) speedNeedle->setFillAmount(dialFill(v->speedKmh(), dialTopKmh));
  if (rpmNeedle) rpmNeedle->setFillAmount(dialFill(v->rpm(), dialTopRpm));
  if (speedText) speedText->text = fmt::format("{:.0f}", v->speedKmh());
  // N needs both a speed under 0.5 km/h and a stopped engine; otherwise a gear that is not
  // negative shows its number.
  if (gearText) gearText->text = v->gear() < 0 ? "R" : (v->speedKmh() < 0.5f && !v->engineRunning() ? "N" : std::to_string(v->gear()));
  const lw::Indicator ind = v->indicator();
  const bool lit = v->indicatorLit();
  const glm::vec4 on{1.f, 1.f, 1.f, 1.f}, off{1.f, 1.f, 1.f, 0.35f};
  if (leftIndicator)
    leftIndicator->colour = (ind == lw::Indicator::Left || ind == lw::Indicator::All) && lit ? on : off;
  if (rightIndicator)
    rightIndicator->colour = (ind == lw::Indicator::Right || ind == lw::Indicator::All) && lit ? on : off;
  if (engineButton) engineButton->colour = v->engineRunning() ? on : glm::vec4(1.f, 1.f, 1.f, 0.6f);
}

void DriveHud::onDisable() { controls.release(); }

void DriveHud::toggleIndicator(int which) {
  lw::VehicleController* v = vehicle();
  if (!v) return;
  const auto i = static_cast<lw::Indicator>(which);
  // Pressing the active indicator again turns it off; pressing a different one switches straight
  // to it.
  v->setIndicator(v->indicator() == i ? lw::Indicator::Off : i);
}

void DriveHud::declareActions(lw::ActionTable& t) {
  t.add("EngineToggle", [this] {
    if (lw::VehicleController* v = vehicle()) v->toggleEngine();
  });
  t.add("IndicatorRight", [this] { toggleIndicator(1); });
  t.add("IndicatorLeft", [this] { toggleIndicator(2); });
  t.add("Hazard", [this] { toggleIndicator(3); });
  // Wraps over the four control types: 3 + 1 = 4 becomes 0.
  t.add("NextControl", [] { lw::MobileControls::set((static_cast<int>(lw::MobileControls::setting()) + 1) % 4); });
}

void DriveHud::remap(const lw::ObjectRemap& m) {
  for (auto* p : {&speedNeedle, &rpmNeedle, &leftIndicator, &rightIndicator, &engineButton}) *p = m.component(*p);
  for (auto* p : {&speedText, &gearText, &wheelText, &controlName}) *p = m.component(*p);
  controls.remap(m);
}
