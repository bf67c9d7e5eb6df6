/*
 * Turns the vehicle's contacts with tagged volumes into sounds, images and timed sequences, using
 * the objects held by the course manager. Entry reactions run at once or start SignalDelay or
 * FinishDelay, while each exit goes through one shared sequence. The sequences are stopped by
 * name, which lets the light's feedback be cut off without touching the finish. FinishDelay and
 * update meet in the Drop flag: the vehicle glides to its end pose only while the flag is set.
 */
#include "school/player.hpp"

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/ad_flag.hpp"
#include "core/keys.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "school/gameplay.hpp"
#include "kit/checked_parts.hpp"

namespace {

using kit::need;
using kit::play;
using kit::show;

constexpr int kFinishPoints = 10;
constexpr int kHintLevel = 4;

Gameplay& manager() { return lw::checkedNotNull(Gameplay::instance(), "Gameplay instance"); }

// Levels count from 0 here. On these two, leaving a "uTurn" volume brings the red-light feedback
// instead of praise.
bool runsTheLight(int level) { return level == 2 || level == 9; }

// The physics body on a volume's object or its nearest parent that has one.
lw::Rigidbody* bodyOf(lw::GameObject& zone) {
  // The search starts at the volume's own object and climbs, so the nearest body wins. It gives
  // null when not even the root has one.
  for (lw::GameObject* o = &zone; o; o = o->parent())
    if (auto* rb = o->get<lw::Rigidbody>()) return rb;
  return nullptr;
}

// Clears a flag when the sequence holding it ends, however it ends.
struct ClearOnExit {
  // The destructor also runs when a waiting sequence is destroyed. Without it, a finish stopped
  // during the glide would leave Drop set and update would go on pulling the vehicle.
  bool& flag;
  ~ClearOnExit() { flag = false; }
};

}  // namespace

void Player::onTriggerEnter(lw::Collider& other) {
  Gameplay& g = manager();
  lw::GameObject& zone = other.gameObject();
  const std::string tag = zone.tag();

  if (tag == "Finish") {
    finishSeq_ = startSequence(FinishDelay(), "FinishDelay");
    // Switching the volume off keeps a second contact from starting another finish. The unlock is
    // stored on entry, so it does not depend on the sequence reaching its end.
    zone.setActive(false);
    progress::setLevelUnlocked(g.levelNo());
    g.setDrag(Gameplay::kHoldDrag);
  } else if (tag == "TurnL") {
    zone.destroy();
    play(g.turn_Left, "turn_Left");
  } else if (tag == "TurnR") {
    zone.destroy();
    play(g.turn_Right, "turn_Right");
  } else if (tag == "SignalTraffic") {
    startSequence(SignalDelay(), "SignalDelay");
    show(g.signalimg, "signalimg", true);
    other.setEnabled(false);
    lw::checkedNotNull(g.Signal_Traffic, "Signal_Traffic").setEnabled(true);
    lw::checkedNotNull(g.Signal_Traffic1, "Signal_Traffic1").setEnabled(true);
    play(g.signal, "signal");
  } else if (tag == "uTurn") {
    if (g.levelNo() == kHintLevel)
      show(g.uturn_img, "uturn_img", true);
    else
      lw::logLine("Good Job");
  } else if (tag == "Yield") {
    // The comparison is strict: 44.9 km/h earns praise, exactly 45 brings the warning. The yield
    // image goes away in both cases.
    if (g.speedKmh() < kYieldKmh) {
      play(g.good_Job, "good_Job");
    } else {
      lw::logLine("Dont Follow");
      g.vibrate();
      show(g.warning, "warning", true);
    }
    show(g.yield_img, "yield_img", false);
  } else if (tag == "Car") {
    // The traffic car is held still while its volume touches the vehicle; the exit sequence hands
    // it back to the physics.
    lw::checkedNotNull(bodyOf(zone), "body of the traffic car").isKinematic = true;
  } else if (tag == "L9") {
    show(g.warning, "warning", true);
    play(g.wrong_way, "wrong_way");
  }
}

void Player::onTriggerExit(lw::Collider& other) {
  lw::GameObject& zone = other.gameObject();
  std::string tag = zone.tag();
  // The body must be looked up before the tag is moved away on the next line. The sequence takes
  // the tag by value because it can outlive this call, and a reference to the local string would
  // then dangle.
  lw::Rigidbody* car = tag == "Car" ? bodyOf(zone) : nullptr;
  startSequence(exitSequence(std::move(tag), car), "exit");
}

lw::Sequence Player::exitSequence(std::string tag, lw::Rigidbody* car) {
  Gameplay& g = manager();
  if (tag == "uTurn") {
    if (runsTheLight(g.levelNo())) {
      g.vibrate();
      show(g.signalimg, "signalimg", false);
      show(g.red_img, "red_img", true);
      show(g.warning, "warning", true);
      show(g.signal_CP0, "signal_CP0", true);
      show(g.signal_CP, "signal_CP", true);
      co_await lw::wait(1.0);

      show(g.warning, "warning", false);
      lw::checkedNotNull(g.signal0, "signal0").setEnabled(false);
      lw::checkedNotNull(g.signal1, "signal1").setEnabled(false);
      co_await lw::wait(2.0);

      // The red-light branch gets here 3 s after the exit. If SignalDelay began 8 s before that
      // exit, it is stopped at 11 s, ahead of the praise it would give at 14 s.
      show(g.red_img, "red_img", false);
      show(g.signalTraffic0, "signalTraffic0", false);
      show(g.signalTraffic1, "signalTraffic1", false);
      // A signal that was run is not also praised.
      stopAllButFinish();
    } else {
      show(g.uturn_img, "uturn_img", false);
      show(lw::at(g.arrow, 0, "arrow"), "arrow", true);
      show(lw::at(g.arrow, 1, "arrow"), "arrow", false);
      play(g.good_Job, "good_Job");
    }
  }
  if (tag == "Car") lw::checkedNotNull(car, "body of the traffic car").isKinematic = false;
  if (tag == "L9") show(g.warning, "warning", false);
}

// Praise comes after 14 s and the sign image goes at 17 s. Which checkpoint object appears depends
// on the level, with level 9 using its own.
lw::Sequence Player::SignalDelay() {
  co_await lw::wait(14.0);

  Gameplay& g = manager();
  play(g.good_Job, "good_Job");
  if (g.levelNo() == 9)
    show(g.signal_CP0, "signal_CP0", true);
  else
    show(g.signal_CP, "signal_CP", true);
  co_await lw::wait(3.0);

  show(g.signalimg, "signalimg", false);
  stopAllButFinish();
}

// Counted from the contact: HUD off and glide on at 1 s, glide off at 2 s, finish view at 2.5 s,
// victory at 4.5 s, the ad if enabled at 6.5 s, completion at 7.5 s. The glide length is the wait
// between the two writes to Drop, so changing that wait changes how close the vehicle gets to its
// pose.
lw::Sequence Player::FinishDelay() {
  co_await lw::wait(1.0);

  Gameplay& g = manager();
  show(g.ui, "ui", false);
  Drop = true;
  const ClearOnExit glide{Drop};
  co_await lw::wait(1.0);

  Drop = false;
  for (int i = 0; i < kFinishPoints; ++i) show(lw::at(g.finishPoint, i, "finishPoint"), "finish point", false);
  co_await lw::wait(0.5);

  show(g.followCamera, "followCamera", false);
  show(Finsh, "Finsh", true);
  co_await lw::wait(2.0);

  show(g.victory, "victory", true);
  co_await lw::wait(2.0);

  if (ads::enabled()) ads::interstitial();
  co_await lw::wait(1.0);

  g.Complete_Level();
  stopAllSequences();
}

// The names must match those given to startSequence. Stopping everything here would also end a
// finish in progress, and the level would never be completed.
void Player::stopAllButFinish() {
  stopSequence("SignalDelay");
  stopSequence("exit");
}

void Player::update() {
  if (!Drop) return;
  Gameplay& g = manager();
  const lw::GameObject& target = need(lw::at(g.Drop_Pos, g.levelNo(), "Drop_Pos"), "drop position");
  lw::GameObject& self = gameObject();
  // Each frame covers a share of the distance still left, so the glide slows as it nears the pose.
  // At 0.02 s a frame the share is 0.04, and after 50 frames about 13% of the way remains. The
  // clamp keeps a frame longer than 0.5 s from overshooting.
  const float t = std::clamp(2.f * time().deltaTime(), 0.f, 1.f);
  const glm::vec3 position = glm::mix(self.position(), target.position(), t);
  const glm::quat rotation = glm::slerp(self.rotation(), target.rotation(), t);
  self.setRotation(rotation);
  self.setPosition(position);
  // The glide moves the car, not the physics: what it had carried it on.
  if (auto* rb = self.get<lw::Rigidbody>(); rb && !rb->isKinematic) {
    rb->setVelocity(glm::vec3(0.f));
    rb->setAngularVelocity(glm::vec3(0.f));
  }
}

void Player::remap(const lw::ObjectRemap& m) { Finsh = m(Finsh); }
