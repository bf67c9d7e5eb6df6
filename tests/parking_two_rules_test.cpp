// The rules of the second parking course: its manager (Gamemanager1Dp), the
// handler on each car (Player1DP) and its level picker (Levels2DP), on a
// course built by hand: flat ground, four cars with their handlers, one
// layout root, start object, fireworks and celebration per level, and the
// bay, marker and obstacle a test asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/audio.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/services/device.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "parking/gamemanager1_dp.hpp"
#include "parking/level_selection_dp.hpp"
#include "parking/levels2_dp.hpp"
#include "parking/player1_dp.hpp"
#include "test_support.hpp"

namespace {

using PS = ProgressStore;
using Outcome = Gamemanager1Dp::Outcome;

// The fixture registers its own build function under this name, so Restart, Next and the level
// picker, which load the course by name, all come back to the hand-built scene.
constexpr const char* kCourse = "GamePlay 1";
constexpr int kCars = 4;

// Where the scene leaves each car before the manager starts.
glm::vec3 scenePlace(int car) { return {-60.f + 7.f * static_cast<float>(car), 0.6f, -70.f}; }

// Opens a runtime for each test and builds the course whenever its scene starts. The level count
// and the three flags are read during that build, so a test sets them before startCourse. The
// manager and car pointers are renewed by each build.
struct ParkingTwoRules : ::testing::Test, test::HandBuiltCourse {
  int levelCount = 15;
  bool withBay = false, withMarker = false, withObstacle = false;
  Gamemanager1Dp* gm = nullptr;
  std::vector<lw::VehicleController*> cars;
  // Restart and Next load a scene of the same name, so the name cannot show that anything
  // happened; this count can.
  int builds = 0;

  void SetUp() override {
    openRuntime();
    echoLog();
    // The lambda keeps a pointer to the fixture, so the runtime must not start this scene after
    // the fixture is gone; TearDown closes it first.
    rt.scenes().add(kCourse, 13, [this](lw::Scene& s) { build(s); });
    for (const char* other : {"Modeselection", "LevelSelection 1", "MainManu"})
      rt.scenes().add(other, 20, [](lw::Scene& s) { s.create("screen"); });
  }
  void TearDown() override { closeRuntime(); }

  lw::SoundSource* sound(lw::Scene& s, const std::string& name) { return &make(s, name, true).add<lw::SoundSource>(); }
  // An 8 x 4 x 8 m box at x, solid or a trigger volume.
  lw::GameObject& box(lw::Scene& s, const std::string& name, const std::string& tag, float x, bool trigger) {
    lw::GameObject& b = make(s, name, true);
    b.setTag(tag);
    // The boxes share z = 40 and are placed 40 m apart along x. At 8 m wide, the one at 40 covers
    // 36 to 44 and the one at 80 covers 76 to 84, so a car put into one does not touch the next.
    b.setPosition({x, 1.f, 40.f});
    b.add<lw::BoxCollider>(glm::vec3(8.f, 4.f, 8.f)).isTrigger = trigger;
    return b;
  }

  void build(lw::Scene& s) {
    ++builds;
    // Both containers hold pointers into the previous scene, and the names are used again, so they
    // are emptied before anything new is made.
    obj.clear();
    cars.clear();
    lw::addGroundCollider(s.create("Ground"), 2000.f);
    Gamemanager1Dp& g = make(s, "Gamemanager1Dp", true).add<Gamemanager1Dp>();
    gm = &g;
    s.setManager(&g);
    g.sound0 = sound(s, "sound0");
    g.sound1 = sound(s, "sound1");
    g.sound2 = sound(s, "sound2");
    g.btnsound = sound(s, "btnsound");
    g.endsound = sound(s, "endsound");
    // Each row gives the field to fill, the object's name and whether it starts active. The first
    // is written out as a std::tuple because the element type of the list is deduced from it; the
    // bare braces after it could not supply one.
    for (auto [field, name, on] : {std::tuple{&g.UI, "UI", true},
                                   {&g.loding, "loding", false},
                                   {&g.youlos, "youlos", false},
                                   {&g.Heart1, "Heart1", true},
                                   {&g.Heart2, "Heart2", true},
                                   {&g.Heart3, "Heart3", true},
                                   {&g.champion, "champion", false}})
      *field = &make(s, name, on);
    g.TotalCoins = &make(s, "TotalCoins", true).add<lw::UiText>();
    g.chanceText = &make(s, "chanceText", true).add<lw::UiText>();
    // The tests rely on the position: panel 0 follows a loss, panel 1 is the pause and panel 2 the
    // completion.
    for (int p = 0; p < 3; ++p) g.panels.push_back(&make(s, "panel" + std::to_string(p), false));
    // The pictures start switched on together, so a test that finds a single one showing proves
    // that the manager turned off the others.
    for (int p = 0; p < 3; ++p) g.Profile_Pic.push_back(&make(s, "pic" + std::to_string(p), true));
    // Start objects under a turned parent: the car takes their world pose.
    lw::GameObject& starts = make(s, "starts", true);
    starts.setPosition({5.f, 0.f, -5.f});
    starts.setRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
    for (int n = 0; n < levelCount; ++n) {
      const std::string k = std::to_string(n);
      g.levelstwo.push_back(&make(s, "levelstwo" + k, false));
      lw::GameObject& start = make(s, "StartPos" + k, true, &starts);
      // The parent is turned 90 degrees and moved, so local and world poses differ. For level 7
      // the local (14, 0.6, 3) turns into (3, 0.6, -14) and, moved by (5, 0, -5), lands at (8,
      // 0.6, -19); its heading is 84 + 90 = 174 degrees. A car given the local values would end up
      // visibly elsewhere.
      start.setLocalPosition({2.f * static_cast<float>(n), 0.6f, 3.f});
      start.setLocalRotation(glm::angleAxis(glm::radians(12.f * static_cast<float>(n)), glm::vec3(0, 1, 0)));
      g.StartPos.push_back(&start);
      g.firwork.push_back(&make(s, "firwork" + k, false));
      g.paplution.push_back(&make(s, "paplution" + k, false));
    }
    for (int v = 0; v < kCars; ++v) {
      const std::string k = std::to_string(v);
      lw::VehicleController& car = lw::spawnVehicle(s, lw::VehicleSpec{}, "car" + k, nullptr, true);
      car.gameObject().setPosition(scenePlace(v));
      // The cars wait hidden and far from any start, so one that is visible and in place was put
      // there by the manager.
      car.gameObject().setActive(false);
      // The handler reaches the manager through this link, so it has to be set before the car
      // touches anything.
      car.gameObject().add<Player1DP>().game1 = &g;
      g.Player.push_back(&car.gameObject());
      g.rightindicator.push_back(&make(s, "right" + k, false));
      g.leftindicator.push_back(&make(s, "left" + k, false));
      cars.push_back(&car);
    }
    // Boxes exist only on request, which keeps a test that ignores them from meeting one by
    // accident.
    if (withBay) box(s, "bay", "complet", 40.f, true);
    if (withMarker) box(s, "marker", "onetimefail", 80.f, true);
    if (withObstacle) box(s, "barrel", "levelfail", 120.f, false);
  }

  void startCourse(int level = 0, int car = 0) {
    // Goes in before the scene starts, because the manager picks its level and car while starting.
    statics().Levels2DP_LevelNo1 = level;
    statics().VehicleSelectionNDp_index = car;
    rt.startScene(kCourse);
    frames(3);
  }

  // This is the first car whichever one was chosen, and drag, into, out and strike depend on it
  // too. Tests that use them start with car 0; a test with another car indexes cars itself.
  lw::GameObject& carObject() { return cars[0]->gameObject(); }
  bool on(const std::string& name) { return obj.at(name)->activeSelf(); }
  float drag() { return cars[0]->body()->drag; }
  int cash() { return PS::GetInt(keys::TotalCash); }
  // Compares whole strings, so "PARKING_TWO=1" does not count "PARKING_TWO=14".
  int sent(const std::string& event) {
    const auto& all = rt.analytics().sent();
    return static_cast<int>(std::count(all.begin(), all.end(), event));
  }
  bool hearts() { return on("Heart1") && on("Heart2") && on("Heart3"); }
  // Seconds until `name` is in state `want`, at most `limit`.
  double secondsUntil(const std::string& name, bool want, double limit = 15.0) {
    // Measures game time, not real time. If the state never comes, the loop gives up at the limit
    // and returns about that value, so the caller's comparison fails instead of the test hanging.
    const double t0 = rt.time().time;
    while (on(name) != want && rt.time().time - t0 < limit) rt.frame(test::kFrame);
    return rt.time().time - t0;
  }
  // Puts the car into the named box (standing still) and lets physics see it.
  void into(const std::string& name) {
    // The boxes are centred at height 1, so the offset puts the car at 0.6, the height of the
    // start objects. Its velocity is cleared next, or speed from an earlier step would carry it
    // out of the box.
    carObject().setPosition(obj.at(name)->position() + glm::vec3(0.f, -0.4f, 0.f));
    cars[0]->body()->setVelocity(glm::vec3(0.f));
    frames(3);
  }
  void out() {
    // Clear of the row of boxes at z = 40, so contacts end here and a later entry is a new one.
    carObject().setPosition({0.f, 0.6f, -30.f});
    frames(3);
  }
  // One strike: the car against a "levelfail" obstacle, then clear of it.
  void strike() {
    into("barrel");
    // Leaving matters as much as hitting: a car that stayed in the barrel would give the next
    // strike no fresh contact.
    out();
  }
};

// ---- Scene start ----

TEST_F(ParkingTwoRules, StartPutsTheChosenCarAtTheLevelsStartWhereverTheSceneHadIt) {
  // Holds what is asked for and what is actually used. A level or car outside the lists falls back
  // to 0 with a message, and the other choice is kept: level 15 with car 1 plays level 0 in car 1.
  struct Case {
    int level, car;
    int usedLevel, usedCar;
    const char* logged;
  } cases[] = {
      {0, 0, 0, 0, nullptr},
      {7, 2, 7, 2, nullptr},
      {14, 3, 14, 3, nullptr},
      {15, 1, 0, 1, "Gamemanager1Dp: no level 15, using 0"},
      {4, -1, 4, 0, "Gamemanager1Dp: no vehicle -1, using 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "/" << c.car);
    // Both counters are filled beforehand to show that starting this course clears the first
    // course's one and leaves its own alone. The slowed time scale below stands for one left
    // behind by an earlier scene.
    PS::SetInt(keys::Levelnok2, 6);
    PS::SetInt(keys::Levelnok1, 4);
    rt.time().timeScale = 0.25f;
    logged.clear();
    startCourse(c.level, c.car);
    EXPECT_EQ(Gamemanager1Dp::instancee(), gm);
    EXPECT_FALSE(PS::HasKey(keys::Levelnok2));
    EXPECT_EQ(PS::GetInt(keys::Levelnok1), 4);
    EXPECT_EQ(rt.time().timeScale, 1.f);
    EXPECT_EQ(rt.device().sleepTimeout(), lw::kSleepNever);
    EXPECT_EQ(gm->chance, 3);
    EXPECT_EQ(gm->CsePostion, 2);
    EXPECT_TRUE(gm->sound0->isPlaying());
    for (int n = 0; n < levelCount; ++n) EXPECT_EQ(on("levelstwo" + std::to_string(n)), n == c.usedLevel);
    for (int v = 0; v < kCars; ++v) EXPECT_EQ(gm->Player[static_cast<std::size_t>(v)]->activeSelf(), v == c.usedCar);

    const lw::GameObject& start = *gm->StartPos[static_cast<std::size_t>(c.usedLevel)];
    const lw::GameObject& car = *gm->Player[static_cast<std::size_t>(c.usedCar)];
    // Makes sure the test can fail: had the car already been near the start, finding it there
    // would prove nothing.
    ASSERT_GT(glm::distance(scenePlace(c.usedCar), start.position()), 1.f);
    // Three frames on flat ground: it has barely settled.
    EXPECT_LT(glm::distance(car.position(), start.position()), 0.1f);
    // The absolute value is needed because a quaternion and its negative describe the same
    // rotation.
    EXPECT_GT(std::abs(glm::dot(car.rotation(), start.rotation())), 0.999f);
    if (c.logged) {
      EXPECT_EQ(std::count(logged.begin(), logged.end(), c.logged), 1);
    }
  }
}

TEST_F(ParkingTwoRules, EveryPhysicsStepShowsTheStoredPictureOrTheFirst) {
  startCourse();
  // Only pictures 0 to 2 exist, so 9 and -1 show the first one.
  for (auto [stored, shown] : {std::pair{2, 2}, {1, 1}, {9, 0}, {-1, 0}}) {
    SCOPED_TRACE(stored);
    PS::SetInt(keys::PIC, stored);
    frames(2);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(on("pic" + std::to_string(p)), p == shown);
    // The fallback is for display only: the stored number stays as it was, even when out of range.
    EXPECT_EQ(PS::GetInt(keys::PIC), stored);
  }
}

TEST_F(ParkingTwoRules, MusicDragIndicatorsAndTheClickAreTheSharedButtons) {
  // Car 1 rather than car 0, so the indicator checks can tell the chosen car's lamps from the
  // first car's.
  startCourse(0, 1);
  gm->SoundChanger();
  EXPECT_TRUE(gm->sound1->isPlaying());
  EXPECT_FALSE(gm->sound0->isPlaying());
  gm->SoundChanger();
  // Three presses in all bring the music from sound0 through sound1 back to sound0, with the
  // position at 2 as at the start.
  gm->SoundChanger();
  EXPECT_TRUE(gm->sound0->isPlaying());
  EXPECT_EQ(gm->CsePostion, 2);

  gm->RaceDown();
  // Pressing the pedal lowers the body's drag and releasing it raises it, so the car slows down by
  // itself once the pedal is up.
  EXPECT_FLOAT_EQ(cars[1]->body()->drag, 0.01f);
  gm->RaceUp();
  EXPECT_FLOAT_EQ(cars[1]->body()->drag, 2.f);
  gm->RI();
  gm->LI();
  EXPECT_TRUE(on("right1") && on("left1"));
  EXPECT_FALSE(on("right0") || on("left0"));
  gm->indicatoroff();
  EXPECT_FALSE(on("right1") || on("left1"));

  const int clicks = gm->btnsound->timesPlayed();
  gm->actions().call("btnton");
  EXPECT_EQ(gm->btnsound->timesPlayed(), clicks + 1);
  // Every button and script name the course offers, and none of the first
  // course's building ones.
  for (const char* name : {"SoundChanger", "RaceUp", "RaceDown", "RI", "LI", "indicatoroff", "steeering", "Bouttons",
                           "Titlt", "Pause", "Resume", "HAP", "Fail", "Complete", "Next", "Restart", "Home",
                           "levelscene", "btnton"})
    EXPECT_TRUE(gm->actions().has(name)) << name;
  for (const char* name : {"mans", "Levels", "LetsPlay", "Star_Btns"}) EXPECT_FALSE(gm->actions().has(name)) << name;
  EXPECT_TRUE(carObject().require<Player1DP>().actions().has("Dly"));
}

// ---- Completion ----

TEST_F(ParkingTwoRules, CompletionPaysMarksTheLevelAndCountsUpToLevelFourteen) {
  // Five levels more than the real course, so that 15 and 19 are valid here and do not fall back
  // to level 0.
  levelCount = 20;
  struct Case {
    int level, before, after;  // "Levelnok1"
  } cases[] = {{0, 0, 1}, {9, 1, 10}, {3, 10, 4}, {14, 4, 15}, {15, 7, 7}, {19, 15, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    PS::SetInt(keys::TotalCash, 40);
    PS::SetInt(keys::Levelnok1, c.before);
    startCourse(c.level);
    // Switched on by hand, since Complete is called directly here and the celebration that would
    // have shown it never ran.
    obj.at("paplution" + std::to_string(c.level))->setActive(true);
    logged.clear();
    gm->Complete();
    EXPECT_TRUE(on("panel2"));
    EXPECT_FALSE(on("paplution" + std::to_string(c.level)));
    EXPECT_EQ(PS::GetInt(keys::Levels(c.level)), 1);
    // The first course has its own key for the same level number, and it must stay unset.
    EXPECT_EQ(PS::GetInt(keys::Level(c.level)), 0);
    EXPECT_EQ(gm->TotalCoins->text, "500");
    // The 40 already saved plus the reward of 500; the label above shows only the reward.
    EXPECT_EQ(cash(), 540);
    for (lw::GameObject* p : gm->Player) EXPECT_FALSE(p->activeSelf());
    EXPECT_EQ(PS::GetInt(keys::Levelnok1), c.after);
    EXPECT_EQ(sent("PARKING_TWO=" + std::to_string(c.level)), 1);
    EXPECT_TRUE(logged.empty());
    // The first completion of an attempt is the only one.
    gm->Complete();
    EXPECT_EQ(cash(), 540);
    EXPECT_EQ(sent("PARKING_TWO=" + std::to_string(c.level)), 1);
  }
}

TEST_F(ParkingTwoRules, TheBayCelebratesForSevenAndAHalfSecondsThenCompletes) {
  withBay = true;
  startCourse(6);
  const double t0 = rt.time().time;
  into("bay");
  EXPECT_EQ(gm->outcome(), Outcome::Parked);
  EXPECT_FLOAT_EQ(drag(), Player1DP::kBayDrag);
  EXPECT_TRUE(on("firwork6"));
  EXPECT_FALSE(on("UI"));
  EXPECT_TRUE(on("bay"));  // the bay stays
  // Entering the bay has already used three frames of the first second, so the elapsed time is
  // taken off the expected wait. The stages then add up: 1.0 until the champion shows, 4.5 while
  // it stays and 2.0 until the panel, 7.5 in all.
  EXPECT_NEAR(secondsUntil("champion", true), 1.0 - (rt.time().time - t0), 0.05);
  EXPECT_NEAR(secondsUntil("champion", false), 4.5, 0.05);
  EXPECT_TRUE(on("paplution6"));
  EXPECT_FALSE(on("panel2"));
  EXPECT_NEAR(secondsUntil("panel2", true), 2.0, 0.05);
  EXPECT_NEAR(rt.time().time - t0, 7.5, 0.05);
  EXPECT_FALSE(on("firwork6"));
  EXPECT_FALSE(on("paplution6"));
  EXPECT_EQ(sent("PARKING_TWO=6"), 1);
  EXPECT_EQ(cash(), 500);
}

TEST_F(ParkingTwoRules, ReenteringTheBayStartsAgainButTheFirstCompletionEndsBoth) {
  withBay = true;
  startCourse(2);
  const double t0 = rt.time().time;
  into("bay");
  seconds(1.0);
  out();
  // Lowers the drag again, so the check after the second entry shows that this entry set the bay's
  // drag once more.
  gm->RaceDown();
  into("bay");  // about 1.1 s after the first entry: a run of its own
  EXPECT_FLOAT_EQ(drag(), Player1DP::kBayDrag);
  // Counted from the first entry. The second run would end about 1.1 seconds later, but the first
  // completion hides the car and the second run goes no further.
  EXPECT_NEAR(secondsUntil("panel2", true), 7.5 - (rt.time().time - t0), 0.05);
  EXPECT_NEAR(rt.time().time - t0, 7.5, 0.05);
  EXPECT_FALSE(carObject().activeSelf());
  // The later run stopped with the hidden car: nothing shows again.
  seconds(10);
  EXPECT_EQ(sent("PARKING_TWO=2"), 1);
  EXPECT_EQ(cash(), 500);
  EXPECT_FALSE(on("champion"));
  EXPECT_FALSE(on("paplution2"));
  EXPECT_FALSE(on("firwork2"));
}

// ---- Losses ----

TEST_F(ParkingTwoRules, AMarkerLosesAtOnceWithAllThreeHeartsLeft) {
  withMarker = withBay = withObstacle = true;
  startCourse(4);
  // Kept for comparison, because a marker leaves the drag alone while losing by strikes raises it
  // to kLostDrag.
  const float before = drag();
  into("marker");
  EXPECT_EQ(gm->outcome(), Outcome::Lost);
  EXPECT_TRUE(on("youlos"));
  EXPECT_FALSE(on("UI"));
  EXPECT_EQ(gm->failcount, 0);
  EXPECT_TRUE(hearts());
  EXPECT_EQ(rt.device().vibrations(), 0);
  EXPECT_FLOAT_EQ(drag(), before);
  // The panel comes four seconds after the touch, and the three frames spent in into are already
  // gone.
  EXPECT_NEAR(secondsUntil("panel0", true), 4.0 - 3.0 / 60.0, 0.05);
  EXPECT_FALSE(on("youlos"));
  EXPECT_TRUE(hearts());

  // Nothing after the loss counts: no strike, no second loss, no bay.
  obj.at("panel0")->setActive(false);
  out();
  strike();
  into("marker");
  out();
  into("bay");
  // Outlasts both the bay's 7.5 second celebration and the delay of a loss, so anything wrongly
  // started would have finished by now.
  seconds(10);
  EXPECT_TRUE(hearts());
  EXPECT_EQ(gm->failcount, 0);
  EXPECT_FALSE(on("panel0"));
  EXPECT_FALSE(on("panel2"));
  EXPECT_FALSE(on("firwork4"));
  EXPECT_EQ(cash(), 0);
  EXPECT_EQ(sent("PARKING_TWO=4"), 0);
}

TEST_F(ParkingTwoRules, ThreeObstacleStrikesLoseAndAFourthChangesNothing) {
  withObstacle = true;
  startCourse();
  strike();
  EXPECT_EQ(gm->failcount, 1);
  EXPECT_FALSE(on("Heart1"));
  EXPECT_TRUE(on("Heart2"));
  EXPECT_EQ(rt.device().vibrations(), 1);
  strike();
  EXPECT_FALSE(on("Heart2"));
  EXPECT_TRUE(on("Heart3"));
  EXPECT_EQ(rt.device().vibrations(), 2);
  EXPECT_EQ(gm->outcome(), Outcome::None);
  EXPECT_TRUE(on("UI"));

  const double t0 = rt.time().time;
  // Uses into instead of strike so that the state is read at the moment of the third hit, with the
  // car still in the barrel.
  into("barrel");
  EXPECT_EQ(gm->failcount, 3);
  EXPECT_FALSE(on("Heart3"));
  EXPECT_EQ(rt.device().vibrations(), 3);
  EXPECT_EQ(gm->outcome(), Outcome::Lost);
  EXPECT_TRUE(on("youlos"));
  EXPECT_FALSE(on("UI"));
  EXPECT_FLOAT_EQ(drag(), Player1DP::kLostDrag);
  out();
  secondsUntil("panel0", true);
  // A loss by strikes takes five seconds to reach its panel, one more than a loss by a marker.
  EXPECT_NEAR(rt.time().time - t0, 5.0, 0.05);
  EXPECT_FALSE(on("youlos"));

  obj.at("panel0")->setActive(false);
  strike();
  seconds(7);
  EXPECT_EQ(rt.device().vibrations(), 3);
  EXPECT_FALSE(on("youlos"));
  EXPECT_FALSE(on("panel0"));
}

TEST_F(ParkingTwoRules, OneOutcomePerAttempt) {
  // Parked first: later strikes and markers are ignored.
  withBay = withMarker = withObstacle = true;
  startCourse(1);
  into("bay");
  // Driving out again does not cancel the celebration: the level still completes further down.
  out();
  strike();
  strike();
  strike();
  into("marker");
  EXPECT_TRUE(hearts());
  EXPECT_FALSE(on("youlos"));
  seconds(8);
  EXPECT_TRUE(on("panel2"));
  EXPECT_FALSE(on("panel0"));
  EXPECT_EQ(cash(), 500);

  // Lost by strikes first: the bay is only paint.
  startCourse(1);
  for (int k = 0; k < 3; ++k) strike();
  into("bay");
  // Longer than a bay run takes, so the missing completion panel means that no run was started.
  seconds(8);
  EXPECT_TRUE(on("panel0"));
  EXPECT_FALSE(on("panel2"));
  EXPECT_FALSE(on("firwork1"));
  EXPECT_EQ(cash(), 500);
}

// ---- Leaving ----

TEST_F(ParkingTwoRules, NextWaitsFourAndAHalfSecondsAndEndsAtModeSelection) {
  startCourse(5);
  int before = builds;
  gm->Next();
  EXPECT_TRUE(on("loding"));
  seconds(4.4);
  // Seen from both sides: nothing at 4.4 seconds, the next level by 4.6. The build count has to
  // tell, because the next level is the same scene by name.
  EXPECT_EQ(builds, before);
  seconds(0.2);
  EXPECT_EQ(builds, before + 1);
  EXPECT_EQ(statics().Levels2DP_LevelNo1, 6);
  EXPECT_TRUE(on("levelstwo6"));

  startCourse(14);
  before = builds;
  gm->Next();
  seconds(4.4);
  EXPECT_EQ(rt.scene()->name(), kCourse);
  seconds(0.2);
  EXPECT_EQ(rt.scene()->name(), "Modeselection");
  EXPECT_EQ(builds, before);
  // There is no level after 14, so the stored number stays put instead of moving on to 15.
  EXPECT_EQ(statics().Levels2DP_LevelNo1, 14);
}

TEST_F(ParkingTwoRules, TheFirstWayOutWins) {
  struct Case {
    const char* first;
    double wait;
    const char* scene;
  } cases[] = {{"Restart", 3.0, kCourse}, {"Home", 3.0, "MainManu"}, {"levelscene", 0.0, "LevelSelection 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    startCourse(3);
    const int before = builds;
    gm->Pause();
    EXPECT_TRUE(on("panel1"));
    EXPECT_EQ(rt.audio().masterVolume(), 0.f);
    gm->actions().call(c.first);
    // Pausing muted the sound, and a way out has to restore it at once, or the next scene would
    // start silent.
    EXPECT_EQ(rt.audio().masterVolume(), 1.f);
    // Later ones, in the same frame and in the next while the course is up.
    for (const char* later : {"Next", "Restart", "Home", "levelscene"}) gm->actions().call(later);
    frames(1);
    // The manager may be called only while its scene is still up. Once "levelscene" has left, gm
    // points into a scene that is gone, and after a rebuild it would be a new manager with a fresh
    // attempt.
    if (builds == before && rt.scene()->name() == kCourse)
      for (const char* later : {"levelscene", "Next", "Home"}) gm->actions().call(later);
    seconds(c.wait + 0.1);
    EXPECT_EQ(rt.scene()->name(), c.scene);
    EXPECT_EQ(builds, before + (std::string(c.first) == "Restart" ? 1 : 0));
    // Longer than the 4.5 seconds Next takes, the longest wait of the four, so a later request
    // that had been accepted would change the scene within this time.
    seconds(5);
    EXPECT_EQ(rt.scene()->name(), c.scene);
    // Next was among the ignored calls, so the level must not have advanced either.
    EXPECT_EQ(statics().Levels2DP_LevelNo1, 3);
  }
}

// ---- The level picker ----

// Both courses' pickers by hand: two level buttons each (child 0 the
// highlight, child 1 the lock), the header texts and a loading panel.
struct ParkingTwoRulesPicker : ParkingTwoRules {
  // The two pickers share the field names used here except for their button and highlight lists,
  // which is why those are passed in separately.
  template <class Picker>
  static void screen(lw::Scene& s, Picker& p, std::vector<lw::GameObject*>& buttons,
                     std::vector<lw::GameObject*>& highlights) {
    s.setManager(&p);
    p.lodingpnl = &s.create("lodingpnl");
    p.lodingpnl->setActive(false);
    p.btnsound = &s.create("click").add<lw::SoundSource>();
    p.TotalCoins = &s.create("cash").add<lw::UiText>();
    p.NAME = &s.create("name").add<lw::UiText>();
    p.level1 = &s.create("counter").add<lw::UiText>();
    for (int k = 0; k < 2; ++k) {
      lw::GameObject& b = s.create("button" + std::to_string(k));
      // Starts out locked, so a button that can be pressed later was opened by the picker.
      b.add<lw::UiButton>().interactable = false;
      highlights.push_back(&s.create("highlight", &b));
      s.create("lock", &b);
      buttons.push_back(&b);
    }
  }
  void SetUp() override {
    // Has to come first, because it opens the runtime the scenes below are added to.
    ParkingTwoRules::SetUp();
    rt.scenes().add("Levels_secoend", 10, [](lw::Scene& s) {
      Levels2DP& p = s.create("Levels2DP").add<Levels2DP>();
      screen(s, p, p.LevelButton1, p.SLCT);
    });
    rt.scenes().add("LevelSelection", 8, [](lw::Scene& s) {
      LevelSelectionDp& p = s.create("LevelSelectionDp").add<LevelSelectionDp>();
      screen(s, p, p.LevelButton, p.SELECTEDIMG);
    });
    rt.scenes().add("GamePlay", 12, [](lw::Scene& s) { s.create("first course"); });
  }
  template <class Picker>
  Picker& open(const char* scene) {
    rt.startScene(scene);
    frames(2);
    // The manager's type must match the scene that was named, as the result of the cast is used
    // directly. The reference holds until the next scene starts.
    return *dynamic_cast<Picker*>(rt.scene()->manager());
  }
  std::string counter() { return rt.scene()->require("counter").require<lw::UiText>().text; }
};

TEST_F(ParkingTwoRulesPicker, OpensButtonsByLevelsKeysAndAPickOpensTheCourseAfterFourSeconds) {
  PS::SetInt(keys::Levels(1), 1);
  PS::SetInt(keys::Level(0), 1);  // the first course's key opens nothing here
  PS::SetInt(keys::TotalCash, 1234);
  Levels2DP& p = open<Levels2DP>("Levels_secoend");
  EXPECT_FALSE(p.LevelButton1[0]->require<lw::UiButton>().interactable);
  EXPECT_TRUE(p.LevelButton1[1]->require<lw::UiButton>().interactable);
  EXPECT_FALSE(p.LevelButton1[1]->child(1).activeSelf());
  EXPECT_TRUE(p.SLCT[1]->activeSelf());
  EXPECT_FALSE(p.SLCT[0]->activeSelf());
  EXPECT_EQ(p.TotalCoins->text, "1234");

  p.actions().call("SLevel", 3);
  EXPECT_TRUE(p.lodingpnl->activeSelf());
  EXPECT_EQ(Levels2DP::LevelNo1(), 3);
  // The default of -1 separates a stored 0 from a key that was never written.
  EXPECT_EQ(PS::GetInt(keys::level_tx2unlock, -1), 0);
  seconds(1.0);
  p.SLevel(8);  // the last pick wins, with the first pick's timing
  // The first pick is now 3.9 seconds old and the second 2.9. The course opens at 4 seconds after
  // the first pick, already with level 8.
  seconds(2.9);
  EXPECT_EQ(rt.scene()->name(), "Levels_secoend");
  seconds(0.2);
  EXPECT_EQ(rt.scene()->name(), kCourse);
  EXPECT_EQ(statics().Levels2DP_LevelNo1, 8);
  // Passes the moment when the second pick's own four seconds would have ended; the build count of
  // one shows that the course was not opened again.
  seconds(2);
  EXPECT_EQ(rt.scene()->name(), kCourse);
  EXPECT_EQ(builds, 1);
}

TEST_F(ParkingTwoRulesPicker, TheCounterFollowsTheCoursePickedLastAndRestartsOnSwitching) {
  PS::SetInt(keys::Levelnok2, 5);
  PS::SetInt(keys::Levelnok1, 3);
  // This key decides which counter the pickers show: 1 for the first course's "Levelnok2", 0 for
  // this course's "Levelnok1". Picking a level rewrites it, so 5/15 turns into 3/15 after a pick
  // here.
  PS::SetInt(keys::level_tx2unlock, 1);
  // The first course was picked last: both screens show its counter.
  open<Levels2DP>("Levels_secoend");
  EXPECT_EQ(counter(), "5/15");

  // A second-course pick switches the counter, and its course clears the
  // first course's counter.
  open<Levels2DP>("Levels_secoend").SLevel(6);
  frames(1);
  EXPECT_EQ(counter(), "3/15");
  seconds(4.1);
  ASSERT_EQ(rt.scene()->name(), kCourse);
  EXPECT_FALSE(PS::HasKey(keys::Levelnok2));
  gm->Complete();
  // Level 6 was picked, so the counter moves from 3 to 7.
  EXPECT_EQ(PS::GetInt(keys::Levelnok1), 7);
  EXPECT_TRUE(std::count(logged.begin(), logged.end(), "mode1") >= 1);

  // The first course's screen shows the second course's counter until one
  // of its own levels is picked; then its own, cleared: 0/15.
  LevelSelectionDp& first = open<LevelSelectionDp>("LevelSelection");
  EXPECT_EQ(counter(), "7/15");
  first.Level(0);
  frames(1);
  // The pick switches back to the first course's counter, which this course removed when it
  // started, so a missing key reads as 0.
  EXPECT_EQ(counter(), "0/15");
}

// The scheme is matched without regard to case, and something has to follow it. Other schemes, an
// address with spaces and an empty one are refused with a message.
TEST_F(ParkingTwoRulesPicker, AdOpensOnlyHttpAndHttpsAddresses) {
  Levels2DP& p = open<Levels2DP>("Levels_secoend");
  struct Case {
    const char* link;
    bool opened;
  } cases[] = {
      {"https://store.lanewise.example/apps/lanewise-parking", true},
      {"http://lanewise.example/more", true},
      {"HTTPS://lanewise.example/UP", true},
      {"https://", false},
      {"ftp://lanewise.example/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://x.example/a b; rm -rf ~", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // The list of opened addresses grows over the whole test, so each case compares with the size
    // just before its own call.
    const std::size_t before = rt.device().openedUrls().size();
    logged.clear();
    p.actions().call("ad", std::string(c.link));
    const auto& urls = rt.device().openedUrls();
    if (c.opened) {
      ASSERT_EQ(urls.size(), before + 1);
      // The address is handed on exactly as given, upper case included.
      EXPECT_EQ(urls.back(), c.link);
    } else {
      EXPECT_EQ(urls.size(), before);
      EXPECT_FALSE(logged.empty());
    }
  }
}

}  // namespace
