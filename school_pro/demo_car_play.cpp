/*
 * Maps the tag of each volume the demo car touches to a lesson sequence of the manager, one for
 * entering and, for most tags, one for leaving. The manager supplies the sequences and sign
 * panels, while this behaviour supplies the car, camera, indicators and crossing objects. The
 * sequences are started on this behaviour, not on the manager. Tags without a branch do nothing.
 */
#include "school_pro/demo_car_play.hpp"

#include <string>

#include "engine/animator.hpp"
#include "engine/checked.hpp"
#include "engine/physics/collider.hpp"
#include "school_pro/demo_manager_dp.hpp"

// Checked at each use, so a missing manager shows up at the first lesson volume, while the road
// blocker branch works without one.
demoManagerDP& demoCarPlay::lessons() const { return lw::checkedNotNull(manager, "manager"); }

void demoCarPlay::onTriggerEnter(lw::Collider& other) {
  const std::string& tag = other.gameObject().tag();
  lw::GameObject* car = &gameObject();
  if (tag == "leftTurn") {
    // Mind the argument order: turnInCor takes camPosition before carCam, while the other lessons
    // take carCam first. Both are object pointers, so the compiler would accept them swapped.
    startSequence(lessons().turnInCor(leftIndicator, car, camPosition, carCam, lessons().leftTurnSignPanel), "turnInCor");
  } else if (tag == "rightTurn") {
    startSequence(lessons().turnInCor(rightIndicator, car, camPosition, carCam, lessons().rightTurnSignPanel), "turnInCor");
  } else if (tag == "stopSign") {
    startSequence(lessons().stopSignIn(car, carCam, camPosition, crossingObjects), "stopSignIn");
  } else if (tag == "trafficLights") {
    startSequence(lessons().trafficLightsIn(car, carCam, camPosition, crossingObjects), "trafficLightsIn");
  } else if (tag == "speedLimit") {
    startSequence(lessons().warnsLevelsIn(car, carCam, camPosition, lessons().speedLimitSignPanel), "warnsLevelsIn");
  } else if (tag == "zebraCrossing") {
    startSequence(lessons().zebraCrossingIn(car, carCam, camPosition, crossingObjects), "zebraCrossingIn");
  } else if (tag == "uTurn") {
    // A U-turn is taught as a left turn: same sequence and indicator, with only the sign panel
    // differing.
    startSequence(lessons().turnInCor(leftIndicator, car, camPosition, carCam, lessons().uTurnSignPanel), "turnInCor");
  } else if (tag == "noUturn") {
    startSequence(lessons().warnsLevelsIn(car, carCam, camPosition, lessons().noUTurnSignPanel), "warnsLevelsIn");
  } else if (tag == "speedBump") {
    startSequence(lessons().warnsLevelsIn(car, carCam, camPosition, lessons().speedBumpSignPanel), "warnsLevelsIn");
  } else if (tag == "schoolWait") {
    startSequence(lessons().schoolBusCrossingIn(car, carCam, camPosition, crossingObjects, bus), "schoolBusCrossingIn");
  } else if (tag == "test") {
    startSequence(lessons().testIn(car, carCam, camPosition), "testIn");
  } else if (tag == "roadBloker") {
    // This branch needs no lesson. It switches on the Animator of the volume's own object, which
    // must have one, and no exit branch switches it off again.
    other.gameObject().require<lw::Animator>().setEnabled(true);
  }
}

// Each branch must name the same indicator and panel as its entry branch, or the wrong ones are
// handed to the closing sequence. The "test" and "roadBloker" tags have no counterpart here.
void demoCarPlay::onTriggerExit(lw::Collider& other) {
  const std::string& tag = other.gameObject().tag();
  if (tag == "leftTurn") {
    startSequence(lessons().turnOut(leftIndicator, &gameObject(), lessons().leftTurnSignPanel), "turnOut");
  } else if (tag == "rightTurn") {
    startSequence(lessons().turnOut(rightIndicator, &gameObject(), lessons().rightTurnSignPanel), "turnOut");
  } else if (tag == "stopSign") {
    startSequence(lessons().stopSignOut(crossingObjects), "stopSignOut");
  } else if (tag == "trafficLights") {
    startSequence(lessons().trafficLightsOut(), "trafficLightsOut");
  } else if (tag == "speedLimit") {
    startSequence(lessons().warnsLevelsOut(lessons().speedLimitSignPanel), "warnsLevelsOut");
  } else if (tag == "zebraCrossing") {
    startSequence(lessons().zebraCrossingOut(), "zebraCrossingOut");
  } else if (tag == "uTurn") {
    startSequence(lessons().turnOut(leftIndicator, &gameObject(), lessons().uTurnSignPanel), "turnOut");
  } else if (tag == "noUturn") {
    startSequence(lessons().warnsLevelsOut(lessons().noUTurnSignPanel), "warnsLevelsOut");
  } else if (tag == "speedBump") {
    startSequence(lessons().warnsLevelsOut(lessons().speedBumpSignPanel), "warnsLevelsOut");
  } else if (tag == "schoolWait") {
    // The bus lesson has its own entry sequence but closes like the plain warning signs, with just
    // its panel.
    startSequence(lessons().warnsLevelsOut(lessons().schoolBusWaitPanel), "warnsLevelsOut");
  }
}

void demoCarPlay::remap(const lw::ObjectRemap& m) {
  // A new object pointer in this class must be added to this list, or it keeps pointing at the
  // object from before the mapping. The manager is a component, so it goes through the map's
  // component lookup instead.
  for (lw::GameObject** p : {&leftIndicator, &rightIndicator, &carCam, &camPosition, &crossingObjects, &bus}) *p = m(*p);
  manager = m.component(manager);
}
