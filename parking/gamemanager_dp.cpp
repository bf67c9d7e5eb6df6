#include "parking/gamemanager_dp.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/ad_flag.hpp"
#include "core/event_call.hpp"
#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/log.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/services/device.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "kit/checked_parts.hpp"

namespace {

using kit::need;
using kit::show;

struct Framing {
  float distance;
  float height;
};
// The follow camera's third-person framing of each vehicle.
constexpr Framing kFraming[] = {{3.4f, 1.2f}, {3.f, 1.5f}, {2.75f, 1.f}, {3.2f, 1.5f}};

void showAt(const std::vector<lw::GameObject*>& list, int index, const char* what, bool on) {
  show(lw::at(list, index, what), what, on);
}

void hideAll(const std::vector<lw::GameObject*>& list, const char* what) {
  for (lw::GameObject* o : list) show(o, what, false);
}

// Shows entry `index` and hides the others. An entry already in its state is
// left alone, so a shown one is not switched off and on again.
void showOnly(const std::vector<lw::GameObject*>& list, int index, const char* what) {
  for (std::size_t k = 0; k < list.size(); ++k) show(list[k], what, static_cast<int>(k) == index);
  lw::at(list, index, what);  // an index the list does not have is a checked error
}

// The hurdle of type `hurdle` on a segment: child `hurdle` of its second child.
lw::GameObject& hurdleOn(lw::GameObject* segment, int hurdle) {
  return need(segment, "segment").child(1).child(hurdle);
}

}  // namespace

GamemanagerDP* GamemanagerDP::instance() { return dynamic_cast<GamemanagerDP*>(statics().GamemanagerDP_instance); }

// ---- Hooks ----

void GamemanagerDP::start() {
  ProgressStore::DeleteKey(keys::Levelnok1);
  runtime().device().setSleepTimeout(lw::kSleepNever);
  runtime().time().timeScale = 1.f;

  Caspostion = 1;
  statics().GamemanagerDP_instance = this;
  SoundChanger();

  show(FollowCam, "FollowCam", false);
  chance = kHearts;
  show(StartCamera, "StartCamera", true);
  show(Gameplaybuttons, "Gameplaybuttons", false);

  const int car = vehicleIndex();
  if (car >= 0 && car < static_cast<int>(std::size(kFraming))) {
    const Framing& f = kFraming[car];
    need(FollowCam, "FollowCam").require<lw::FollowCamera>().setThirdPersonFraming(f.distance, f.height);
  }

  showAt(levels, levelNo(), "levels", true);
  show(vehicle(), "Player", true);

  // Level cash of the last attempt, whatever became of it.
  progress::addCash(progress::levelCash());
  progress::deleteLevelCash();
}

void GamemanagerDP::onDestroy() {
  if (statics().GamemanagerDP_instance == this) statics().GamemanagerDP_instance = nullptr;
}

void GamemanagerDP::fixedUpdate() {
  if (!Profile_Pic.empty())
    showOnly(Profile_Pic, progress::picIndexFor(static_cast<int>(Profile_Pic.size())), "Profile_Pic");

  const float t = std::clamp(LerpSpeed * time().deltaTime(), 0.f, 1.f);
  TotalScoreBonus += (ScoreBonus - TotalScoreBonus) * t;
  lw::checkedNotNull(levelcoin, "levelcoin").text = cashText(TotalScoreBonus);
  ScoreBonus = static_cast<float>(progress::levelCash());
}

void GamemanagerDP::remap(const lw::ObjectRemap& m) {
  for (lw::SoundSource** s : {&sound0, &sound1, &sound2, &muic, &btnsound, &revaedcoinsound, &doorcoin, &sir})
    *s = m.component(*s);
  for (lw::GameObject** o :
       {&vectory, &CreateButton, &StartCamera, &loding, &youlos, &Gameplaybuttons, &FollowCam, &pull, &pulcam,
        &pultriger, &picker, &cube1, &coinimg1, &coinimg2, &coinimg3, &cube2, &Heart1, &Heart2, &Heart3})
    *o = m(*o);
  for (std::vector<lw::GameObject*>* list :
       {&rightindicator, &leftindicator, &doorbox, &panels, &levels, &endcam, &particals, &Player, &Finishpoint,
        &Startpoint, &Driverman, &Profile_Pic, &Start_Glow, &Prop_glow})
    for (lw::GameObject*& o : *list) o = m(o);
  for (ButtonSetting& s : Roads)
    for (lw::GameObject*& o : s.LevelRoad) o = m(o);
  for (Hurdlessetting& s : Startpoints)
    for (lw::GameObject*& o : s.Hurdleprop) o = m(o);
  for (RoadSetting& s : LockButtons)
    for (lw::GameObject*& o : s.LevelButtons) o = m(o);
  for (Glowset& s : glow)
    for (lw::GameObject*& o : s.glowbtn) o = m(o);
  slid = m.component(slid);
  TotalCoins = m.component(TotalCoins);
  levelcoin = m.component(levelcoin);
}

// ---- The level and the vehicle ----

int GamemanagerDP::levelNo() const {
  return kit::indexOrFirst(statics().LevelSelectionDp_LevelNo, levels.size(), levelWarned_, "GamemanagerDP", "level");
}

int GamemanagerDP::vehicleIndex() const {
  return kit::indexOrFirst(statics().VehicleSelectionNDp_index, Player.size(), vehicleWarned_, "GamemanagerDP",
                           "vehicle");
}

lw::GameObject* GamemanagerDP::vehicle() const {
  if (Player.empty()) return nullptr;
  return Player[static_cast<std::size_t>(vehicleIndex())];
}

void GamemanagerDP::setDrag(float d) { need(vehicle(), "Player").require<lw::Rigidbody>().drag = d; }

void GamemanagerDP::vibrate() { runtime().device().vibrate(); }

bool GamemanagerDP::claimOutcome(Outcome o) {
  if (outcome_ != Outcome::None || o == Outcome::None) return false;
  outcome_ = o;
  return true;
}

std::string GamemanagerDP::cashText(float value) {
  const long long whole = std::llround(static_cast<double>(value));
  if (whole < 0) return fmt::format("-{:02d}$", -whole);
  return fmt::format("{:02d}$", whole);
}

// ---- Music ----

void GamemanagerDP::SoundChanger() {
  lw::SoundSource* tracks[] = {sound0, sound1, sound2};
  if (Caspostion < 1 || Caspostion > 3) return;
  const int playing = Caspostion - 1;
  for (int t = 0; t < 3; ++t) {
    lw::SoundSource& s = lw::checkedNotNull(tracks[t], "music track");
    if (t == playing)
      s.play();
    else
      s.pause();
  }
  Caspostion = Caspostion == 3 ? 1 : Caspostion + 1;
}

// ---- Building the course ----

void GamemanagerDP::mans(int m) {
  manindx = m;
  showOnly(Driverman, m, "Driverman");
}

void GamemanagerDP::Startpointfunction(int sp) {
  Startpointindex = sp;
  showOnly(Startpoint, sp, "Startpoint");
}

void GamemanagerDP::Hurdlesfunction(int hp) {
  hurdleindex = hp;
  const Hurdlessetting& variants = lw::at(Startpoints, Startpointindex, "Startpoints");
  for (int h = 0; h < kHurdleTypes; ++h) showAt(variants.Hurdleprop, h, "Hurdleprop", false);
  hurdleOn(lw::at(Startpoint, Startpointindex, "Startpoint"), hp).setActive(true);
}

void GamemanagerDP::Levels() {
  const int n = levelNo();
  const int range = lw::at(LevelRange, n, "LevelRange");
  const std::vector<lw::GameObject*>& road = lw::at(Roads, n, "Roads").LevelRoad;
  const std::vector<lw::GameObject*>& locks = lw::at(LockButtons, n, "LockButtons").LevelButtons;
  const std::vector<lw::GameObject*>& glows = lw::at(glow, n, "glow").glowbtn;

  if (i == range - 1) {
    // The last segment: the bay and the create button. The cursor stays.
    showAt(Finishpoint, n, "Finishpoint", true);
    hurdleOn(lw::at(road, i, "LevelRoad"), hurdleindex).setActive(true);
    show(CreateButton, "CreateButton", true);
    showAt(glows, i, "glowbtn", false);
    return;
  }
  if (i >= range) return;  // a level of no segments has nothing to lay

  showAt(road, i, "LevelRoad", true);
  hurdleOn(lw::at(road, i, "LevelRoad"), hurdleindex).setActive(true);
  for (int j = 0; j < range; ++j) {
    showAt(locks, j, "LevelButtons", true);
    showAt(glows, j, "glowbtn", false);
  }
  showAt(locks, i + 1, "LevelButtons", false);
  showAt(glows, i + 1, "glowbtn", true);
  ++i;
}

void GamemanagerDP::LetsPlay() {
  show(StartCamera, "StartCamera", false);
  show(FollowCam, "FollowCam", true);
}

void GamemanagerDP::ShowDrivingControls() { show(Gameplaybuttons, "Gameplaybuttons", true); }

void GamemanagerDP::Star_Btns(int s) { showOnly(Start_Glow, s, "Start_Glow"); }

void GamemanagerDP::Prop_Btns(int p) { showOnly(Prop_glow, p, "Prop_glow"); }

// ---- Driving ----

void GamemanagerDP::RaceUp() { setDrag(kRaceUpDrag); }

void GamemanagerDP::RaceDown() { setDrag(kRaceDownDrag); }

void GamemanagerDP::RI() { showAt(rightindicator, vehicleIndex(), "rightindicator", true); }

void GamemanagerDP::LI() { showAt(leftindicator, vehicleIndex(), "leftindicator", true); }

void GamemanagerDP::indicatoroff() {
  showAt(rightindicator, vehicleIndex(), "rightindicator", false);
  showAt(leftindicator, vehicleIndex(), "leftindicator", false);
}

void GamemanagerDP::steeering() { progress::setMobileControl(lw::MobileControl::SteeringWheel); }

void GamemanagerDP::Bouttons() { progress::setMobileControl(lw::MobileControl::Buttons); }

void GamemanagerDP::Titlt() { progress::setMobileControl(lw::MobileControl::Tilt); }

// ---- Panels ----

void GamemanagerDP::Pause() {
  showAt(panels, 1, "panels", true);
  runtime().audio().setMasterVolume(0.f);
  if (ads::enabled()) ads::interstitial();
}

void GamemanagerDP::Resume() {
  HAP();
  if (ads::enabled()) {
    ads::hide(lw::BannerSlot::TopLeft);
    ads::banner(lw::BannerSlot::Top);
  }
  runtime().audio().setMasterVolume(1.f);
}

void GamemanagerDP::HAP() { hideAll(panels, "panels"); }

void GamemanagerDP::Fail() { showAt(panels, 0, "panels", true); }

void GamemanagerDP::Complete() {
  const int n = levelNo();
  showAt(panels, 2, "panels", true);
  showAt(particals, n, "particals", false);
  progress::setLevelUnlocked(n);
  lw::checkedNotNull(TotalCoins, "TotalCoins").text = std::to_string(kCompletionPay);
  progress::addCash(kCompletionPay);
  hideAll(Player, "Player");
  // The counter follows the level finished last, a replay of a lower one too.
  if (n < 15) progress::setLevelnok2(n + 1);
  lw::logLine(std::to_string(progress::levelnok2()));
  EventCall("PARKING_ONE=" + std::to_string(n));
}

void GamemanagerDP::EventCall(const std::string& eventToCall) { ::EventCall(eventToCall); }

// ---- Leaving ----

bool GamemanagerDP::leave(lw::Sequence seq, const char* name) {
  if (leaving_) return false;
  show(loding, "loding", true);
  if (startSequence(std::move(seq), name) != 0) leaving_ = true;
  return leaving_;
}

void GamemanagerDP::Next() {
  if (leave(NDly(), "NDly")) runtime().audio().setMasterVolume(1.f);
}

void GamemanagerDP::Restart() {
  if (leave(RDlay(), "RDlay")) runtime().audio().setMasterVolume(1.f);
}

void GamemanagerDP::Home() {
  if (leaving_) return;
  if (ads::enabled()) ads::interstitial();
  runtime().audio().setMasterVolume(1.f);
  leave(HDly(), "HDly");
}

void GamemanagerDP::levelscene() {
  if (leaving_) return;
  runtime().audio().setMasterVolume(1.f);
  if (runtime().loadScene("LevelSelection")) leaving_ = true;
}

lw::Sequence GamemanagerDP::NDly() {
  co_await lw::wait(kLeaveWait);
  const int n = levelNo();
  if (static_cast<std::size_t>(n) + 1 < levels.size()) {
    statics().LevelSelectionDp_LevelNo = n + 1;
    runtime().reloadScene();
  } else {
    runtime().loadScene("LevelSelection");
  }
}

lw::Sequence GamemanagerDP::RDlay() {
  co_await lw::wait(kLeaveWait);
  runtime().reloadScene();
}

lw::Sequence GamemanagerDP::HDly() {
  co_await lw::wait(kLeaveWait);
  runtime().loadScene("MainManu");
}

// ---- Operations by name ----

void GamemanagerDP::declareActions(lw::ActionTable& t) {
  t.add("SoundChanger", [this] { SoundChanger(); });
  t.add("RaceUp", [this] { RaceUp(); });
  t.add("RaceDown", [this] { RaceDown(); });
  t.addInt("mans", [this](int m) { mans(m); });
  t.addInt("Startpointfunction", [this](int sp) { Startpointfunction(sp); });
  t.addInt("Hurdlesfunction", [this](int hp) { Hurdlesfunction(hp); });
  t.add("Levels", [this] { Levels(); });
  t.add("LetsPlay", [this] { LetsPlay(); });
  t.add("ShowDrivingControls", [this] { ShowDrivingControls(); });
  t.addInt("Star_Btns", [this](int s) { Star_Btns(s); });
  t.addInt("Prop_Btns", [this](int p) { Prop_Btns(p); });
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
