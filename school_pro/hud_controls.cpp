#include "school_pro/hud_controls.hpp"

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

}  // namespace

lw::VehicleController* SchoolProHud::vehicle() const {
  lw::GameObject* car = manager ? manager->activeCar() : nullptr;
  return car ? car->get<lw::VehicleController>() : nullptr;
}

void SchoolProHud::update() {
  showControls();
  hideSquashedTexts();
  controls.feed(time().unscaledDeltaTime);
  blink();
  const lw::VehicleController* v = vehicle();
  show(engineGlow, v && v->engineRunning());
  if (musicIcon && manager) musicIcon->picture = manager->Sound_Counter == 1 ? "music_on" : "music_off";
  if (speedText) {
    const long shown = std::lround(v ? v->speedKmh() : 0.f);
    if (shown != shownSpeed_ || speedText->text.empty()) speedText->text = std::to_string(shown);
    shownSpeed_ = shown;
  }
}

void SchoolProHud::showControls() {
  controls.show();
  // The control button offers the type it switches to.
  const lw::MobileControl type = lw::MobileControls::setting();
  if (controlIcon) controlIcon->picture = type == lw::MobileControl::SteeringWheel ? "arrow_right" : "wheel";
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
  squashShown_.resize(squashPanels.size(), -1);
  for (std::size_t i = 0; i < squashPanels.size(); ++i) {
    lw::GameObject* panel = squashPanels[i];
    if (!panel || !panel->activeInHierarchy()) continue;
    const glm::vec3 sc = panel->localScale();
    // Words rewrap into a column as a panel narrows: they show only while it
    // is most of the way open.
    const bool open = std::abs(sc.x) > kShowTextsAbove && std::abs(sc.y) > kShowTextsAbove;
    if (squashShown_[i] == (open ? 1 : 0)) continue;
    squashShown_[i] = open ? 1 : 0;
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

void SchoolProHud::onDisable() { controls.release(); }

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
  controls.remap(m);
  for (lw::GameObject** o : {&engineGlow, &startButton}) *o = m(*o);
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
