/*
 * Runs one attempt at a level of the first parking course, from building the road to the finish.
 * start() opens the attempt through ParkingManager, frames the follow camera and pays in leftover
 * level cash. Buttons then reach the building methods by the names given in declareActions.
 * Startpointfunction and Hurdlesfunction store the choices, in that order, and each call of Levels
 * uses the stored hurdle and moves the cursor i along the road. LetsPlay hands over to the follow
 * camera, while fixedUpdate keeps the cash display moving.
 */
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
using kit::showAt;
using kit::showOnly;

struct Framing {
  float distance;
  float height;
};
// The follow camera's third-person framing of each vehicle.
constexpr Framing kFraming[] = {{3.4f, 1.2f}, {3.f, 1.5f}, {2.75f, 1.f}, {3.2f, 1.5f}};

// The hurdle of type `hurdle` on a segment: child `hurdle` of its second child.
lw::GameObject& hurdleOn(lw::GameObject* segment, int hurdle) {
  return need(segment, "segment").child(1).child(hurdle);
}

// ParkingManager keeps only the address of this table, so it must live as long as the program, as
// a namespace-scope constant does.
constexpr ParkingCourseRules kCourseOne{
    .owner = "GamemanagerDP",
    .level = &GameStatics::LevelSelectionDp_LevelNo,
    .instance = &GameStatics::GamemanagerDP_instance,
    .levels = "levels",
    .levelKey = &keys::Level,
    .counter = keys::Levelnok2,
    .otherCounter = keys::Levelnok1,
    .logCounter = true,
    .eventPrefix = "PARKING_ONE=",
    .raceDownDrag = GamemanagerDP::kRaceDownDrag,
    .restartName = "RDlay",
    .nextWait = GamemanagerDP::kLeaveWait,
    .afterLast = "LevelSelection",
    .levelScene = "LevelSelection",
};

}  // namespace

GamemanagerDP::GamemanagerDP() : ParkingManager(kCourseOne) {}

// The static holds a general behaviour pointer, so the cast yields null both when nothing is
// registered and when another kind of object is.
GamemanagerDP* GamemanagerDP::instance() { return dynamic_cast<GamemanagerDP*>(statics().GamemanagerDP_instance); }

// ---- Hooks ----

void GamemanagerDP::start() {
  beginAttempt();
  show(FollowCam, "FollowCam", false);
  show(StartCamera, "StartCamera", true);
  show(Gameplaybuttons, "Gameplaybuttons", false);

  const int car = vehicleIndex();
  // A vehicle past the end of the table, index 4 or higher, keeps the framing the camera already
  // has.
  if (car >= 0 && car < static_cast<int>(std::size(kFraming))) {
    const Framing& f = kFraming[car];
    need(FollowCam, "FollowCam").require<lw::FollowCamera>().setThirdPersonFraming(f.distance, f.height);
  }
  showCourse();

  // Level cash of the last attempt, whatever became of it.
  progress::addCash(progress::levelCash());
  // The cash is removed once it is added to the total; otherwise the next start, a restart
  // included, would add the same amount again.
  progress::deleteLevelCash();
}

void GamemanagerDP::fixedUpdate() {
  refreshProfilePic();

  // The share of the gap closed in this step. At speed 5 and a step of 0.02 s it is 0.1, so a
  // display at 0 with a goal of 100 goes to 10, then 19. The upper limit of 1 keeps a long step
  // from overshooting the goal.
  const float t = std::clamp(LerpSpeed * time().deltaTime(), 0.f, 1.f);
  TotalScoreBonus += (ScoreBonus - TotalScoreBonus) * t;
  lw::checkedNotNull(levelcoin, "levelcoin").text = cashText(TotalScoreBonus);
  // Read after the easing, so a change in the stored cash starts to show one step later.
  ScoreBonus = static_cast<float>(progress::levelCash());
}

void GamemanagerDP::remap(const lw::ObjectRemap& m) {
  // The base class maps the fields it declares, and the lines below map those of this class. A new
  // pointer field needs its own entry here or it is left unmapped.
  ParkingManager::remap(m);
  for (lw::SoundSource** s : {&muic, &revaedcoinsound, &doorcoin, &sir}) *s = m.component(*s);
  for (lw::GameObject** o : {&vectory, &CreateButton, &StartCamera, &Gameplaybuttons, &FollowCam, &pull, &pulcam,
                             &pultriger, &picker, &cube1, &coinimg1, &coinimg2, &coinimg3, &cube2})
    *o = m(*o);
  for (std::vector<lw::GameObject*>* list :
       {&doorbox, &levels, &endcam, &particals, &Finishpoint, &Startpoint, &Driverman, &Start_Glow, &Prop_glow})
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
  levelcoin = m.component(levelcoin);
}

std::string GamemanagerDP::cashText(float value) {
  // Halves round away from zero: 7.5 becomes "08$" and 123.2 becomes "123$".
  const long long whole = std::llround(static_cast<double>(value));
  // The sign would count toward the width of two, so it is written apart from the digits: -5 gives
  // "-05$", not "-5$".
  if (whole < 0) return fmt::format("-{:02d}$", -whole);
  return fmt::format("{:02d}$", whole);
}

// ---- Building the course ----

void GamemanagerDP::mans(int m) {
  manindx = m;
  showOnly(Driverman, m, "Driverman");
}

void GamemanagerDP::Startpointfunction(int sp) {
  // Hurdlesfunction works on the segment stored here, so after a change of start it has to be
  // called again to put the hurdle on the new one.
  Startpointindex = sp;
  showOnly(Startpoint, sp, "Startpoint");
}

void GamemanagerDP::Hurdlesfunction(int hp) {
  // Levels reads this index for the segments still to come; segments already laid keep the hurdle
  // they got.
  hurdleindex = hp;
  const Hurdlessetting& variants = lw::at(Startpoints, Startpointindex, "Startpoints");
  for (int h = 0; h < kHurdleTypes; ++h) showAt(variants.Hurdleprop, h, "Hurdleprop", false);
  // The loop hides variants through Startpoints, while this line finds the chosen one through the
  // children of Startpoint. Both must list the same objects in the same order, or an old hurdle
  // stays visible beside the new one.
  hurdleOn(lw::at(Startpoint, Startpointindex, "Startpoint"), hp).setActive(true);
}

void GamemanagerDP::Levels() {
  const int n = levelNo();
  // LevelRange, Roads, LockButtons, glow and Finishpoint are all read at n, so each needs an entry
  // for every level.
  const int range = lw::at(LevelRange, n, "LevelRange");
  const std::vector<lw::GameObject*>& road = lw::at(Roads, n, "Roads").LevelRoad;
  const std::vector<lw::GameObject*>& locks = lw::at(LockButtons, n, "LockButtons").LevelButtons;
  const std::vector<lw::GameObject*>& glows = lw::at(glow, n, "glow").glowbtn;

  // With a range of 3, the calls at i = 0 and i = 1 lay a segment and advance, and the call at i =
  // 2 comes here. Further calls land here again and change nothing more.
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
  // The loop has just locked every button, so the next one is opened after it. Here i is below
  // range - 1, which keeps i + 1 inside the level: at i = 0 of 3, only button 1 ends up open and
  // lit.
  showAt(locks, i + 1, "LevelButtons", false);
  showAt(glows, i + 1, "glowbtn", true);
  ++i;
}

void GamemanagerDP::LetsPlay() {
  show(StartCamera, "StartCamera", false);
  show(FollowCam, "FollowCam", true);
}

void GamemanagerDP::ShowDrivingControls() { show(Gameplaybuttons, "Gameplaybuttons", true); }

// Moves the highlight only; the start segment itself is chosen by Startpointfunction.
void GamemanagerDP::Star_Btns(int s) { showOnly(Start_Glow, s, "Start_Glow"); }

void GamemanagerDP::Prop_Btns(int p) { showOnly(Prop_glow, p, "Prop_glow"); }

// ---- Completion ----

void GamemanagerDP::Complete() { completeLevel(particals, "particals"); }

// ---- Operations by name ----

void GamemanagerDP::declareActions(lw::ActionTable& t) {
  ParkingManager::declareActions(t);
  t.addInt("mans", [this](int m) { mans(m); });
  t.addInt("Startpointfunction", [this](int sp) { Startpointfunction(sp); });
  t.addInt("Hurdlesfunction", [this](int hp) { Hurdlesfunction(hp); });
  t.add("Levels", [this] { Levels(); });
  t.add("LetsPlay", [this] { LetsPlay(); });
  t.add("ShowDrivingControls", [this] { ShowDrivingControls(); });
  t.addInt("Star_Btns", [this](int s) { Star_Btns(s); });
  t.addInt("Prop_Btns", [this](int p) { Prop_Btns(p); });
}
