/*
 * Carries an attempt on either parking course from start to departure, with the differences read
 * from the course's rules table. A subclass calls beginAttempt() and then showCourse() from its
 * start. During the drive, strikes and the bay compete for one outcome through claimOutcome(), and
 * completeLevel() pays out and records progress once. Every way out of the scene goes through the
 * shared leaving_ flag, so the first one to take hold blocks the rest. The chosen level lives in a
 * static, which is how it survives a scene reload.
 */
#include "parking/parking_manager.hpp"

#include "core/ad_flag.hpp"
#include "core/event_call.hpp"
#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/log.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/services/device.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "kit/checked_parts.hpp"

namespace {

using kit::hideAll;
using kit::need;
using kit::show;
using kit::showAt;
using kit::showOnly;

}  // namespace

// ---- Hooks ----

void ParkingManager::beginAttempt() {
  ProgressStore::DeleteKey(course_->otherCounter);
  runtime().device().setSleepTimeout(lw::kSleepNever);
  runtime().time().timeScale = 1.f;
  // Set before SoundChanger() runs, so each attempt opens with sound0 and leaves the cursor at 2
  // for the music button.
  musicCursor() = 1;
  statics().*(course_->instance) = this;
  SoundChanger();
  chance = kHearts;
}

void ParkingManager::showCourse() {
  showAt(levelRoots(), levelNo(), course_->levels, true);
  show(vehicle(), "Player", true);
}

void ParkingManager::onDestroy() {
  // A manager that has registered in the meantime keeps its entry.
  if (statics().*(course_->instance) == this) statics().*(course_->instance) = nullptr;
}

void ParkingManager::refreshProfilePic() {
  if (!Profile_Pic.empty())
    showOnly(Profile_Pic, progress::picIndexFor(static_cast<int>(Profile_Pic.size())), "Profile_Pic");
}

void ParkingManager::remap(const lw::ObjectRemap& m) {
  for (lw::SoundSource** s : {&sound0, &sound1, &sound2, &btnsound}) *s = m.component(*s);
  for (lw::GameObject** o : {&loding, &youlos, &Heart1, &Heart2, &Heart3}) *o = m(*o);
  for (std::vector<lw::GameObject*>* list : {&rightindicator, &leftindicator, &panels, &Player, &Profile_Pic})
    for (lw::GameObject*& o : *list) o = m(o);
  TotalCoins = m.component(TotalCoins);
}

// ---- The level and the vehicle ----

int ParkingManager::levelNo() const {
  return kit::indexOrFirst(statics().*(course_->level), levelRoots().size(), levelWarned_, course_->owner, "level");
}

int ParkingManager::vehicleIndex() const {
  return kit::indexOrFirst(statics().VehicleSelectionNDp_index, Player.size(), vehicleWarned_, course_->owner,
                           "vehicle");
}

lw::GameObject* ParkingManager::vehicle() const {
  // vehicleIndex() falls back to 0, which is not a valid entry of an empty list, so that case is
  // answered first.
  if (Player.empty()) return nullptr;
  return Player[static_cast<std::size_t>(vehicleIndex())];
}

void ParkingManager::setDrag(float d) { need(vehicle(), "Player").require<lw::Rigidbody>().drag = d; }

void ParkingManager::vibrate() { runtime().device().vibrate(); }

bool ParkingManager::claimOutcome(Outcome o) {
  // None is refused as a claim, since accepting it would report success and leave the attempt
  // undecided.
  if (outcome_ != Outcome::None || o == Outcome::None) return false;
  outcome_ = o;
  return true;
}

// ---- Strikes ----

bool ParkingManager::strikeHeart(lw::SoundSource* siren, lw::GameObject* controls) {
  if (outcome_ == Outcome::Parked) return false;
  // Lost with fewer than three strikes means the attempt ended some other way, so the remaining
  // hearts stay.
  if (outcome_ == Outcome::Lost && failcount < kHearts) return false;
  ++failcount;
  if (failcount == 1 || failcount == 2) {
    vibrate();
    if (siren) siren->play();
    show(failcount == 1 ? Heart1 : Heart2, failcount == 1 ? "Heart1" : "Heart2", false);
    return false;
  }
  // Hits after a loss by strikes still raise the count to 4 and beyond, but they end here with
  // false. Only the third strike claims the loss, so the caller sees true once.
  if (failcount != 3 || !claimOutcome(Outcome::Lost)) return false;
  if (siren) siren->play();
  vibrate();
  show(Heart3, "Heart3", false);
  show(youlos, "youlos", true);
  show(controls, "driving controls", false);
  return true;
}

lw::Sequence ParkingManager::lossDisplay(double first, double second) {
  // Neither this display nor Fail() claims the outcome, so the caller has to have claimed it
  // already.
  show(youlos, "youlos", true);
  co_await lw::wait(first);
  co_await lw::wait(second);
  show(youlos, "youlos", false);
  Fail();
}

// ---- Music ----

void ParkingManager::SoundChanger() {
  // A reference into the subclass's field, so the assignment at the end moves the real cursor.
  int& cursor = musicCursor();
  lw::SoundSource* tracks[] = {sound0, sound1, sound2};
  // A cursor outside 1 to 3 changes neither the music nor itself.
  if (cursor < 1 || cursor > 3) return;
  const int playing = cursor - 1;
  for (int t = 0; t < 3; ++t) {
    // Every track is touched on each call, so all three must be set, even those not about to play.
    lw::SoundSource& s = lw::checkedNotNull(tracks[t], "music track");
    if (t == playing)
      s.play();
    else
      s.pause();
  }
  // At cursor 3, sound2 plays, the other two pause and the cursor returns to 1.
  cursor = cursor == 3 ? 1 : cursor + 1;
}

// ---- Driving ----

void ParkingManager::RaceUp() { setDrag(kRaceUpDrag); }

void ParkingManager::RaceDown() { setDrag(course_->raceDownDrag); }

// RI and LI light their own side and leave the other as it is; indicatoroff() clears both.
void ParkingManager::RI() { showAt(rightindicator, vehicleIndex(), "rightindicator", true); }

void ParkingManager::LI() { showAt(leftindicator, vehicleIndex(), "leftindicator", true); }

void ParkingManager::indicatoroff() {
  showAt(rightindicator, vehicleIndex(), "rightindicator", false);
  showAt(leftindicator, vehicleIndex(), "leftindicator", false);
}

void ParkingManager::steeering() { progress::setMobileControl(lw::MobileControl::SteeringWheel); }

void ParkingManager::Bouttons() { progress::setMobileControl(lw::MobileControl::Buttons); }

void ParkingManager::Titlt() { progress::setMobileControl(lw::MobileControl::Tilt); }

// ---- Panels ----

void ParkingManager::Pause() {
  showAt(panels, 1, "panels", true);
  // Resume() and the methods that leave the scene bring the volume back to 1.
  runtime().audio().setMasterVolume(0.f);
  if (ads::enabled()) ads::interstitial();
}

void ParkingManager::Resume() {
  HAP();
  if (ads::enabled()) {
    ads::hide(lw::BannerSlot::TopLeft);
    ads::banner(lw::BannerSlot::Top);
  }
  runtime().audio().setMasterVolume(1.f);
}

void ParkingManager::HAP() { hideAll(panels, "panels"); }

void ParkingManager::Fail() { showAt(panels, 0, "panels", true); }

void ParkingManager::completeLevel(const std::vector<lw::GameObject*>& celebration, const char* what) {
  // Without this guard a second call would pay the 500 again and send the event twice.
  if (completed_) return;
  completed_ = true;
  // Levels count from 0 and the stored counter from 1: finishing n = 4 stores 5, n = 14 stores 15,
  // and n = 15 leaves the counter alone.
  const int n = levelNo();
  showAt(panels, 2, "panels", true);
  showAt(celebration, n, what, false);
  ProgressStore::SetInt(course_->levelKey(n), 1);
  // Shows the pay of this level, not the player's total.
  lw::checkedNotNull(TotalCoins, "TotalCoins").text = std::to_string(kCompletionPay);
  progress::addCash(kCompletionPay);
  hideAll(Player, "Player");
  // The counter follows the level finished last, a replay of a lower one too.
  if (n < kCountedLevels) ProgressStore::SetInt(course_->counter, n + 1);
  if (course_->logCounter) lw::logLine(std::to_string(ProgressStore::GetInt(course_->counter)));
  EventCall(course_->eventPrefix + std::to_string(n));
}

// The leading :: reaches the free function; without it this method would call itself without end.
void ParkingManager::EventCall(const std::string& eventToCall) { ::EventCall(eventToCall); }

// ---- Leaving ----

bool ParkingManager::leave(lw::Sequence seq, const char* name) {
  if (leaving_) return false;
  show(loding, "loding", true);
  // A result of 0 means the sequence did not start. The flag then stays clear, so another button
  // can still leave the scene.
  if (startSequence(std::move(seq), name) != 0) leaving_ = true;
  return leaving_;
}

void ParkingManager::Next() {
  if (leave(NDly(), "NDly")) runtime().audio().setMasterVolume(1.f);
}

void ParkingManager::Restart() {
  if (leave(RDly(), course_->restartName)) runtime().audio().setMasterVolume(1.f);
}

void ParkingManager::Home() {
  // Checked here as well as in leave(), so a second press during the wait does not bring up
  // another ad.
  if (leaving_) return;
  if (ads::enabled()) ads::interstitial();
  runtime().audio().setMasterVolume(1.f);
  leave(HDly(), "HDly");
}

void ParkingManager::levelscene() {
  if (leaving_) return;
  runtime().audio().setMasterVolume(1.f);
  // Loads at once, with no loading panel or wait, and blocks the other exits only if the load was
  // accepted.
  if (runtime().loadScene(course_->levelScene)) leaving_ = true;
}

lw::Sequence ParkingManager::NDly() {
  co_await lw::wait(course_->nextWait);
  const int n = levelNo();
  // With 15 layouts, level 13 moves on to 14 and reloads, while level 14 opens the afterLast scene
  // and leaves the static unchanged.
  if (static_cast<std::size_t>(n) + 1 < levelRoots().size()) {
    statics().*(course_->level) = n + 1;
    runtime().reloadScene();
  } else {
    runtime().loadScene(course_->afterLast);
  }
}

lw::Sequence ParkingManager::RDly() {
  co_await lw::wait(kLeaveWait);
  // The level static is untouched, so the reloaded scene starts the same level.
  runtime().reloadScene();
}

lw::Sequence ParkingManager::HDly() {
  co_await lw::wait(kLeaveWait);
  runtime().loadScene("MainManu");
}

// ---- Operations by name ----

void ParkingManager::declareActions(lw::ActionTable& t) {
  // Complete is virtual, so its entry below runs the subclass's version and needs no second
  // registration there.
  t.add("SoundChanger", [this] { SoundChanger(); });
  t.add("RaceUp", [this] { RaceUp(); });
  t.add("RaceDown", [this] { RaceDown(); });
  t.add("RI", [this] { RI(); });
  t.add("LI", [this] { LI(); });
  t.add("indicatoroff", [this] { indicatoroff(); });
  t.add("steeering", [this] { steeering(); });
  t.add("Bouttons", [this] { Bouttons(); });
  t.add("Titlt", [this] { Titlt(); });
  t.add("Pause", [this] { Pause(); });
  t.add("Resume", [this] { Resume(); });
  t.add("HAP", [this] { HAP(); });
  t.add("Fail", [this] { Fail(); });
  t.add("Complete", [this] { Complete(); });
  t.add("Next", [this] { Next(); });
  t.add("Restart", [this] { Restart(); });
  t.add("Home", [this] { Home(); });
  t.add("levelscene", [this] { levelscene(); });
}
