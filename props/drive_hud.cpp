#include "props/drive_hud.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/input.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace {

bool held(const lw::UiButton* b) { return b && b->pressed(); }

void show(lw::GameObject* o, bool on) {
  if (o) o->setActive(on);
}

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
float dialFill(float value, float top) { return 0.125f + 0.75f * std::clamp(value / top, 0.f, 1.f); }

}  // namespace

lw::VehicleController* DriveHud::vehicle() const { return lw::playerVehicle(scene()); }

void DriveHud::update() {
  const float dt = runtime().time().unscaledDeltaTime;
  lw::DriveInputState& in = lw::VehicleController::playerInput();
  const lw::MobileControl type = lw::MobileControls::setting();
  const float axis = lw::PointerInput::shared().mouseX();

  in.pedalGas = held(gasPedal) || (type == lw::MobileControl::Joystick && held(joystickUp));
  in.pedalBrake = held(brakePedal) || (type == lw::MobileControl::Joystick && held(joystickDown));
  in.buttonLeft = type == lw::MobileControl::Buttons && held(leftButton);
  in.buttonRight = type == lw::MobileControl::Buttons && held(rightButton);
  // The wheel turns while dragged and springs back when let go.
  if (type == lw::MobileControl::SteeringWheel && held(wheel))
    wheelAngle_ = std::clamp(wheelAngle_ + axis * kWheelDegreesPerAxis, -lw::kWheelRangeDegrees, lw::kWheelRangeDegrees);
  else
    wheelAngle_ *= std::max(0.f, 1.f - 6.f * dt);
  in.wheelAngle = wheelAngle_;
  if (type == lw::MobileControl::Joystick && held(joystick))
    joystickX_ = std::clamp(joystickX_ + axis * kJoystickPerAxis, -1.f, 1.f);
  else
    joystickX_ *= std::max(0.f, 1.f - 8.f * dt);
  in.joystickX = joystickX_;
  in.joystickY = 0.f;
  if (joystickKnob) joystickKnob->anchoredPosition.x = joystickX_ * 60.f;
  if (wheelText) wheelText->text = fmt::format("{:+.0f}°", wheelAngle_);

  show(buttonsGroup, type == lw::MobileControl::Buttons);
  show(tiltGroup, type == lw::MobileControl::Tilt);
  show(wheelGroup, type == lw::MobileControl::SteeringWheel);
  show(joystickGroup, type == lw::MobileControl::Joystick);
  show(pedalsGroup, type != lw::MobileControl::Joystick);
  if (controlName) controlName->text = controlLabel(type);

  lw::VehicleController* v = vehicle();
  if (!v) return;
  if (speedNeedle) speedNeedle->setFillAmount(dialFill(v->speedKmh(), dialTopKmh));
  if (rpmNeedle) rpmNeedle->setFillAmount(dialFill(v->rpm(), dialTopRpm));
  if (speedText) speedText->text = fmt::format("{:.0f}", v->speedKmh());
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

void DriveHud::onDisable() {
  lw::DriveInputState& in = lw::VehicleController::playerInput();
  in.pedalGas = in.pedalBrake = in.buttonLeft = in.buttonRight = false;
  in.wheelAngle = in.joystickX = in.joystickY = 0.f;
}

void DriveHud::toggleIndicator(int which) {
  lw::VehicleController* v = vehicle();
  if (!v) return;
  const auto i = static_cast<lw::Indicator>(which);
  v->setIndicator(v->indicator() == i ? lw::Indicator::Off : i);
}

void DriveHud::declareActions(lw::ActionTable& t) {
  t.add("EngineToggle", [this] {
    if (lw::VehicleController* v = vehicle()) v->toggleEngine();
  });
  t.add("IndicatorRight", [this] { toggleIndicator(1); });
  t.add("IndicatorLeft", [this] { toggleIndicator(2); });
  t.add("Hazard", [this] { toggleIndicator(3); });
  t.add("NextControl", [] { lw::MobileControls::set((static_cast<int>(lw::MobileControls::setting()) + 1) % 4); });
}

void DriveHud::remap(const lw::ObjectRemap& m) {
  for (auto* p : {&speedNeedle, &rpmNeedle, &leftIndicator, &rightIndicator, &engineButton}) *p = m.component(*p);
  for (auto* p : {&speedText, &gearText, &wheelText, &controlName}) *p = m.component(*p);
  for (auto* p : {&gasPedal, &brakePedal, &leftButton, &rightButton, &wheel, &joystick, &joystickUp, &joystickDown})
    *p = m.component(*p);
  joystickKnob = m.component(joystickKnob);
  for (auto* p : {&buttonsGroup, &tiltGroup, &wheelGroup, &joystickGroup, &pedalsGroup}) *p = m(*p);
}
