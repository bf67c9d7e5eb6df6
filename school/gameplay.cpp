/*
 * Runs one driving level from the placing of the vehicle to the change of scene. The level and
 * vehicle come from indices held in statics(), so going to the next level means raising the index
 * and reloading the scene. Operations are reached by the names given in declareActions, and
 * delayed steps run through invoke or as sequences, which are cancelled by those same names. The
 * vehicle is held, slowed and freed by changing its rigidbody's drag. No vehicle can be looked up
 * until start() has run.
 */
#include "school/gameplay.hpp"

#include <string>

#include "core/ad_flag.hpp"
#include "core/event_call.hpp"
#include "core/keys.hpp"
#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/log.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "kit/checked_parts.hpp"

namespace {

using kit::need;
using kit::play;
using kit::show;

constexpr double kSceneChangeWait = 3.0;
constexpr double kInstructionHideWait = 4.0;
constexpr double kBrakeHelpTime = 0.3;
constexpr float kTrafficDelay = 1.f;
constexpr float kLoadingTime = 3.f;
constexpr float kInstructionDelay = 2.f;

}  // namespace

// Null when no instance is registered or the slot holds another type.
Gameplay* Gameplay::instance() { return dynamic_cast<Gameplay*>(statics().Gameplay_instance); }

// ---- Hooks ----

void Gameplay::start() {
  // Must be set before the vehicle is placed below, because vehicle() returns null until then.
  begun_ = true;
  // The instance first: the zones and the handler need it even if a part
  // below is missing.
  statics().Gameplay_instance = this;
  scene().instantiate(need(City, "City")).setActive(true);
  // The time scale is set on the runtime rather than on this scene, so the level begins at normal
  // speed whatever was set before.
  runtime().time().timeScale = 1.f;

  const int n = levelNo();
  lw::GameObject& car = need(vehicle(), "vehicle");
  const lw::GameObject& startAt = need(lw::at(start_Position, n, "start_Position"), "start position");
  car.setActive(true);
  car.setPosition(startAt.position());
  car.setRotation(startAt.rotation());
  need(lw::at(levels, n, "levels"), "level").setActive(true);

  // Traffic is created after 1 s, two seconds before Load0 hides the loading panel at 3 s.
  invoke("Traffic_Delay", kTrafficDelay);
  invoke("Load0", kLoadingTime);
}

void Gameplay::onDestroy() {
  // Clears the slot only if it still points here, so an instance that has registered since stays
  // reachable.
  if (statics().Gameplay_instance == this) statics().Gameplay_instance = nullptr;
}

void Gameplay::update() {
  const int n = levelNo();
  // Only level indices 5 and 9 watch the speed limit; on the others this method leaves the warning
  // objects alone.
  if (n != 5 && n != 9) return;
  // Exactly kSpeedLimitKmh still counts as within the limit. Above it, the vibration is requested
  // again on each update.
  if (speedKmh() > kSpeedLimitKmh) {
    show(warning, "warning", true);
    vibrate();
    show(slowDown1, "slowDown1", true);
  } else {
    show(warning, "warning", false);
    show(slowDown1, "slowDown1", false);
  }
}

void Gameplay::fixedUpdate() {
  lw::checkedNotNull(totalCoins, "totalCoins").text = std::to_string(progress::totalCash());
}

void Gameplay::remap(const lw::ObjectRemap& m) {
  // The lists hold addresses of the fields so that the mapped pointer is written back into the
  // member. A new object or component field needs an entry in the matching list, or it keeps its
  // old pointer.
  for (lw::SoundSource** s :
       {&Checkpoint, &turn_Left, &turn_Right, &good_Job, &stop, &signal, &slowDown, &engine_Sound, &click, &wrong_way})
    *s = m.component(*s);
  for (lw::GameObject** o : {&City, &Checkpoint_img, &ui, &followCamera, &red_img, &signal_CP, &signal_CP0, &uturn_img,
                             &yield_img, &warning, &SeatBelt, &Engine_Satrt, &signalimg, &slowDown1, &signalTraffic0,
                             &signalTraffic1, &victory, &loading, &trafficParent})
    *o = m(*o);
  for (std::vector<lw::GameObject*>* list :
       {&player, &start_Position, &Drop_Pos, &panels, &levels, &finishPoint, &arrow, &trafffic, &lvl_inst})
    for (lw::GameObject*& o : *list) o = m(o);
  for (lw::Animator** a : {&Signal_Traffic, &Signal_Traffic1, &signal0, &signal1}) *a = m.component(*a);
  totalCoins = m.component(totalCoins);
}

// ---- The level and the vehicle ----

int Gameplay::levelNo() const {
  // The index is checked against levels alone, so the other lists read by level number go through
  // lw::at with their own names.
  return kit::indexOrFirst(statics().LevelSelection_LevelNo, levels.size(), levelWarned_, "Gameplay", "level");
}

lw::GameObject* Gameplay::vehicle() const {
  // The empty check also means indexOrFirst never has to pick from a list without entries.
  if (!begun_ || player.empty()) return nullptr;
  return player[static_cast<std::size_t>(
      kit::indexOrFirst(statics().VehicleSelectionNDp_index, player.size(), vehicleWarned_, "Gameplay", "vehicle"))];
}

lw::VehicleController* Gameplay::controller() const {
  lw::GameObject* car = vehicle();
  return car ? car->get<lw::VehicleController>() : nullptr;
}

float Gameplay::speedKmh() const { return lw::checkedNotNull(controller(), "vehicle controller").speedKmh(); }

void Gameplay::setDrag(float d) { need(vehicle(), "vehicle").require<lw::Rigidbody>().drag = d; }

float Gameplay::drag() const { return need(vehicle(), "vehicle").require<lw::Rigidbody>().drag; }

void Gameplay::vibrate() { runtime().device().vibrate(); }

// Gives indices into trafffic, not counts: level 9 uses templates 0, 4 and 5. Levels without a
// case, such as 4 and 7, get an empty list and so no traffic.
std::vector<int> Gameplay::trafficFor(int level) {
  switch (level) {
    case 0:
    case 1:
    case 6:
      return {0};
    case 2:
      return {4, 5};
    case 3:
    case 8:
      return {2};
    case 5:
      return {1};
    case 9:
      return {0, 4, 5};
    default:
      return {};
  }
}

void Gameplay::Traffic_Delay() {
  for (int index : trafficFor(levelNo())) {
    const lw::GameObject& source = need(lw::at(trafffic, index, "trafffic"), "traffic template");
    // The template itself stays unchanged; each call adds a further set of copies under
    // trafficParent.
    scene().instantiate(source, trafficParent).setActive(true);
  }
}

void Gameplay::Load0() { show(loading, "loading", false); }

// ---- Opening routine ----

void Gameplay::StartBtn() {
  show(SeatBelt, "SeatBelt", true);
  show(Engine_Satrt, "Engine_Satrt", false);
  vibrate();
  play(engine_Sound, "engine_Sound");
}

void Gameplay::SeatBelt0() {
  play(click, "click");
  invoke("InstDelay", kInstructionDelay);
}

void Gameplay::InstDelay() {
  show(Checkpoint_img, "Checkpoint_img", true);
  // The hold lasts until another step sets the drag, normally InstHide0 once the instruction is
  // dismissed.
  setDrag(kHoldDrag);
  need(lw::at(lvl_inst, levelNo(), "lvl_inst"), "instruction").setActive(true);
}

void Gameplay::InstHide() { startSequence(InstHide0(), "InstHide0"); }

lw::Sequence Gameplay::InstHide0() {
  // The wait comes first, so the instruction stays up and the vehicle held for 4 s after InstHide
  // is called.
  co_await lw::wait(kInstructionHideWait);
  show(Checkpoint_img, "Checkpoint_img", false);
  setDrag(kFreeDrag);
  need(lw::at(lvl_inst, levelNo(), "lvl_inst"), "instruction").setActive(false);
}

// ---- Brake help ----

void Gameplay::SpeedDown() { startSequence(BrackHelp(), "BrackHelp"); }

lw::Sequence Gameplay::BrackHelp() {
  // A short tap of braking: kBrakeHelpDrag applies for 0.3 s, then the vehicle rolls freely again.
  setDrag(kBrakeHelpDrag);
  co_await lw::wait(kBrakeHelpTime);
  setDrag(kFreeDrag);
  // A scene change that is waiting goes on.
  stopSequence("InstHide0");
  stopSequence("BrackHelp");
}

void Gameplay::SpeedRelease() {
  // The loading panel and the traffic still come.
  cancelInvoke("InstDelay");
  // With InstDelay cancelled first, it cannot put kHoldDrag back later. A release 1 s after
  // SeatBelt0 thus drops the instruction due at 2 s.
  setDrag(kFreeDrag);
}

// ---- Pause ----

lw::SoundSource& Gameplay::instructionSound() const {
  return need(lw::at(lvl_inst, levelNo(), "lvl_inst"), "instruction").require<lw::SoundSource>();
}

void Gameplay::Pause() {
  show(lw::at(panels, 1, "panels"), "pause panel", true);
  setDrag(kPausedDrag);
  instructionSound().pause();
  if (ads::enabled()) ads::interstitial();
}

void Gameplay::Resume() {
  runtime().time().timeScale = 1.f;
  show(lw::at(panels, 1, "panels"), "pause panel", false);
  setDrag(kFreeDrag);
  instructionSound().play();
  if (ads::enabled()) {
    ads::hide(lw::BannerSlot::TopLeft);
    ads::banner(lw::BannerSlot::Top);
  }
}

void Gameplay::SetMobileController(int index) {
  // The cast would accept any integer, so values outside 0 to 3 are ignored before it.
  if (index < 0 || index > 3) return;
  lw::MobileControls::set(static_cast<lw::MobileControl>(index));
  if (index == 0) lw::logLine("touch screen");
  if (index == 2) lw::logLine("steering");
}

// ---- Completion ----

void Gameplay::Complete_Level() {
  show(lw::at(panels, 0, "panels"), "complete panel", true);
  progress::addCash(kCompletionPay);
  // The event carries the zero-based index, so the first level sends DRIVING_SCHOOL_ONE=0.
  EventCall("DRIVING_SCHOOL_ONE=" + std::to_string(levelNo()));
}

// ---- Leaving ----

void Gameplay::leave(lw::Sequence seq, const char* name) {
  // The first scene change wins.
  if (leaving_) return;
  show(loading, "loading", true);
  // A result of 0 means the sequence did not start; leaving_ then stays false and a later button
  // press can try again.
  if (startSequence(std::move(seq), name) != 0) leaving_ = true;
}

void Gameplay::Retsart() { leave(R_Dly(), "R_Dly"); }

void Gameplay::Next() { leave(N_DLy(), "N_DLy"); }

void Gameplay::Home() {
  // leave() checks this too, but only after the interstitial would have been requested.
  if (leaving_) return;
  if (ads::enabled()) ads::interstitial();
  leave(H_Dly(), "H_Dly");
}

lw::Sequence Gameplay::R_Dly() {
  co_await lw::wait(kSceneChangeWait);
  // The level index is left as it was, so the reloaded scene starts the same level.
  runtime().reloadScene();
}

lw::Sequence Gameplay::N_DLy() {
  co_await lw::wait(kSceneChangeWait);
  const int n = levelNo();
  // With 10 levels, n = 8 gives 9 < 10 and goes on to level 9, while n = 9 gives 10 < 10, which is
  // false, and returns to the menu.
  if (static_cast<std::size_t>(n) + 1 < levels.size()) {
    statics().LevelSelection_LevelNo = n + 1;
    runtime().reloadScene();
  } else {
    runtime().loadScene("MainManu");
  }
}

lw::Sequence Gameplay::H_Dly() {
  co_await lw::wait(kSceneChangeWait);
  runtime().loadScene("MainManu");
}

// ---- Operations by name ----

void Gameplay::declareActions(lw::ActionTable& t) {
  // These strings are what callers use, so renaming a method must not change its string. The last
  // three are also the names passed to invoke in start() and SeatBelt0().
  t.add("StartBtn", [this] { StartBtn(); });
  t.add("SeatBelt0", [this] { SeatBelt0(); });
  t.add("InstHide", [this] { InstHide(); });
  t.add("SpeedDown", [this] { SpeedDown(); });
  t.add("SpeedRelease", [this] { SpeedRelease(); });
  t.add("Pause", [this] { Pause(); });
  t.add("Resume", [this] { Resume(); });
  t.add("Retsart", [this] { Retsart(); });
  t.add("Next", [this] { Next(); });
  t.add("Home", [this] { Home(); });
  t.addInt("SetMobileController", [this](int index) { SetMobileController(index); });
  t.add("Complete_Level", [this] { Complete_Level(); });
  t.add("Traffic_Delay", [this] { Traffic_Delay(); });
  t.add("Load0", [this] { Load0(); });
  t.add("InstDelay", [this] { InstDelay(); });
}
