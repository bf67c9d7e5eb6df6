/*
 * Routes the vehicle's contacts to timed sequences that drive the manager's displays, the car's
 * drag and the level cash. Trigger tags pick the sequence; markers and collisions meet in strike,
 * which asks the manager whether the attempt is lost. Parking has to claim the outcome first, so
 * it cannot follow a loss. The sequences use their zone only before the first wait, so a zone that
 * disappears later does them no harm.
 */
#include "parking/player_dp.hpp"

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/services/device.hpp"
#include "parking/gamemanager_dp.hpp"
#include "kit/checked_parts.hpp"

namespace {

using kit::need;
using kit::play;
using kit::show;

// `o` when it is still an object of the scene and not on its way out.
lw::GameObject* liveOrNull(const lw::Scene& scene, const lw::GameObject* o) {
  // Compares addresses and never reads through o, so a pointer to an object already destroyed can
  // be passed in.
  lw::GameObject* found = nullptr;
  if (o)
    scene.forEachObject([&](lw::GameObject& x) {
      if (&x == o && !x.destroyPending()) found = &x;
    });
  return found;
}

// The first wait of the loss display, then the rest until the fail panel.
constexpr double kLossFirst = 2.0;
constexpr double kLossRest = 3.0;

void addLevelCash(int pay) {
  // Adds in 64 bits and clamps afterwards: 2,147,483,600 + 200 would overflow a 32-bit int before
  // the clamp could act.
  ProgressStore::SetInt(keys::LevelCash, progress::clampCash(static_cast<std::int64_t>(progress::levelCash()) + pay));
}

}  // namespace

GamemanagerDP& PlayerDP::manager() const { return lw::checkedNotNull(game, "game"); }

lw::Rigidbody& PlayerDP::body() const { return gameObject().require<lw::Rigidbody>(); }

void PlayerDP::setDrag(float drag) { body().drag = drag; }

void PlayerDP::start() {
  runtime().device().setSleepTimeout(lw::kSleepNever);
  runtime().time().timeScale = 1.f;
}

void PlayerDP::remap(const lw::ObjectRemap& m) {
  game = m.component(game);
  particals = m(particals);
}

// ---- Volumes ----

void PlayerDP::onTriggerEnter(lw::Collider& other) {
  lw::GameObject& zone = other.gameObject();
  const std::string& tag = zone.tag();
  GamemanagerDP& g = manager();
  if (tag == "complet") {
    // The bay after a loss is only a painted bay.
    if (!g.claimOutcome(GamemanagerDP::Outcome::Parked)) return;
    startSequence(bay(&zone), "bay");
  } else if (tag == "onetimefail") {
    // The marker wears st2 while the vehicle is inside; onTriggerExit puts st1 back.
    zone.require<lw::MeshRenderer>().material = g.st2;
    strike(true);
  } else if (tag == "pull" || tag == "carup" || tag == "slibox" || tag == "door") {
    startSequence(entry(&zone, tag), tag);
  } else if (tag == "revard1") {
    startSequence(reward(&zone, kReward1, g.coinimg1, "coinimg1"), tag);
  } else if (tag == "revard2") {
    startSequence(reward(&zone, kReward2, g.coinimg2, "coinimg2"), tag);
  } else if (tag == "revard3") {
    startSequence(reward(&zone, kReward3, g.coinimg3, "coinimg3"), tag);
  }
}

void PlayerDP::onTriggerExit(lw::Collider& other) {
  lw::GameObject& zone = other.gameObject();
  if (zone.tag() == "onetimefail") zone.require<lw::MeshRenderer>().material = manager().st1;
}

void PlayerDP::onCollisionEnter(const lw::Collision& c) {
  if (c.otherTag() == "levelfail") strike(false);
}

// Takes the tag by value because the sequence can outlive the caller's reference to it.
lw::Sequence PlayerDP::entry(lw::GameObject* zone, std::string tag) {
  GamemanagerDP& g = manager();
  if (tag == "pull") {
    show(g.pull, "pull", true);
    co_await lw::wait(kPullSeconds);
    show(g.pultriger, "pultriger", false);
  } else if (tag == "carup") {
    // Drag this high holds the car practically still for the 2 s lift; the buttons are hidden for
    // the same time.
    setDrag(kLiftHoldDrag);
    show(g.Gameplaybuttons, "Gameplaybuttons", false);
    show(g.picker, "picker", true);
    co_await lw::wait(kLiftSeconds);
    setDrag(kAfterLiftDrag);
    show(g.Gameplaybuttons, "Gameplaybuttons", true);
  } else if (tag == "slibox") {
    // Off the platform the car goes back where the scene keeps its cars.
    lw::GameObject* home = gameObject().parent();
    // The car rides as a child of cube2 while the slide runs, so it moves with the platform.
    gameObject().setParent(&need(g.cube2, "cube2"), true);
    show(g.Gameplaybuttons, "Gameplaybuttons", false);
    setDrag(kSlideDrag);
    lw::checkedNotNull(g.slid, "slid").setBool("slider", true);
    co_await lw::wait(kSlideSeconds);
    show(g.Gameplaybuttons, "Gameplaybuttons", true);
    // The old parent may be gone after 8.2 s, so it is looked up again in the scene; null is
    // passed if it is not found.
    gameObject().setParent(liveOrNull(scene(), home), true);
    setDrag(kAfterSlideDrag);
  } else if (tag == "door") {
    zone->setActive(false);
    play(g.doorcoin, "doorcoin");
  }
}

lw::Sequence PlayerDP::reward(lw::GameObject* zone, int pay, lw::GameObject* popup, const char* what) {
  GamemanagerDP& g = manager();
  // Switched off before paying, so driving through the same reward again earns nothing.
  zone->setActive(false);
  addLevelCash(pay);
  play(g.revaedcoinsound, "revaedcoinsound");
  show(popup, what, true);
  co_await lw::wait(kRewardPopSeconds);
  show(popup, what, false);
}

lw::Sequence PlayerDP::bay(lw::GameObject* zone) {
  GamemanagerDP& g = manager();
  setDrag(kBayDrag);
  zone->setActive(false);
  show(g.Gameplaybuttons, "Gameplaybuttons", false);
  show(particals, "particals", true);
  show(lw::at(g.endcam, g.levelNo(), "endcam"), "endcam", true);
  show(g.FollowCam, "FollowCam", false);
  // Counted from the start of the sequence: particals off at 4 s, vectory shown at 5 s, Complete
  // at 9 s.
  co_await lw::wait(4.0);
  show(particals, "particals", false);
  co_await lw::wait(1.0);
  show(g.vectory, "vectory", true);
  co_await lw::wait(4.0);
  g.Complete();
}

// ---- Strikes ----

void PlayerDP::strike(bool siren) {
  GamemanagerDP& g = manager();
  if (!g.strikeHeart(siren ? g.sir : nullptr, g.Gameplaybuttons)) return;
  setDrag(kLostDrag);
  startSequence(Fdly(), "Fdly");
}

lw::Sequence PlayerDP::Fdly() { return manager().lossDisplay(kLossFirst, kLossRest); }

void PlayerDP::declareActions(lw::ActionTable& t) {
  // Started by name, this runs the display alone: it takes no heart and leaves the drag unchanged.
  t.add("Fdly", [this] { startSequence(Fdly(), "Fdly"); });
}
