/*
 * Turns held on-screen controls into the shared DriveInputState of the player's vehicle. feed()
 * writes the pedals, buttons, wheel angle and stick, then moves the marker and knob to match; the
 * wheel's angle and grab point carry over between calls. It does not look at the chosen control
 * type: held() drops buttons that are not active. show() switches the groups by the current
 * setting, and release() zeroes the driving input.
 */
#include "props/on_screen_controls.hpp"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "engine/behaviour.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace {

// Unset objects are skipped, and setActive() is called only on a change, so repeated calls cost
// little.
void show(lw::GameObject* o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

bool held(const lw::UiButton* b) { return b && b->pressed() && b->isActiveAndEnabled(); }

}  // namespace

void OnScreenControls::show() const {
  // The leading :: below is needed: inside this member, plain show would find
  // OnScreenControls::show instead of the helper.
  const lw::MobileControl type = lw::MobileControls::setting();
  ::show(buttonsGroup, type == lw::MobileControl::Buttons);
  ::show(tiltGroup, type == lw::MobileControl::Tilt);
  ::show(wheelGroup, type == lw::MobileControl::SteeringWheel);
  ::show(joystickGroup, type == lw::MobileControl::Joystick);
  ::show(pedalsGroup, type != lw::MobileControl::Joystick);
}

void OnScreenControls::feed(float dt) {
  lw::DriveInputState& in = lw::VehicleController::playerInput();
  in.pedalGas = held(gasPedal);
  in.pedalBrake = held(brakePedal);
  in.buttonLeft = held(leftButton);
  in.buttonRight = held(rightButton);

  // The wheel turns with the pointer while held and springs back after.
  if (held(wheel)) {
    // The first held call only records the pointer and angle, so a wheel caught while springing
    // back carries on without a jump.
    if (!wheelHeld_) {
      grabX_ = in.pointerX;
      grabAngle_ = wheelAngle_;
    }
    // Measured from the grab point, not from the last call: moving 0.1 of the window width adds 90
    // degrees.
    wheelAngle_ = std::clamp(grabAngle_ + (in.pointerX - grabX_) * kWheelGain, -lw::kWheelRangeDegrees,
                             lw::kWheelRangeDegrees);
    wheelHeld_ = true;
  } else {
    wheelHeld_ = false;
    // Exponential decay gives the same return at any frame rate: after 0.5 s about 5% is left. It
    // never quite reaches zero, hence the snap below half a degree.
    wheelAngle_ *= std::exp(-kWheelReturn * dt);
    if (std::abs(wheelAngle_) < 0.5f) wheelAngle_ = 0.f;
  }
  in.wheelAngle = wheelAngle_;
  if (wheelMarker && wheelMarker->gameObject().parent()) {
    const lw::UiRect* rim = wheelMarker->gameObject().parent()->get<lw::UiRect>();
    const float r = rim ? rim->size.y * 0.4f : 100.f;
    const float a = glm::radians(wheelAngle_);
    // Angle 0 puts the marker at the top of the rim, and 90 degrees puts it at the right.
    wheelMarker->anchoredPosition = {r * std::sin(a), r * std::cos(a)};
  }

  // The stick: up or down by the half pressed, sideways with the pointer.
  float x = 0.f, y = 0.f;
  const bool up = held(joystickUp), down = held(joystickDown);
  if ((up || down) && joystickBase) {
    // Up wins when both halves are held.
    y = up ? 1.f : -1.f;
    const lw::UiBounds b = joystickBase->screenRect();
    const lw::UiCanvas* canvas = joystickBase->canvas();
    const float px = in.pointerX * (canvas ? canvas->screenSize().x : 1920.f);
    // Half the base's width is full deflection: with a base 200 wide, a pointer 50 right of centre
    // gives 0.5. The width test avoids dividing by zero.
    if (b.size().x > 0.f) x = std::clamp((px - b.centre().x) / (b.size().x * 0.5f), -1.f, 1.f);
  }
  in.joystickX = x;
  in.joystickY = y;
  if (joystickKnob && joystickBase) joystickKnob->anchoredPosition = glm::vec2(x, y) * joystickBase->size.x * 0.3f;
}

void OnScreenControls::release() {
  lw::DriveInputState& in = lw::VehicleController::playerInput();
  in.pedalGas = in.pedalBrake = in.buttonLeft = in.buttonRight = false;
  in.wheelAngle = in.joystickX = in.joystickY = 0.f;
  // Centres the wheel at once, with no spring back. Clearing wheelHeld_ makes the next held call
  // take a new grab point.
  wheelAngle_ = 0.f;
  wheelHeld_ = false;
}

void OnScreenControls::remap(const lw::ObjectRemap& m) {
  for (lw::UiButton** b : {&gasPedal, &brakePedal, &leftButton, &rightButton, &wheel, &joystickUp, &joystickDown})
    *b = m.component(*b);
  for (lw::UiRect** r : {&wheelMarker, &joystickBase, &joystickKnob}) *r = m.component(*r);
  for (lw::GameObject** o : {&buttonsGroup, &tiltGroup, &wheelGroup, &joystickGroup, &pedalsGroup}) *o = m(*o);
}
