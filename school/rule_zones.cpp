/*
 * Gives the feedback of the route's zones and runs the completion panel's counter. Zones ignore
 * colliders not tagged as the player, and take shared sounds, images and drag from the course
 * manager, so that manager must exist before a vehicle touches one. The two waiting zones add up
 * time in onTriggerStay and start their success sequence once; leaving resets the count and starts
 * the failure feedback. An indicator zone instead fixes its verdict from the state at entry.
 */
#include "school/rule_zones.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/physics/collider.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/waypoint_follower.hpp"
#include "school/gameplay.hpp"
#include "kit/checked_parts.hpp"

namespace {

using kit::play;
using kit::show;

constexpr double kJudgeDelay = 0.5;
constexpr double kImageTime = 2.0;
constexpr double kCrossingStart = 0.1;
constexpr double kWarningTime = 2.0;
constexpr float kCheckpointFlash = 0.2f;
// Every crossing needs at least this many entries in Cross_passengers, since PerformAction reads
// indices 0 to 2.
constexpr int kWalkers = 3;
// Fixed steps of 0.02 s add up to a hair under a whole second in float.
constexpr float kTimerSlack = 1e-4f;

bool isPlayer(const lw::Collider& c) { return c.gameObject().tag() == "Player"; }

Gameplay& manager() { return lw::checkedNotNull(Gameplay::instance(), "Gameplay instance"); }

lw::VehicleController& vehicleController() { return lw::checkedNotNull(manager().controller(), "vehicle controller"); }

// The step's time, as the physics sees it.
float stepTime() { return lw::Time::kFixedStep; }

}  // namespace

// ---- Indicator zones ----

void IndicatorZone::onTriggerEnter(lw::Collider& other) {
  if (!isPlayer(other)) return;
  // The state is passed by value, so what the driver does during the half-second delay no longer
  // counts: signalling just after entry still shows the off image.
  startSequence(judge(vehicleController().indicatorState()), "judge");
}

lw::Sequence IndicatorZone::judge(int state) {
  co_await lw::wait(kJudgeDelay);
  Gameplay& g = manager();
  if (state == required()) {
    show(indicatorOnImage, "indicatorOnImage", true);
    play(g.good_Job, "good_Job");
    co_await lw::wait(kImageTime);
    show(indicatorOnImage, "indicatorOnImage", false);
  } else {
    show(indicatorOffImage, "indicatorOffImage", true);
    g.vibrate();
    co_await lw::wait(kImageTime);
    show(indicatorOffImage, "indicatorOffImage", false);
  }
}

void IndicatorZone::onTriggerExit(lw::Collider& other) {
  if (!isPlayer(other)) return;
  vehicleController().setIndicator(lw::Indicator::Off);
  // The zone judges once.
  lw::Collider* own = gameObject().get<lw::BoxCollider>();
  // Only the collider is switched off. The object stays active, so a judge sequence still waiting
  // can hide its image.
  if (!own) own = gameObject().get<lw::Collider>();
  lw::checkedNotNull(own, "indicator zone collider").setEnabled(false);
}

void IndicatorZone::remap(const lw::ObjectRemap& m) {
  indicatorOnImage = m(indicatorOnImage);
  indicatorOffImage = m(indicatorOffImage);
}

// ---- Stop and wait ----

void StayTriggerd_p::onTriggerEnter(lw::Collider& other) {
  if (!isPlayer(other)) return;
  timer = 0.f;
  play(manager().stop, "stop");
}

void StayTriggerd_p::onTriggerStay(lw::Collider& other) {
  if (!isPlayer(other)) return;
  timer += stepTime();
  // At 0.02 s a step, 3 s takes 150 steps. The slack lets the 150th step count even if the float
  // sum falls just short of 3. The flag is needed because the condition stays true on every later
  // step, and each would start another crossing.
  if (timer + kTimerSlack >= kWait && !actionPerformed) {
    startSequence(PerformAction(), "PerformAction");
    actionPerformed = true;
    show(manager().ui, "ui", false);
  }
}

// Runs about 5.1 s from the end of the wait. The higher drag slows the vehicle while the walkers
// cross, and the free drag must be put back before the zone goes inactive.
lw::Sequence StayTriggerd_p::PerformAction() {
  manager().setDrag(Gameplay::kCrossingDrag);
  co_await lw::wait(kCrossingStart);

  std::vector<lw::Animator*> walkers;
  std::vector<lw::WaypointFollower*> paths;
  for (int i = 0; i < kWalkers; ++i) {
    // All walkers' parts are collected before the first one is set moving, so a missing entry or
    // part comes to light before the crossing has half begun.
    lw::GameObject& walker = lw::checkedNotNull(lw::at(Cross_passengers, i, "Cross_passengers"), "walker");
    walkers.push_back(&walker.require<lw::Animator>());
    paths.push_back(&walker.require<lw::WaypointFollower>());
  }
  for (lw::Animator* a : walkers) a->setBool("walk", true);
  for (lw::WaypointFollower* f : paths) f->setEnabled(true);
  co_await lw::wait(kCrossing);

  Gameplay& g = manager();
  play(g.good_Job, "good_Job");
  show(g.ui, "ui", true);
  g.setDrag(Gameplay::kFreeDrag);
  gameObject().setActive(false);
}

void StayTriggerd_p::onTriggerExit(lw::Collider& other) {
  if (!isPlayer(other)) return;
  startSequence(exitSequence(), "exit");
}

// The count and the flag are cleared before the first wait, so a vehicle that comes straight back
// must stay the full 3 s again and can start a new crossing.
lw::Sequence StayTriggerd_p::exitSequence() {
  timer = 0.f;
  actionPerformed = false;
  Gameplay& g = manager();
  g.vibrate();
  play(g.wrong_way, "wrong_way");
  show(g.warning, "warning", true);
  co_await lw::wait(kWarningTime);
  show(g.warning, "warning", false);
}

void StayTriggerd_p::remap(const lw::ObjectRemap& m) {
  for (lw::GameObject*& o : Cross_passengers) o = m(o);
}

// ---- Yield ----

void YieldTrigger::onTriggerEnter(lw::Collider& other) {
  if (!isPlayer(other)) return;
  timer = 0.f;
  Gameplay& g = manager();
  show(g.yield_img, "yield_img", true);
  play(g.slowDown, "slowDown");
}

void YieldTrigger::onTriggerStay(lw::Collider& other) {
  if (!isPlayer(other)) return;
  timer += stepTime();
  // The same counting as at the crossing: 2 s is 100 steps of 0.02 s, and the flag limits it to
  // one success per stay.
  if (timer + kTimerSlack >= kWait && !actionPerformed) {
    startSequence(PerformAction(), "PerformAction");
    actionPerformed = true;
  }
}

// The sign goes at once, but the zone is only switched off after the 2 s image, so the sequence
// can still hide that image itself.
lw::Sequence YieldTrigger::PerformAction() {
  Gameplay& g = manager();
  show(indicatorOnImage, "indicatorOnImage", true);
  play(g.good_Job, "good_Job");
  show(g.yield_img, "yield_img", false);
  co_await lw::wait(kImageTime);
  show(indicatorOnImage, "indicatorOnImage", false);
  gameObject().setActive(false);
}

void YieldTrigger::onTriggerExit(lw::Collider& other) {
  if (!isPlayer(other)) return;
  startSequence(exitSequence(), "exit");
}

// Leaving takes down the yield sign too, as the success sequence that would otherwise hide it may
// not have run.
lw::Sequence YieldTrigger::exitSequence() {
  timer = 0.f;
  actionPerformed = false;
  Gameplay& g = manager();
  g.vibrate();
  show(g.yield_img, "yield_img", false);
  show(indicatorOffImage, "indicatorOffImage", true);
  co_await lw::wait(kImageTime);
  show(indicatorOffImage, "indicatorOffImage", false);
}

void YieldTrigger::remap(const lw::ObjectRemap& m) {
  indicatorOffImage = m(indicatorOffImage);
  indicatorOnImage = m(indicatorOnImage);
}

// ---- Checkpoint ----

void CheckpointD_p::onTriggerEnter(lw::Collider& other) {
  if (!isPlayer(other)) return;
  // The zone goes inactive first, so one pass counts once. CheckpointOff therefore falls due on an
  // inactive object, and the image stays up if delayed calls are not delivered there.
  gameObject().setActive(false);
  Gameplay& g = manager();
  play(g.Checkpoint, "Checkpoint");
  show(g.Checkpoint_img, "Checkpoint_img", true);
  invoke("CheckpointOff", kCheckpointFlash);
}

void CheckpointD_p::CheckpointOff() { show(manager().Checkpoint_img, "Checkpoint_img", false); }

void CheckpointD_p::declareActions(lw::ActionTable& t) {
  t.add("CheckpointOff", [this] { CheckpointOff(); });
}

// ---- Count-up text ----

void CountingScriptD_p::start() {
  countingText = &gameObject().require<lw::UiText>();
  currentNumber = 0;
  progress_ = 0.f;
}

void CountingScriptD_p::update() {
  if (!countingText || currentNumber >= targetNumber) return;
  // Each frame moves from the number shown, so a step below 1 never shows.
  const float step = std::max(0.f, countSpeed * time().deltaTime());
  const float target = static_cast<float>(targetNumber);
  const float from = static_cast<float>(currentNumber);
  // The last step lands exactly on the target: at 496 of 500 with a step of 8, the result is 500,
  // not 504. A step of 2.5 shows 2 and then 4, because the next frame starts from the whole number
  // shown. A negative speed counts as 0 and leaves the text alone.
  progress_ = target - from <= step ? target : from + step;
  currentNumber = static_cast<int>(std::trunc(progress_));
  countingText->text = std::to_string(currentNumber);
}
