#include "school_pro/hud_controls.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/animator.hpp"
#include "engine/scene.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "school_pro/game_manager_dp.hpp"

namespace {

void show(lw::GameObject* o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

bool held(const lw::UiButton* b) { return b && b->pressed() && b->isActiveAndEnabled(); }

}  // namespace

lw::VehicleController* SchoolProHud::vehicle() const {
  lw::GameObject* car = manager ? manager->activeCar() : nullptr;
  return car ? car->get<lw::VehicleController>() : nullptr;
}

void SchoolProHud::update() {
  showControls();
  hideSquashedTexts();
  feedInput(time().unscaledDeltaTime);
  blink();
  const lw::VehicleController* v = vehicle();
  show(engineGlow, v && v->engineRunning());
  if (musicIcon && manager) musicIcon->picture = manager->Sound_Counter == 1 ? "music_on" : "music_off";
  if (speedText) speedText->text = fmt::format("{:.0f}", v ? v->speedKmh() : 0.f);
}

void SchoolProHud::showControls() {
  const lw::MobileControl type = lw::MobileControls::setting();
  show(buttonsGroup, type == lw::MobileControl::Buttons);
  show(tiltGroup, type == lw::MobileControl::Tilt);
  show(wheelGroup, type == lw::MobileControl::SteeringWheel);
  show(joystickGroup, type == lw::MobileControl::Joystick);
  show(pedalsGroup, type != lw::MobileControl::Joystick);
  // The control button offers the type it switches to.
  if (controlIcon) controlIcon->picture = type == lw::MobileControl::SteeringWheel ? "arrow_right" : "wheel";
}

void SchoolProHud::feedInput(float dt) {
  lw::DriveInputState& in = lw::VehicleController::playerInput();
  in.pedalGas = held(gasPedal);
  in.pedalBrake = held(brakePedal);
  in.buttonLeft = held(leftButton);
  in.buttonRight = held(rightButton);

  // The wheel turns with the pointer while held and springs back after.
  if (held(wheel)) {
    if (!wheelHeld_) {
      grabX_ = in.pointerX;
      grabAngle_ = wheelAngle_;
    }
    wheelAngle_ = std::clamp(grabAngle_ + (in.pointerX - grabX_) * kWheelGain, -lw::kWheelRangeDegrees,
                             lw::kWheelRangeDegrees);
    wheelHeld_ = true;
  } else {
    wheelHeld_ = false;
    wheelAngle_ *= std::exp(-kWheelReturn * dt);
    if (std::abs(wheelAngle_) < 0.5f) wheelAngle_ = 0.f;
  }
  in.wheelAngle = wheelAngle_;
  if (wheelMarker && wheelMarker->gameObject().parent()) {
    const lw::UiRect* rim = wheelMarker->gameObject().parent()->get<lw::UiRect>();
    const float r = rim ? rim->size.y * 0.4f : 100.f;
    const float a = glm::radians(wheelAngle_);
    wheelMarker->anchoredPosition = {r * std::sin(a), r * std::cos(a)};
  }

  // The stick: up or down by the half pressed, sideways with the pointer.
  float x = 0.f, y = 0.f;
  const bool up = held(joystickUp), down = held(joystickDown);
  if ((up || down) && joystickBase) {
    y = up ? 1.f : -1.f;
    const lw::UiBounds b = joystickBase->screenRect();
    const lw::UiCanvas* canvas = joystickBase->canvas();
    const float px = in.pointerX * (canvas ? canvas->screenSize().x : 1920.f);
    if (b.size().x > 0.f) x = std::clamp((px - b.centre().x) / (b.size().x * 0.5f), -1.f, 1.f);
  }
  in.joystickX = x;
  in.joystickY = y;
  if (joystickKnob && joystickBase) joystickKnob->anchoredPosition = glm::vec2(x, y) * joystickBase->size.x * 0.3f;
}

void SchoolProHud::blink() {
  if (!manager) return;
  const lw::VehicleController* v = vehicle();
  lw::Animator* anims[2] = {manager->leftIndButton, manager->rightIndButton};
  for (int i = 0; i < 2; ++i) {
    lw::Animator* a = anims[i];
    if (!a) continue;
    lw::UiImage* img = a->gameObject().get<lw::UiImage>();
    if (!img) continue;
    if (a->enabled()) {
      const bool lit = v && v->indicatorLit();
      img->colour = lit ? glm::vec4(1.f) : glm::vec4(1.f, 1.f, 1.f, 0.3f);
      blinking_[i] = true;
    } else if (blinking_[i]) {
      img->colour = glm::vec4(1.f);
      blinking_[i] = false;
    }
  }
}

void SchoolProHud::hideSquashedTexts() {
  for (lw::GameObject* panel : squashPanels) {
    if (!panel || !panel->activeInHierarchy()) continue;
    const glm::vec3 sc = panel->localScale();
    const bool open = std::abs(sc.x) > 0.02f && std::abs(sc.y) > 0.02f;
    struct Walk {
      bool on;
      void operator()(lw::GameObject& o) const {
        if (auto* t = o.get<lw::UiText>(); t && t->enabled() != on) t->setEnabled(on);
        for (lw::GameObject* c : o.children()) (*this)(*c);
      }
    };
    Walk{open}(*panel);
  }
}

void SchoolProHud::releaseInput() {
  lw::DriveInputState& in = lw::VehicleController::playerInput();
  in.pedalGas = in.pedalBrake = in.buttonLeft = in.buttonRight = false;
  in.wheelAngle = in.joystickX = in.joystickY = 0.f;
  wheelAngle_ = 0.f;
  wheelHeld_ = false;
}

void SchoolProHud::onDisable() { releaseInput(); }

void SchoolProHud::toggleIndicator(int which) {
  lw::VehicleController* v = vehicle();
  if (!v) return;
  const auto want = static_cast<lw::Indicator>(which);
  v->setIndicator(v->indicator() == want ? lw::Indicator::Off : want);
}

void SchoolProHud::declareActions(lw::ActionTable& t) {
  auto find = [this](const std::string& name) -> lw::GameObject& { return scene().require(name); };
  t.add("engineToggle", [this] {
    lw::VehicleController* v = vehicle();
    if (!v) return;
    v->toggleEngine();
    if (!manager) return;
    if (v->engineRunning())
      manager->startEngine();
    else
      manager->offEngine();
  });
  t.add("engineOn", [this] {
    if (lw::VehicleController* v = vehicle()) v->setEngineRunning(true);
    show(startButton, false);
  });
  t.add("indicatorLeft", [this] { toggleIndicator(static_cast<int>(lw::Indicator::Left)); });
  t.add("indicatorRight", [this] { toggleIndicator(static_cast<int>(lw::Indicator::Right)); });
  t.add("hazard", [this] { toggleIndicator(static_cast<int>(lw::Indicator::All)); });
  t.addText("show", [find](const std::string& name) { find(name).setActive(true); });
  t.addText("hide", [find](const std::string& name) { find(name).setActive(false); });
}

void SchoolProHud::remap(const lw::ObjectRemap& m) {
  manager = m.component(manager);
  for (lw::UiButton** b : {&gasPedal, &brakePedal, &leftButton, &rightButton, &wheel, &joystickUp, &joystickDown})
    *b = m.component(*b);
  for (lw::UiRect** r : {&wheelMarker, &joystickBase, &joystickKnob}) *r = m.component(*r);
  for (lw::GameObject** o : {&buttonsGroup, &tiltGroup, &wheelGroup, &joystickGroup, &pedalsGroup, &engineGlow, &startButton})
    *o = m(*o);
  for (lw::GameObject*& o : squashPanels) o = m(o);
  musicIcon = m.component(musicIcon);
  controlIcon = m.component(controlIcon);
  speedText = m.component(speedText);
}

void FadeOverlay::update() {
  lw::UiImage* img = gameObject().get<lw::UiImage>();
  if (!img) return;
  t_ += time().deltaTime();
  const float in = seconds * 0.25f, out = seconds * 0.3f;
  float a = 1.f;
  if (t_ < in)
    a = t_ / in;
  else if (t_ > seconds - out)
    a = std::max(0.f, (seconds - t_) / out);
  img->colour.a = maxAlpha * a;
}

void PulseOverlay::update() {
  lw::UiImage* img = gameObject().get<lw::UiImage>();
  if (!img) return;
  t_ += time().unscaledDeltaTime;
  img->colour.a = maxAlpha * (0.55f + 0.45f * std::sin(6.2831853f * rate * t_));
}
