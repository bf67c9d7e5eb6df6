// The demo lessons on a bare stage: a demo car on a path, its camera, a
// viewpoint, the twelve panels and a crossing group. The course manager has
// only its traffic-light display, so the hand-over itself fails and is logged.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/animator.hpp"
#include "engine/physics/collider.hpp"
#include "engine/waypoint_follower.hpp"
#include "kit/walker.hpp"
#include "school_pro/demo_car_play.hpp"
#include "school_pro/demo_manager_dp.hpp"
#include "school_pro/game_manager_dp.hpp"
#include "school_pro/tween_anims_dp.hpp"
#include "test_support.hpp"

namespace {

// A stage rebuilt by the function passed to `start`. The pointers refer to objects of the scene
// built last, and the builder sets them again on each build, so one copied before `restage` must
// not be used after it.
struct DemoStage : test::SceneFixture, ::testing::Test {
  demoManagerDP* lessons = nullptr;
  demoCarPlay* play = nullptr;
  lw::WaypointFollower* path = nullptr;
  lw::GameObject* cam = nullptr;
  std::map<std::string, lw::GameObject*> panels;

  void SetUp() override {
    start([this](lw::Scene& s) {
      auto& mgr = s.create("demoManager");
      lessons = &mgr.add<demoManagerDP>();
      lessons->tweenAnimations = &mgr.add<tweenAnimsDP>();
      lessons->manager = &mgr.add<gameManagerDP>();
      lessons->manager->trafficLightUi = &s.create("trafficLightUi");
      lessons->manager->trafficLightUi->setActive(false);
      // Pairs each panel field with a short name, so one loop can create the panel, fill the field
      // and record it in `panels`, where tests look it up.
      for (auto [field, name] : std::initializer_list<std::pair<lw::GameObject** const, const char*>>{
               {&lessons->leftTurnSignPanel, "leftTurn"},
               {&lessons->rightTurnSignPanel, "rightTurn"},
               {&lessons->trafficLightSignPanel, "trafficLight"},
               {&lessons->speedLimitSignPanel, "speedLimit"},
               {&lessons->stopSignPanel, "stopSign"},
               {&lessons->uTurnSignPanel, "uTurn"},
               {&lessons->noUTurnSignPanel, "noUTurn"},
               {&lessons->overTakeSignPanel, "overTake"},
               {&lessons->speedBumpSignPanel, "speedBump"},
               {&lessons->testPanel, "test"},
               {&lessons->zebraCrossingPanel, "zebra"},
               {&lessons->schoolBusWaitPanel, "schoolBus"}}) {
        auto& p = s.create(std::string(name) + "Panel");
        // Panels start both hidden and with no width. A lesson has to switch its panel on and also
        // grow it before `grown` holds.
        p.setLocalScale({0.f, 1.f, 0.f});
        p.setActive(false);
        *field = panels[name] = &p;
      }
      auto& car = s.create("demoCar");
      path = &car.add<lw::WaypointFollower>();
      path->points = {{0.f, 0.f, 500.f}};
      path->speed = 5.f;
      play = &car.add<demoCarPlay>();
      play->manager = lessons;
      for (bool left : {true, false}) {
        auto& lamp = s.create(left ? "leftIndicator" : "rightIndicator", &car);
        lamp.setActive(false);
        (left ? play->leftIndicator : play->rightIndicator) = &lamp;
      }
      auto& home = s.create("camHome", &car);
      home.setLocalPosition({0.f, 3.f, -8.f});
      // The camera rests at the origin of `camHome`, which moves with the car, so being home means
      // a local position of zero. `camPosition` has no parent and stays put as the car drives.
      cam = &s.create("demoCamera", &home);
      play->carCam = cam;
      play->camPosition = &s.create("camPosition");
      play->camPosition->setPosition({20.f, 6.f, 10.f});
      auto& people = s.create("crossing");
      for (int i = 0; i < 4; ++i) {
        auto& w = s.create("walker" + std::to_string(i), &people);
        w.add<lw::Animator>();
        w.add<Walker>().distance = 6.f;
      }
      play->crossingObjects = &people;
      auto& bus = s.create("bus");
      // The bus starts with its follower disabled, so it stands still until something enables it.
      bus.add<lw::WaypointFollower>().setEnabled(false);
      play->bus = &bus;
    });
    frames(1);
  }

  // The stage built afresh.
  void restage() {
    scene = &rt.startScene("T");
    frames(1);
  }
  // Makes a tagged trigger to hand straight to `onTriggerEnter` or `onTriggerExit`. The tests do
  // not drive the car into it, so its place in the scene does not matter.
  lw::Collider& volume(const std::string& tag) {
    auto& v = scene->create(tag + "Volume");
    v.setTag(tag);
    auto& c = v.add<lw::BoxCollider>(glm::vec3(4.f));
    c.isTrigger = true;
    return c;
  }
  bool grown(const char* panel) { return panels[panel]->activeSelf() && panels[panel]->localScale().x > 0.99f; }
};

TEST_F(DemoStage, EachTagStartsItsLessonWithItsPanel) {
  // The tags are matched as spelled, so `noUturn` and `roadBloker` have to stay as they are,
  // although the panel for the first is called `noUTurn`.
  struct Case {
    const char* tag;
    const char* panel;       // grown 2.5 s in, or none
    const char* indicator;   // lit by the lesson, or none
    bool walkers;            // set walking
  } cases[] = {
      {"leftTurn", "leftTurn", "leftIndicator", false},   {"rightTurn", "rightTurn", "rightIndicator", false},
      {"uTurn", "uTurn", "leftIndicator", false},         {"stopSign", "stopSign", nullptr, false},
      {"trafficLights", "trafficLight", nullptr, false},  {"speedLimit", "speedLimit", nullptr, false},
      {"noUturn", "noUTurn", nullptr, false},             {"speedBump", "speedBump", nullptr, false},
      {"zebraCrossing", "zebra", nullptr, true},          {"schoolWait", "schoolBus", nullptr, true},
      {"test", "test", nullptr, false},                   {"finish", nullptr, nullptr, false},
      {"roadBloker", nullptr, nullptr, false},            {"checkPoint", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    restage();
    lw::Collider& v = volume(c.tag);
    // The animator is disabled beforehand, so finding it enabled later shows that entering the
    // volume switched it on.
    if (std::string(c.tag) == "roadBloker") v.gameObject().add<lw::Animator>().setEnabled(false);
    play->onTriggerEnter(v);
    frames(1);
    // The lessons that have a panel stop the car and run one sequence. The other tags leave it
    // driving and start none.
    EXPECT_EQ(path->enabled(), c.panel == nullptr);
    EXPECT_EQ(play->runningSequences(), c.panel ? 1u : 0u);
    seconds(2.5);
    // The null check has to come first, since comparing a string with a null pointer is undefined.
    // The loop also proves that no other panel came up.
    for (const auto& [name, p] : panels) EXPECT_EQ(p->activeSelf(), c.panel && name == c.panel) << name;
    if (c.panel) {
      EXPECT_TRUE(grown(c.panel));
    }
    for (lw::GameObject* lamp : {play->leftIndicator, play->rightIndicator})
      EXPECT_EQ(lamp->activeSelf(), c.indicator && lamp->name() == c.indicator);
    EXPECT_EQ(play->crossingObjects->child(0).require<lw::Animator>().getBool("walk"), c.walkers);
    if (std::string(c.tag) == "roadBloker") {
      EXPECT_TRUE(v.gameObject().require<lw::Animator>().enabled());
    }
    EXPECT_EQ(lessons->manager->trafficLightUi->activeSelf(), std::string(c.tag) == "trafficLights");
  }
}

TEST_F(DemoStage, LeavingAVolumeStartsItsClosingRoutine) {
  struct Case {
    const char* tag;
    const char* panel;  // faded out, or none started
    double wait;        // before the hand-over
  } cases[] = {
      {"leftTurn", "leftTurn", 3.0},      {"rightTurn", "rightTurn", 3.0},   {"uTurn", "uTurn", 3.0},
      {"stopSign", "stopSign", 3.0},      {"speedLimit", "speedLimit", 4.0}, {"noUturn", "noUTurn", 4.0},
      {"speedBump", "speedBump", 4.0},    {"zebraCrossing", "zebra", 4.0},   {"schoolWait", "schoolBus", 4.0},
      {"test", nullptr, 0.0},             {"roadBloker", nullptr, 0.0},      {"somethingElse", nullptr, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    restage();
    // All the panels are put up at full size first, so that exactly the one that fades can be told
    // from the rest.
    for (const auto& [name, p] : panels) {
      p->setActive(true);
      p->setLocalScale(glm::vec3(1.f));
    }
    play->leftIndicator->setActive(true);
    play->rightIndicator->setActive(true);
    play->onTriggerExit(volume(c.tag));
    EXPECT_EQ(play->runningSequences(), c.panel ? 1u : 0u);
    seconds(1.05);
    for (const auto& [name, p] : panels) EXPECT_EQ(p->localScale().x < 0.01f, c.panel && name == c.panel) << name;
    if (!c.panel) continue;
    // Still waiting just before the hand-over, done just after it.
    seconds(c.wait - 1.1);
    EXPECT_EQ(play->runningSequences(), 1u);
    seconds(0.1);
    EXPECT_EQ(play->runningSequences(), 0u);
  }
}

TEST_F(DemoStage, TwoLessonsAtOnceBothRun) {
  play->onTriggerEnter(volume("rightTurn"));
  play->onTriggerEnter(volume("speedBump"));
  EXPECT_EQ(play->runningSequences(), 2u);
  seconds(2.5);
  EXPECT_TRUE(grown("rightTurn"));
  EXPECT_TRUE(grown("speedBump"));
  // The turn lets the car go at 4.5 s, the warning sign again at 5 s.
  seconds(2.0 + 1.0 / 120.0);
  EXPECT_TRUE(path->enabled());
  EXPECT_EQ(play->runningSequences(), 1u);
  seconds(0.5);
  EXPECT_EQ(play->runningSequences(), 0u);
  EXPECT_TRUE(path->enabled());
}

TEST_F(DemoStage, TheCameraGlidesOutAndHome) {
  // Hidden beforehand, so that the lesson itself has to show it again.
  play->crossingObjects->setActive(false);
  play->onTriggerEnter(volume("stopSign"));
  seconds(1.05);
  EXPECT_LT(glm::distance(cam->position(), play->camPosition->position()), 1e-3f);
  // Cross traffic shows once the camera is on its way home.
  EXPECT_FALSE(play->crossingObjects->activeSelf());
  seconds(2.5);
  EXPECT_TRUE(play->crossingObjects->activeSelf());
  // Now 4.6 s in: the camera is home but the car is still held. It is driving again when checked
  // at 8.6 s.
  seconds(1.05);
  EXPECT_LT(glm::length(cam->localPosition()), 1e-3f);
  EXPECT_FALSE(path->enabled());
  seconds(4.0);
  EXPECT_TRUE(path->enabled());
}

TEST_F(DemoStage, PausedTimeFreezesALesson) {
  play->onTriggerEnter(volume("leftTurn"));
  seconds(0.5);
  rt.time().timeScale = 0.f;
  // Ten seconds at time scale 0 add nothing to the lesson. With 0.5 s played before and 0.55 s
  // after, the panel appears within 1.05 s of play.
  seconds(10.0);
  EXPECT_FALSE(panels["leftTurn"]->activeSelf());
  rt.time().timeScale = 1.f;
  seconds(0.55);
  EXPECT_TRUE(panels["leftTurn"]->activeSelf());
}

TEST_F(DemoStage, WalkersWalkTheirDistanceThenStand) {
  lw::GameObject& w = play->crossingObjects->child(0);
  // A quarter turn about the vertical axis points the walker along +x, so the distance walked can
  // be read from x alone.
  w.setRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
  auto& anim = w.require<lw::Animator>();
  anim.setBool("walk", true);
  seconds(2.0);
  EXPECT_NEAR(w.position().x, 0.f, 1e-4f) << "no root motion, no walking";
  anim.applyRootMotion = true;
  seconds(2.0);
  // 3 units in 2 s is 1.5 a second, so the 6 units are covered after 4 s. The ten further seconds
  // show that the walker stays there and stops its walk animation.
  EXPECT_NEAR(w.position().x, 3.f, 0.05f);
  seconds(10.0);
  EXPECT_NEAR(w.position().x, 6.f, 1e-4f);
  EXPECT_FALSE(anim.getBool("walk"));
}

// A walker going to and fro turns at either end of its leg and keeps going.
TEST_F(DemoStage, AWalkerGoingToAndFroTurnsAtTheEndsOfItsLeg) {
  auto& w = scene->create("stroller");
  w.setRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
  w.add<lw::Animator>().applyRootMotion = true;
  auto& walk = w.add<Walker>();
  walk.speed = 1.f;
  walk.distance = 4.f;
  // The walker starts 1 unit along a leg of 4, so from x = 0 the leg runs from -1 to 3. At 1 unit
  // a second it turns at 3 after 3 s, is back at -1 after 7 s, and reaches 1 again after 9 s.
  walk.startAlong = 1.f;
  walk.toAndFro = true;
  walk.walkOnStart = true;
  struct Case {
    double at;  // seconds since it set off
    float x;
  } cases[] = {{1.0, 1.f}, {3.0, 3.f}, {4.0, 2.f}, {7.0, -1.f}, {9.0, 1.f}};
  double t = 0.0;
  for (const Case& c : cases) {
    // `at` counts from the start, so only the difference from the previous case is played.
    seconds(c.at - t);
    t = c.at;
    EXPECT_NEAR(w.position().x, c.x, 0.05f) << c.at;
  }
  EXPECT_TRUE(w.require<lw::Animator>().getBool("walk"));
}

}  // namespace
