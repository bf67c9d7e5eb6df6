/*
 * Each frame feeds the on-screen controls first, then reads the vehicle once and passes it to the
 * readouts, lamps and engine looks, which cope with there being none. Keys and buttons meet in the
 * named actions: a key looks for a clickable button bound to its action on this HUD and clicks it,
 * and falls back to the action itself. The keys are bound while the HUD is enabled and cleared
 * when it is disabled.
 */
#include "kit/driving_hud.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <string>

#include "engine/scene.hpp"
#include "engine/scene_keys.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "kit/car_recovery.hpp"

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

// 120 on a dial that tops out at 240 fills half; readings past the top stay at a full dial.
float dialFill(float value, float top) { return std::clamp(value / top, 0.f, 1.f); }

// Takes a null object, as HUD elements are optional, and calls setActive only when the state
// really changes, since update runs this every frame.
void show(lw::GameObject* o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

// Reverse is tested first, so it shows even at a standstill. N needs both a speed under 0.5 km/h
// and a stopped engine; a car standing with its engine running shows its gear.
std::string gearLabel(const lw::VehicleController& v) {
  if (v.gear() < 0) return "R";
  if (v.speedKmh() < 0.5f && !v.engineRunning()) return "N";
  return std::to_string(v.gear());
}

}  // namespace

lw::VehicleController* DrivingHud::vehicle() const { return lw::playerVehicle(scene()); }

bool DrivingHud::lampBlinking(int side, const lw::VehicleController* v) const {
  if (!v) return false;
  const lw::Indicator ind = v->indicator();
  // All, the hazard setting, matches either side.
  return ind == lw::Indicator::All || ind == (side == 0 ? lw::Indicator::Left : lw::Indicator::Right);
}

void DrivingHud::update() {
  controls.show();
  controls.feed(time().unscaledDeltaTime);
  if (wheelText) wheelText->text = fmt::format("{:+.0f}°", controls.wheelAngle());
  if (controlName) controlName->text = controlLabel(lw::MobileControls::setting());
  const lw::VehicleController* v = vehicle();
  showReadouts(v);
  showLamps(v);
  const bool running = v && v->engineRunning();
  if (engineButton) engineButton->colour = running ? glm::vec4(1.f) : glm::vec4(1.f, 1.f, 1.f, 0.6f);
  show(engineGlow, running);
}

void DrivingHud::showReadouts(const lw::VehicleController* v) {
  if (speedText) {
    const long shown = std::lround(v ? v->speedKmh() : 0.f);
    // The string is rebuilt only when the rounded speed changes: 49.6 and 50.4 both show 50. The
    // empty test fills in a text that has nothing in it yet.
    if (shown != shownSpeed_ || speedText->text.empty()) speedText->text = std::to_string(shown);
    shownSpeed_ = shown;
  }
  // Without a vehicle the speed text has already gone to 0, while the needles and the gear keep
  // their last look.
  if (!v) return;
  if (speedNeedle) speedNeedle->setFillAmount(dialFill(v->speedKmh(), dialTopKmh));
  if (rpmNeedle) rpmNeedle->setFillAmount(dialFill(v->rpm(), dialTopRpm));
  if (gearText) gearText->text = gearLabel(*v);
}

// A blinking lamp is set every frame; an idle one once, so that others may
// restyle it meanwhile.
void DrivingHud::showLamps(const lw::VehicleController* v) {
  lw::UiImage* lamps[2] = {leftLamp, rightLamp};
  for (int side = 0; side < 2; ++side) {
    if (!lamps[side]) continue;
    const bool blinking = lampBlinking(side, v);
    // 0 is not blinking, 1 is blinking in the lit part of the flash, 2 is blinking in the dark
    // part.
    const signed char state = !blinking ? 0 : (v && v->indicatorLit() ? 1 : 2);
    // lampShown_ starts at -1, so the first idle pass still writes the idle colour; later ones
    // stop here until the lamp has blinked again.
    if (state == 0 && lampShown_[side] == 0) continue;
    lamps[side]->colour = state == 0 ? lampIdle : state == 1 ? glm::vec4(1.f) : lampDim;
    lampShown_[side] = state;
  }
}

namespace {
constexpr lw::GameKey kHudKeys[] = {lw::GameKey::Engine, lw::GameKey::IndicatorLeft, lw::GameKey::IndicatorRight,
                                    lw::GameKey::Hazard, lw::GameKey::Reset};
}  // namespace

void DrivingHud::onDisable() {
  controls.release();
  // The handlers hold this HUD's pointer, so they are taken out while it is disabled. findSystem
  // may give null, and then there is nothing to clear.
  if (auto* keys = scene().findSystem<lw::SceneKeys>())
    for (lw::GameKey k : kHudKeys) keys->clear(k);
}

void DrivingHud::onEnable() {
  auto& keys = scene().system<lw::SceneKeys>();
  keys.set(lw::GameKey::Engine, [this] { engineKey(); });
  const std::pair<lw::GameKey, const char*> sides[] = {{lw::GameKey::IndicatorLeft, "indicatorLeft"},
                                                       {lw::GameKey::IndicatorRight, "indicatorRight"},
                                                       {lw::GameKey::Hazard, "hazard"},
                                                       {lw::GameKey::Reset, "resetCar"}};
  for (const auto& [key, action] : sides)
    keys.set(key, [this, action = std::string(action)] {
      // The button is looked up at each key press, not when the key is bound, so buttons shown or
      // hidden since then are taken into account.
      if (lw::UiButton* b = pressable(action.c_str())) {
        b->click();
        return;
      }
      call(action);
    });
}

lw::UiButton* DrivingHud::pressable(const char* action, lw::GameObject* first) const {
  // The action name alone is not enough: the binding must also target this HUD, or a button that
  // calls another object's action of the same name would match.
  const auto calls = [this, action](const lw::UiButton& b) {
    return std::any_of(b.bindings.begin(), b.bindings.end(),
                       [this, action](const lw::UiBinding& x) { return x.target == this && x.action == action; });
  };
  // Only clickability is checked for this one, not its bindings: the caller vouches for it.
  if (first)
    if (lw::UiButton* b = first->get<lw::UiButton>(); b && b->clickable()) return b;
  for (lw::UiButton* b : scene().findComponents<lw::UiButton>())
    if (b->clickable() && calls(*b)) return b;
  return nullptr;
}

void DrivingHud::engineKey() {
  // The start prompt while it shows, else the engine button.
  lw::UiButton* b = pressable("engineOn", startButton);
  if (!b) b = pressable("engineToggle");
  if (b)
    b->click();
  else
    engineToggle();
}

void DrivingHud::engineToggle() {
  lw::VehicleController* v = vehicle();
  if (!v) return;
  v->toggleEngine();
  // The state is read back after the toggle, so the hook gets what the engine actually did. The
  // engineOn action does not go through here.
  engineSwitched(v->engineRunning());
}

// The argument is the numeric value of an lw::Indicator, cast back before it reaches the vehicle.
void DrivingHud::toggleIndicator(int which) {
  lw::VehicleController* v = vehicle();
  if (!v) return;
  v->toggleIndicator(static_cast<lw::Indicator>(which));
}

void DrivingHud::declareActions(lw::ActionTable& t) {
  t.add("engineToggle", [this] { engineToggle(); });
  // Sets the engine on instead of toggling it, so a second press cannot stop it. The prompt is
  // hidden even when there is no vehicle.
  t.add("engineOn", [this] {
    if (lw::VehicleController* v = vehicle()) v->setEngineRunning(true);
    show(startButton, false);
  });
  t.add("indicatorLeft", [this] { toggleIndicator(static_cast<int>(lw::Indicator::Left)); });
  t.add("indicatorRight", [this] { toggleIndicator(static_cast<int>(lw::Indicator::Right)); });
  t.add("hazard", [this] { toggleIndicator(static_cast<int>(lw::Indicator::All)); });
  t.add("indicatorOff", [this] {
    if (lw::VehicleController* v = vehicle()) v->setIndicator(lw::Indicator::Off);
  });
  // Steps through the four control types and wraps round: from 3, (3 + 1) % 4 gives 0. Both
  // spellings of the action share this function.
  const auto nextControl = [] { lw::MobileControls::set((static_cast<int>(lw::MobileControls::setting()) + 1) % 4); };
  t.add("nextControl", nextControl);
  t.add("NextControl", nextControl);
  t.add("resetCar", [this] {
    if (lw::VehicleController* v = vehicle())
      if (auto* r = v->gameObject().get<kit::CarRecovery>()) r->resetNow();
  });
  t.addText("show", [this](const std::string& name) { scene().require(name).setActive(true); });
  t.addText("hide", [this](const std::string& name) { scene().require(name).setActive(false); });
}

void DrivingHud::remap(const lw::ObjectRemap& m) {
  controls.remap(m);
  // Going through pointers to the members lets the loop overwrite each member in place; a new
  // element of the HUD has to join the list of its type.
  for (lw::UiImage** p : {&speedNeedle, &rpmNeedle, &leftLamp, &rightLamp, &engineButton}) *p = m.component(*p);
  for (lw::UiText** p : {&speedText, &gearText, &wheelText, &controlName}) *p = m.component(*p);
  for (lw::GameObject** o : {&engineGlow, &startButton}) *o = m(*o);
}
