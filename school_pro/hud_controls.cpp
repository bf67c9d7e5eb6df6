#include "school_pro/hud_controls.hpp"

#include <cmath>
#include <utility>

#include "engine/animator.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "school_pro/game_manager_dp.hpp"

SchoolProHud::SchoolProHud() {
  lampIdle = glm::vec4(1.f);
  lampDim = {1.f, 1.f, 1.f, 0.3f};
}

lw::VehicleController* SchoolProHud::vehicle() const {
  lw::GameObject* car = manager ? manager->activeCar() : nullptr;
  return car ? car->get<lw::VehicleController>() : nullptr;
}

// The manager's indicator animators, or the car's indicator however it was set.
bool SchoolProHud::lampBlinking(int side, const lw::VehicleController* v) const {
  const lw::Animator* a = manager ? (side == 0 ? manager->leftIndButton : manager->rightIndButton) : nullptr;
  return (a && a->enabled()) || DrivingHud::lampBlinking(side, v);
}

void SchoolProHud::engineSwitched(bool running) {
  if (!manager) return;
  if (running)
    manager->startEngine();
  else
    manager->offEngine();
}

// The lamps are the images of the manager's indicator buttons.
void SchoolProHud::start() {
  if (!manager) return;
  for (auto [lamp, anim] : {std::pair{&leftLamp, manager->leftIndButton}, {&rightLamp, manager->rightIndButton}})
    if (!*lamp && anim) *lamp = anim->gameObject().get<lw::UiImage>();
}

void SchoolProHud::update() {
  DrivingHud::update();
  hideSquashedTexts();
  // The control button offers the type it switches to.
  if (controlIcon)
    controlIcon->picture = lw::MobileControls::setting() == lw::MobileControl::SteeringWheel ? "arrow_right" : "wheel";
  if (musicIcon && manager) musicIcon->picture = manager->Sound_Counter == 1 ? "music_on" : "music_off";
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

void SchoolProHud::remap(const lw::ObjectRemap& m) {
  DrivingHud::remap(m);
  manager = m.component(manager);
  for (lw::GameObject*& o : squashPanels) o = m(o);
  musicIcon = m.component(musicIcon);
  controlIcon = m.component(controlIcon);
}
