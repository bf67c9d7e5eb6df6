/*
 * Turns the vehicle's trigger enter, stay and exit events into calls on the course manager, chosen
 * by the tag of the volume. Entry shows a message or starts a check, staying feeds the stop and
 * speed checks, and leaving runs what is judged at the end of a zone, then disables its collider.
 * Level zones are decided here: entry records in two lists whether a zone was ignored or locked,
 * and the exit reads those lists to know what to undo.
 */
#include "school_pro/game_play_dp.hpp"

#include <vector>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "engine/animator.hpp"
#include "engine/checked.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/scene.hpp"
#include "school_pro/game_manager_dp.hpp"
#include "school_pro/level_select.hpp"
#include "school_pro/tween_anims_dp.hpp"

namespace {

const char* const kLockedLevel = "First Play previous levels";
const char* const kRightTurn = "Use right indicator to turn right.";
const char* const kLeftTurn = "Use left indicator to turn left.";
const char* const kUTurn = "Now you can take uTurn";
const char* const kStopSign = "Stop vehicle completly when you see a stop sign.";
const char* const kSpeedBump = "Slow down speed.";
const char* const kSchoolWait = "Wait for school bus.";

}  // namespace

// Asks two sources, as the static flag alone could miss a load that has started but not ended. A
// null manager counts as not loading.
bool gamePlayDP::levelInProgress() const {
  return gameManagerDP::levelLoaded() || (manager && manager->loadingLevel());
}

void gamePlayDP::onTriggerEnter(lw::Collider& other) {
  gameManagerDP& m = lw::checkedNotNull(manager, "manager");
  lw::GameObject& zone = other.gameObject();
  const std::string& tag = zone.tag();

  if (tag == "levelSelect") {
    // Decided on entry, so the exit matches it.
    std::erase(ignoredZones_, &other);
    // Clearing both lists first keeps a collider listed at most once, so an entry left from an
    // earlier pass cannot mislead the exit.
    std::erase(lockedZones_, &other);
    if (levelInProgress())
      ignoredZones_.push_back(&other);
    else
      levelZoneEnter(other);
  } else if (tag == "rightTurn") {
    m.instuction(kRightTurn);
  } else if (tag == "leftTurn") {
    m.instuction(kLeftTurn);
  } else if (tag == "stopSign") {
    m.instuction(kStopSign);
    // The flag is static, so without this a value set at an earlier stop sign would carry over to
    // this one.
    gameManagerDP::levelCheckBool() = false;
  } else if (tag == "trafficLights") {
    m.trafficLightsIn(this);
  } else if (tag == "speedLimit") {
    m.speedLimitIn(this);
  } else if (tag == "zebraCrossing") {
    m.zebraCrossingIn(&zone, this);
  } else if (tag == "uTurn") {
    m.instuction(kUTurn);
  } else if (tag == "speedBump") {
    m.instuction(kSpeedBump);
  } else if (tag == "schoolWait") {
    m.instuction(kSchoolWait);
  } else if (tag == "roadBloker") {
    // A RoadBlockerProp on the same object polls this enabled state and starts its bus and arm
    // from it.
    zone.require<lw::Animator>().setEnabled(true);
  } else if (tag == "checkPoint") {
    zone.setActive(false);
    m.checkpoints();
  } else if (tag == "finish") {
    m.finishLevel(&zone, this);
  }
}

void gamePlayDP::onTriggerStay(lw::Collider& other) {
  gameManagerDP& m = lw::checkedNotNull(manager, "manager");
  const std::string& tag = other.gameObject().tag();
  // These two rules depend on the speed while the car is inside, so they are checked on every stay
  // event.
  if (tag == "stopSign")
    m.stopCheckStay(&other.gameObject());
  else if (tag == "speedLimit")
    m.checkSpeed(this);
}

void gamePlayDP::onTriggerExit(lw::Collider& other) {
  gameManagerDP& m = lw::checkedNotNull(manager, "manager");
  lw::GameObject& zone = other.gameObject();
  // Copied, not referenced as on entry: the tests below still need the tag after manager calls
  // that receive the zone.
  const std::string tag = zone.tag();
  // A level zone brushed mid-level is left alone, trigger and all.
  if (tag == "levelSelect" && std::erase(ignoredZones_, &other) > 0) return;
  // The erase stands before the level test on purpose: the entry is dropped even if a level has
  // started meanwhile, and only the drag is then left alone.
  if (tag == "levelSelect" && std::erase(lockedZones_, &other) > 0 && !levelInProgress())
    gameObject().require<lw::Rigidbody>().drag = gameManagerDP::kFreeDrag;

  // The two tests are independent: a failing rule check still lets the
  // other run and the zone be switched off.
  scene().guarded(*this, "onTriggerExit", [&] {
    // A U-turn is judged as the "left" case, the same as a left turn.
    if (tag == "rightTurn")
      m.indicatorCheck("right", this);
    else if (tag == "leftTurn")
      m.indicatorCheck("left", this);
    else if (tag == "stopSign")
      m.stopSignCheck();
    else if (tag == "trafficLights")
      m.trafficLightsOut(&zone);
    else if (tag == "zebraCrossing")
      m.zebraCrossingOut();
    else if (tag == "uTurn")
      m.indicatorCheck("left", this);
  });
  scene().guarded(*this, "onTriggerExit", [&] {
    if (tag == "speedBump") {
      m.speedBump();
    } else if (tag == "schoolWait") {
      lw::checkedNotNull(m.tweenAnims, "tweenAnims").panelFadeOut(m.panelInfo);
    } else if (tag == "speedLimit") {
      lw::checkedNotNull(m.redWarnLoop, "redWarnLoop").setActive(false);
    } else if (tag == "levelSelect") {
      lw::checkedNotNull(m.tweenAnims, "tweenAnims").panelFadeOut(m.panelInfo);
      lw::checkedNotNull(m.redWarnLoop, "redWarnLoop").setActive(false);
    }
  });
  // Each zone acts once per scene load.
  other.setEnabled(false);
}

// Expects the manager to be checked by onTriggerEnter. The drag, the zone, its key and the shared
// level number are set before the outcome is chosen, so a locked or completed zone changes them
// too.
void gamePlayDP::levelZoneEnter(lw::Collider& zoneCollider) {
  gameManagerDP& m = *manager;
  lw::GameObject& zone = zoneCollider.gameObject();
  gameObject().require<lw::Rigidbody>().drag = kZoneDrag;

  levelNo = &zone.require<levelSelect>();
  const int level = levelNo->levelNo;
  PrefName = keys::levelLock(level);
  gameManagerDP::levelNo() = level;

  // With saved progress 2, zone 3 is locked, while zones 2 and below go on to the completion test.
  if (progress::levels() < level) {
    lockedZones_.push_back(&zoneCollider);
    lw::checkedNotNull(m.redWarnLoop, "redWarnLoop").setActive(true);
    m.instuction(kLockedLevel);
    return;
  }
  if (ProgressStore::GetInt(PrefName) == 1) {
    // The zone is not put in lockedZones_, so leaving it does not give the free drag back.
    m.completedLevelWarning(level);
    return;
  }
  m.loadLevel(this);
  // The load was given this vehicle as its runner, so it does not depend on the zone group
  // switched off here.
  lw::checkedNotNull(zone.parent(), "level zone group").setActive(false);
}

void gamePlayDP::remap(const lw::ObjectRemap& m) { manager = m.component(manager); }
