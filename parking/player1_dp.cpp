/*
 * Plays one vehicle's part in an attempt: contacts come in here, while the manager referenced by
 * game1 holds the outcome and the hearts. A trigger must claim the outcome before its sequence
 * starts, which keeps a parked attempt from being lost by a marker and the reverse. Strikes go
 * through the manager's heart count first, and only the losing one starts a display.
 */
#include "parking/player1_dp.hpp"

#include "engine/checked.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/services/device.hpp"
#include "kit/checked_parts.hpp"
#include "parking/gamemanager1_dp.hpp"

namespace {

using kit::show;

// The first wait of the loss displays, then the rest until the fail panel.
constexpr double kMarkerFirst = 1.0;
constexpr double kMarkerRest = 3.0;
constexpr double kStrikeFirst = 1.0;
// Strike losses reach the panel after 1 + 4 = 5 s, marker losses after 1 + 3 = 4 s.
constexpr double kStrikeRest = 4.0;

}  // namespace

Gamemanager1Dp& Player1DP::manager() const { return lw::checkedNotNull(game1, "game1"); }

void Player1DP::setDrag(float drag) { gameObject().require<lw::Rigidbody>().drag = drag; }

void Player1DP::start() {
  runtime().device().setSleepTimeout(lw::kSleepNever);
  runtime().time().timeScale = 1.f;
}

void Player1DP::remap(const lw::ObjectRemap& m) { game1 = m.component(game1); }

void Player1DP::onTriggerEnter(lw::Collider& other) {
  const std::string& tag = other.gameObject().tag();
  Gamemanager1Dp& g = manager();
  if (tag == "complet") {
    // Back into the bay while parked runs the celebration again; the first
    // completion hides the car and ends the later run. After a loss the bay
    // is only paint.
    if (!g.claimOutcome(Gamemanager1Dp::Outcome::Parked) && g.outcome() != Gamemanager1Dp::Outcome::Parked) return;
    startSequence(bay(), "bay");
  } else if (tag == "onetimefail") {
    if (!g.claimOutcome(Gamemanager1Dp::Outcome::Lost)) return;
    startSequence(marker(), "marker");
  }
}

void Player1DP::onCollisionEnter(const lw::Collision& c) {
  if (c.otherTag() == "levelfail") strike();
}

lw::Sequence Player1DP::bay() {
  Gamemanager1Dp& g = manager();
  // Read once, so both indexed displays, and the later hiding of firwork, use the same level
  // across the waits.
  const int n = g.levelNo();
  setDrag(kBayDrag);
  show(lw::at(g.firwork, n, "firwork"), "firwork", true);
  show(g.UI, "UI", false);
  co_await lw::wait(1.0);
  show(g.champion, "champion", true);
  co_await lw::wait(1.0);
  // The champion display stays up for 1 + 3.5 = 4.5 s; Complete follows 7.5 s after the sequence
  // starts.
  co_await lw::wait(3.5);
  show(g.champion, "champion", false);
  show(lw::at(g.paplution, n, "paplution"), "paplution", true);
  co_await lw::wait(2.0);
  g.Complete();
  show(lw::at(g.firwork, n, "firwork"), "firwork", false);
}

lw::Sequence Player1DP::marker() {
  Gamemanager1Dp& g = manager();
  show(g.UI, "UI", false);
  co_await g.lossDisplay(kMarkerFirst, kMarkerRest);
}

void Player1DP::strike() {
  Gamemanager1Dp& g = manager();
  // False means this strike did not lose the attempt, so the car keeps its drag and no display
  // starts.
  if (!g.strikeHeart(nullptr, g.UI)) return;
  setDrag(kLostDrag);
  startSequence(Dly(), "Dly");
}

lw::Sequence Player1DP::Dly() { return manager().lossDisplay(kStrikeFirst, kStrikeRest); }

void Player1DP::declareActions(lw::ActionTable& t) {
  t.add("Dly", [this] { startSequence(Dly(), "Dly"); });
}
