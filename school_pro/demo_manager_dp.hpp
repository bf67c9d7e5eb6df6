#pragma once
// The lessons of an advanced-course level's guided demo. Each routine is a
// timed sequence made here and run by whoever starts it (the demo car's
// trigger handler), so hiding the demo car stops its lessons. The hand-over
// to the player always runs on this component's own object.
//
// Opening routines stop the demo car (its path follower), glide the demo
// camera to the lesson viewpoint, grow the lesson's panel in, glide the
// camera home (its parent) and drive on. Closing routines fade the panel
// out and hand over to the course manager's AfterDemo.
#include <functional>

#include "engine/behaviour.hpp"

class gameManagerDP;
class tweenAnimsDP;

class demoManagerDP : public lw::Behaviour {
  LW_BEHAVIOUR(demoManagerDP)
 public:
  // Waits of the opening routines, in scaled seconds.
  static constexpr double kCameraGlide = 1.0;
  static constexpr double kTurnPanel = 2.0, kTurnBack = 1.5;
  static constexpr double kStopPanel = 2.5, kStopBack = 5.0;
  static constexpr double kLightsPanel = 5.0, kLightsBack = 1.0;
  static constexpr double kWarnPanel = 3.0, kWarnBack = 1.0;
  static constexpr double kCrossingPanel = 5.0, kCrossingBack = 1.0;
  static constexpr double kTestPanel = 5.0, kTestBack = 1.0, kTestHandOver = 3.0;
  // Waits of the closing routines.
  static constexpr double kTurnOut = 3.0, kStopOut = 3.0, kLightsOut = 5.0, kWarnOut = 4.0, kCrossingOut = 4.0;
  // Walkers of a crossing group that are set walking.
  static constexpr int kWalkers = 4;

  lw::GameObject* leftTurnSignPanel = nullptr;
  lw::GameObject* rightTurnSignPanel = nullptr;
  lw::GameObject* trafficLightSignPanel = nullptr;
  lw::GameObject* speedLimitSignPanel = nullptr;
  lw::GameObject* stopSignPanel = nullptr;
  lw::GameObject* uTurnSignPanel = nullptr;
  lw::GameObject* noUTurnSignPanel = nullptr;
  lw::GameObject* overTakeSignPanel = nullptr;  // no lesson shows it
  lw::GameObject* speedBumpSignPanel = nullptr;
  lw::GameObject* testPanel = nullptr;
  lw::GameObject* zebraCrossingPanel = nullptr;
  lw::GameObject* schoolBusWaitPanel = nullptr;
  tweenAnimsDP* tweenAnimations = nullptr;
  gameManagerDP* manager = nullptr;

  // Opening routines.
  lw::Sequence turnInCor(lw::GameObject* indicator, lw::GameObject* car, lw::GameObject* other, lw::GameObject* cam,
                         lw::GameObject* panel);
  lw::Sequence stopSignIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                          lw::GameObject* crossingCars);
  lw::Sequence trafficLightsIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                               lw::GameObject* crossingCars);
  lw::Sequence warnsLevelsIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                             lw::GameObject* panel);
  lw::Sequence zebraCrossingIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                               lw::GameObject* crossingPeople);
  lw::Sequence schoolBusCrossingIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition,
                                   lw::GameObject* crossingPeople, lw::GameObject* bus);
  lw::Sequence testIn(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition);

  // Closing routines.
  lw::Sequence turnOut(lw::GameObject* indicator, lw::GameObject* car, lw::GameObject* panel);
  lw::Sequence stopSignOut(lw::GameObject* crossingCars);
  lw::Sequence trafficLightsOut();
  lw::Sequence warnsLevelsOut(lw::GameObject* panel);
  lw::Sequence zebraCrossingOut();

  void remap(const lw::ObjectRemap& m) override;

 private:
  tweenAnimsDP& anims() const;
  // The course manager's AfterDemo, run on this object.
  void handOver();
  static void setMoving(lw::GameObject* car, bool on);
  void glide(lw::GameObject* cam, lw::GameObject* to);
  void glideHome(lw::GameObject* cam);
  static void setWalking(lw::GameObject* crossingPeople);
  // Camera to the viewpoint with the panel, camera home, on again: the
  // shared middle of every opening routine. `atViewpoint` runs right after
  // the glide out starts, `beforeHome` right before the glide home, and
  // `afterHome` right after it starts.
  using Step = std::function<void()>;
  lw::Sequence lesson(lw::GameObject* car, lw::GameObject* cam, lw::GameObject* camPosition, lw::GameObject* panel,
                      double panelWait, double backWait, Step atViewpoint, Step beforeHome, Step afterHome);
};
