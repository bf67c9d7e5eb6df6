/*
 * Turns contact with the player's vehicle into a one-off cash payment or a timed warning. Both
 * contact handlers share isPlayer to tell the vehicle from other objects. The pick-up keeps a flag
 * that makes its payment final, while the knock-over prop hands its work to a sequence that shows
 * the warning, waits and clears it again.
 */
#include "parking/pickups.hpp"

#include "core/keys.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/services/device.hpp"

namespace {

constexpr const char* kPlayerTag = "Player";

// The collider's object, or the body it moves with, is the player's vehicle.
bool isPlayer(const lw::Collider& c) {
  if (c.gameObject().tag() == kPlayerTag) return true;
  const lw::Rigidbody* rb = c.attachedRigidbody();
  // Parts with their own untagged collider still count, through the tagged body they are attached
  // to.
  return rb && rb->gameObject().tag() == kPlayerTag;
}

}  // namespace

// ---- Chakpoint ----

void Chakpoint::start() { runtime().time().timeScale = 1.f; }

void Chakpoint::onTriggerEnter(lw::Collider& other) {
  if (collected_ || !isPlayer(other)) return;
  // Set before the objects are destroyed, so another collider of the same vehicle cannot pay again
  // or reach them.
  collected_ = true;
  lw::checkedNotNull(outer, "outer").destroy();
  lw::checkedNotNull(inner, "inner").destroy();
  lw::checkedNotNull(ectiveeffect, "ectiveeffect").setActive(true);
  lw::checkedNotNull(triger, "triger").destroy();
  progress::addCash(kPay);
}

void Chakpoint::remap(const lw::ObjectRemap& m) {
  outer = m(outer);
  inner = m(inner);
  ectiveeffect = m(ectiveeffect);
  triger = m(triger);
}

// ---- Popp ----

void Popp::onCollisionEnter(const lw::Collision& c) {
  if (c.otherTag() != kPlayerTag && !(c.collider && isPlayer(*c.collider))) return;
  startSequence(knockOver(), "knockOver");
}

lw::Sequence Popp::knockOver() {
  lw::Animator& animation = gameObject().require<lw::Animator>();
  animation.setEnabled(true);
  lw::checkedNotNull(wrongway, "wrongway").play();
  lw::checkedNotNull(wrongimg, "wrongimg").setActive(true);
  runtime().device().vibrate();
  co_await lw::wait(kKnockSeconds);
  animation.setEnabled(false);
  wrongimg->setActive(false);
}

void Popp::remap(const lw::ObjectRemap& m) {
  wrongway = m.component(wrongway);
  wrongimg = m(wrongimg);
}
