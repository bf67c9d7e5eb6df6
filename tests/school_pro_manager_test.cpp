/*
 * Plays a driving course's manager on a small scene built in code: loading a level and its demo,
 * finishing and being paid, pausing and leaving, and judging each kind of traffic rule. SetUp only
 * registers the scene builders. A test first sets saved progress or static values, and
 * `startCourse` then builds the scene and renews `mgr`, `cars`, `router` and `obj`. From there the
 * tests call the manager directly and step time to just before and just after a deadline. The
 * level number, the loaded flag and the stop-sign flag are static, so they outlive a rebuilt scene
 * and tests reset them where it matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderable.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "engine/waypoint_follower.hpp"
#include "props/rotate_around1.hpp"
#include "props/traffic_signal.hpp"
#include "school_pro/game_manager_dp.hpp"
#include "school_pro/tween_anims_dp.hpp"
#include "test_support.hpp"

namespace {

// The amounts in these texts are the ones the score uses: 30 points for a rule followed and 50 for
// a fine.
constexpr const char* kFollowed = "Traffic Rule Followed:  +30 pkt";
constexpr const char* kNotFollowed = "Traffic Rule Not Followed:  -50 pkt";
// Levels are numbered from 0, so 10 is the last one and 42 lies outside the scene.
constexpr int kLevelCount = 11;

// Stands in for the vehicle's trigger router: sequences handed to it run on
// the car, and it can act every physics step.
class TestRunner : public lw::Behaviour {
  LW_BEHAVIOUR(TestRunner)
 public:
  // May be empty, in which case the step does nothing. Tests use it to call a zone check once per
  // physics step, as a car standing in the zone would.
  std::function<void()> eachStep;
  void fixedUpdate() override {
    if (eachStep) eachStep();
  }
};

// The "School_Pro" scene in miniature: two cars on flat ground, every field
// of the manager, eleven levels, and a few rule zones.
struct SchoolPro : ::testing::Test, test::HandBuiltCourse {
  // Read once for each test, before SetUp, so the builder can spawn cars from it on each rebuild.
  std::vector<lw::VehicleSpec> specs = lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json");

  // Into the scene built last.
  gameManagerDP* mgr = nullptr;
  std::vector<lw::VehicleController*> cars;
  TestRunner* router = nullptr;  // on car 0

  // Starts no scene, because many tests have to set the selected car, the cash or the level before
  // the course reads them. The second scene gives `loadGame` somewhere to go.
  void SetUp() override {
    openRuntime();
    rt.scenes().add("School_Pro", 4, [this](lw::Scene& s) { build(s); });
    rt.scenes().add("MainManu", 1, [](lw::Scene& s) { s.create("menu"); });
  }
  // Both values are static and outlive the fixture, so a test that changed them would otherwise
  // affect the next one.
  void TearDown() override {
    lw::AdService::ram_ok = false;
    lw::MobileControls::set(lw::MobileControl::Buttons);
  }

  lw::GameObject& make(lw::Scene& s, const std::string& name, bool active = true, lw::GameObject* parent = nullptr) {
    return HandBuiltCourse::make(s, name, active, parent);
  }

  void build(lw::Scene& s) {
    // The builder runs again on each scene start. Without the two clears, the lookups and `cars`
    // would still hold pointers into the scene that is gone.
    obj.clear();
    cars.clear();
    lw::addGroundCollider(s.create("Ground"), 2000.f);
    auto& m = make(s, "manager").add<gameManagerDP>();
    mgr = &m;
    s.setManager(&m);

    m.panelInfo = &make(s, "panelInfo");
    // A scale of {0, 1, 0} is the closed state of the information and warning panels, and tests
    // compare against exactly this value after a panel closes.
    m.panelInfo->setLocalScale({0, 1, 0});
    m.warning = &make(s, "warning");
    m.warning->setLocalScale({0, 1, 0});
    make(s, "followedMark", false, m.warning);
    make(s, "brokenMark", false, m.warning);
    m.startEngineButton = &make(s, "startEngineButton");
    m.startEngineButton->add<lw::UiImage>();
    m.speedBoard = &make(s, "speedBoard", false);
    // Starts a quarter turn off, so the speed limit test can see the board turn upright.
    m.speedBoard->setLocalEuler({0, 0, 90});
    m.progressPage = &make(s, "progressPage");
    // This page is flat in height instead of width, so its closed state is {1, 0, 0}, unlike the
    // two panels above.
    m.progressPage->setLocalScale({1, 0, 0});
    m.tweenAnims = &make(s, "tweenAnims").add<tweenAnimsDP>();

    for (int i = 0; i < 2; ++i) {
      auto& v = lw::spawnVehicle(s, specs.at(static_cast<std::size_t>(i)), "car" + std::to_string(i), nullptr, true);
      v.gameObject().setLocalPosition({i * 10.f, 1.f, -600.f});
      // Both cars start hidden, so the one found active after the start is the one the manager
      // chose.
      v.gameObject().setActive(false);
      m.cars.push_back(&v.gameObject());
      cars.push_back(&v);
    }
    // The router sits on car 0, so what it runs depends on that car: hiding the car cuts short
    // sequences such as the level load. Tests that use it need car 0 to be the selected one.
    router = &cars[0]->gameObject().add<TestRunner>();

    m.followCamera = &make(s, "followCamera");
    m.followCamera->add<lw::FollowCamera>().target = m.cars[0];
    // Fills the plain object fields from one table. The flag is the state at the start of the
    // scene: only `driveCanvas` and `BGM` begin active.
    for (auto [field, name, active] : {
             std::tuple{&m.fadeImage, "fadeImage", false},
             {&m.controllerButtons, "controllerButtons", false},
             {&m.tutorialPanel, "tutorialPanel", false},
             {&m.redWarn, "redWarn", false},
             {&m.redWarnLoop, "redWarnLoop", false},
             {&m.greenWarn, "greenWarn", false},
             {&m.completePanel, "completePanel", false},
             {&m.loadingPanel, "loadingPanel", false},
             {&m.checkPointScreen, "checkPointScreen", false},
             {&m.trafficLightUi, "trafficLightUi", false},
             {&m.driveCanvas, "driveCanvas", true},
             {&m.victoeyPanel, "victoeyPanel", false},
             {&m.screenSpaceCanvas, "screenSpaceCanvas", false},
             {&m.warningPanel, "warningPanel", false},
             {&m.startbtn, "startbtn", false},
             {&m.BGM, "BGM", true},
         })
      *field = &make(s, name, active);

    m.levels = &make(s, "levels");
    m.startingPoints = &make(s, "startingPoints");
    // Level n and starting point n are found by child index, so both parents have to be filled in
    // the same order. In a level, the drive set is child 0 and starts hidden, and the demo set is
    // child 1 and starts shown.
    for (int n = 0; n < kLevelCount; ++n) {
      const std::string k = std::to_string(n);
      auto& root = make(s, "level" + k, false, m.levels);
      make(s, "drive" + k, false, &root);
      // The component gives the demo set something of its own to run the hand-over on, as
      // `AfterDemo` needs.
      make(s, "demo" + k, true, &root).add<TestRunner>();
      auto& sp = make(s, "start" + k, true, m.startingPoints);
      // Neighbouring starting points are 15 units apart, so the tolerances of 0.3 and 0.5 used
      // later cannot confuse one with the next. The quarter turn lets a test check the direction
      // as well.
      sp.setLocalPosition({n * 15.f, 0.6f, 300.f});
      sp.setLocalEuler({0, 90, 0});
    }

    for (auto [field, name] : {std::pair{&m.infoText, "infoText"},
                               {&m.warningText, "warningText"},
                               {&m.rulesFollowed, "rulesFollowed"},
                               {&m.fine, "fine"},
                               {&m.totalEarned, "totalEarned"}})
      *field = &make(s, name).add<lw::UiText>();

    auto& orbit = make(s, "orbit").add<rotateAround1>();
    orbit.manager = &m;
    orbit.rotationSpeed = 36.f;
    // Disabled until the finish, so that finding it enabled shows the orbit has begun.
    orbit.setEnabled(false);
    m.rotateAroundCam = &orbit;
    m.comSound = &make(s, "comSound").add<lw::SoundSource>();
    for (auto [field, name] : {std::pair{&m.rightIndButton, "rightIndButton"}, {&m.leftIndButton, "leftIndButton"}}) {
      auto& o = make(s, name);
      // Dimmed on purpose: the indicator test expects the buttons at full white after a refresh,
      // which they would not be by default here.
      o.add<lw::UiImage>().colour = {0.2f, 0.2f, 0.2f, 0.5f};
      *field = &o.add<lw::Animator>();
      (*field)->setEnabled(false);
    }
    m.KMHBar = &make(s, "KMHBar").add<lw::UiImage>();
    m.RPMBar = &make(s, "RPMBar").add<lw::UiImage>();
    m.mycam = &make(s, "mycam").add<lw::Camera>();
    m.engineStartSprite = "engine_start";
    m.engineOffSprite = "engine_off";

    // Rule zones.
    for (const char* name : {"stopA", "stopB"}) make(s, std::string(name) + "Sign", true, &make(s, name));
    for (const char* name : {"zebraA", "zebraB"}) {
      auto& zone = make(s, name);
      make(s, std::string(name) + "Model", true, &zone);
      // The walkers are child 1 of the zone and the model child 0. Zones lacking these children
      // serve as the broken cases.
      auto& walkers = make(s, std::string(name) + "Walkers", true, &zone);
      for (int i = 0; i < 4; ++i) {
        auto& w = make(s, std::string(name) + "Walker" + std::to_string(i), true, &walkers);
        // Root motion starts on and the follower starts disabled, the opposite of what entering
        // the crossing should leave, so both changes can be seen.
        w.add<lw::Animator>().applyRootMotion = true;
        auto& f = w.add<lw::WaypointFollower>();
        f.points = {{0, 0, 0}, {5, 0, 0}};
        f.setEnabled(false);
      }
    }
    make(s, "brokenZebra");
    // Starts inactive, so the signal's timing begins when a test activates the zone and not when
    // the scene is built.
    make(s, "lights", false).add<trafficSignal>();
    // Has neither a signal nor a child, so it serves as the broken zone for the traffic light test
    // and for the stop sign test.
    make(s, "lightsWithoutSignal");
    make(s, "finish").setLocalPosition({3, 0.6f, -590});
    make(s, "finish2").setLocalPosition({6, 0.6f, -590});
  }

  // The one frame after the start lets the new components begin before a test looks at them.
  void startCourse() {
    rt.startScene("School_Pro");
    rt.frame(test::kFrame);
  }
  bool active(const std::string& name) { return obj.at(name)->activeSelf(); }
  lw::VehicleController& car() { return *cars[0]; }
  int vibrations() { return rt.device().vibrations(); }
  const std::string& warningText() { return mgr->warningText->text; }
  const std::string& infoText() { return mgr->infoText->text; }
  lw::GameObject& level(int n) { return mgr->levels->child(n); }

  // Outcomes through the stop-sign check, which judges the stored flag.
  void followed() {
    gameManagerDP::levelCheckBool() = true;
    mgr->stopSignCheck();
  }
  void notFollowed() {
    gameManagerDP::levelCheckBool() = false;
    mgr->stopSignCheck();
  }
  // Loads level n from its zone and lets the load end.
  void loadThroughZone(int n) {
    // `loadLevel` takes no number, so the level has to be set first.
    gameManagerDP::levelNo() = n;
    mgr->loadLevel(router);
    // A load ends between 2.4 and 2.55 s, so 2.6 s lies just past its end.
    seconds(2.6);
  }
};

float angleBetween(glm::quat a, glm::quat b) {
  // q and -q are the same rotation, hence the absolute value. The `min` guards against rounding: a
  // dot product slightly above 1 would make `acos` return NaN.
  return glm::degrees(2.f * std::acos(std::min(1.f, std::fabs(glm::dot(a, b)))));
}

// ---- Scene start and level load ----

TEST_F(SchoolPro, SceneStartDrivesTheSelectedCarInTheTown) {
  struct Case {
    int index;
    int activeCar;
  } cases[] = {{1, 1}, {0, 0}, {7, 0}};  // a missing vehicle falls back to car 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Set before the start, because the car is chosen while the scene starts.
    statics().VehicleSelectionNDp_index = c.index;
    startCourse();
    EXPECT_TRUE(cars[static_cast<std::size_t>(c.activeCar)]->gameObject().activeSelf());
    // With two cars, 1 - n is the index of the other one.
    EXPECT_FALSE(cars[static_cast<std::size_t>(1 - c.activeCar)]->gameObject().activeSelf());
    EXPECT_EQ(mgr->activeCar(), &cars[static_cast<std::size_t>(c.activeCar)]->gameObject());
    EXPECT_EQ(mgr->Sound_Counter, 1);
    // No level is loaded without a zone.
    seconds(3);
    EXPECT_FALSE(active("tutorialPanel"));
    EXPECT_FALSE(active("controllerButtons"));
    for (int n = 0; n < kLevelCount; ++n) EXPECT_FALSE(level(n).activeSelf());
    EXPECT_FALSE(gameManagerDP::levelLoaded());
  }
}

TEST_F(SchoolPro, LoadLevelStagesTheLevelAndHidesTheCar) {
  startCourse();
  // These three are switched on by hand, so that finding them off later proves that the load hid
  // them.
  mgr->warningPanel->setActive(true);
  mgr->trafficLightUi->setActive(true);
  mgr->controllerButtons->setActive(true);
  rt.time().timeScale = 0.f;  // a load always runs in real play
  gameManagerDP::levelNo() = 3;
  mgr->loadLevel(router);
  EXPECT_EQ(rt.time().timeScale, 1.f);
  EXPECT_TRUE(mgr->loadingLevel());
  EXPECT_TRUE(active("fadeImage"));
  EXPECT_TRUE(car().engineRunning());

  // The stage changes at about 1 s, under the fade: nothing has moved at 0.95 s, and at 1.05 s the
  // level is shown and the car stands at its starting point.
  seconds(0.95);
  EXPECT_TRUE(active("warningPanel"));
  EXPECT_FALSE(level(3).activeSelf());
  seconds(0.1);
  EXPECT_FALSE(active("warningPanel"));
  EXPECT_FALSE(active("trafficLightUi"));
  EXPECT_FALSE(active("controllerButtons"));
  EXPECT_TRUE(active("tutorialPanel"));
  EXPECT_FALSE(active("followCamera"));
  EXPECT_TRUE(level(3).activeSelf());
  EXPECT_FALSE(level(2).activeSelf());
  const lw::GameObject& start = mgr->startingPoints->child(3);
  EXPECT_LT(glm::distance(car().gameObject().position(), start.position()), 0.3f);
  EXPECT_LT(angleBetween(car().gameObject().rotation(), start.rotation()), 2.f);

  seconds(0.6);  // 1.65 s
  EXPECT_FALSE(active("fadeImage"));
  seconds(0.75);  // 2.4 s
  EXPECT_TRUE(car().gameObject().activeSelf());
  EXPECT_FALSE(gameManagerDP::levelLoaded());
  // The load runs on the car and still ends, though it hides the car.
  seconds(0.15);
  EXPECT_FALSE(car().gameObject().activeSelf());
  EXPECT_TRUE(gameManagerDP::levelLoaded());
  EXPECT_FALSE(mgr->loadingLevel());
}

TEST_F(SchoolPro, ALoadCutShortNoLongerCountsAsLoading) {
  startCourse();
  gameManagerDP::levelNo() = 1;
  mgr->loadLevel(router);
  seconds(0.5);
  EXPECT_TRUE(mgr->loadingLevel());
  car().gameObject().setActive(false);  // the load runs on the car
  frames(1);
  // The sequence ended without reaching its last step. A flag cleared only by that last step would
  // stay set here.
  EXPECT_FALSE(mgr->loadingLevel());
  seconds(3);
  EXPECT_FALSE(gameManagerDP::levelLoaded());
  EXPECT_FALSE(level(1).activeSelf());
}

TEST_F(SchoolPro, LevelsOutsideTheSceneLoadLevelZero) {
  startCourse();
  loadThroughZone(42);
  // The number itself is corrected too, so a later restart or finish works with level 0 and not
  // with 42.
  EXPECT_EQ(gameManagerDP::levelNo(), 0);
  EXPECT_TRUE(level(0).activeSelf());
  EXPECT_TRUE(gameManagerDP::levelLoaded());
}

TEST_F(SchoolPro, TheDemoHandsTheCarBackAtTheStartWithItsEngineOff) {
  startCourse();
  loadThroughZone(2);
  // The demo starts the hand-over on its own component, inside the demo set
  // that the hand-over hides.
  auto* demo = obj.at("demo2")->get<TestRunner>();
  // Run on a component that the hand-over itself hides at about 1 s, so this also proves that the
  // steps after the hiding still take place.
  mgr->AfterDemo(demo);
  EXPECT_TRUE(active("fadeImage"));
  seconds(0.95);
  EXPECT_TRUE(active("tutorialPanel"));
  seconds(0.1);
  EXPECT_FALSE(active("tutorialPanel"));
  EXPECT_FALSE(active("trafficLightUi"));
  EXPECT_TRUE(active("followCamera"));
  EXPECT_TRUE(car().gameObject().activeSelf());
  EXPECT_TRUE(active("controllerButtons"));
  EXPECT_FALSE(active("demo2"));
  EXPECT_TRUE(active("drive2"));
  // The car is handed back with its engine off and the start button shown, so the player has to
  // start it.
  EXPECT_FALSE(car().engineRunning());
  EXPECT_TRUE(active("startbtn"));
  const lw::GameObject& start = mgr->startingPoints->child(2);
  EXPECT_LT(glm::distance(car().gameObject().position(), start.position()), 0.5f);
}

TEST_F(SchoolPro, ReloadingMidLevelReplaysItWithAFreshScore) {
  startCourse();
  loadThroughZone(4);
  mgr->skipDemo();
  seconds(1.1);
  // Both scores are made non-zero first; otherwise the zeros after the reload would prove nothing.
  notFollowed();
  followed();
  EXPECT_EQ(mgr->finePoints(), 50);
  EXPECT_EQ(mgr->rulesFollowedPoints(), 30);

  rt.loadScene("School_Pro");
  frames(2);
  EXPECT_EQ(mgr->finePoints(), 0);
  EXPECT_EQ(mgr->rulesFollowedPoints(), 0);
  // The builder leaves these buttons inactive, so the scene start has switched them on. The load
  // then hides them again when it brings up the level.
  EXPECT_TRUE(active("controllerButtons"));
  seconds(2.6);
  // No zone was entered after the reload. The static loaded flag and level number are what make
  // the new scene load level 4 by itself.
  EXPECT_TRUE(level(4).activeSelf());
  EXPECT_FALSE(car().gameObject().activeSelf());
  EXPECT_TRUE(active("tutorialPanel"));
  EXPECT_FALSE(active("controllerButtons"));
}

TEST_F(SchoolPro, ReplayLoadsTheLevelWhoseWarningWasShown) {
  startCourse();
  mgr->completedLevelWarning(2);
  EXPECT_TRUE(active("warningPanel"));
  gameManagerDP::levelNo() = 5;  // a locked zone brushed afterwards
  mgr->loadCompletedLevel();
  seconds(2.6);
  // The warning remembers its own level, so the 5 set in between is overwritten with 2 before the
  // load.
  EXPECT_EQ(gameManagerDP::levelNo(), 2);
  EXPECT_TRUE(level(2).activeSelf());
  EXPECT_FALSE(level(5).activeSelf());
  EXPECT_FALSE(active("warningPanel"));
}

TEST_F(SchoolPro, LevelTenSeesLessFarOnceLoaded) {
  struct Case {
    int level;
    float atStart, loaded;
  } cases[] = {{10, 100.f, 80.f}, {3, 1000.f, 1000.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    gameManagerDP::levelNo() = c.level;
    // The case before leaves this flag true. Without the reset, `startCourse` would begin a load
    // by itself, before the test calls for one.
    gameManagerDP::levelLoaded() = false;
    startCourse();
    EXPECT_EQ(mgr->mycam->farClip, c.atStart);
    loadThroughZone(c.level);
    EXPECT_EQ(mgr->mycam->farClip, c.loaded);
    // A restart of the loaded level starts at the scene's value again.
    startCourse();
    EXPECT_EQ(mgr->mycam->farClip, c.atStart);
    // The level counts as loaded now, so the scene start loads it again without a zone, and the
    // wait covers that load.
    seconds(2.6);
    EXPECT_EQ(mgr->mycam->farClip, c.loaded);
  }
}

// ---- Finish ----

TEST_F(SchoolPro, FinishPaysBaseAndPointsMinusFinesClamped) {
  // Earned is a base of 2000 plus 30 for each rule followed, less 50 for each fine. The first case
  // gives 2000 + 90 - 50 = 2040, and with the 100 in hand 2140. In the last two cases the cash is
  // held at the ends of int, while the page still shows the full amount earned.
  struct Case {
    int startCash;
    int followedRules, fines;
    std::int32_t cash;
    const char *rules, *fine, *earned;
  } cases[] = {
      {100, 3, 1, 2140, "90", "50", "2040"},
      {0, 0, 50, -500, "0", "2500", "-500"},
      {INT_MAX - 10, 0, 0, INT_MAX, "0", "0", "2000"},
      {INT_MIN + 100, 0, 50, INT_MIN, "0", "2500", "-500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.earned);
    ProgressStore::SetInt(keys::TotalCash, c.startCash);
    // A level is paid only once per scene, so each case needs a scene of its own.
    startCourse();
    for (int i = 0; i < c.followedRules; ++i) followed();
    for (int i = 0; i < c.fines; ++i) notFollowed();
    mgr->finishLevel(obj.at("finish"), router);
    EXPECT_EQ(progress::totalCash(), c.cash);
    EXPECT_EQ(mgr->rulesFollowed->text, c.rules);
    EXPECT_EQ(mgr->fine->text, c.fine);
    EXPECT_EQ(mgr->totalEarned->text, c.earned);
  }
}

TEST_F(SchoolPro, FinishMarksTheLevelDoneAndOpensTheNextInOrder) {
  // Finishing at or above the open level raises `levels` by one and no further: from 2, finishing
  // level 4 opens level 3. Finishing below it changes nothing.
  struct Case {
    const char* what;
    int levels, level, levelsAfter;
  } cases[] = {
      {"replay below", 5, 2, 5},
      {"the open level", 2, 2, 3},
      {"above the open level", 2, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    progress::setLevels(c.levels);
    gameManagerDP::levelNo() = c.level;
    startCourse();
    // Cleared after the start, so that only writes made by the finish are examined.
    trace.clear();
    mgr->finishLevel(obj.at("finish"), router);
    // Despite its name, `levelLocked` is true here for a level that has been completed: the finish
    // writes 1 to its key.
    EXPECT_TRUE(progress::levelLocked(c.level));
    EXPECT_EQ(progress::levels(), c.levelsAfter);
    // The completion key is written before "levels".
    std::vector<std::string> writes;
    for (const std::string& line : trace)
      if (line.find(" store set ") != std::string::npos) writes.push_back(line.substr(line.find("set ")));
    const std::string lock = "set " + keys::levelLock(c.level) + " 1";
    // The trace is checked besides the stored value, because the first case already set the key of
    // level 2 and the second would pass without writing anything.
    ASSERT_FALSE(writes.empty());
    auto lockAt = std::find(writes.begin(), writes.end(), lock);
    ASSERT_NE(lockAt, writes.end());
    // The blank after the key keeps out other keys that merely begin with the same letters.
    auto levelsAt = std::find_if(writes.begin(), writes.end(), [](const std::string& w) { return w.rfind("set levels ", 0) == 0; });
    if (c.levels != c.levelsAfter) {
      EXPECT_LT(lockAt, levelsAt);
    } else {
      // When the number does not change, it is not written at all.
      EXPECT_EQ(levelsAt, writes.end());
    }
  }
}

TEST_F(SchoolPro, FinishOrbitsShowsVictoryThenTheCompletePanelAfterElevenSeconds) {
  gameManagerDP::levelNo() = 3;
  startCourse();
  loadThroughZone(3);
  mgr->skipDemo();
  seconds(1.1);
  // The hand-over left the engine off, so it is started here to let the finish be seen stopping
  // it. The orbit mode below is set for the same reason.
  car().setEngineRunning(true);
  auto& cam = *mgr->followCamera->get<lw::FollowCamera>();
  cam.mode = lw::FollowCamera::Mode::Orbit;
  lw::GameObject& finish = *obj.at("finish");
  // The car now stands at starting point 3, far from where the finish was built, so the finish is
  // moved close to it.
  finish.setPosition(car().gameObject().position() + glm::vec3(4, 0, 6));
  const glm::vec3 goal = finish.position();

  mgr->finishLevel(&finish, router);
  EXPECT_FALSE(car().engineRunning());
  EXPECT_EQ(car().body()->drag, 3.f);
  EXPECT_TRUE(active("greenWarn"));
  EXPECT_FALSE(active("controllerButtons"));
  EXPECT_FALSE(finish.activeSelf());
  EXPECT_EQ(cam.mode, lw::FollowCamera::Mode::Chase);
  EXPECT_TRUE(gameManagerDP::levelLoaded()) << "loaded until the end";

  seconds(1.05);
  const glm::vec3 p = car().gameObject().position();
  // Only x and z are compared, since the height of the car depends on the ground and its
  // suspension.
  EXPECT_LT(glm::distance(glm::vec2(p.x, p.z), glm::vec2(goal.x, goal.z)), 0.5f);
  EXPECT_EQ(mgr->comSound->timesPlayed(), 1);
  EXPECT_FALSE(cam.enabled());
  EXPECT_TRUE(mgr->rotateAroundCam->enabled());

  // The remaining steps are checked 0.05 s either side of 6 s, when victory replaces the driving
  // view, and of 11 s, when the complete panel replaces victory.
  seconds(4.9);  // 5.95 s
  EXPECT_TRUE(active("driveCanvas"));
  EXPECT_TRUE(active("followCamera"));
  seconds(0.1);
  EXPECT_FALSE(active("driveCanvas"));
  EXPECT_TRUE(active("screenSpaceCanvas"));
  EXPECT_TRUE(active("victoeyPanel"));
  EXPECT_FALSE(active("followCamera"));

  seconds(4.9);  // 10.95 s
  EXPECT_TRUE(active("victoeyPanel"));
  EXPECT_FALSE(active("completePanel"));
  // The analytics event goes out with the complete panel, so there is none just before it.
  EXPECT_TRUE(rt.analytics().sent().empty());
  seconds(0.1);
  EXPECT_FALSE(active("victoeyPanel"));
  EXPECT_TRUE(active("completePanel"));
  EXPECT_FALSE(gameManagerDP::levelLoaded());
  EXPECT_EQ(rt.analytics().sent(), std::vector<std::string>{"PARKING_TWO=3"});
}

TEST_F(SchoolPro, ALevelIsPaidOncePerScene) {
  startCourse();
  mgr->finishLevel(obj.at("finish"), router);
  // The second finish falls while the first is still playing out. It neither pays nor hides its
  // object, which is why `finish2` is still active at the end.
  seconds(0.5);
  mgr->finishLevel(obj.at("finish2"), router);
  seconds(12);
  EXPECT_EQ(progress::totalCash(), 2000);
  EXPECT_TRUE(active("finish2"));
  EXPECT_EQ(rt.analytics().sent().size(), 1u);
}

// ---- Pause, leaving, checkpoints, page ----

TEST_F(SchoolPro, PauseFreezesEveryWaitAndMutesUntilResume) {
  startCourse();
  // Any level other than 0 and 1 will do: it shows that `resume` sets full volume and does not
  // bring back the earlier value.
  rt.audio().setMasterVolume(0.7f);
  // Starts three waits of different lengths, about 1 s, 5 s and 11 s, so that one pause can be
  // checked against all of them.
  mgr->finishLevel(obj.at("finish"), router);
  notFollowed();
  mgr->checkpoints();
  seconds(0.5);
  mgr->pause();
  EXPECT_EQ(rt.time().timeScale, 0.f);
  EXPECT_EQ(rt.audio().masterVolume(), 0.f);
  // Thirty seconds is longer than the longest wait, so a wait that ignored the pause would have
  // ended by now.
  seconds(30);
  EXPECT_TRUE(active("checkPointScreen"));
  EXPECT_TRUE(active("redWarn"));
  EXPECT_EQ(mgr->comSound->timesPlayed(), 0);
  EXPECT_FALSE(active("completePanel"));

  mgr->resume();
  EXPECT_EQ(rt.time().timeScale, 1.f);
  EXPECT_EQ(rt.audio().masterVolume(), 1.f);
  seconds(0.65);  // 1.15 s of play
  EXPECT_FALSE(active("checkPointScreen"));
  EXPECT_EQ(mgr->comSound->timesPlayed(), 1);
  seconds(3.9);  // 5.05 s
  EXPECT_FALSE(active("redWarn"));
  seconds(6);  // 11.05 s
  EXPECT_TRUE(active("completePanel"));
}

TEST_F(SchoolPro, LeavingTheSceneHappensOnceAfterFourSeconds) {
  startCourse();
  mgr->pause();
  mgr->call("loadGame", std::string("MainManu"));
  // Time has to run again when leaving a paused course, as the four seconds before the change are
  // waited out in play time.
  EXPECT_EQ(rt.time().timeScale, 1.f);
  EXPECT_EQ(rt.audio().masterVolume(), 1.f);
  EXPECT_FALSE(active("driveCanvas"));
  EXPECT_TRUE(active("screenSpaceCanvas"));
  EXPECT_FALSE(active("followCamera"));
  EXPECT_TRUE(active("loadingPanel"));
  seconds(1);
  // A second control pressed during the wait is ignored altogether.
  rt.audio().setMasterVolume(0.25f);
  trace.clear();
  mgr->loadGame("School_Pro");
  EXPECT_EQ(rt.audio().masterVolume(), 0.25f);
  // With the second already played this makes 3.9 s, and the next step goes past 4 s.
  seconds(2.9);
  EXPECT_EQ(rt.scene()->name(), "School_Pro");
  seconds(0.2);
  EXPECT_EQ(rt.scene()->name(), "MainManu");
  seconds(5);
  EXPECT_EQ(rt.scene()->name(), "MainManu");
  // The trace was cleared after the first request, so a single scene line means that the second
  // request added no change of its own.
  const auto changes = std::count_if(trace.begin(), trace.end(),
                                     [](const std::string& l) { return l.find(" scene ") != std::string::npos; });
  EXPECT_EQ(changes, 1);
}

TEST_F(SchoolPro, CheckpointBannerShowsForOnePointOneSeconds) {
  startCourse();
  mgr->checkpoints();
  EXPECT_TRUE(active("checkPointScreen"));
  seconds(1.05);
  EXPECT_TRUE(active("checkPointScreen"));
  seconds(0.1);
  EXPECT_FALSE(active("checkPointScreen"));
}

TEST_F(SchoolPro, ProgressPageOpensOverAFrozenCourseAndClosesWithoutFreezing) {
  startCourse();
  mgr->progressPage->setActive(false);
  mgr->pause();
  mgr->progresspage();
  EXPECT_TRUE(active("progressPage"));
  // The opening runs time again even from a pause, because the page could not grow on a frozen
  // clock. Time and sound stop only once the page is fully open.
  EXPECT_EQ(rt.time().timeScale, 1.f);
  seconds(1.1);
  EXPECT_EQ(mgr->progressPage->localScale(), glm::vec3(1.f));
  EXPECT_EQ(rt.time().timeScale, 0.f);
  EXPECT_EQ(rt.audio().masterVolume(), 0.f);

  // Closing half-way through an opening drops the opening's pause.
  mgr->progresspage();
  seconds(0.5);
  // Half a second in, the opening's own pause is still to come. If it were not dropped, it would
  // freeze time in the middle of the closing.
  mgr->progressout();
  seconds(1.1);
  EXPECT_EQ(rt.time().timeScale, 1.f);
  EXPECT_FALSE(active("progressPage"));
  EXPECT_EQ(mgr->progressPage->localScale(), glm::vec3(1.f, 0.f, 0.f));
}

// ---- Small controls ----

TEST_F(SchoolPro, ControlsToggleAndSwap) {
  startCourse();
  mgr->controlChange();
  EXPECT_EQ(lw::MobileControls::setting(), lw::MobileControl::SteeringWheel);
  mgr->controlChange();
  EXPECT_EQ(lw::MobileControls::setting(), lw::MobileControl::Buttons);

  mgr->Bgm_Ctrl();
  EXPECT_FALSE(active("BGM"));
  EXPECT_EQ(mgr->Sound_Counter, 0);
  mgr->Bgm_Ctrl();
  EXPECT_TRUE(active("BGM"));
  EXPECT_EQ(mgr->Sound_Counter, 1);
  // Only 0 and 1 are treated as states to switch between. With another count, the music and the
  // counter both stay as they are.
  mgr->Sound_Counter = 2;
  mgr->Bgm_Ctrl();
  EXPECT_TRUE(active("BGM"));
  EXPECT_EQ(mgr->Sound_Counter, 2);

  auto& picture = mgr->startEngineButton->get<lw::UiImage>()->picture;
  mgr->startEngine();
  EXPECT_EQ(picture, "engine_off");
  EXPECT_FALSE(car().engineRunning());
  mgr->offEngine();
  EXPECT_EQ(picture, "engine_start");

  car().body()->drag = 5.f;
  mgr->dragOff();
  EXPECT_EQ(car().body()->drag, 0.01f);
}

TEST_F(SchoolPro, AdsFollowTheAdFlag) {
  startCourse();
  mgr->ads();
  mgr->resume();
  // With the flag off, neither operation reaches the ad service. The same two calls are then
  // repeated with it on.
  EXPECT_TRUE(rt.ads().calls().empty());
  lw::AdService::ram_ok = true;
  mgr->ads();
  mgr->resume();
  EXPECT_EQ(rt.ads().calls(), (std::vector<std::string>{"interstitial", "hide top-left", "banner top"}));
}

TEST_F(SchoolPro, GaugesFollowSpeedAndEngineSpeed) {
  startCourse();
  car().holdSpeed(40.f);
  seconds(0.5);
  // The speed bar is full at 80 km/h, so 40 fills half of it and 120 is held at 1. The engine
  // speed bar is full at 8100 rpm.
  EXPECT_NEAR(mgr->KMHBar->fillAmount, car().speedKmh() / 80.f, 1e-4);
  EXPECT_NEAR(mgr->KMHBar->fillAmount, 0.5f, 0.02f);
  EXPECT_NEAR(mgr->RPMBar->fillAmount, std::min(1.f, car().rpm() / 8100.f), 1e-4);
  car().holdSpeed(120.f);
  seconds(0.5);
  EXPECT_EQ(mgr->KMHBar->fillAmount, 1.f);
}

TEST_F(SchoolPro, ButtonsAndScriptsReachEveryOperationByName) {
  startCourse();
  // Buttons and scripts find operations by these strings, so renaming one, even `instuction`,
  // breaks them although the code still compiles.
  for (const char* name :
       {"loadLevel", "AfterDemo", "finishLevel", "levelsUnlock", "checkpoints", "loadCompletedLevel", "skipDemo",
        "loadGame", "startEngine", "offEngine", "dragOff", "pause", "resume", "ads", "progresspage", "progressout",
        "progressPageFalse", "controlChange", "Bgm_Ctrl", "instuction", "indicatorCheck", "indicatorsUi",
        "stopCheckStay", "stopSignCheck", "trafficLightsIn", "trafficLightsOut", "speedLimitIn", "checkSpeed",
        "zebraCrossingIn", "zebraCrossingOut", "speedBump"})
    EXPECT_TRUE(mgr->actions().has(name)) << name;
  // Given a name instead of an object, the operation has to find the finish itself; the payment
  // proves that it did.
  mgr->call("finishLevel", std::string("finish"));
  EXPECT_EQ(progress::totalCash(), 2000);
}

// ---- Rule outcomes ----

TEST_F(SchoolPro, OutcomesScoreShowTheirMarkAndClose) {
  struct Case {
    bool followedRule;
    const char* text;
    const char* overlay;
    double shown;
    int points, fines, vibrations;
  } cases[] = {{true, kFollowed, "greenWarn", 3.0, 30, 0, 0}, {false, kNotFollowed, "redWarn", 5.0, 0, 50, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    startCourse();
    // The device goes on counting from one scene to the next, so only the difference belongs to
    // this case.
    const int before = vibrations();
    c.followedRule ? followed() : notFollowed();
    EXPECT_EQ(warningText(), c.text);
    EXPECT_EQ(mgr->rulesFollowedPoints(), c.points);
    EXPECT_EQ(mgr->finePoints(), c.fines);
    EXPECT_EQ(vibrations() - before, c.vibrations);
    EXPECT_EQ(active("followedMark"), c.followedRule);
    EXPECT_EQ(active("brokenMark"), !c.followedRule);
    EXPECT_TRUE(active(c.overlay));
    seconds(1.1);
    EXPECT_EQ(mgr->warning->localScale(), glm::vec3(1.f));
    // Leads to 0.05 s before the end of the overlay: for a followed rule 1.1 + 1.85 = 2.95 s of 3.
    // The next step goes 0.05 s past it.
    seconds(c.shown - 1.15);
    EXPECT_TRUE(active(c.overlay));
    seconds(0.1);
    EXPECT_FALSE(active(c.overlay));
    seconds(1.1);
    EXPECT_EQ(mgr->warning->localScale(), glm::vec3(0.f, 1.f, 0.f));
    // A closed warning is only scaled flat; its object stays active and can be opened again.
    EXPECT_TRUE(active("warning"));
  }
}

TEST_F(SchoolPro, OverlappingOutcomesShowTheLaterTextAndCloseAtTheFirstEnd) {
  struct Case {
    // A followed rule is shown for 3 s and a broken one for 5 s, and the second begins 1 s after
    // the first. The panel closes at the earlier end: for broken then followed, the first would
    // end 4 s later and the second 3 s later, hence 3.0.
    bool first, second;  // followed?
    double closesAfter;  // seconds after the second outcome began
  } cases[] = {{true, false, 2.0}, {false, false, 4.0}, {true, true, 2.0}, {false, true, 3.0}};
  auto outcome = [this](bool f) { f ? followed() : notFollowed(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    startCourse();
    outcome(c.first);
    seconds(1);
    outcome(c.second);
    EXPECT_EQ(warningText(), c.second ? kFollowed : kNotFollowed);
    EXPECT_EQ(active("followedMark"), c.second);
    EXPECT_EQ(active("brokenMark"), !c.second);
    seconds(c.closesAfter - 0.05);
    EXPECT_EQ(mgr->warning->localScale(), glm::vec3(1.f));
    seconds(1.15);
    EXPECT_EQ(mgr->warning->localScale(), glm::vec3(0.f, 1.f, 0.f));
    EXPECT_EQ(warningText(), c.second ? kFollowed : kNotFollowed);
    // The flags add up as 0 or 1, so both scores count each outcome even though only the later
    // text is shown.
    EXPECT_EQ(mgr->rulesFollowedPoints(), 30 * (c.first + c.second));
    EXPECT_EQ(mgr->finePoints(), 50 * (!c.first + !c.second));
  }
}

TEST_F(SchoolPro, InstructionFillsAndOpensTheInfoPanel) {
  startCourse();
  // Hidden beforehand, so that the instruction has to activate the panel as well as grow it.
  mgr->panelInfo->setActive(false);
  mgr->instuction("Slow down speed.");
  EXPECT_EQ(infoText(), "Slow down speed.");
  EXPECT_TRUE(active("panelInfo"));
  seconds(1.1);
  EXPECT_EQ(mgr->panelInfo->localScale(), glm::vec3(1.f));
}

// ---- Indicators ----

TEST_F(SchoolPro, TurnsAreJudgedByTheIndicatorOnLeaving) {
  using lw::Indicator;
  // Only the exact indicator passes, so all lights flashing is fined for a turn. A correct turn
  // switches the indicator off, and a wrong one leaves it as it was. The value "up" is not judged
  // and gives neither points nor a fine.
  struct Case {
    const char* caseVal;
    Indicator state;
    int points, fines;
    Indicator after;
    const char* info;
    bool rightBlinks, leftBlinks;
  } cases[] = {
      {"right", Indicator::Right, 30, 0, Indicator::Off, "Use right indicator to turn right.", false, false},
      {"right", Indicator::All, 0, 50, Indicator::All, "Use right indicator to turn right.", false, false},
      {"right", Indicator::Left, 0, 50, Indicator::Left, "Use right indicator to turn right.", false, true},
      {"left", Indicator::Left, 30, 0, Indicator::Off, "Use left indicator to turn left.", false, false},
      {"left", Indicator::Right, 0, 50, Indicator::Right, "Now you can take uTurn", true, false},
      {"up", Indicator::Left, 0, 0, Indicator::Left, "Now you can take uTurn", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caseVal) + " " + std::to_string(static_cast<int>(c.state)));
    startCourse();
    // Both buttons blink at first, so the refresh after the check has to stop those that do not
    // match the car. With all lights on, neither button blinks.
    mgr->rightIndButton->setEnabled(true);
    mgr->leftIndButton->setEnabled(true);
    // For a left turn the panel opens with another text on purpose: the expected column shows that
    // only a correct left turn replaces it.
    mgr->instuction(c.caseVal == std::string("right") ? "Use right indicator to turn right." : "Now you can take uTurn");
    seconds(1.1);
    car().setIndicator(c.state);
    mgr->indicatorCheck(c.caseVal, router);
    EXPECT_EQ(mgr->rulesFollowedPoints(), c.points);
    EXPECT_EQ(mgr->finePoints(), c.fines);
    EXPECT_EQ(car().indicator(), c.after);
    EXPECT_EQ(infoText(), c.info);
    seconds(1.1);
    EXPECT_EQ(mgr->panelInfo->localScale(), glm::vec3(0.f, 1.f, 0.f));
    EXPECT_EQ(mgr->rightIndButton->enabled(), c.rightBlinks);
    EXPECT_EQ(mgr->leftIndButton->enabled(), c.leftBlinks);
    for (auto* b : {mgr->rightIndButton, mgr->leftIndButton})
      EXPECT_EQ(b->gameObject().get<lw::UiImage>()->colour, glm::vec4(1.f));
  }
}

TEST_F(SchoolPro, IndicatorButtonsRefreshAfterAFifthOfASecond) {
  startCourse();
  car().setIndicator(lw::Indicator::Right);
  mgr->indicatorsUi();
  // Looks at 0.15 s and at 0.25 s, either side of the 0.2 s delay.
  seconds(0.15);
  EXPECT_FALSE(mgr->rightIndButton->enabled());
  seconds(0.1);
  EXPECT_TRUE(mgr->rightIndButton->enabled());
  EXPECT_FALSE(mgr->leftIndButton->enabled());
}

// ---- Stop sign ----

TEST_F(SchoolPro, StopSignPassesAtTwoKmhAndFinesAtThree) {
  struct Case {
    float kmh;
    bool passes;
  } cases[] = {{0.f, true}, {2.f, true}, {3.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kmh);
    startCourse();
    lw::GameObject& zone = *obj.at("stopA");
    mgr->instuction("Stop vehicle completly when you see a stop sign.");
    seconds(1.1);
    // Cleared so that a pass can come only from the check inside the zone and not from an earlier
    // case.
    gameManagerDP::levelCheckBool() = false;
    if (c.kmh > 0.f) car().holdSpeed(c.kmh);
    frames(3);
    // One physics step inside the zone at that speed.
    router->eachStep = [&] {
      mgr->stopCheckStay(&zone);
      router->eachStep = nullptr;
    };
    frames(2);
    // Passing no value releases the held speed, so the car is no longer driven at it while the
    // sign turns.
    car().holdSpeed(std::nullopt);
    seconds(1.1);
    // The pose the sign turns to when the stop is accepted. Only a pass turns the sign and closes
    // the instruction; a car that is too fast leaves both alone.
    const float angle = angleBetween(zone.child(0).rotation(), glm::quat(glm::radians(glm::vec3(-90, 0, 180))));
    EXPECT_EQ(angle < 1.f, c.passes);
    EXPECT_EQ(mgr->panelInfo->localScale().x == 0.f, c.passes);
    mgr->stopSignCheck();
    EXPECT_EQ(mgr->rulesFollowedPoints(), c.passes ? 30 : 0);
    EXPECT_EQ(mgr->finePoints(), c.passes ? 0 : 50);
  }
}

TEST_F(SchoolPro, ASecondStopSignPassesWithoutTurningOrClosing) {
  startCourse();
  mgr->stopCheckStay(obj.at("stopA"));
  mgr->stopSignCheck();
  // Reset after the first sign, so the second pass has to set the flag again. The points then show
  // that it did: twice 30 makes 60.
  gameManagerDP::levelCheckBool() = false;
  mgr->instuction("Stop vehicle completly when you see a stop sign.");
  seconds(1.1);
  lw::GameObject& sign = *obj.at("stopBSign");
  const glm::quat before = sign.rotation();
  mgr->stopCheckStay(obj.at("stopB"));
  seconds(1.1);
  EXPECT_EQ(sign.rotation(), before);
  EXPECT_EQ(mgr->panelInfo->localScale(), glm::vec3(1.f));
  mgr->stopSignCheck();
  EXPECT_EQ(mgr->rulesFollowedPoints(), 60);
}

TEST_F(SchoolPro, AStopZoneWithoutItsSignGivesNoOutcome) {
  startCourse();
  // The zone has no child to serve as its sign, so the check throws. The leaving check after it
  // must not judge a flag left over from before, and it skips one outcome only.
  EXPECT_THROW(mgr->stopCheckStay(obj.at("lightsWithoutSignal")), lw::CheckedError);
  mgr->stopSignCheck();
  EXPECT_EQ(mgr->rulesFollowedPoints(), 0);
  EXPECT_EQ(mgr->finePoints(), 0);
  // The next stop sign is judged as usual.
  gameManagerDP::levelCheckBool() = false;
  mgr->stopSignCheck();
  EXPECT_EQ(mgr->finePoints(), 50);
}

// ---- Traffic lights ----

TEST_F(SchoolPro, TrafficLightsPassOnlyOnGreen) {
  struct Case {
    double leaveAt;  // after the signal was enabled
    bool passes;
  } cases[] = {{2.0, false}, {6.0, false}, {12.0, true}, {22.5, true}, {23.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaveAt);
    startCourse();
    lw::GameObject& zone = *obj.at("lights");
    // Starts the signal's timing. The scene is rebuilt for each case, so `leaveAt` counts from the
    // beginning of the signal's cycle.
    zone.setActive(true);
    mgr->trafficLightsIn(router);
    EXPECT_EQ(infoText(), "When traffic lights green then you will go.");
    EXPECT_TRUE(active("panelInfo"));
    EXPECT_TRUE(active("trafficLightUi"));
    // The leaving times lie around the green phase: not yet green at 6 s, green at 12 s and 22.5
    // s, and over by 23.5 s.
    seconds(c.leaveAt);
    mgr->trafficLightsOut(&zone);
    EXPECT_FALSE(active("trafficLightUi"));
    EXPECT_EQ(mgr->rulesFollowedPoints(), c.passes ? 30 : 0);
    EXPECT_EQ(mgr->finePoints(), c.passes ? 0 : 50);
  }
}

TEST_F(SchoolPro, ALightZoneWithoutASignalGivesNoOutcome) {
  startCourse();
  mgr->trafficLightsIn(router);
  EXPECT_THROW(mgr->trafficLightsOut(obj.at("lightsWithoutSignal")), lw::CheckedError);
  // The display is taken down before the missing signal raises the error, so it does not stay on
  // the screen.
  EXPECT_FALSE(active("trafficLightUi"));
  seconds(0.5);
  EXPECT_EQ(mgr->rulesFollowedPoints() + mgr->finePoints(), 0);
}

// ---- Speed limit ----

TEST_F(SchoolPro, SpeedLimitShowsItsBoardAndClosesTheInstructionAfterFourSeconds) {
  startCourse();
  mgr->speedLimitIn(router);
  EXPECT_TRUE(active("speedBoard"));
  EXPECT_EQ(infoText(), "Do not go Above speed limit.");
  seconds(2.1);
  EXPECT_LT(angleBetween(mgr->speedBoard->rotation(), glm::quat(1, 0, 0, 0)), 0.01f);
  EXPECT_EQ(mgr->panelInfo->localScale(), glm::vec3(1.f));
  // Now 5.1 s in: the instruction begins to close at 4 s and needs about a second to do so, while
  // the board stays up.
  seconds(3);
  EXPECT_EQ(mgr->panelInfo->localScale(), glm::vec3(0.f, 1.f, 0.f));
  EXPECT_TRUE(active("speedBoard"));
}

// A speed held from `at` seconds after entering the zone.
struct SpeedPlan {
  double at;
  float kmh;
};

TEST_F(SchoolPro, SpeedingIsFinedSixSecondsAfterTheOverlayAndAtMostEveryFourteen) {
  struct Case {
    const char* what;
    // The first entry is the speed on entering, and later ones replace it at their time.
    std::vector<SpeedPlan> plan;
    double until;
    std::vector<double> fines;
  } cases[] = {
      {"steady 60", {{0, 60.f}}, 40.0, {6.0, 20.0, 34.0}},
      {"braked to 40 within 2 s", {{0, 60.f}, {1.5, 40.f}}, 15.0, {}},
      {"braked then fast again at 5 s", {{0, 60.f}, {1.5, 40.f}, {4.5, 60.f}}, 12.0, {6.0}},
      {"at the limit", {{0, 50.f}}, 15.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startCourse();
    car().holdSpeed(c.plan[0].kmh);
    // Lets the car settle at the held speed before the zone's time starts counting.
    frames(5);
    const double t0 = rt.time().time;
    router->eachStep = [this] { mgr->checkSpeed(router); };
    std::vector<double> fines;
    // Entry 0 is already in force, so the loop begins with the next change.
    std::size_t next = 1;
    bool overlayOut = true;
    int seen = vibrations();
    while (rt.time().time - t0 < c.until) {
      if (next < c.plan.size() && rt.time().time - t0 >= c.plan[next].at) car().holdSpeed(c.plan[next++].kmh);
      frames(1);
      // A fine makes the device vibrate once, so a changed count marks the moment of a fine
      // without asking the manager.
      if (vibrations() != seen) {
        seen = vibrations();
        fines.push_back(rt.time().time - t0);
      }
      // Looked at between the braking at 1.5 s and the renewed speeding at 4.5 s; the last frame
      // of that span decides.
      if (rt.time().time - t0 > 2.5 && rt.time().time - t0 < 4.0) overlayOut = !active("redWarnLoop");
    }
    router->eachStep = nullptr;
    ASSERT_EQ(fines.size(), c.fines.size());
    // Steady speeding is fined at 6, 20 and 34 s, which is 14 s apart. Being fast again at 4.5 s
    // still leads to a fine at 6 s, counted from the first speeding. Exactly 50 km/h is within the
    // limit.
    for (std::size_t i = 0; i < fines.size(); ++i) EXPECT_NEAR(fines[i], c.fines[i], 0.1) << "fine " << i;
    EXPECT_EQ(mgr->finePoints(), 50 * static_cast<int>(c.fines.size()));
    if (c.plan.size() > 1) {
      EXPECT_TRUE(overlayOut) << "slowing down puts the overlay out";
    }
  }
}

TEST_F(SchoolPro, SpeedingLightsTheLoopingOverlayAtOnceAndPutsItOutForTheFine) {
  startCourse();
  car().holdSpeed(60.f);
  frames(5);
  router->eachStep = [this] { mgr->checkSpeed(router); };
  frames(2);
  EXPECT_TRUE(active("redWarnLoop"));
  // About 4.93 s with the two frames before, and the next step leads to about 5.13 s. The overlay
  // goes out at around 5 s, a second before the fine.
  seconds(4.9);
  EXPECT_TRUE(active("redWarnLoop"));
  seconds(0.2);
  EXPECT_FALSE(active("redWarnLoop"));
  router->eachStep = nullptr;
}

// ---- Zebra crossing ----

TEST_F(SchoolPro, ZebraCrossingPassesOnlyAfterTheWalkersHadTwentySeconds) {
  struct Case {
    double leaveAt;
    bool passes;
  } cases[] = {{19.0, false}, {21.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaveAt);
    startCourse();
    lw::GameObject& zone = *obj.at("zebraA");
    mgr->zebraCrossingIn(&zone, router);
    EXPECT_EQ(infoText(), "Wait for the people to cross.");
    for (int i = 0; i < 4; ++i) {
      lw::GameObject& w = *obj.at("zebraAWalker" + std::to_string(i));
      // The waypoint follower moves the walkers here, so root motion is switched off; otherwise
      // the animation would move them as well.
      EXPECT_FALSE(w.get<lw::Animator>()->applyRootMotion);
      EXPECT_TRUE(w.get<lw::Animator>()->getBool("walk"));
      EXPECT_TRUE(w.get<lw::WaypointFollower>()->enabled());
    }
    // Leaving at 19 s is fined and at 21 s it passes, either side of the 20 s the walkers are
    // given.
    seconds(c.leaveAt);
    mgr->zebraCrossingOut();
    EXPECT_EQ(mgr->rulesFollowedPoints(), c.passes ? 30 : 0);
    EXPECT_EQ(mgr->finePoints(), c.passes ? 0 : 50);
    const float angle = angleBetween(obj.at("zebraAModel")->rotation(), glm::quat(glm::radians(glm::vec3(-90, 0, 0))));
    // The model is tipped over only once the crossing has been waited out.
    EXPECT_EQ(angle < 1.f, c.passes);
  }
}

TEST_F(SchoolPro, AWaitAtAnEarlierCrossingDoesNotCarryOver) {
  startCourse();
  mgr->zebraCrossingIn(obj.at("zebraA"), router);
  seconds(5);
  mgr->zebraCrossingOut();  // left early: a fine
  seconds(1);
  mgr->zebraCrossingIn(obj.at("zebraB"), router);
  // 22 s have passed since the first crossing was entered but only 16 s at this one, so a wait
  // still running from the first would wrongly grant a pass. Both crossings are fined, which makes
  // 100.
  seconds(16);  // the first crossing's 20 s are over, this one's are not
  mgr->zebraCrossingOut();
  EXPECT_EQ(mgr->finePoints(), 100);
  EXPECT_EQ(mgr->rulesFollowedPoints(), 0);
}

TEST_F(SchoolPro, AZebraZoneWithoutWalkersGivesNoOutcome) {
  startCourse();
  mgr->zebraCrossingIn(obj.at("brokenZebra"), router);
  // Long enough for a proper crossing to pass, so the missing outcome is due to the missing
  // walkers and not to leaving early.
  seconds(21);
  mgr->zebraCrossingOut();
  EXPECT_EQ(mgr->rulesFollowedPoints() + mgr->finePoints(), 0);
}

// ---- Speed bump ----

TEST_F(SchoolPro, SpeedBumpPassesBelowTwentyKmh) {
  struct Case {
    // 19.5 and 20.5 km/h lie close to either side of the limit of 20. At 0 no speed is held and
    // the car simply stands.
    float kmh;
    bool passes;
  } cases[] = {{0.f, true}, {19.5f, true}, {20.5f, false}, {35.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kmh);
    startCourse();
    mgr->instuction("Slow down speed.");
    seconds(1.1);
    if (c.kmh > 0.f) car().holdSpeed(c.kmh);
    frames(5);
    mgr->speedBump();
    EXPECT_EQ(mgr->rulesFollowedPoints(), c.passes ? 30 : 0);
    EXPECT_EQ(mgr->finePoints(), c.passes ? 0 : 50);
    seconds(1.1);
    // The instruction closes whether the bump was passed or fined, unlike at a stop sign, where
    // only a pass closes it.
    EXPECT_EQ(mgr->panelInfo->localScale(), glm::vec3(0.f, 1.f, 0.f));
  }
}

}  // namespace
