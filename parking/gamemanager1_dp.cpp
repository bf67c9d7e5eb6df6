/*
 * Sets up the second parking course on top of ParkingManager, which takes what differs between
 * courses from a rules table. At its start it begins the attempt, shows the course and puts the
 * vehicle at the level's start object. What is added here is mostly the course's own lists and
 * references, which remap has to carry over.
 */
#include "parking/gamemanager1_dp.hpp"

#include "core/keys.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/ui.hpp"
#include "kit/checked_parts.hpp"

namespace {

// The level and instance entries are pointers to members of GameStatics, so the shared base can
// reach this course's own statics without naming them.
constexpr ParkingCourseRules kCourseTwo{
    .owner = "Gamemanager1Dp",
    .level = &GameStatics::Levels2DP_LevelNo1,
    .instance = &GameStatics::Gamemanager1Dp_instancee,
    .levels = "levelstwo",
    .levelKey = &keys::Levels,
    .counter = keys::Levelnok1,
    .otherCounter = keys::Levelnok2,
    .logCounter = false,
    .eventPrefix = "PARKING_TWO=",
    .raceDownDrag = Gamemanager1Dp::kRaceDownDrag,
    .restartName = "RDly",
    .nextWait = Gamemanager1Dp::kNextWait,
    .afterLast = "Modeselection",
    .levelScene = "LevelSelection 1",
};

}  // namespace

Gamemanager1Dp::Gamemanager1Dp() : ParkingManager(kCourseTwo) {}

Gamemanager1Dp* Gamemanager1Dp::instancee() {
  // Gives null when the static holds nothing or a manager of another type.
  return dynamic_cast<Gamemanager1Dp*>(statics().Gamemanager1Dp_instancee);
}

void Gamemanager1Dp::start() {
  beginAttempt();
  showCourse();
  // The level's start object, whatever place the scene gave the car.
  lw::GameObject& car = kit::need(vehicle(), "Player");
  const lw::GameObject& from = kit::need(lw::at(StartPos, levelNo(), "StartPos"), "StartPos");
  car.setPosition(from.position());
  car.setRotation(from.rotation());
}

void Gamemanager1Dp::fixedUpdate() { refreshProfilePic(); }

void Gamemanager1Dp::remap(const lw::ObjectRemap& m) {
  // The base class remaps its own references first; this override adds only those declared here.
  ParkingManager::remap(m);
  endsound = m.component(endsound);
  for (std::vector<lw::GameObject*>* list : {&StartPos, &paplution, &firwork, &levelstwo})
    for (lw::GameObject*& o : *list) o = m(o);
  chanceText = m.component(chanceText);
  UI = m(UI);
  champion = m(champion);
}

void Gamemanager1Dp::btnton() { kit::play(btnsound, "btnsound"); }

void Gamemanager1Dp::Complete() { completeLevel(paplution, "paplution"); }

void Gamemanager1Dp::declareActions(lw::ActionTable& t) {
  // Keeps the base class's actions; without this call only btnton would be declared.
  ParkingManager::declareActions(t);
  t.add("btnton", [this] { btnton(); });
}
