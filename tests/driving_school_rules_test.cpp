/*
 * Plays the driving school's rules through a course small enough to build by hand: start, opening
 * routine, brake help, speed limit, pause, finish, signal, yield, zones and scene changes. A test
 * stores its extra volumes in `extra`, calls `startCourse`, moves the car by teleport or at a
 * fixed speed, and runs frames until a stage is due. It then reads the result by object name,
 * sound count, drag, stored progress, log or trace. The scene builder runs again at each start of
 * the course, also when the game itself restarts it, so pointers and names refer to the scene
 * built last. What belongs to the runtime, such as cash, ads and vibrations, is compared with a
 * baseline or reset by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "engine/waypoint_follower.hpp"
#include "school/gameplay.hpp"
#include "school/player.hpp"
#include "school/rule_zones.hpp"
#include "test_support.hpp"

namespace {

// The per-level lists in `build` get this many entries, so levels 0 to 9 exist, while 10, 42 and
// -1 serve as out-of-range input.
constexpr int kLevels = 10;
constexpr const char* kCourse = "Driving_School";

// Paired by index with the member pointers in `build`. Reordering one list without the other would
// file a sound under the wrong name.
const char* const kSounds[] = {"Checkpoint", "turn_Left", "turn_Right",   "good_Job", "stop",
                               "signal",     "slowDown",  "engine_Sound", "click",    "wrong_way"};

// The first course in miniature: the manager with every field, two cars on
// flat ground (the first with the rule handler), ten levels, and whatever
// volumes a test adds through `extra`.
struct School : ::testing::Test, test::HandBuiltCourse {
  // Called last in `build`, when the manager's fields are filled, so it may add volumes but also
  // shorten a list or null a field. Set it before `startCourse`; it stays in force for later
  // starts in the same test.
  std::function<void(School&, lw::Scene&)> extra;

  // Into the scene built last.
  Gameplay* gp = nullptr;
  // Same order as `Gameplay::player`, so an index picks the same vehicle in both.
  std::vector<lw::VehicleController*> cars;
  std::map<std::string, lw::SoundSource*> sound;
  // Indexed by level, one source for each `lvl_inst` object.
  std::vector<lw::SoundSource*> instructions;
  // The x position of the next trigger volume. It moves on by 25 for boxes of size 8, so a car
  // placed in one volume is not in its neighbour.
  float nextX = 30.f;
  // A restart loads a scene of the same name, so the name alone cannot show that it happened; a
  // changed count can.
  int builds = 0;  // course scenes built

  void SetUp() override {
    openRuntime();
    echoLog();
    // Registered once but run at each start of the course, which is why `build` must begin by
    // clearing the old records.
    rt.scenes().add(kCourse, 5, [this](lw::Scene& s) { build(s); });
    // The target that `Home`, and `Next` on the last level, need in order to leave the course.
    rt.scenes().add("MainManu", 1, [](lw::Scene& s) { s.create("menu"); });
  }
  void TearDown() override { closeRuntime(); }

  // Objects are inactive unless asked otherwise, so a later active state shows that the game
  // switched them on.
  lw::GameObject& make(lw::Scene& s, const std::string& name, bool active = false, lw::GameObject* parent = nullptr) {
    return HandBuiltCourse::make(s, name, active, parent);
  }

  void build(lw::Scene& s) {
    // The maps and lists hold raw pointers into the previous scene, so they are emptied before new
    // objects are made. Resetting `nextX` puts a volume at the same place in each build.
    ++builds;
    obj.clear();
    sound.clear();
    cars.clear();
    instructions.clear();
    nextX = 30.f;
    lw::addGroundCollider(s.create("Ground"), 2000.f);
    Gameplay& g = make(s, "Gameplay", true).add<Gameplay>();
    gp = &g;
    s.setManager(&g);

    lw::SoundSource* Gameplay::*sounds[] = {&Gameplay::Checkpoint, &Gameplay::turn_Left,    &Gameplay::turn_Right,
                                            &Gameplay::good_Job,   &Gameplay::stop,         &Gameplay::signal,
                                            &Gameplay::slowDown,   &Gameplay::engine_Sound, &Gameplay::click,
                                            &Gameplay::wrong_way};
    // The `Gameplay` field and the `sound` entry get the same source, so play counts read by name
    // are those of the manager's own sounds.
    for (std::size_t i = 0; i < std::size(sounds); ++i)
      g.*sounds[i] = sound[kSounds[i]] = &make(s, kSounds[i], true).add<lw::SoundSource>();

    // An inactive template with an active child. The start test looks for a shown copy that also
    // has the `Road` child.
    lw::GameObject& city = make(s, "City");
    make(s, "Road", true, &city);
    g.City = &city;
    // The flag is the state before the manager starts. Panels that a rule must show begin hidden,
    // while `loading`, `ui` and `followCamera` begin shown because the tests watch them go away.
    for (auto [field, name, active] : {
             std::tuple{&g.Checkpoint_img, "Checkpoint_img", false},
             {&g.ui, "ui", true},
             {&g.followCamera, "followCamera", true},
             {&g.red_img, "red_img", false},
             {&g.signal_CP, "signal_CP", false},
             {&g.signal_CP0, "signal_CP0", false},
             {&g.uturn_img, "uturn_img", false},
             {&g.yield_img, "yield_img", false},
             {&g.warning, "warning", false},
             {&g.SeatBelt, "SeatBelt", false},
             {&g.Engine_Satrt, "Engine_Satrt", true},
             {&g.signalimg, "signalimg", false},
             {&g.slowDown1, "slowDown1", false},
             {&g.signalTraffic0, "signalTraffic0", true},
             {&g.signalTraffic1, "signalTraffic1", true},
             {&g.victory, "victory", false},
             {&g.loading, "loading", true},
             {&g.trafficParent, "Traffic", true},
         })
      *field = &make(s, name, active);

    for (int i = 0; i < 2; ++i) {
      auto& v = lw::spawnVehicle(s, lw::VehicleSpec{}, "car" + std::to_string(i), nullptr, true);
      // Both vehicles start switched off, so the one found active after the start is the one the
      // manager chose.
      v.gameObject().setActive(false);
      g.player.push_back(&v.gameObject());
      cars.push_back(&v);
      // Each car carries its own handler and its own hidden `Finsh` object. With vehicle 0 in use,
      // the finish is therefore seen on `Finsh0`.
      v.gameObject().add<Player>().Finsh = &make(s, "Finsh" + std::to_string(i));
    }
    for (int n = 0; n < kLevels; ++n) {
      const std::string k = std::to_string(n);
      auto& start = make(s, "start" + k, true);
      // Starts lie in a row towards negative x, 12 apart, with the end pose 40 further along z.
      // Level 3 starts at x = -40 - 36 = -76, z = 40 and ends at z = 80. Volumes begin at x = 30,
      // so no start lies in one.
      start.setPosition({-40.f - 12.f * n, 0.6f, 40.f});
      start.setLocalEuler({0.f, 90.f, 0.f});
      g.start_Position.push_back(&start);
      auto& drop = make(s, "drop" + k, true);
      drop.setPosition({-40.f - 12.f * n, 0.6f, 80.f});
      drop.setLocalEuler({0.f, 180.f, 0.f});
      g.Drop_Pos.push_back(&drop);
      g.levels.push_back(&make(s, "level" + k));
      // Shown from the beginning, so that the finish test can see them being hidden.
      g.finishPoint.push_back(&make(s, "finishPoint" + k, true));
      auto& inst = make(s, "lvl_inst" + k);
      instructions.push_back(&inst.add<lw::SoundSource>());
      g.lvl_inst.push_back(&inst);
    }
    for (int i = 0; i < 2; ++i) g.panels.push_back(&make(s, "panel" + std::to_string(i)));
    // One hidden and one shown, so that the swap on leaving the U-turn is visible in both.
    g.arrow = {&make(s, "arrow0"), &make(s, "arrow1", true)};
    // Six templates, because the level table uses indices up to 5.
    for (int i = 0; i < 6; ++i) g.trafffic.push_back(&make(s, "traffic" + std::to_string(i)));
    // Here the objects are active and the flag is the enabled state of the animator: the two
    // `Signal_Traffic` ones wait to be switched on, `signal0` and `signal1` run until a red light
    // is run.
    for (auto [field, name, on] : {std::tuple{&g.Signal_Traffic, "Signal_Traffic", false},
                                   {&g.Signal_Traffic1, "Signal_Traffic1", false},
                                   {&g.signal0, "signal0", true},
                                   {&g.signal1, "signal1", true}}) {
      *field = &make(s, name, true).add<lw::Animator>();
      (*field)->setEnabled(on);
    }
    g.totalCoins = &make(s, "totalCoins", true).add<lw::UiText>();
    if (extra) extra(*this, s);
  }

  void startCourse(int level = 0) {
    // Must be written before the scene starts, because the manager picks its level while starting.
    statics().LevelSelection_LevelNo = level;
    rt.startScene(kCourse);
    frames(5);  // starts, settle
  }
  // Runs frames until `done` holds (at most `limit` frames); false if it never did.
  bool until(const std::function<bool()>& done, int limit = 2000) {
    // The condition is tested before each frame, so one that already holds costs no time, and once
    // more after the last frame. The scene is left at the first frame where it holds, so the
    // caller can read the state of that moment.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      rt.frame(test::kFrame);
    }
    return done();
  }

  // Whether the course scene started last is still the running one.
  bool sameScene(int buildsBefore) { return builds == buildsBefore && rt.scene()->name() == kCourse; }

  // A trigger volume with `tag` at a spot of its own.
  lw::GameObject& volume(lw::Scene& s, const std::string& name, const std::string& tag) {
    lw::GameObject& v = make(s, name, true);
    v.setTag(tag);
    v.setPosition({nextX, 1.f, 0.f});
    nextX += 25.f;
    // A trigger only reports contact and does not stop the car, so a car can be driven through it.
    v.add<lw::BoxCollider>(glm::vec3(8.f, 4.f, 8.f)).isTrigger = true;
    return v;
  }

  lw::VehicleController& car() { return *cars[0]; }
  lw::GameObject& carObject() { return car().gameObject(); }
  Player& handler() { return carObject().require<Player>(); }
  // Reads the object's own flag, so a hidden parent makes no difference. A name that was never
  // made throws from `at`.
  bool active(const std::string& name) { return obj.at(name)->activeSelf(); }
  // Sources are made anew with each scene, so the count starts again at every `startCourse`.
  int plays(const std::string& name) { return sound.at(name)->timesPlayed(); }
  // Comes from the runtime's device and not from a scene object, so tests that start the course
  // several times compare against a count taken beforehand.
  int vibrations() { return rt.device().vibrations(); }
  float drag() { return car().body()->drag; }
  // Needs the whole line to match, unlike `traced`, which compares only the end of a line.
  bool logs(const std::string& line) { return std::count(logged.begin(), logged.end(), line) > 0; }
  // The line must be longer than the given text, so something has to stand in front of the kind
  // and details.
  bool traced(const std::string& kindAndDetails) {
    return std::any_of(trace.begin(), trace.end(), [&](const std::string& l) {
      return l.size() > kindAndDetails.size() && l.ends_with(kindAndDetails);
    });
  }

  // Teleports the car into the volume and lets the physics see it.
  void enter(const std::string& name) {
    // Volumes sit at y = 1, so the offset puts the car at 0.6, the height of the start poses. The
    // three frames are part of any delay measured afterwards.
    carObject().setPosition(obj.at(name)->position() + glm::vec3(0.f, -0.4f, 0.f));
    frames(3);
  }
  void leave() {
    // 20 behind the start of level 0, whatever level is played: x = -40, z = 20. No volume made by
    // `volume` lies there.
    carObject().setPosition(gp->start_Position[0]->position() + glm::vec3(0.f, 0.f, -20.f));
    frames(3);
  }
  // Carries the car on a kinematic body along +z, `n` frames of 1/64 s from
  // z0, at `mps` metres a second. Steps that land on exact floats read back
  // as exactly that speed (12.5 m/s is 45 km/h; from z0 = 0 the first
  // steps of 13.333334 m/s read 48).
  void carry(float mps, glm::vec3 from, int n, int first = 0) {
    // Kinematic, so that only the positions set here move the car. It stays kinematic after the
    // call.
    car().body()->isKinematic = true;
    carObject().setRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    // At 12.5 m/s a step is 12.5 / 64 = 0.1953125, which a float holds exactly, so no rounding
    // gets into the speed read back.
    const float d = mps / 64.f;
    // `first` continues an earlier run: two frames from 0 followed by one frame from 2 give the
    // positions 0, 1 and 2 steps along without a jump. Starting again at 0 would read as a leap
    // backwards.
    for (int k = first; k < first + n; ++k) {
      carObject().setPosition(from + glm::vec3(0.f, 0.f, static_cast<float>(k) * d));
      rt.frame(1.f / 64.f);
    }
  }
  double now() { return rt.time().time; }
  // Runs frames until `name` is active (or not); the game time it took.
  double timeUntil(const std::string& name, bool on, int limit = 2000) {
    // The result of `until` is dropped, so a state that never comes returns the whole time limit.
    // Callers therefore compare the time or check the state again.
    const double t0 = now();
    until([&] { return active(name) == on; }, limit);
    return now() - t0;
  }
};

// ---- Scene start ----

TEST_F(School, StartPutsTheSelectedVehicleAtTheLevelsStart) {
  // An index outside its list falls back to 0 and is logged: level 42 plays level 0. In the last
  // row both indices are bad and the vehicle's line is the one looked for.
  struct Case {
    int level, vehicle;
    int usedLevel, usedVehicle;
    const char* logged;
  } cases[] = {
      {3, 1, 3, 1, nullptr},
      {9, 0, 9, 0, nullptr},
      {42, 0, 0, 0, "Gameplay: no level 42, using 0"},
      {-1, 7, 0, 0, "Gameplay: no vehicle 7, using 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    logged.clear();
    statics().VehicleSelectionNDp_index = c.vehicle;
    // Left at zero on purpose before the start, so that the 1 read below must have been set by the
    // start.
    rt.time().timeScale = 0.f;
    startCourse(c.level);
    EXPECT_EQ(Gameplay::instance(), gp);
    EXPECT_EQ(rt.time().timeScale, 1.f);
    const lw::GameObject& used = cars[static_cast<std::size_t>(c.usedVehicle)]->gameObject();
    EXPECT_EQ(gp->vehicle(), &used);
    EXPECT_TRUE(used.activeSelf());
    // With two cars, 1 minus the used index is the other one.
    EXPECT_FALSE(cars[static_cast<std::size_t>(1 - c.usedVehicle)]->gameObject().activeSelf());
    const lw::GameObject& start = *gp->start_Position[static_cast<std::size_t>(c.usedLevel)];
    // Not exact, because the car has had five frames to settle on the ground.
    EXPECT_LT(glm::distance(used.position(), start.position()), 0.3f);
    for (int n = 0; n < kLevels; ++n)
      EXPECT_EQ(gp->levels[static_cast<std::size_t>(n)]->activeSelf(), n == c.usedLevel);
    // One shown copy of the town; the template stays as it was.
    int towns = 0;
    for (lw::GameObject* r : rt.scene()->roots())
      if (r->name() == "City" && r != gp->City && r->activeSelf() && r->findDescendant("Road")) ++towns;
    EXPECT_EQ(towns, 1);
    EXPECT_FALSE(gp->City->activeSelf());
    // Gives a message that repeats from frame to frame the time to show up more than once; the
    // count below must be exactly 1.
    seconds(1);
    if (c.logged) {
      EXPECT_EQ(std::count(logged.begin(), logged.end(), c.logged), 1);
    }
  }
}

TEST_F(School, TrafficCopiesFollowTheLevelTable) {
  // Includes the indices just outside the ten levels, -1 and 10, which give an empty list.
  const std::map<int, std::vector<int>> table = {{0, {0}}, {1, {0}}, {2, {4, 5}}, {3, {2}},       {4, {}},  {5, {1}},
                                                 {6, {0}}, {7, {}},  {8, {2}},    {9, {0, 4, 5}}, {-1, {}}, {10, {}}};
  for (const auto& [level, entries] : table) EXPECT_EQ(Gameplay::trafficFor(level), entries) << level;

  // These levels give two, no and three copies.
  for (int level : {2, 4, 9}) {
    SCOPED_TRACE(level);
    startCourse(level);
    lw::GameObject& parent = *gp->trafficParent;
    // The five frames of `startCourse` count too: this reads at about 0.93 s and the next wait
    // ends at about 1.13 s, on either side of the copying at 1 s. The waits further down fall
    // around 3 s in the same way.
    seconds(0.85);
    EXPECT_EQ(parent.childCount(), 0);
    EXPECT_TRUE(active("loading"));
    seconds(0.2);
    const std::vector<int> want = Gameplay::trafficFor(level);
    ASSERT_EQ(parent.childCount(), static_cast<int>(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i) {
      // A copy keeps the name of its template, so the names show which entries were taken and in
      // what order.
      EXPECT_EQ(parent.child(static_cast<int>(i)).name(), "traffic" + std::to_string(want[i]));
      EXPECT_TRUE(parent.child(static_cast<int>(i)).activeSelf());
    }
    seconds(1.8);
    EXPECT_TRUE(active("loading"));
    seconds(0.2);  // 3 s
    EXPECT_FALSE(active("loading"));
  }
}

// ---- Opening routine and brake help ----

TEST_F(School, OpeningRoutineShowsTheInstructionAndHidesItFourSecondsAfterClose) {
  startCourse(6);
  gp->StartBtn();
  EXPECT_TRUE(active("SeatBelt"));
  EXPECT_FALSE(active("Engine_Satrt"));
  EXPECT_EQ(vibrations(), 1);
  EXPECT_EQ(plays("engine_Sound"), 1);

  gp->SeatBelt0();
  EXPECT_EQ(plays("click"), 1);
  // Stops at the frame in which the instruction appears, so the image and the drag below are read
  // at that same moment.
  EXPECT_NEAR(timeUntil("lvl_inst6", true), 2.0, 0.05);
  EXPECT_TRUE(active("Checkpoint_img"));
  EXPECT_FLOAT_EQ(drag(), Gameplay::kHoldDrag);

  gp->InstHide();
  EXPECT_NEAR(timeUntil("lvl_inst6", false), 4.0, 0.05);
  EXPECT_FALSE(active("Checkpoint_img"));
  EXPECT_FLOAT_EQ(drag(), Gameplay::kFreeDrag);
}

TEST_F(School, BrakeHelpAndReleaseCutTheOpeningShortButNotTheLoading) {
  // Brake help inside the 4 s after the close control: the instruction stays.
  startCourse(1);
  // The instruction comes 2 s after the belt, so 2.1 s is just past it. The hide is then due 4 s
  // after `InstHide`, and the brake help cuts in after 1 s of that.
  gp->SeatBelt0();
  seconds(2.1);
  gp->InstHide();
  seconds(1);
  gp->SpeedDown();
  frames(3);
  EXPECT_FLOAT_EQ(drag(), Gameplay::kBrakeHelpDrag);
  seconds(0.35);
  EXPECT_FLOAT_EQ(drag(), Gameplay::kFreeDrag);
  // Well past the 3 s that the hide still had to run, so an instruction still shown means that the
  // hide was cancelled.
  seconds(5);
  EXPECT_TRUE(active("lvl_inst1"));
  EXPECT_TRUE(active("Checkpoint_img"));

  // Release inside the 2 s after the seat belt: no instruction; but the
  // loading panel and the traffic still come.
  startCourse(1);
  gp->SeatBelt0();
  // Gives the release a drag to undo.
  gp->setDrag(0.5f);
  seconds(0.5);
  gp->SpeedRelease();
  EXPECT_FLOAT_EQ(drag(), Gameplay::kFreeDrag);
  EXPECT_FALSE(gp->isInvoking("InstDelay"));
  // Now 4.5 s after the belt: past the 2 s of the instruction and the 3 s of the loading panel.
  // The single child is the one traffic entry of level 1.
  seconds(4);
  EXPECT_FALSE(active("lvl_inst1"));
  EXPECT_FALSE(active("Checkpoint_img"));
  EXPECT_FLOAT_EQ(drag(), Gameplay::kFreeDrag);
  EXPECT_FALSE(active("loading"));
  EXPECT_EQ(gp->trafficParent->childCount(), 1);
}

TEST_F(School, BrakeHelpSparesAWaitingSceneChange) {
  startCourse(4);
  gp->Retsart();
  seconds(1);
  // Brake help at 1 s and its release at 1.5 s both fall inside the 3 s wait of the restart. The
  // last wait ends at 3.5 s, when the new scene must be there.
  gp->SpeedDown();
  seconds(0.5);
  gp->SpeedRelease();
  const int before = builds;
  seconds(2);
  EXPECT_FALSE(sameScene(before));
  EXPECT_EQ(rt.scene()->name(), kCourse);
  EXPECT_EQ(statics().LevelSelection_LevelNo, 4);
}

// ---- Speed limit, cash, pause, control type ----

TEST_F(School, SpeedLimitOnLevelsFiveAndNineAboveFortyEight) {
  for (auto [level, limited] : {std::pair{5, true}, {9, true}, {0, false}, {2, false}}) {
    SCOPED_TRACE(level);
    startCourse(level);
    // Beyond the last start at x = -148 and far from the volumes, so the speed limit is the only
    // rule that can react.
    const glm::vec3 away{-300.f, 0.6f, 0.f};
    const int before = vibrations();
    carry(50.f / 3.6f, away, 8);
    EXPECT_EQ(active("warning"), limited);
    EXPECT_EQ(active("slowDown1"), limited);
    // Every frame above the limit vibrates (the first reads the jump back).
    EXPECT_GE(vibrations() - before, limited ? 6 : 0);
    // On a level without a limit the bound above is 0 and would accept any count, so this line
    // also demands that nothing vibrated.
    EXPECT_EQ(vibrations() == before, !limited);

    // The manager reads the speed of the frame before: the third frame
    // from z = 0 is the first to see exactly 48.
    carry(13.333334f, away, 2);
    // Taken after the first two frames, which may still vibrate because of the jump back to the
    // start of the run.
    const int atLimit = vibrations();
    carry(13.333334f, away, 1, 2);
    // Exact equality on purpose: the limit itself is still allowed, and a reading slightly above
    // 48 would test a different case.
    ASSERT_EQ(car().speedKmh(), Gameplay::kSpeedLimitKmh);
    EXPECT_FALSE(active("warning"));
    EXPECT_FALSE(active("slowDown1"));
    EXPECT_EQ(vibrations(), atLimit);
  }
}

TEST_F(School, CashShowsEveryPhysicsStep) {
  startCourse(0);
  // Written straight to the store and not through the manager, so the text can only follow by
  // reading the store again.
  ProgressStore::SetInt(keys::TotalCash, 1234);
  frames(2);
  EXPECT_EQ(gp->totalCoins->text, "1234");
}

TEST_F(School, PauseStopsTheCarByDragAndResumePlaysTheInstructionAgain) {
  for (bool ads : {false, true}) {
    SCOPED_TRACE(ads);
    // Set in both rounds and before the start, so neither round depends on what the flag was
    // before.
    lw::AdService::ram_ok = ads;
    startCourse(2);
    gp->SeatBelt0();
    seconds(2.1);
    lw::SoundSource& inst = *instructions[2];
    // Started by hand so that the pause certainly has a playing sound to hold, and the count is
    // read after it.
    inst.play();
    const int played = inst.timesPlayed();
    const std::size_t adCalls = rt.ads().calls().size();

    gp->Pause();
    EXPECT_TRUE(active("panel1"));
    EXPECT_FLOAT_EQ(drag(), Gameplay::kPausedDrag);
    EXPECT_TRUE(inst.paused());
    // Time runs on while paused; it is the drag that holds the car.
    EXPECT_EQ(rt.time().timeScale, 1.f);
    EXPECT_EQ(rt.ads().interstitialsPending(), ads ? 1 : 0);

    gp->Resume();
    EXPECT_FALSE(active("panel1"));
    EXPECT_FLOAT_EQ(drag(), Gameplay::kFreeDrag);
    // Resuming counts as a new play, not merely as the end of a pause.
    EXPECT_EQ(inst.timesPlayed(), played + 1);
    EXPECT_TRUE(inst.isPlaying());
    EXPECT_EQ(rt.ads().bannerShown(lw::BannerSlot::Top), ads);
    if (!ads) {
      // With ads off, neither the pause nor the resume may reach the ad service at all.
      EXPECT_EQ(rt.ads().calls().size(), adCalls);
    }
  }
}

TEST_F(School, ControlTypeChoice) {
  startCourse(0);
  // The rows share one course and their order matters: the unknown values 4 and -1 must leave what
  // row 1 chose, which is why they expect `Tilt`.
  struct Case {
    int index;
    lw::MobileControl want;
    const char* line;
  } cases[] = {
      {2, lw::MobileControl::SteeringWheel, "steering"},
      {0, lw::MobileControl::Buttons, "touch screen"},
      {3, lw::MobileControl::Joystick, nullptr},
      {1, lw::MobileControl::Tilt, nullptr},
      {4, lw::MobileControl::Tilt, nullptr},  // unknown: nothing changes
      {-1, lw::MobileControl::Tilt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    logged.clear();
    gp->call("SetMobileController", c.index);
    EXPECT_EQ(lw::MobileControls::setting(), c.want);
    // Compares the whole log, so a row without a line also proves that nothing was logged.
    EXPECT_EQ(logged, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
  // The choice lives in `MobileControls` only; nothing is written to the store.
  EXPECT_FALSE(ProgressStore::HasKey(keys::MobileControl));
}

// ---- Completion and leaving ----

TEST_F(School, EachCompletionPaysFiveHundredAndSendsTheLevelsEvent) {
  // The pay is added to whatever is stored, a debt included: -700 becomes -200. Near the top it
  // stops at `INT_MAX`, since adding 500 to `INT_MAX` - 100 would overflow.
  struct Case {
    int cash;
    int after;
  } cases[] = {{0, 500}, {500, 1000}, {-700, -200}, {INT_MAX - 100, INT_MAX}};
  startCourse(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cash);
    ProgressStore::SetInt(keys::TotalCash, c.cash);
    gp->Complete_Level();
    EXPECT_EQ(ProgressStore::GetInt(keys::TotalCash), c.after);
  }
  EXPECT_TRUE(active("panel0"));
  // One event for each of the four calls above, carrying the level index 3.
  EXPECT_EQ(std::count(rt.analytics().sent().begin(), rt.analytics().sent().end(), "DRIVING_SCHOOL_ONE=3"), 4);

  // A failing analytics send is logged and the pay stands.
  rt.analytics().setFailSends(true);
  ProgressStore::SetInt(keys::TotalCash, 0);
  gp->Complete_Level();
  EXPECT_EQ(ProgressStore::GetInt(keys::TotalCash), 500);
}

TEST_F(School, SceneChangesWaitThreeSecondsAndTheFirstWins) {
  // Only the first press decides. `Next` raises the level by one, except on level 9, where it
  // leads to the menu and the level stays 9.
  struct Case {
    const char* name;
    int level;
    std::vector<std::string> presses;
    const char* scene;
    int levelAfter;
  } cases[] = {
      {"restart", 4, {"Retsart"}, kCourse, 4},
      {"next", 4, {"Next"}, kCourse, 5},
      {"next on the last level", 9, {"Next"}, "MainManu", 9},
      {"home", 2, {"Home"}, "MainManu", 2},
      {"restart then next", 4, {"Retsart", "Next", "Home"}, kCourse, 4},
      {"home then restart", 6, {"Home", "Retsart"}, "MainManu", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startCourse(c.level);
    // Lets the opening's loading panel go first. Shown again, it is then due to the press, and the
    // one running sequence counted below is the scene change.
    seconds(3.1);
    ASSERT_FALSE(active("loading"));
    const int before = builds;
    for (const std::string& p : c.presses) {
      gp->call(p);
      // Half a second, so several presses all fall inside the 3 s wait of the first.
      frames(30);
    }
    EXPECT_TRUE(obj.at("loading")->activeSelf());
    EXPECT_EQ(gp->runningSequences(), 1u);  // later presses start nothing
    // Brings the clock to 2.9 s after the first press whatever the number of presses: with three,
    // 3.0 - 1.5 - 0.1 = 1.4 s remain. The next 0.3 s pass the change.
    seconds(3.0 - 0.5 * static_cast<double>(c.presses.size()) - 0.1);
    EXPECT_TRUE(sameScene(before));
    seconds(0.3);
    EXPECT_FALSE(sameScene(before));
    EXPECT_EQ(rt.scene()->name(), c.scene);
    EXPECT_EQ(statics().LevelSelection_LevelNo, c.levelAfter);
    seconds(4);  // nothing else is still waiting
    EXPECT_EQ(rt.scene()->name(), c.scene);
    // The instance is the running course's manager, or none.
    EXPECT_EQ(Gameplay::instance(), rt.scene()->name() == kCourse ? gp : nullptr);
  }
}

TEST_F(School, HomeShowsAnInterstitialAtOnceWhenAdsAreOn) {
  lw::AdService::ram_ok = true;
  startCourse(0);
  gp->Home();
  EXPECT_EQ(rt.ads().interstitialsPending(), 1);
  gp->Home();
  // The second press adds no further ad, because the first scene change is still waiting.
  EXPECT_EQ(rt.ads().interstitialsPending(), 1);

  // Home after a restart is ignored, ad and all.
  startCourse(0);
  // Clears the ad left pending by the first half, so that 0 below means that the ignored `Home`
  // asked for none.
  rt.ads().closeInterstitial();
  gp->Retsart();
  gp->Home();
  EXPECT_EQ(rt.ads().interstitialsPending(), 0);
  seconds(3.1);
  EXPECT_EQ(rt.scene()->name(), kCourse);
}

// ---- The rule handler ----

// The volumes a level's route puts in the handler's way.
void route(School& t, lw::Scene& s) {
  // Pairs are object name and tag; the handler goes by the tag, the tests by the name. The list
  // order sets the place: `finish` at x = 30, `signal` at 55, `uTurn` at 80.
  for (auto [name, tag] : {std::pair{"finish", "Finish"},
                           {"signal", "SignalTraffic"},
                           {"uTurn", "uTurn"},
                           {"yield", "Yield"},
                           {"turnL", "TurnL"},
                           {"turnR", "TurnR"},
                           {"l9", "L9"},
                           {"other", "Untagged"}})
    t.volume(s, name, tag);
  // A traffic car: its body sits on the parent of the volume.
  lw::GameObject& traffic = t.make(s, "trafficCar", true);
  traffic.setPosition({-200.f, 5.f, 0.f});
  // Without gravity the body hangs where it was put; the tests only read whether it is kinematic.
  traffic.add<lw::Rigidbody>().useGravity = false;
  lw::GameObject& carVolume = t.volume(s, "carVolume", "Car");
  carVolume.setParent(&traffic, true);
}

// Stages in seconds after the finish, as checked below: `ui` hidden at 1, glide over and finish
// points hidden at 2, `Finsh0` at 2.2, `victory` at 4.2, an ad by about 6.25, then pay and
// `panel0` at 7.5. Each wait begins where the previous one stopped.
TEST_F(School, FinishCompletesSevenAndAHalfSecondsLaterAfterAGlideThatStopsShort) {
  extra = route;
  lw::AdService::ram_ok = true;
  startCourse(3);
  ProgressStore::SetInt(keys::TotalCash, 100);
  const glm::vec3 drop = gp->Drop_Pos[3]->position();

  // It arrives rolling; the glide, not the roll, moves it.
  carObject().setPosition(obj.at("finish")->position() + glm::vec3(0.f, -0.4f, 0.f));
  car().body()->setVelocity({0.f, 0.f, 8.f});
  // Used in place of `enter`, whose three fixed frames would blur the zero point of the times
  // measured from here.
  ASSERT_TRUE(until([&] { return !active("finish"); }, 10));
  const double t0 = now();
  EXPECT_EQ(ProgressStore::GetInt(keys::Level(3)), 1);  // at the finish, before the pay
  EXPECT_TRUE(traced("store set Level3 1"));
  EXPECT_EQ(ProgressStore::GetInt(keys::TotalCash), 100);
  EXPECT_FLOAT_EQ(drag(), Gameplay::kHoldDrag);

  // From x = 30, z = 0 to the end pose at x = -76, z = 80 this is about 133. The glide must
  // therefore stop between roughly 6.6 and 26.6 short of the pose.
  const float gap = glm::distance(carObject().position(), drop);
  EXPECT_NEAR(timeUntil("ui", false), 1.0, 0.05);
  EXPECT_TRUE(handler().dropping());
  EXPECT_NEAR(timeUntil("finishPoint7", false), 1.0, 0.05);
  EXPECT_FALSE(handler().dropping());
  for (lw::GameObject* f : gp->finishPoint) EXPECT_FALSE(f->activeSelf());
  const float left = glm::distance(carObject().position(), drop);
  EXPECT_LT(left, 0.2f * gap);   // most of the way
  EXPECT_GT(left, 0.05f * gap);  // never all of it
  // The glide is over: the car stays where it ended.
  const glm::vec3 ended = carObject().position();
  seconds(0.3);
  // Height is left out, because the car may still settle vertically once the glide lets go.
  EXPECT_LT(glm::distance(glm::vec2(carObject().position().x, carObject().position().z), glm::vec2(ended.x, ended.z)),
            0.05f);

  EXPECT_NEAR(timeUntil("Finsh0", true), 0.2, 0.05);
  EXPECT_FALSE(active("followCamera"));
  EXPECT_NEAR(timeUntil("victory", true), 2.0, 0.05);
  // The count is taken just before the ad is due, so an ad that was already pending does not
  // matter.
  const int interstitials = rt.ads().interstitialsPending();
  seconds(2.05);
  EXPECT_EQ(rt.ads().interstitialsPending(), interstitials + 1);
  EXPECT_FALSE(active("panel0"));
  timeUntil("panel0", true);
  EXPECT_NEAR(now() - t0, 7.5, 0.05);
  EXPECT_EQ(ProgressStore::GetInt(keys::TotalCash), 600);
  EXPECT_EQ(std::count(rt.analytics().sent().begin(), rt.analytics().sent().end(), "DRIVING_SCHOOL_ONE=3"), 1);
  EXPECT_TRUE(traced("event DRIVING_SCHOOL_ONE=3"));
  EXPECT_FLOAT_EQ(drag(), Gameplay::kHoldDrag);
  seconds(10);
  EXPECT_EQ(ProgressStore::GetInt(keys::TotalCash), 600);  // once
}

struct SignalCase {
  const char* name;
  int level;
  // Measured from the entry into the signal volume.
  double runAfter;  // leave the "uTurn" volume this long after the signal; < 0: never
  bool praised;
  // Whether `signal_CP` and `signal_CP0` are shown at the end. A kept signal shows one of them,
  // depending on the level; a run light shows both.
  bool cp, cp0;
};

TEST_F(School, TheSignalIsPraisedAfterFourteenSecondsUnlessTheLightWasRun) {
  const SignalCase cases[] = {
      {"kept, level 0", 0, -1, true, true, false},
      {"kept, level 9", 9, -1, true, false, true},
      {"run on level 2", 2, 10.5, false, true, true},
      {"run on level 9", 9, 3, false, true, true},
  };
  extra = route;
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    startCourse(c.level);
    enter("signal");
    EXPECT_TRUE(active("signalimg"));
    EXPECT_TRUE(gp->Signal_Traffic->enabled());
    EXPECT_TRUE(gp->Signal_Traffic1->enabled());
    EXPECT_EQ(plays("signal"), 1);
    // The volume stops reacting after its first entry, so coming back cannot start a second
    // signal.
    EXPECT_FALSE(obj.at("signal")->get<lw::Collider>()->enabled());
    const int praise = plays("good_Job");
    if (c.runAfter >= 0) {
      // The 0.05 s taken off are the three frames that `enter` has already run since the car
      // reached the signal.
      seconds(c.runAfter - 0.05);
      enter("uTurn");
      leave();
      EXPECT_TRUE(active("red_img"));
      EXPECT_EQ(active("warning"), c.level != 9);  // level 9's speed limit hides it at once
      EXPECT_FALSE(active("signalimg"));
      seconds(1);
      EXPECT_FALSE(active("warning"));
      EXPECT_FALSE(gp->signal0->enabled());
      seconds(2);
      EXPECT_FALSE(active("red_img"));
      EXPECT_FALSE(active("signalTraffic0"));
      EXPECT_FALSE(active("signalTraffic1"));
    }
    // Longer than the 14 s until the praise even without a run light, so a missing praise is
    // really missing and not just late.
    seconds(18);
    EXPECT_EQ(plays("good_Job") - praise, c.praised ? 1 : 0);
    EXPECT_EQ(active("signal_CP"), c.cp);
    EXPECT_EQ(active("signal_CP0"), c.cp0);
    EXPECT_FALSE(active("signalimg"));
  }
}

TEST_F(School, ARedLightRunAfterTheFinishStillCompletesTheLevel) {
  extra = route;
  // In the second round the signal is entered at 0 s and the finish at about 13 s. The praise
  // comes at 14 s and its stop-all at 17 s, before the panel due at 20.5 s. The completion must
  // survive that, just as it must survive the red light in the first round.
  for (const char* stop : {"red light", "signal praise"}) {
    SCOPED_TRACE(stop);
    startCourse(2);
    const bool redLight = std::string(stop) == "red light";
    if (!redLight) {
      enter("signal");
      seconds(13);  // its stop-all comes 3 s after the praise, inside the finish
    }
    carObject().setPosition(obj.at("finish")->position() + glm::vec3(0.f, -0.4f, 0.f));
    ASSERT_TRUE(until([&] { return !active("finish"); }, 10));
    const double t0 = now();
    if (redLight) {
      enter("uTurn");
      leave();
    }
    // 800 frames are about 13 s, enough to tell a late panel from one that never comes.
    timeUntil("panel0", true, 800);
    EXPECT_TRUE(active("panel0"));
    EXPECT_NEAR(now() - t0, 7.5, 0.05);
    EXPECT_EQ(ProgressStore::GetInt(keys::TotalCash), 500);
    // The store outlives the scene, so the second round must begin at 0 again to expect exactly
    // 500.
    ProgressStore::SetInt(keys::TotalCash, 0);
  }
}

TEST_F(School, UTurnHintOnLevelFourAndPraiseOnLeaving) {
  extra = route;
  // Level 4 shows the hint on entry, while 0 and 7 log praise instead. None of them is a level
  // where leaving this volume counts as a red light, as it does on 2 and 9 in the signal test.
  for (int level : {4, 0, 7}) {
    SCOPED_TRACE(level);
    startCourse(level);
    logged.clear();
    enter("uTurn");
    EXPECT_EQ(active("uturn_img"), level == 4);
    EXPECT_EQ(logs("Good Job"), level != 4);
    const int praise = plays("good_Job");
    leave();
    EXPECT_FALSE(active("uturn_img"));
    // The arrows were built the other way round, so both lines show a change.
    EXPECT_TRUE(active("arrow0"));
    EXPECT_FALSE(active("arrow1"));
    EXPECT_EQ(plays("good_Job"), praise + 1);
    EXPECT_FALSE(active("red_img"));
  }
}

TEST_F(School, YieldSignJudgesTheSpeedOnEntry) {
  // The yield limit itself is already too fast: 45 km/h fails and 44.9 passes. The level speed
  // limit differs, as exactly 48 is still allowed there.
  struct Case {
    float mps;
    bool tooFast;
  } cases[] = {{12.5f, true} /* exactly 45 */, {44.9f / 3.6f, false}, {5.f, false}, {20.f, true}};
  extra = route;
  // Level 0 has no speed limit, so even at 20 m/s, which is 72 km/h, a warning or a vibration can
  // only come from the yield sign.
  startCourse(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mps * 3.6f);
    logged.clear();
    // The cases share one course and a warning stays up, so both objects are put back before each
    // pass.
    gp->warning->setActive(false);
    gp->yield_img->setActive(true);
    const int praise = plays("good_Job");
    const int buzz = vibrations();
    const glm::vec3 v = obj.at("yield")->position();
    // Covers 24 from z = -12, so the car starts in front of the volume and ends behind it. At 12.5
    // m/s that is 24 / 0.1953125 = 122.88, cut to 122 frames.
    carry(c.mps, {v.x, 0.6f, -12.f}, static_cast<int>(24.f / (c.mps / 64.f)));
    if (c.mps == 12.5f) {
      // Confirms that the boundary row really ran at the limit and not a rounding step below it.
      EXPECT_EQ(car().speedKmh(), Player::kYieldKmh);
    }
    EXPECT_EQ(plays("good_Job") - praise, c.tooFast ? 0 : 1);
    EXPECT_EQ(logs("Dont Follow"), c.tooFast);
    EXPECT_EQ(vibrations() - buzz, c.tooFast ? 1 : 0);
    EXPECT_EQ(active("warning"), c.tooFast);  // it stays up
    EXPECT_FALSE(active("yield_img"));
  }
}

TEST_F(School, TurnCuesCarsAndWrongWay) {
  extra = route;
  startCourse(0);
  enter("turnL");
  frames(1);
  // The volume is gone from the scene after one use, so the sound cannot play twice. Its entry in
  // `obj` stays behind and must not be entered again.
  EXPECT_EQ(rt.scene()->find("turnL"), nullptr);
  EXPECT_EQ(plays("turn_Left"), 1);
  enter("turnR");
  frames(1);
  EXPECT_EQ(rt.scene()->find("turnR"), nullptr);
  EXPECT_EQ(plays("turn_Right"), 1);
  EXPECT_EQ(plays("turn_Left"), 1);

  // The handler holds the traffic car through the parent of the volume: kinematic while the player
  // is inside, released on leaving.
  lw::Rigidbody& traffic = obj.at("trafficCar")->require<lw::Rigidbody>();
  enter("carVolume");
  EXPECT_TRUE(traffic.isKinematic);
  leave();
  EXPECT_FALSE(traffic.isKinematic);

  enter("l9");
  EXPECT_TRUE(active("warning"));
  EXPECT_EQ(plays("wrong_way"), 1);
  leave();
  EXPECT_FALSE(active("warning"));

  // Other tags are not the handler's.
  const int buzz = vibrations();
  enter("other");
  leave();
  EXPECT_EQ(vibrations(), buzz);
  EXPECT_FALSE(active("warning"));
}

// ---- The zones ----

void zones(School& t, lw::Scene& s) {
  for (const char* side : {"left", "right"}) {
    // Untagged, so the car's rule handler leaves these volumes alone and only the zone component
    // on them reacts.
    lw::GameObject& v = t.volume(s, std::string(side) + "Zone", "Untagged");
    IndicatorZone& z = std::string(side) == "left" ? static_cast<IndicatorZone&>(v.add<LeftIndicator_dP>())
                                                   : static_cast<IndicatorZone&>(v.add<RightIndicatord_p>());
    z.indicatorOnImage = &t.make(s, std::string(side) + "On");
    z.indicatorOffImage = &t.make(s, std::string(side) + "Off");
  }
  auto& stay = t.volume(s, "stayZone", "Untagged").add<StayTriggerd_p>();
  for (int i = 0; i < 3; ++i) {
    lw::GameObject& w = t.make(s, "walker" + std::to_string(i), true);
    w.add<lw::Animator>();
    auto& f = w.add<lw::WaypointFollower>();
    f.points = {{0, 0, 0}, {5, 0, 0}};
    // Switched off at first, so that the crossing test can see the zone set the walkers going.
    f.setEnabled(false);
    stay.Cross_passengers.push_back(&w);
  }
  auto& yield = t.volume(s, "yieldZone", "Untagged").add<YieldTrigger>();
  yield.indicatorOnImage = &t.make(s, "yieldOn");
  yield.indicatorOffImage = &t.make(s, "yieldOff");
  t.volume(s, "checkpoint", "Untagged").add<CheckpointD_p>();
  // Something that is not the player's vehicle.
  lw::GameObject& box = t.make(s, "box", true);
  box.setPosition({-250.f, 1.f, 0.f});
  // Kinematic, so it stays exactly where the test puts it.
  box.add<lw::Rigidbody>().isKinematic = true;
  box.add<lw::BoxCollider>(glm::vec3(2.f));
}

TEST_F(School, IndicatorZonesJudgeTheStateReadOnEntry) {
  using I = lw::Indicator;
  // The state on entry decides. Off on entry and left afterwards fails; right on entry and off
  // afterwards passes. Having all indicators on does not count as either side.
  struct Case {
    const char* name;
    const char* zone;
    I before, after;  // set before entering, and just after
    bool followed;
  } cases[] = {
      {"left", "left", I::Left, I::Left, true},
      {"right", "right", I::Right, I::Right, true},
      {"off", "left", I::Off, I::Off, false},
      {"all", "left", I::All, I::All, false},
      {"other side", "right", I::Left, I::Left, false},
      {"set after entry", "left", I::Off, I::Left, false},
      {"switched off after entry", "right", I::Right, I::Off, true},
  };
  extra = zones;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startCourse(0);
    const int buzz = vibrations();
    const std::string zone = std::string(c.zone) + "Zone";
    const std::string on = std::string(c.zone) + "On", off = std::string(c.zone) + "Off";
    car().setIndicator(c.before);
    enter(zone);
    car().setIndicator(c.after);
    // With the three frames of `enter` this reads at about 0.45 s and the next check at about 0.6
    // s, so the verdict has to fall in between, near half a second.
    seconds(0.4);
    EXPECT_FALSE(active(on));
    EXPECT_FALSE(active(off));
    seconds(0.15);
    EXPECT_EQ(active(on), c.followed);
    EXPECT_EQ(active(off), !c.followed);
    EXPECT_EQ(plays("good_Job"), c.followed ? 1 : 0);
    EXPECT_EQ(vibrations() - buzz, c.followed ? 0 : 1);
    seconds(2);
    EXPECT_FALSE(active(on));
    EXPECT_FALSE(active(off));

    // Switched on again so that the zone has something to reset when the car leaves.
    car().setIndicator(I::Right);
    leave();
    EXPECT_EQ(car().indicator(), I::Off);
    EXPECT_FALSE(obj.at(zone)->require<lw::BoxCollider>().enabled());
    // Spent: another pass judges nothing.
    enter(zone);
    seconds(1);
    EXPECT_FALSE(active(on));
    EXPECT_FALSE(active(off));
  }
}

TEST_F(School, StopZoneWaitsThreeSecondsFromEachEntry) {
  extra = zones;
  startCourse(0);
  auto& zone = obj.at("stayZone")->require<StayTriggerd_p>();
  enter("stayZone");
  EXPECT_EQ(plays("stop"), 1);
  // The small allowance keeps rounding in the summed time from costing another step.
  ASSERT_TRUE(until([&] { return zone.waited() >= 2.9f - 1e-4f; }));
  leave();
  EXPECT_TRUE(active("ui"));  // 2.9 s is not enough
  EXPECT_TRUE(active("warning"));
  EXPECT_EQ(plays("wrong_way"), 1);
  EXPECT_EQ(vibrations(), 1);
  // Leaving clears the time, so two short stops cannot add up to a full one.
  EXPECT_EQ(zone.waited(), 0.f);
  seconds(2.1);
  EXPECT_FALSE(active("warning"));

  // Back in: the 3 s start again from 0.
  enter("stayZone");
  EXPECT_LT(zone.waited(), 0.1f);
  ASSERT_TRUE(until([&] { return zone.waited() >= 2.97f; }));
  EXPECT_TRUE(active("ui"));
  // The success must come within three frames of 2.97 s, which ties it to the 3 s mark.
  ASSERT_TRUE(until([&] { return !active("ui"); }, 3));
  EXPECT_NEAR(zone.waited(), 3.f, 1e-3f);
  EXPECT_FLOAT_EQ(drag(), Gameplay::kCrossingDrag);
  lw::GameObject& walker = *obj.at("walker1");
  // On success the car is held first and the walkers follow a moment later, by the check 0.15 s
  // on.
  EXPECT_FALSE(walker.require<lw::WaypointFollower>().enabled());
  seconds(0.15);
  for (int i = 0; i < 3; ++i) {
    lw::GameObject& w = *obj.at("walker" + std::to_string(i));
    EXPECT_TRUE(w.require<lw::Animator>().getBool("walk"));
    EXPECT_TRUE(w.require<lw::WaypointFollower>().enabled());
  }
  const int praise = plays("good_Job");
  // With the 0.15 s above this is 4.95 s into the crossing and the next wait ends at 5.15 s, on
  // either side of its end at 5 s.
  seconds(4.8);
  EXPECT_FALSE(active("ui"));
  seconds(0.2);
  EXPECT_EQ(plays("good_Job"), praise + 1);
  EXPECT_TRUE(active("ui"));
  EXPECT_FLOAT_EQ(drag(), Gameplay::kFreeDrag);
  EXPECT_FALSE(active("stayZone"));
  // Switched off, it reports no exit.
  leave();
  EXPECT_EQ(plays("wrong_way"), 1);
}

TEST_F(School, YieldZoneSuccessAfterTwoSecondsAndAnEarlyExitAfterItShowsBoth) {
  extra = zones;
  startCourse(0);
  enter("yieldZone");
  EXPECT_TRUE(active("yield_img"));
  EXPECT_EQ(plays("slowDown"), 1);
  // Counting the frames of `enter`, the two checks read at about 1.85 s and 2.15 s, around the 2 s
  // mark.
  seconds(1.8);
  EXPECT_FALSE(active("yieldOn"));
  seconds(0.3);
  EXPECT_TRUE(active("yieldOn"));
  EXPECT_FALSE(active("yield_img"));
  EXPECT_EQ(plays("good_Job"), 1);
  leave();  // inside the 2 s of success
  EXPECT_TRUE(active("yieldOn"));
  EXPECT_TRUE(active("yieldOff"));
  EXPECT_EQ(vibrations(), 1);
  seconds(2.1);
  EXPECT_FALSE(active("yieldOn"));
  EXPECT_FALSE(active("yieldZone"));
  // The zone went off before its exit could hide the violation image.
  EXPECT_TRUE(active("yieldOff"));
}

TEST_F(School, CheckpointFlashesOnceAndOnlyThePlayerCounts) {
  extra = zones;
  startCourse(0);
  // Not the player's vehicle: no zone reacts.
  for (const char* zone : {"checkpoint", "stayZone", "yieldZone", "leftZone"}) {
    // The body itself is moved into each zone, so the zones do get a contact and have to tell it
    // from the player's vehicle.
    obj.at("box")->setPosition(obj.at(zone)->position());
    frames(3);
  }
  seconds(1);
  EXPECT_TRUE(active("checkpoint"));
  EXPECT_EQ(plays("stop"), 0);
  EXPECT_EQ(plays("slowDown"), 0);
  EXPECT_FALSE(active("leftOff"));

  enter("checkpoint");
  EXPECT_FALSE(active("checkpoint"));
  EXPECT_EQ(plays("Checkpoint"), 1);
  EXPECT_TRUE(active("Checkpoint_img"));
  // The image shows for 0.2 s from the contact. The contact falls in the first of the three frames
  // of `enter`, so two have already passed and about 0.167 s remain.
  EXPECT_NEAR(timeUntil("Checkpoint_img", false), 0.2 - 2.0 / 60.0, 0.04);
  leave();
  enter("checkpoint");
  EXPECT_EQ(plays("Checkpoint"), 1);
}

TEST_F(School, CountUpMovesAtMostItsRateAFrameAndTruncates) {
  struct Case {
    int target;
    float speed;
    double seconds;
    int shown;
    const char* text;
  } cases[] = {
      {500, 600.f, 0.5, 300, "300"},  // 10 a frame
      {500, 600.f, 2.0, 500, "500"},  // stops at the target
      {10, 30.f, 2.0, 0, "0"},        // half a unit a frame never leaves 0
      {0, 600.f, 1.0, 0, ""},         // nothing to count: never written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Holds the row by reference and is replaced in each round before the course starts, so it
    // runs only while that row is alive.
    extra = [&](School& t, lw::Scene& s) {
      lw::GameObject& o = t.make(s, "counter", false);
      o.add<lw::UiText>();
      auto& count = o.add<CountingScriptD_p>();
      count.targetNumber = c.target;
      count.countSpeed = c.speed;
    };
    startCourse(0);
    lw::GameObject& o = *obj.at("counter");
    seconds(1);  // it waits until its object is active
    EXPECT_EQ(o.require<lw::UiText>().text, "");
    o.setActive(true);
    seconds(c.seconds);  // its start, then a count each frame from the same frame on
    EXPECT_EQ(o.require<CountingScriptD_p>().shown(), c.shown);
    EXPECT_EQ(o.require<lw::UiText>().text, c.text);
  }
}

// ---- Missing parts ----

TEST_F(School, AMissingPartLogsAndEndsOnlyThatStep) {
  // `scene` damages the course as it is built, `play` drives up to the damaged step, `logged` is
  // the message it must leave, and `stillWorks` checks something that has to go on regardless.
  struct Case {
    const char* name;
    int level;
    std::function<void(School&, lw::Scene&)> scene;
    std::function<void(School&)> play;
    const char* logged;
    std::function<bool(School&)> stillWorks;
  };
  // Level 9 wants entries 0, 4 and 5. With the list cut to three, only entry 0 is copied and index
  // 4 is reported, yet the loading panel still closes.
  const Case cases[] = {
      {"short traffic list", 9, [](School& t, lw::Scene&) { t.gp->trafffic.resize(3); },
       [](School& t) { t.seconds(3.1); }, "trafffic index 4 out of range",
       [](School& t) { return t.gp->trafficParent->childCount() == 1 && !t.active("loading"); }},
      {"no end pose", 3,
       [](School& t, lw::Scene& s) {
         route(t, s);
         // Leaves indices 0 and 1, so level 3 has no end pose. The 8 s in `play` outlast the 7.5 s
         // of the finish, and the panel must still come.
         t.gp->Drop_Pos.resize(2);
       },
       [](School& t) {
         t.enter("finish");
         t.seconds(8);
       },
       "Drop_Pos index 3 out of range", [](School& t) { return t.active("panel0"); }},
      {"two walkers", 0,
       [](School& t, lw::Scene& s) {
         zones(t, s);
         // The zone sets three walkers going, so the third is missing. The check falls about half
         // a second into the crossing, when the car must still be held.
         t.obj.at("stayZone")->require<StayTriggerd_p>().Cross_passengers.resize(2);
       },
       [](School& t) {
         t.enter("stayZone");
         t.seconds(3.5);
       },
       "Cross_passengers index 2 out of range", [](School& t) { return t.drag() == Gameplay::kCrossingDrag; }},
      {"no warning panel", 5, [](School& t, lw::Scene&) { t.gp->warning = nullptr; },
       [](School& t) {
         // 60 km/h is above the limit on level 5, so the manager reaches for the missing panel.
         // Its cash text must keep up with the store all the same.
         t.carry(60.f / 3.6f, {-300.f, 0.6f, 0.f}, 8);
       },
       "missing warning", [](School& t) { return t.gp->totalCoins->text == std::to_string(progress::totalCash()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extra = c.scene;
    // Cleared before the start and not after it, so messages from the start itself count as well.
    logged.clear();
    startCourse(c.level);
    c.play(*this);
    // Looks for the text anywhere in a line, so whatever else the line holds does not matter.
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [&](const std::string& l) { return l.find(c.logged) != std::string::npos; }));
    EXPECT_TRUE(c.stillWorks(*this));
  }
}

}  // namespace
