/*
 * Plays the timed lessons of the demo. The opening routines all go through lesson, which holds the
 * demo car while the camera visits a viewpoint and a panel comes up; they differ in the panel, the
 * waits and the steps they hook in. Most closing steps undo what an opening routine showed, then
 * wait and end in handOver, which passes control to the course manager. Panel and camera motion is
 * started on tweenAnimsDP, and the sequences here only time the steps around it.
 */
#include "school_pro/demo_manager_dp.hpp"

#include <glm/gtc/quaternion.hpp>
#include <utility>

#include "engine/animator.hpp"
#include "engine/checked.hpp"
#include "engine/object.hpp"
#include "engine/waypoint_follower.hpp"
#include "school_pro/game_manager_dp.hpp"
#include "school_pro/tween_anims_dp.hpp"
#include "kit/checked_parts.hpp"

namespace {

using kit::need;
using kit::show;

// Fills a step that a lesson does not need. lesson calls all three steps without a check, and
// calling an empty std::function would throw.
void nothing() {}

}  // namespace

tweenAnimsDP& demoManagerDP::anims() const { return lw::checkedNotNull(tweenAnimations, "tweenAnimations"); }

void demoManagerDP::handOver() { lw::checkedNotNull(manager, "manager").AfterDemo(this); }

void demoManagerDP::setMoving(lw::GameObject* car, bool on) {
  need(car, "demo car").require<lw::WaypointFollower>().setEnabled(on);
}

void demoManagerDP::glide(lw::GameObject* cam, lw::GameObject* to) { anims().positionObj(cam, to); }

void demoManagerDP::glideHome(lw::GameObject* cam) { anims().positionObj(cam, need(cam, "demo camera").parent()); }

void demoManagerDP::setWalking(lw::GameObject* crossingPeople) {
  lw::GameObject& group = need(crossingPeople, "crossing people");
  // The group needs at least this many children, each with an Animator. Root motion is on here
  // because no path follower is started for these people.
  for (int i = 0; i < kWalkers; ++i) {
    auto& anim = group.child(i).require<lw::Animator>();
    anim.applyRootMotion = true;
    anim.setBool("walk", true);
  }
}

// Holds the car for kCameraGlide + panelWait + backWait, so a turn lesson takes 1.0 + 2.0 + 1.5 =
// 4.5 s. The steps are taken by value, so the coroutine frame owns them across the waits. The
// panel is not taken down here.
lw::Sequence demoManagerDP::lesson(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                                   lw::GameObject* panel, double panelWait, double backWait, Step atViewpoint,
                                   Step beforeHome, Step afterHome) {
  setMoving(car, false);
  glide(cam, camPosition);
  atViewpoint();
  co_await lw::wait(kCameraGlide);

  anims().panelFadeIn(panel);
  co_await lw::wait(panelWait);

  beforeHome();
  glideHome(cam);
  afterHome();
  co_await lw::wait(backWait);

  setMoving(car, true);
}

// ---- Opening routines ----

lw::Sequence demoManagerDP::turnInCor(lw::GameObject* indicator, lw::GameObject* car, lw::GameObject* other,
                                      lw::GameObject* cam, lw::GameObject* panel) {
  show(indicator, "indicator", true);
  // `other` serves as the camera viewpoint.
  co_await lesson(car, cam, other, panel, kTurnPanel, kTurnBack, nothing, nothing, nothing);
}

lw::Sequence demoManagerDP::stopSignIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                                       lw::GameObject* crossingCars) {
  // The crossing cars appear as the camera starts home, 1.0 + 2.5 = 3.5 s in, and then have
  // kStopBack, 5 s, before the demo car drives on.
  co_await lesson(car, cam, camPosition, stopSignPanel, kStopPanel, kStopBack, nothing, nothing,
                  [crossingCars] { show(crossingCars, "crossing cars", true); });
}

lw::Sequence demoManagerDP::trafficLightsIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                                            lw::GameObject* crossingCars) {
  // Unlike in the stop-sign lesson, the cross traffic is shown before the camera leaves.
  show(crossingCars, "crossing cars", true);
  co_await lesson(
      car, cam, camPosition, trafficLightSignPanel, kLightsPanel, kLightsBack,
      [this] { show(lw::checkedNotNull(manager, "manager").trafficLightUi, "trafficLightUi", true); }, nothing,
      nothing);
}

lw::Sequence demoManagerDP::warnsLevelsIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                                          lw::GameObject* panel) {
  co_await lesson(car, cam, camPosition, panel, kWarnPanel, kWarnBack, nothing, nothing, nothing);
}

lw::Sequence demoManagerDP::zebraCrossingIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                                            lw::GameObject* crossingPeople) {
  setWalking(crossingPeople);
  // Only the camera's position glides. Its rotation is set in one step: to the viewpoint's as the
  // glide out starts, and to the identity quaternion just before the glide home.
  co_await lesson(
      car, cam, camPosition, zebraCrossingPanel, kCrossingPanel, kCrossingBack,
      [cam, camPosition] { need(cam, "demo camera").setRotation(need(camPosition, "viewpoint").rotation()); },
      [cam] { need(cam, "demo camera").setRotation(glm::quat(1.f, 0.f, 0.f, 0.f)); }, nothing);
}

lw::Sequence demoManagerDP::schoolBusCrossingIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                                                lw::GameObject* crossingPeople, lw::GameObject* bus) {
  setWalking(crossingPeople);
  co_await lesson(
      car, cam, camPosition, schoolBusWaitPanel, kCrossingPanel, kCrossingBack,
      [cam, camPosition] { need(cam, "demo camera").setRotation(need(camPosition, "viewpoint").rotation()); },
      [cam, crossingPeople] {
        // The people are hidden as the camera turns home, and the bus starts in the same moment,
        // so it has kCrossingBack, 1 s, before the demo car follows.
        need(cam, "demo camera").setRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
        show(crossingPeople, "crossing people", false);
      },
      [bus] { need(bus, "bus").require<lw::WaypointFollower>().setEnabled(true); });
}

lw::Sequence demoManagerDP::testIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition) {
  co_await lesson(
      car, cam, camPosition, testPanel, kTestPanel, kTestBack,
      [cam, camPosition] { need(cam, "demo camera").setRotation(need(camPosition, "viewpoint").rotation()); }, nothing,
      nothing);
  // The car drives on for these 3 s before the player takes over, 1 + 5 + 1 + 3 = 10 s after the
  // start. This opening routine hands over by itself.
  co_await lw::wait(kTestHandOver);
  handOver();
}

// ---- Closing routines ----

lw::Sequence demoManagerDP::turnOut(lw::GameObject* indicator, lw::GameObject* /*car*/, lw::GameObject* panel) {
  show(indicator, "indicator", false);
  anims().panelFadeOut(panel);
  co_await lw::wait(kTurnOut);
  // Hidden only after the wait, because deactivating the panel earlier would cut its fade short.
  show(panel, "panel", false);
  handOver();
}

lw::Sequence demoManagerDP::stopSignOut(lw::GameObject* crossingCars) {
  anims().panelFadeOut(stopSignPanel);
  show(crossingCars, "crossing cars", false);
  co_await lw::wait(kStopOut);
  handOver();
}

lw::Sequence demoManagerDP::trafficLightsOut() {
  show(lw::checkedNotNull(manager, "manager").trafficLightUi, "trafficLightUi", false);
  anims().panelFadeOut(trafficLightSignPanel);
  co_await lw::wait(kLightsOut);
  handOver();
}

lw::Sequence demoManagerDP::warnsLevelsOut(lw::GameObject* panel) {
  anims().panelFadeOut(panel);
  co_await lw::wait(kWarnOut);
  handOver();
}

lw::Sequence demoManagerDP::zebraCrossingOut() {
  anims().panelFadeOut(zebraCrossingPanel);
  co_await lw::wait(kCrossingOut);
  handOver();
}

// The loop goes over the addresses of the members, so each pointer is replaced in place. A new
// object field has to join the list, or it keeps its old target.
void demoManagerDP::remap(const lw::ObjectRemap& m) {
  for (lw::GameObject** p : {&leftTurnSignPanel, &rightTurnSignPanel, &trafficLightSignPanel, &speedLimitSignPanel,
                             &stopSignPanel, &uTurnSignPanel, &noUTurnSignPanel, &overTakeSignPanel, &speedBumpSignPanel,
                             &testPanel, &zebraCrossingPanel, &schoolBusWaitPanel})
    *p = m(*p);
  tweenAnimations = m.component(tweenAnimations);
  manager = m.component(manager);
}
