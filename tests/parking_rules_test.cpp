/*
 * Runs a parking course and its level selection as small hand-built scenes and checks their rules
 * frame by frame. Each test fills the store and the statics, starts a scene, calls the manager or
 * moves a car into a trigger volume, lets game time pass, then reads object states by name, sound
 * counts, stored numbers and analytics events. Parking and Picker are the two fixtures, and their
 * build functions run again at every start of the scene. The store and the statics carry over such
 * a start while the scene's objects do not, so values the start reads must be set before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderable.hpp"
#include "engine/services/ads.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "parking/gamemanager_dp.hpp"
#include "parking/level_selection_dp.hpp"
#include "parking/pickups.hpp"
#include "parking/player_dp.hpp"
#include "test_support.hpp"

namespace {

using PS = ProgressStore;

constexpr const char* kCourse = "GamePlay";
constexpr const char* kPicker = "LevelSelection";
constexpr int kLevels = 16;   // one past the counter's last level
constexpr int kVehicles = 5;  // one past the framing table
constexpr int kStarts = 3;
// Both numbers differ from every framing expected of vehicles 0 to 3, such as 3.4 and 1.2 for
// vehicle 0, so a vehicle past the table is seen to keep the scene's own framing.
const float kSceneDistance = 7.f, kSceneHeight = 2.f;

// LevelRange by level: 3 to 6, and a single segment for level 2.
int rangeOf(int n) { return n == 2 ? 1 : 3 + n % 4; }

// The first parking course in miniature: the manager with every field, five
// cars on flat ground (each with the handler), sixteen levels of laid
// segments, three start segments with their six hurdle variants, and
// whatever a test adds through `extra`.
struct Parking : ::testing::Test, test::HandBuiltCourse {
  // Called as the last step of build, when gm, cars, obj and sound are filled, so it may use them
  // all. It has to be set before startCourse and stays set, adding the same objects again at each
  // later start.
  std::function<void(Parking&, lw::Scene&)> extra;

  // This pointer and the ones in cars and sound belong to the scene built last. A restart fills
  // them anew, so a copy or reference taken before it must not be used afterwards.
  GamemanagerDP* gm = nullptr;
  std::vector<lw::VehicleController*> cars;
  std::map<std::string, lw::SoundSource*> sound;
  // The x of the next trigger volume. Volumes sit 25 apart with boxes of 8, so the car is in one
  // at a time, and build sets it back so that they land on the same spots at each start.
  float nextX = 30.f;
  // Counts scene builds. A restart loads a scene of the same name, so this count is what tells a
  // restarted course from one that is still running.
  int builds = 0;

  void SetUp() override {
    openRuntime();
    echoLog();
    rt.scenes().add(kCourse, 12, [this](lw::Scene& s) { build(s); });
    rt.scenes().add(kPicker, 8, [](lw::Scene& s) { s.create("picker"); });
    rt.scenes().add("MainManu", 1, [](lw::Scene& s) { s.create("menu"); });
  }
  void TearDown() override { closeRuntime(); }

  // Hides objects unless told otherwise. Tests look objects up by name alone, so names have to be
  // unique within a scene, which is why the numbered ones carry their index, as in "road3_0".
  lw::GameObject& make(lw::Scene& s, const std::string& name, bool active = false, lw::GameObject* parent = nullptr) {
    return HandBuiltCourse::make(s, name, active, parent);
  }
  // A segment: child 0 its road, child 1 its six hurdle variants (hidden).
  lw::GameObject& segment(lw::Scene& s, const std::string& name, bool active) {
    // Creation order sets the child index: the road has to be made before the hurdles, because
    // build takes the variants of a start segment from child(1). Swapped, that list would be the
    // road's children, which are none.
    lw::GameObject& seg = make(s, name, active);
    make(s, name + "/road", true, &seg);
    lw::GameObject& hurdles = make(s, name + "/hurdles", true, &seg);
    for (int h = 0; h < GamemanagerDP::kHurdleTypes; ++h) make(s, name + "/h" + std::to_string(h), false, &hurdles);
    return seg;
  }
  lw::SoundSource* addSound(lw::Scene& s, const std::string& name) {
    // Keeps the source in the map for plays() and hands the same pointer back for the manager's or
    // a prop's field. A repeated name would replace the earlier entry.
    return sound[name] = &make(s, name, true).add<lw::SoundSource>();
  }

  void build(lw::Scene& s) {
    ++builds;
    // The maps and the car list still point into the previous scene here, so they are emptied
    // before anything new is registered.
    obj.clear();
    sound.clear();
    cars.clear();
    nextX = 30.f;
    lw::addGroundCollider(s.create("Ground"), 2000.f);
    GamemanagerDP& g = make(s, "GamemanagerDP", true).add<GamemanagerDP>();
    gm = &g;
    s.setManager(&g);

    // Each tuple holds the address of a manager field, so the assignment in the loop body writes
    // through it into the manager. A new sound field needs just one more row.
    for (auto [field, name] : {std::tuple{&g.sound0, "sound0"},
                               {&g.sound1, "sound1"},
                               {&g.sound2, "sound2"},
                               {&g.muic, "muic"},
                               {&g.btnsound, "btnsound"},
                               {&g.revaedcoinsound, "revaedcoinsound"},
                               {&g.doorcoin, "doorcoin"},
                               {&g.sir, "sir"}})
      *field = addSound(s, name);
    // The flags are the states before the manager's start. Some are the reverse of what the start
    // must leave: Gameplaybuttons is on and StartCamera off, so the scene start test fails if the
    // manager does not switch them.
    for (auto [field, name, active] : {
             std::tuple{&g.vectory, "vectory", false},
             {&g.CreateButton, "CreateButton", false},
             {&g.StartCamera, "StartCamera", false},
             {&g.loding, "loding", false},
             {&g.youlos, "youlos", false},
             {&g.Gameplaybuttons, "Gameplaybuttons", true},
             {&g.pull, "pull", false},
             {&g.pulcam, "pulcam", false},
             {&g.pultriger, "pultriger", true},
             {&g.picker, "picker", false},
             {&g.cube1, "cube1", true},
             {&g.coinimg1, "coinimg1", false},
             {&g.coinimg2, "coinimg2", false},
             {&g.coinimg3, "coinimg3", false},
             {&g.Heart1, "Heart1", true},
             {&g.Heart2, "Heart2", true},
             {&g.Heart3, "Heart3", true},
         })
      *field = &make(s, name, active);
    lw::GameObject& follow = make(s, "FollowCam", true);
    auto& cam = follow.add<lw::FollowCamera>();
    cam.setThirdPersonFraming(kSceneDistance, kSceneHeight);
    g.FollowCam = &follow;
    lw::GameObject& platform = make(s, "cube2", true);
    // Far from the cars and the volumes. A car parented here without keeping its world position
    // would be thrown about 200 units away, which the platform test would notice.
    platform.setPosition({-200.f, 0.f, 0.f});
    g.cube2 = &platform;
    g.slid = &platform.add<lw::Animator>();
    g.TotalCoins = &make(s, "TotalCoins", true).add<lw::UiText>();
    g.levelcoin = &make(s, "levelcoin", true).add<lw::UiText>();
    // The two looks differ in colour, white and red, since the strike test tells a struck marker
    // from a normal one by its material colour.
    g.st1.color = {1.f, 1.f, 1.f, 1.f};
    g.st2.color = {1.f, 0.f, 0.f, 1.f};

    for (int i = 0; i < 3; ++i) g.panels.push_back(&make(s, "panel" + std::to_string(i)));
    for (int m = 0; m < 3; ++m) g.Driverman.push_back(&make(s, "Driverman" + std::to_string(m), m == 0));
    for (int p = 0; p < 4; ++p) g.Profile_Pic.push_back(&make(s, "Profile_Pic" + std::to_string(p), true));
    for (int b = 0; b < kStarts; ++b) g.Start_Glow.push_back(&make(s, "Start_Glow" + std::to_string(b), true));
    for (int b = 0; b < GamemanagerDP::kHurdleTypes; ++b)
      g.Prop_glow.push_back(&make(s, "Prop_glow" + std::to_string(b), true));
    for (int sp = 0; sp < kStarts; ++sp) {
      lw::GameObject& start = segment(s, "Startpoint" + std::to_string(sp), sp == 0);
      g.Startpoint.push_back(&start);
      // The list holds the very variant objects that hang below the segment, so a hurdle shown
      // through Startpoints is the one a test finds as "Startpoint2/h4".
      g.Startpoints.push_back({start.child(1).children()});
    }
    for (int n = 0; n < kLevels; ++n) {
      const std::string k = std::to_string(n);
      g.levels.push_back(&make(s, "level" + k));
      g.endcam.push_back(&make(s, "endcam" + k));
      // The level's effect object begins visible, so the completion test can see it being hidden.
      g.particals.push_back(&make(s, "particals" + k, true));
      g.Finishpoint.push_back(&make(s, "Finishpoint" + k));
      g.LevelRange.push_back(rangeOf(n));
      ButtonSetting road;
      RoadSetting locks;
      Glowset glows;
      for (int j = 0; j < rangeOf(n); ++j) {
        const std::string kj = k + "_" + std::to_string(j);
        // The last segment is there from the start.
        road.LevelRoad.push_back(&segment(s, "road" + kj, j == rangeOf(n) - 1));
        // Button 0 alone begins without its lock and with its glow, being the first one to press.
        // For a level of 4 segments, locks 1 to 3 are on and glows 1 to 3 off.
        locks.LevelButtons.push_back(&make(s, "lock" + kj, j != 0));
        glows.glowbtn.push_back(&make(s, "glow" + kj, j == 0));
      }
      g.Roads.push_back(road);
      g.LockButtons.push_back(locks);
      g.glow.push_back(glows);
    }
    for (int i = 0; i < kVehicles; ++i) {
      const std::string k = std::to_string(i);
      auto& v = lw::spawnVehicle(s, lw::VehicleSpec{}, "car" + k, nullptr, true);
      // Cars stand 10 apart along z at -40, -50, -60, -70 and -80, away from the volumes at z 0.
      // leave() puts car 0 back on this first spot.
      v.gameObject().setPosition({0.f, 0.6f, -40.f - 10.f * i});
      // All cars begin hidden, so the one that is active after the start was switched on by the
      // manager.
      v.gameObject().setActive(false);
      g.Player.push_back(&v.gameObject());
      cars.push_back(&v);
      PlayerDP& handler = v.gameObject().add<PlayerDP>();
      handler.game = &g;
      handler.particals = &make(s, "carParticals" + k, false, &v.gameObject());
      g.rightindicator.push_back(&make(s, "right" + k));
      g.leftindicator.push_back(&make(s, "left" + k));
    }
    if (extra) extra(*this, s);
  }

  // The level and vehicle go into the statics before the scene starts, because the manager takes
  // its choice from there. The five frames let its start and first updates run before a test
  // looks.
  void startCourse(int level = 0, int vehicle = 0) {
    statics().LevelSelectionDp_LevelNo = level;
    statics().VehicleSelectionNDp_index = vehicle;
    rt.startScene(kCourse);
    frames(5);
  }

  // A trigger volume with `tag` at a spot of its own; `look` gives it a renderer.
  lw::GameObject& volume(lw::Scene& s, const std::string& name, const std::string& tag, bool look = false) {
    // Reads gm for the normal look, so it can run only once build has created the manager, as it
    // has when extra is called.
    lw::GameObject& v = make(s, name, true);
    v.setTag(tag);
    v.setPosition({nextX, 1.f, 0.f});
    nextX += 25.f;
    v.add<lw::BoxCollider>(glm::vec3(8.f, 4.f, 8.f)).isTrigger = true;
    if (look) v.add<lw::MeshRenderer>().material = gm->st1;
    return v;
  }
  // Volumes by name and tag, added to the next course scene built.
  void withVolumes(std::vector<std::pair<std::string, std::string>> list) {
    // The list is captured by value because the lambda runs at a later scene build, when the
    // argument is gone. A second call replaces the first list. Only "onetimefail" volumes get a
    // renderer, the one kind whose look changes.
    extra = [list](Parking& p, lw::Scene& s) {
      for (const auto& [name, tag] : list) p.volume(s, name, tag, tag == "onetimefail");
    };
  }

  // Vehicle 0 whatever was selected. enter, leave, collide and drag all go through it, so tests
  // using them must start the course with vehicle 0.
  lw::VehicleController& car() { return *cars[0]; }
  lw::GameObject& carObject() { return car().gameObject(); }
  PlayerDP& handler() { return carObject().require<PlayerDP>(); }
  bool active(const std::string& name) { return obj.at(name)->activeSelf(); }
  int plays(const std::string& name) { return sound.at(name)->timesPlayed(); }
  int vibrations() { return rt.device().vibrations(); }
  float drag() { return car().body()->drag; }
  int cash() { return PS::GetInt(keys::TotalCash); }
  int levelCash() { return PS::GetInt(keys::LevelCash); }
  int sent(const std::string& event) {
    const auto& all = rt.analytics().sent();
    return static_cast<int>(std::count(all.begin(), all.end(), event));
  }
  double now() { return rt.time().time; }
  // Tests the condition before each frame and once more after the last, so one that already holds
  // costs no time. The default limit of 2000 frames is about 33 s at 60 frames a second.
  bool until(const std::function<bool()>& done, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      rt.frame(test::kFrame);
    }
    return done();
  }
  // Measures game time, to the nearest frame. It returns 0 when the object is already in the
  // wanted state, and the whole waiting time when the change never comes, which then fails the
  // caller's EXPECT_NEAR.
  double timeUntil(const std::string& name, bool on, int limit = 2000) {
    const double t0 = now();
    until([&] { return active(name) == on; }, limit);
    return now() - t0;
  }

  // Teleports the car into the volume and lets the physics see it.
  void enter(const std::string& name) {
    // Volumes sit at y 1, so lowering by 0.4 puts the car at 0.6, the height build gives it. The
    // three frames are game time already spent, which is why callers subtract 3.0 / 60.0 from a
    // delay they measure afterwards.
    carObject().setPosition(obj.at(name)->position() + glm::vec3(0.f, -0.4f, 0.f));
    frames(3);
  }
  void leave() {
    carObject().setPosition({0.f, 0.6f, -40.f});
    frames(3);
  }
  // A collision of the car with an object tagged `tag`.
  void collide(const std::string& tag) {
    // Calls the handler directly instead of letting bodies touch, so one call is exactly one hit.
    // The collision carries nothing but the other object, and that object is not in the name map.
    lw::GameObject& other = rt.scene()->create("hit");
    other.setTag(tag);
    lw::Collision c;
    c.other = &other;
    handler().onCollisionEnter(c);
  }
  bool sameScene(int before) { return builds == before && rt.scene()->name() == kCourse; }
};

// ---- Scene start ----

TEST_F(Parking, StartShowsTheLevelAndVehicleFramedForIt) {
  // Level and vehicle fall back separately: {40, 1} uses level 0 but keeps vehicle 1 and its
  // framing, while {3, 9} keeps level 3 and takes vehicle 0 with 3.4 and 1.2. Rows with no log
  // text do not check the log.
  struct Case {
    int level, vehicle;
    int usedLevel, usedVehicle;
    float distance, height;
    const char* logged;
  } cases[] = {
      {0, 0, 0, 0, 3.4f, 1.2f, nullptr},
      {5, 1, 5, 1, 3.f, 1.5f, nullptr},
      {9, 2, 9, 2, 2.75f, 1.f, nullptr},
      {14, 3, 14, 3, 3.2f, 1.5f, nullptr},
      {1, 4, 1, 4, kSceneDistance, kSceneHeight, nullptr},  // past the table: the scene's framing
      {40, 1, 0, 1, 3.f, 1.5f, "GamemanagerDP: no level 40, using 0"},
      {3, 9, 3, 0, 3.4f, 1.2f, "GamemanagerDP: no vehicle 9, using 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "/" << c.vehicle);
    logged.clear();
    // Left at half speed on purpose of the check below: the start itself has to bring the time
    // scale back to 1.
    rt.time().timeScale = 0.5f;
    startCourse(c.level, c.vehicle);
    EXPECT_EQ(GamemanagerDP::instance(), gm);
    EXPECT_EQ(rt.time().timeScale, 1.f);
    EXPECT_EQ(rt.device().sleepTimeout(), lw::kSleepNever);
    EXPECT_EQ(gm->levelNo(), c.usedLevel);
    EXPECT_EQ(gm->vehicle(), gm->Player[static_cast<std::size_t>(c.usedVehicle)]);
    for (int v = 0; v < kVehicles; ++v)
      EXPECT_EQ(gm->Player[static_cast<std::size_t>(v)]->activeSelf(), v == c.usedVehicle);
    for (int n = 0; n < kLevels; ++n)
      EXPECT_EQ(gm->levels[static_cast<std::size_t>(n)]->activeSelf(), n == c.usedLevel);
    const auto& cam = obj.at("FollowCam")->require<lw::FollowCamera>();
    EXPECT_FLOAT_EQ(cam.distance, c.distance);
    EXPECT_FLOAT_EQ(cam.height, c.height);
    // Building: the overview, no follow camera, no driving controls.
    EXPECT_TRUE(active("StartCamera"));
    EXPECT_FALSE(active("FollowCam"));
    EXPECT_FALSE(active("Gameplaybuttons"));
    EXPECT_EQ(gm->chance, 3);
    if (c.logged) {
      EXPECT_EQ(std::count(logged.begin(), logged.end(), c.logged), 1);
    }
  }
}

// 1000 plus a level cash of 250 gives 1250, and the level cash key is then gone. Were it left in
// the store, the next start would bank the same 250 again.
TEST_F(Parking, StartBanksTheLevelCashAndClearsTheOtherCoursesCounter) {
  PS::SetInt(keys::TotalCash, 1000);
  PS::SetInt(keys::LevelCash, 250);
  PS::SetInt(keys::Levelnok1, 7);
  startCourse();
  EXPECT_EQ(cash(), 1250);
  EXPECT_FALSE(PS::HasKey(keys::LevelCash));
  EXPECT_FALSE(PS::HasKey(keys::Levelnok1));

  // Cash near the top of the range is clamped, not wrapped.
  PS::SetInt(keys::TotalCash, 2147483000);
  // The sum would be 2147484000, which is above the largest int, 2147483647, so the balance has to
  // stop at that value.
  PS::SetInt(keys::LevelCash, 1000);
  startCourse();
  EXPECT_EQ(cash(), 2147483647);
}

TEST_F(Parking, LevelCashReachesTheBalanceAtTheNextStartWhateverTheOutcome) {
  withVolumes({{"reward", "revard3"}});
  // Lost, restarted and left for the menu: each attempt's reward stays under
  // "LevelCash" until the course starts again, and is banked then.
  for (const char* way : {"lost", "Restart", "Home"}) {
    SCOPED_TRACE(way);
    PS::SetInt(keys::TotalCash, 0);
    startCourse(4);
    enter("reward");
    EXPECT_EQ(levelCash(), 200);
    // Taken after the course has started, so the check at the end counts one build beyond it: the
    // restart itself, or the startCourse that follows a loss or the menu.
    const int before = builds;
    if (std::string(way) == "lost") {
      for (int k = 0; k < 3; ++k) collide("levelfail");
      seconds(6);
      EXPECT_TRUE(active("panel0"));
    } else if (std::string(way) == "Restart") {
      gm->Restart();
      // The restart comes 3 s after the call. At 2.9 s the reward must still be unbanked, and the
      // 0.3 s further down carries the clock past the change.
      seconds(2.9);
    } else {
      gm->Home();
      seconds(3.5);
      EXPECT_EQ(rt.scene()->name(), "MainManu");
    }
    EXPECT_EQ(cash(), 0);
    EXPECT_EQ(levelCash(), 200);
    if (std::string(way) == "Restart")
      seconds(0.3);  // the restart is the next start
    else
      startCourse(4);
    EXPECT_EQ(builds, before + 1);
    EXPECT_EQ(cash(), 200);
    EXPECT_EQ(levelCash(), 0);
  }
}

TEST_F(Parking, SoundChangerCyclesTheThreeTracks) {
  startCourse();
  // The start played track 0 and moved the cursor on.
  EXPECT_EQ(gm->Caspostion, 2);
  EXPECT_TRUE(sound["sound0"]->isPlaying());
  // The cursor counts from 1: position 1 plays sound0 and moves to 2, position 3 plays sound2 and
  // wraps to 1. Outside 1 to 3 nothing plays and the cursor stays where it is.
  struct Case {
    int cursor;
    int playing;  // -1: nothing changes
    int next;
  } cases[] = {{1, 0, 2}, {2, 1, 3}, {3, 2, 1}, {0, -1, 0}, {4, -1, 4}, {-2, -1, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    // All tracks are silenced first, so whatever plays afterwards was started by this one call.
    for (const char* t : {"sound0", "sound1", "sound2"}) sound[t]->stop();
    gm->Caspostion = c.cursor;
    gm->SoundChanger();
    EXPECT_EQ(gm->Caspostion, c.next);
    for (int t = 0; t < 3; ++t) {
      lw::SoundSource& s = *sound["sound" + std::to_string(t)];
      EXPECT_EQ(s.isPlaying(), t == c.playing) << t;
    }
  }
}

// ---- Building ----

TEST_F(Parking, PicksShowOneStartOneHurdleOneFigureAndTheirHighlights) {
  startCourse();
  // The start is picked before the hurdle, and the checks look for the hurdle under Startpoint2.
  // Each pick has a partner call for its highlight, so a new pick needs both to keep the glow in
  // step.
  gm->Startpointfunction(2);
  gm->Star_Btns(2);
  gm->Hurdlesfunction(4);
  gm->Prop_Btns(4);
  gm->mans(1);
  EXPECT_EQ(gm->startIndex(), 2);
  EXPECT_EQ(gm->hurdleIndex(), 4);
  EXPECT_EQ(gm->manIndex(), 1);
  for (int sp = 0; sp < kStarts; ++sp) {
    EXPECT_EQ(gm->Startpoint[static_cast<std::size_t>(sp)]->activeSelf(), sp == 2) << sp;
    EXPECT_EQ(gm->Start_Glow[static_cast<std::size_t>(sp)]->activeSelf(), sp == 2) << sp;
    EXPECT_EQ(gm->Driverman[static_cast<std::size_t>(sp)]->activeSelf(), sp == 1) << sp;
  }
  for (int h = 0; h < GamemanagerDP::kHurdleTypes; ++h) {
    EXPECT_EQ(active("Startpoint2/h" + std::to_string(h)), h == 4) << h;
    EXPECT_EQ(gm->Prop_glow[static_cast<std::size_t>(h)]->activeSelf(), h == 4) << h;
  }
  // A second hurdle pick replaces the first.
  gm->Hurdlesfunction(1);
  for (int h = 0; h < GamemanagerDP::kHurdleTypes; ++h) EXPECT_EQ(active("Startpoint2/h" + std::to_string(h)), h == 1);
  // An index the list does not have is a checked error, which ends the handler.
  EXPECT_THROW(gm->mans(7), lw::CheckedError);
}

TEST_F(Parking, SegmentsAreLaidOneAPressAndTheCursorStopsOnTheLast) {
  // With 4 segments, presses 1 to 3 lay segments 0 to 2 and move the cursor to 3; the fourth lays
  // the last one and the cursor stays at 3. With a single segment the first loop never runs, and
  // the first press already finishes the road.
  for (int level : {1, 3, 2}) {  // 4, 6 and 1 segments
    SCOPED_TRACE(level);
    startCourse(level);
    const int range = rangeOf(level);
    const std::string k = std::to_string(level) + "_";
    gm->Hurdlesfunction(3);
    for (int press = 1; press < range; ++press) {
      gm->Levels();
      EXPECT_EQ(gm->segmentCursor(), press);
      EXPECT_TRUE(active("road" + k + std::to_string(press - 1)));
      EXPECT_TRUE(active("road" + k + std::to_string(press - 1) + "/h3"));
      // Every button locked but the next one, which glows.
      for (int j = 0; j < range; ++j) {
        EXPECT_EQ(active("lock" + k + std::to_string(j)), j != press) << j;
        EXPECT_EQ(active("glow" + k + std::to_string(j)), j == press) << j;
      }
      EXPECT_FALSE(active("Finishpoint" + std::to_string(level)));
      EXPECT_FALSE(active("CreateButton"));
    }
    // On the last segment: its hurdle, the bay, the create button; again and
    // again, the cursor never passes it.
    for (int again = 0; again < 3; ++again) {
      gm->Levels();
      EXPECT_EQ(gm->segmentCursor(), range - 1);
      EXPECT_TRUE(active("Finishpoint" + std::to_string(level)));
      EXPECT_TRUE(active("CreateButton"));
      EXPECT_TRUE(active("road" + k + std::to_string(range - 1) + "/h3"));
      EXPECT_FALSE(active("glow" + k + std::to_string(range - 1)));
    }
    // The finish points are one per level, so the last press must show that of the level being
    // played and leave the other fifteen hidden.
    for (int n = 0; n < kLevels; ++n)
      if (n != level) {
        EXPECT_FALSE(active("Finishpoint" + std::to_string(n)));
      }
  }
}

TEST_F(Parking, TheCreateButtonHandsOverToTheFollowCameraAndTheControls) {
  startCourse();
  // Swaps the two cameras but leaves the controls hidden. They appear with the separate
  // ShowDrivingControls call, so the camera change can come first.
  gm->LetsPlay();
  EXPECT_FALSE(active("StartCamera"));
  EXPECT_TRUE(active("FollowCam"));
  EXPECT_FALSE(active("Gameplaybuttons"));
  gm->ShowDrivingControls();
  EXPECT_TRUE(active("Gameplaybuttons"));
}

// ---- The level-cash display ----

TEST_F(Parking, CashTextHasAtLeastTwoDigits) {
  // The value is rounded before it is padded: 4.6 becomes 5 and reads 05$, and 99.5 becomes 100.
  // The minus sign does not count as a digit, so -3 reads -03$.
  const std::pair<float, const char*> cases[] = {{0.f, "00$"},  {5.f, "05$"},    {150.f, "150$"}, {4.6f, "05$"},
                                                 {0.4f, "00$"}, {99.5f, "100$"}, {-3.f, "-03$"},  {12345.f, "12345$"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(GamemanagerDP::cashText(value), text) << value;
}

TEST_F(Parking, TheLevelCashDisplayEasesTowardTheStore) {
  startCourse();
  lw::UiText& shown = *gm->levelcoin;
  EXPECT_EQ(shown.text, "00$");
  ProgressStore::SetInt(keys::LevelCash, 150);
  frames(4);
  // It trails the store and moves part of the way each step.
  const float first = gm->TotalScoreBonus;
  EXPECT_GT(first, 0.f);
  // After four frames the value may be at most a third of the way to 150, so a display that jumps
  // straight to the stored amount fails here.
  EXPECT_LT(first, 50.f);
  frames(3);
  EXPECT_GT(gm->TotalScoreBonus, first);
  EXPECT_LT(gm->TotalScoreBonus, 150.f);
  seconds(3);
  EXPECT_EQ(shown.text, "150$");
}

TEST_F(Parking, TheProfilePictureFollowsTheStoreOrFallsBackToTheFirst) {
  // Each picture chimes when it is switched on: the shown one stays on.
  extra = [](Parking& p, lw::Scene&) {
    for (int k = 0; k < 4; ++k) {
      auto& chime = p.obj.at("Profile_Pic" + std::to_string(k))->add<lw::SoundSource>();
      chime.playOnAwake = true;
      p.sound["chime" + std::to_string(k)] = &chime;
    }
  };
  for (auto [stored, shownPic] : {std::pair{2, 2}, {9, 0}, {-1, 0}}) {
    SCOPED_TRACE(stored);
    PS::SetInt(keys::PIC, stored);
    startCourse();
    seconds(1);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(active("Profile_Pic" + std::to_string(p)), p == shownPic) << p;
    // One chime after a second of frames shows that the updates do not keep switching the shown
    // picture off and on.
    EXPECT_EQ(plays("chime" + std::to_string(shownPic)), 1);
    // The fallback is for display alone: a stored 9 or -1 shows picture 0 but stays in the store
    // as it was.
    EXPECT_EQ(PS::GetInt(keys::PIC), stored);
  }
}

// ---- Driving controls and panels ----

TEST_F(Parking, DrivingButtonsActOnTheSelectedVehicle) {
  // Vehicle 1 is selected so that the drag and the indicators can be seen to follow the selection;
  // code that used index 0 would light right0.
  startCourse(0, 1);
  lw::Rigidbody& body = *cars[1]->body();
  gm->RaceUp();
  EXPECT_FLOAT_EQ(body.drag, 2.f);
  gm->RaceDown();
  EXPECT_FLOAT_EQ(body.drag, 0.05f);
  gm->RI();
  EXPECT_TRUE(active("right1"));
  EXPECT_FALSE(active("right0"));
  gm->LI();
  EXPECT_TRUE(active("left1"));
  gm->indicatoroff();
  EXPECT_FALSE(active("right1"));
  EXPECT_FALSE(active("left1"));

  // By the names the buttons call.
  const std::tuple<const char*, int, lw::MobileControl> types[] = {
      {"steeering", 0, lw::MobileControl::SteeringWheel},
      {"Bouttons", 1, lw::MobileControl::Buttons},
      {"Titlt", 2, lw::MobileControl::Tilt},
  };
  for (const auto& [op, stored, type] : types) {
    SCOPED_TRACE(op);
    gm->call(op);
    EXPECT_EQ(PS::GetInt(keys::MobileControl), stored);
    EXPECT_EQ(lw::MobileControls::setting(), type);
  }
}

TEST_F(Parking, PauseMutesWithoutStoppingTimeAndResumeHidesEveryPanel) {
  startCourse();
  gm->Pause();
  EXPECT_TRUE(active("panel1"));
  EXPECT_EQ(rt.audio().masterVolume(), 0.f);
  EXPECT_EQ(rt.time().timeScale, 1.f);
  // Switched on by hand, since Pause shows panel 1 alone and hiding just that one would otherwise
  // pass.
  obj.at("panel0")->setActive(true);
  gm->Resume();
  for (int p = 0; p < 3; ++p) EXPECT_FALSE(active("panel" + std::to_string(p)));
  EXPECT_EQ(rt.audio().masterVolume(), 1.f);
}

// ---- Completion ----

TEST_F(Parking, CompletionPaysStoresTheLevelAndMovesTheCounter) {
  // The counter becomes the finished level plus one, so level 10 gives 11 and replaying level 3
  // then gives 4. Level 14 gives 15, the highest value it reaches.
  struct Case {
    int level;
    int before, after;  // "Levelnok2"
  } cases[] = {
      {0, 0, 1},   {10, 1, 11},  {3, 11, 4},  // a replay of a lower level lowers it
      {14, 4, 15}, {15, 15, 15},              // from level 15 on it is left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    PS::SetInt(keys::TotalCash, 100);
    PS::SetInt(keys::Levelnok2, c.before);
    startCourse(c.level);
    // Cleared after the start, so the counter value is counted only among the lines that Complete
    // writes.
    logged.clear();
    gm->Complete();
    EXPECT_TRUE(active("panel2"));
    EXPECT_FALSE(active("particals" + std::to_string(c.level)));
    EXPECT_EQ(PS::GetInt(keys::Level(c.level)), 1);
    // This text shows the payment of 500, not the balance, which goes from 100 to 600.
    EXPECT_EQ(gm->TotalCoins->text, "500");
    EXPECT_EQ(cash(), 600);
    for (lw::GameObject* p : gm->Player) EXPECT_FALSE(p->activeSelf());
    EXPECT_EQ(PS::GetInt(keys::Levelnok2), c.after);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), std::to_string(c.after)), 1);
    EXPECT_EQ(sent("PARKING_ONE=" + std::to_string(c.level)), 1);
  }
}

// ---- Leaving ----

TEST_F(Parking, NextGoesToTheFollowingLevelOrBackToTheSelectionAfterTheLast) {
  startCourse(6);
  int before = builds;
  gm->Next();
  EXPECT_TRUE(active("loding"));
  // The change comes after 3 s: at 2.9 s the same scene must still be running, and at 3.1 s the
  // new one has been built with level 7.
  seconds(2.9);
  EXPECT_TRUE(sameScene(before));
  seconds(0.2);
  EXPECT_EQ(builds, before + 1);
  EXPECT_EQ(statics().LevelSelectionDp_LevelNo, 7);
  EXPECT_TRUE(active("level7"));

  startCourse(kLevels - 1);
  gm->Next();
  seconds(3.2);
  EXPECT_EQ(rt.scene()->name(), kPicker);
  // The last level leaves the level number at 15 instead of moving it to 16, for which no level
  // exists.
  EXPECT_EQ(statics().LevelSelectionDp_LevelNo, kLevels - 1);
}

TEST_F(Parking, TheFirstWayOutWins) {
  // Restart first: home and next later change nothing.
  startCourse(2);
  int before = builds;
  gm->Pause();
  gm->Restart();
  EXPECT_EQ(rt.audio().masterVolume(), 1.f);
  gm->Home();
  gm->Next();
  seconds(3.2);
  EXPECT_EQ(builds, before + 1);
  EXPECT_EQ(rt.scene()->name(), kCourse);
  EXPECT_EQ(statics().LevelSelectionDp_LevelNo, 2);

  // Home, then the level selection: the menu after 3 s.
  gm->Home();
  // Used alone, this call leaves by the next frame. Two frames later the course must still be
  // running, which shows that Home had already claimed the exit.
  gm->levelscene();
  frames(2);
  EXPECT_EQ(rt.scene()->name(), kCourse);
  seconds(3.2);
  EXPECT_EQ(rt.scene()->name(), "MainManu");

  // The level selection leaves at once.
  startCourse(2);
  // Pausing sets the volume to 0. It is a setting of the runtime, not of the scene, so the exit
  // has to restore it or the next scene would be silent.
  gm->Pause();
  gm->levelscene();
  frames(1);
  EXPECT_EQ(rt.scene()->name(), kPicker);
  EXPECT_EQ(rt.audio().masterVolume(), 1.f);
}

// ---- The vehicle handler: bay and strikes ----

TEST_F(Parking, TheBayEndsInTheCompletionPanelNineSecondsLater) {
  withVolumes({{"bay", "complet"}});
  startCourse(5);
  gm->LetsPlay();
  gm->ShowDrivingControls();
  // Taken before enter, whose three frames belong to the nine seconds. The steps fall at 4 s, when
  // the car's effect goes, at 5 s, when vectory shows, and at 9 s, when the panel opens.
  const double t0 = now();
  enter("bay");
  EXPECT_FLOAT_EQ(drag(), PlayerDP::kBayDrag);
  EXPECT_FALSE(active("bay"));
  EXPECT_FALSE(active("Gameplaybuttons"));
  EXPECT_TRUE(active("carParticals0"));
  EXPECT_TRUE(active("endcam5"));
  EXPECT_FALSE(active("FollowCam"));
  EXPECT_EQ(gm->outcome(), GamemanagerDP::Outcome::Parked);
  EXPECT_NEAR(timeUntil("carParticals0", false), 4.0 - (now() - t0), 0.1);
  EXPECT_NEAR(timeUntil("vectory", true), 1.0, 0.05);
  EXPECT_FALSE(active("panel2"));
  EXPECT_NEAR(timeUntil("panel2", true), 4.0, 0.05);
  EXPECT_NEAR(now() - t0, 9.0, 0.1);
  EXPECT_EQ(sent("PARKING_ONE=5"), 1);
  // Once: the bay hid itself at once.
  seconds(10);
  EXPECT_EQ(sent("PARKING_ONE=5"), 1);
}

TEST_F(Parking, StrikesTakeTheHeartsOneByOneAndTheThirdLoses) {
  withVolumes({{"marker", "onetimefail"}});
  startCourse();
  gm->ShowDrivingControls();
  lw::MeshRenderer& look = obj.at("marker")->require<lw::MeshRenderer>();

  // A marker: struck look and siren; its normal look again on leaving.
  enter("marker");
  EXPECT_EQ(gm->failcount, 1);
  EXPECT_EQ(look.material.color, gm->st2.color);
  EXPECT_FALSE(active("Heart1"));
  EXPECT_TRUE(active("Heart2"));
  EXPECT_EQ(plays("sir"), 1);
  EXPECT_EQ(vibrations(), 1);
  leave();
  EXPECT_EQ(look.material.color, gm->st1.color);

  // An obstacle: a strike without the siren.
  collide("levelfail");
  EXPECT_EQ(gm->failcount, 2);
  EXPECT_FALSE(active("Heart2"));
  EXPECT_EQ(plays("sir"), 1);
  EXPECT_EQ(vibrations(), 2);
  // Anything else is no strike.
  collide("Untagged");
  // The marker tag counts when its volume is entered, not when an object carrying it is hit, so
  // this collision takes no heart.
  collide("onetimefail");
  EXPECT_EQ(gm->failcount, 2);

  // The marker again: another strike, the third.
  enter("marker");
  EXPECT_EQ(gm->failcount, 3);
  EXPECT_EQ(plays("sir"), 2);
  EXPECT_FALSE(active("Heart3"));
  EXPECT_TRUE(active("youlos"));
  EXPECT_FALSE(active("Gameplaybuttons"));
  EXPECT_FLOAT_EQ(drag(), PlayerDP::kLostDrag);
  EXPECT_EQ(gm->outcome(), GamemanagerDP::Outcome::Lost);
  // enter has used 0.05 s, so this wait ends at 4.95 s after the third strike. The following 0.15
  // s passes the 5 s mark at which the panel replaces youlos.
  seconds(4.9);
  EXPECT_FALSE(active("panel0"));
  EXPECT_TRUE(active("youlos"));
  seconds(0.15);
  EXPECT_TRUE(active("panel0"));
  EXPECT_FALSE(active("youlos"));

  // A fourth strike changes nothing: no sound, no second loss.
  const int vib = vibrations();
  // Hidden by hand so that a second loss, if the fourth strike caused one, would show the panel
  // again.
  obj.at("panel0")->setActive(false);
  collide("levelfail");
  seconds(6);
  EXPECT_EQ(vibrations(), vib);
  EXPECT_EQ(plays("sir"), 2);
  EXPECT_FALSE(active("youlos"));
  EXPECT_FALSE(active("panel0"));
}

TEST_F(Parking, OneOutcomePerAttempt) {
  // A bay reached after the loss pays nothing.
  withVolumes({{"bay", "complet"}});
  startCourse(3);
  for (int k = 0; k < 3; ++k) collide("levelfail");
  enter("bay");
  // Longer than both the 5 s to the lost panel and the 9 s to the completion panel, so either
  // outcome would have shown by now.
  seconds(12);
  EXPECT_TRUE(active("panel0"));
  EXPECT_FALSE(active("panel2"));
  EXPECT_EQ(cash(), 0);
  EXPECT_EQ(PS::GetInt(keys::Level(3)), 0);
  EXPECT_EQ(sent("PARKING_ONE=3"), 0);

  // Strikes while parking do not lose the level.
  startCourse(3);
  enter("bay");
  // These strikes fall inside the nine seconds between the bay and its panel, when the attempt
  // already counts as parked.
  for (int k = 0; k < 3; ++k) collide("levelfail");
  EXPECT_FALSE(active("youlos"));
  seconds(10);
  EXPECT_TRUE(active("panel2"));
  EXPECT_FALSE(active("panel0"));
  EXPECT_EQ(cash(), 500);
}

// ---- The vehicle handler: hurdles and rewards ----

TEST_F(Parking, TheLiftHoldsTheCarThenFreesItWithALightDrag) {
  withVolumes({{"lift", "carup"}});
  startCourse();
  gm->ShowDrivingControls();
  enter("lift");
  EXPECT_FLOAT_EQ(drag(), PlayerDP::kLiftHoldDrag);
  EXPECT_FALSE(active("Gameplaybuttons"));
  EXPECT_TRUE(active("picker"));
  EXPECT_NEAR(timeUntil("Gameplaybuttons", true), 2.0 - 3.0 / 60.0, 0.05);
  EXPECT_FLOAT_EQ(drag(), 0.1f);
  EXPECT_TRUE(active("picker"));  // stays once shown
}

TEST_F(Parking, ThePlatformCarriesTheCarAndLetsItGoWithDragHalf) {
  withVolumes({{"slide", "slibox"}});
  startCourse();
  gm->ShowDrivingControls();
  // A value unlike both the holding drag and the final 0.5, so the drag after the ride is seen to
  // be set outright and not put back to what it was.
  car().body()->drag = 0.01f;
  lw::GameObject& garage = rt.scene()->create("cars");
  // The car gets a parent of its own first. On release it must return to that parent, which a
  // release to the top of the scene would not satisfy.
  carObject().setParent(&garage, true);
  enter("slide");
  lw::GameObject& platform = *obj.at("cube2");
  EXPECT_EQ(carObject().parent(), &platform);
  EXPECT_FALSE(active("Gameplaybuttons"));
  EXPECT_FLOAT_EQ(drag(), PlayerDP::kSlideDrag);
  EXPECT_TRUE(gm->slid->getBool("slider"));
  const glm::vec3 held = carObject().position();
  EXPECT_LT(glm::distance(held, obj.at("slide")->position()), 3.f);  // kept its world spot
  // The platform carries it.
  platform.setPosition(platform.position() + glm::vec3(0.f, 0.f, 6.f));
  frames(2);
  EXPECT_NEAR(carObject().position().z - held.z, 6.f, 0.5f);
  // Two more frames have run since enter returned, about 0.033 s, and the tolerance of 0.05 s has
  // to cover them.
  EXPECT_NEAR(timeUntil("Gameplaybuttons", true), 8.2 - 3.0 / 60.0, 0.05);
  EXPECT_EQ(carObject().parent(), &garage);
  EXPECT_FLOAT_EQ(drag(), 0.5f);
  EXPECT_TRUE(gm->slid->getBool("slider"));  // never set back
}

TEST_F(Parking, PullShowsItsBarrierAndDropsTheTriggerFourSecondsLater) {
  withVolumes({{"tow", "pull"}});
  startCourse();
  enter("tow");
  EXPECT_TRUE(active("pull"));
  EXPECT_TRUE(active("pultriger"));
  EXPECT_NEAR(timeUntil("pultriger", false), 4.0 - 3.0 / 60.0, 0.05);
  EXPECT_TRUE(active("pull"));
}

TEST_F(Parking, RewardsAndDoorsPayOrSoundOnce) {
  struct Case {
    const char* tag;
    int before, after;  // "LevelCash"
    const char* popup;
    const char* sound;
  } cases[] = {{"revard1", 40, 140, "coinimg1", "revaedcoinsound"},
               {"revard2", 40, 190, "coinimg2", "revaedcoinsound"},
               {"revard3", 40, 240, "coinimg3", "revaedcoinsound"},
               {"revard3", 2147483600, 2147483647, "coinimg3", "revaedcoinsound"},  // clamped, not wrapped
               {"door", 40, 40, nullptr, "doorcoin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    withVolumes({{"zone", c.tag}});
    // Zero before the start and the real amount after it: the start banks whatever level cash it
    // finds and removes the key, which would spoil both the amount tested and the check that the
    // balance stays 0.
    PS::SetInt(keys::LevelCash, 0);
    startCourse();
    PS::SetInt(keys::LevelCash, c.before);
    enter("zone");
    EXPECT_FALSE(active("zone"));
    EXPECT_EQ(plays(c.sound), 1);
    EXPECT_EQ(levelCash(), c.after);
    EXPECT_EQ(cash(), 0);  // into the level cash only
    if (c.popup) {
      EXPECT_TRUE(active(c.popup));
      EXPECT_NEAR(timeUntil(c.popup, false), 2.0 - 3.0 / 60.0, 0.05);
    }
    // Out and back in: it is gone.
    leave();
    // The hidden volume still exists in the name map, so its position can be read for the second
    // visit.
    enter("zone");
    EXPECT_EQ(plays(c.sound), 1);
    EXPECT_EQ(levelCash(), c.after);
  }
}

TEST_F(Parking, VolumesWithOtherTagsAreIgnored) {
  // "revard4" differs from a paying tag in its last character alone, so matching by the start of
  // the tag would fail here.
  withVolumes({{"a", "Finish"}, {"b", "Untagged"}, {"c", "revard4"}});
  startCourse();
  gm->ShowDrivingControls();
  for (const char* z : {"a", "b", "c"}) {
    enter(z);
    EXPECT_TRUE(active(z));
    leave();
  }
  EXPECT_FLOAT_EQ(drag(), cars[0]->body()->drag);
  EXPECT_EQ(gm->failcount, 0);
  EXPECT_EQ(levelCash(), 0);
  EXPECT_TRUE(active("Gameplaybuttons"));
  EXPECT_EQ(gm->outcome(), GamemanagerDP::Outcome::None);
}

// ---- Pick-ups and knock-overs ----

TEST_F(Parking, APickUpPaysTheBalanceOnceAndOnlyForThePlayer) {
  extra = [](Parking& p, lw::Scene& s) {
    lw::GameObject& root = p.make(s, "pickup", true);
    root.setPosition({60.f, 1.f, 0.f});
    lw::GameObject& trig = p.make(s, "triger", true, &root);
    trig.add<lw::BoxCollider>(glm::vec3(6.f, 4.f, 6.f)).isTrigger = true;
    Chakpoint& c = trig.add<Chakpoint>();
    c.outer = &p.make(s, "outer", true, &root);
    c.inner = &p.make(s, "inner", true, &root);
    c.ectiveeffect = &p.make(s, "effect", false, &root);
    c.triger = &trig;
  };
  PS::SetInt(keys::TotalCash, 10);
  startCourse();
  // Points to a component on the trigger object, which is destroyed when the player collects it.
  // It may be read for the other car's pass but not after the player's.
  Chakpoint* pickup = obj.at("triger")->get<Chakpoint>();

  // A car that is not the player's passes through.
  lw::GameObject& other = cars[1]->gameObject();
  other.setTag("Untagged");
  other.setActive(true);
  other.setPosition({60.f, 0.6f, 0.f});
  frames(3);
  EXPECT_FALSE(pickup->collected());
  EXPECT_EQ(cash(), 10);
  // Moved away before the player's car is put on the same spot, so the two do not collide.
  other.setPosition({60.f, 0.6f, 200.f});

  // Goes by the root object, which outlives its parts, so the same name still gives a position for
  // the second visit. The destroyed parts are looked up in the scene, because the name map would
  // hold dead pointers.
  enter("pickup");
  EXPECT_EQ(cash(), 110);
  EXPECT_EQ(levelCash(), 0);
  EXPECT_TRUE(active("effect"));
  frames(2);
  EXPECT_EQ(rt.scene()->find("outer"), nullptr);
  EXPECT_EQ(rt.scene()->find("inner"), nullptr);
  EXPECT_EQ(rt.scene()->find("triger"), nullptr);
  leave();
  enter("pickup");
  EXPECT_EQ(cash(), 110);
}

TEST_F(Parking, APickUpWhoseVolumeOutlivesItPaysOnce) {
  // The volume stays when `triger` names another part: the pick-up itself
  // remembers that it was taken.
  extra = [](Parking& p, lw::Scene& s) {
    lw::GameObject& root = p.make(s, "pickup", true);
    root.setPosition({60.f, 1.f, 0.f});
    root.add<lw::BoxCollider>(glm::vec3(6.f, 4.f, 6.f)).isTrigger = true;
    Chakpoint& c = root.add<Chakpoint>();
    c.outer = &p.make(s, "outer", true, &root);
    c.inner = &p.make(s, "inner", true, &root);
    c.ectiveeffect = &p.make(s, "effect", false, &root);
    c.triger = &p.make(s, "part", true, &root);
  };
  startCourse();
  // Each pass is a fresh entry into a volume that is still there; without the pick-up's own flag
  // the balance would be 300 instead of 100.
  for (int pass = 0; pass < 3; ++pass) {
    enter("pickup");
    leave();
  }
  EXPECT_EQ(cash(), 100);
  EXPECT_TRUE(rt.scene()->find("pickup")->require<Chakpoint>().collected());
}

TEST_F(Parking, AKnockOverAnimatesAndWarnsForThreeSecondsAfterEachHit) {
  extra = [](Parking& p, lw::Scene& s) {
    lw::GameObject& prop = p.make(s, "cone", true);
    // Disabled at first, so that an enabled animator means a hit has started it.
    prop.add<lw::Animator>().setEnabled(false);
    Popp& popp = prop.add<Popp>();
    popp.wrongway = p.addSound(s, "wrongway");
    popp.wrongimg = &p.make(s, "wrongimg", false);
  };
  startCourse();
  lw::GameObject& prop = *obj.at("cone");
  Popp& popp = prop.require<Popp>();
  lw::Animator& anim = prop.require<lw::Animator>();
  auto hit = [&](const std::string& tag) {
    lw::GameObject& by = rt.scene()->create("by");
    by.setTag(tag);
    lw::Collision c;
    c.other = &by;
    popp.onCollisionEnter(c);
  };

  hit("Untagged");
  EXPECT_FALSE(anim.enabled());
  EXPECT_EQ(plays("wrongway"), 0);

  hit("Player");
  EXPECT_TRUE(anim.enabled());
  EXPECT_TRUE(active("wrongimg"));
  EXPECT_EQ(plays("wrongway"), 1);
  EXPECT_EQ(vibrations(), 1);
  seconds(2);
  hit("Player");  // a second hit within the 3 s
  EXPECT_EQ(plays("wrongway"), 2);
  EXPECT_EQ(vibrations(), 2);
  seconds(1.05);
  // The first hit's end stops it all the same...
  EXPECT_FALSE(anim.enabled());
  EXPECT_FALSE(active("wrongimg"));
  // ...and the second one's end repeats that 3 s after the second hit.
  anim.setEnabled(true);
  obj.at("wrongimg")->setActive(true);
  seconds(1.9);
  EXPECT_TRUE(anim.enabled());
  seconds(0.1);
  EXPECT_FALSE(anim.enabled());
  EXPECT_FALSE(active("wrongimg"));
}

// ---- The level selection ----

// The picker in miniature: the level-0 button outside the list, and
// `LevelButton[k]` the button of level k + 1, highlight and lock below it.
struct Picker : ::testing::Test, test::HandBuiltCourse {
  // The list covers levels 1 to 14. Button k opens when level k is done, so finishing level 0
  // opens button 0, which starts level 1.
  static constexpr int kButtons = 14;
  LevelSelectionDp* ls = nullptr;
  int courseStarts = 0;

  void SetUp() override {
    openRuntime();
    echoLog();
    rt.scenes().add(kPicker, 8, [this](lw::Scene& s) { build(s); });
    rt.scenes().add(kCourse, 12, [this](lw::Scene& s) {
      ++courseStarts;
      s.create("course");
    });
    rt.scenes().add("Modeselection", 4, [](lw::Scene& s) { s.create("modes"); });
  }
  void TearDown() override {
    // The log, ram_ok and the statics are shared by the whole process and outlive the fixture, so
    // they are reset here for the next test.
    lw::Log::global().setEcho({});
    lw::AdService::ram_ok = false;
    resetStatics();
  }
  void build(lw::Scene& s) {
    obj.clear();
    LevelSelectionDp& l = make(s, "LevelSelectionDp", true).add<LevelSelectionDp>();
    ls = &l;
    s.setManager(&l);
    l.btnsound = &make(s, "btnsound", true).add<lw::SoundSource>();
    l.lodingpnl = &make(s, "lodingpnl", false);
    for (int k = 0; k < kButtons; ++k) {
      const std::string n = std::to_string(k);
      lw::GameObject& b = make(s, "LevelButton" + n, true);
      // Closed and locked to begin with, so an open button was opened by the manager.
      b.add<lw::UiButton>().interactable = false;
      // The highlight is made before the lock, which fixes their child order. The lock is in no
      // list of the manager, so its place below the button is the only way to it.
      l.SELECTEDIMG.push_back(&make(s, "select" + n, false, &b));
      make(s, "lock" + n, true, &b);
      l.LevelButton.push_back(&b);
    }
    for (int p = 0; p < 4; ++p) l.Profile_Pic.push_back(&make(s, "pic" + std::to_string(p), true));
    l.TotalCoins = &make(s, "TotalCoins", true).add<lw::UiText>();
    l.NAME = &make(s, "NAME", true).add<lw::UiText>();
    l.level1 = &make(s, "level1", true).add<lw::UiText>();
  }
  void open() {
    rt.startScene(kPicker);
    frames(2);
  }
  bool active(const std::string& name) { return obj.at(name)->activeSelf(); }
  bool interactable(int k) { return obj.at("LevelButton" + std::to_string(k))->require<lw::UiButton>().interactable; }
};

TEST_F(Picker, FreshStoreOpensNoButtonAndCountsZero) {
  PS::SetInt(keys::TotalCash, 1234);
  PS::SetString(keys::Name, "Ada");
  PS::SetInt(keys::PIC, 3);
  open();
  EXPECT_EQ(LevelSelectionDp::Instance(), ls);
  for (int k = 0; k < kButtons; ++k) {
    EXPECT_FALSE(interactable(k)) << k;
    EXPECT_TRUE(active("lock" + std::to_string(k))) << k;
  }
  EXPECT_EQ(ls->level1->text, "0/15");
  EXPECT_EQ(ls->TotalCoins->text, "1234");
  EXPECT_EQ(ls->NAME->text, "Ada");
  for (int p = 0; p < 4; ++p) EXPECT_EQ(active("pic" + std::to_string(p)), p == 3);
}

TEST_F(Picker, DoneLevelsOpenTheirButtonsAndTheLastKeepsItsHighlight) {
  for (int k = 0; k <= 4; ++k) progress::setLevelUnlocked(k);
  // Level 14 would open button 14, but the list ends at 13, so the entry must be passed over
  // without reaching beyond the end.
  PS::SetInt(keys::Level(kButtons), 1);  // beyond the last button: ignored
  PS::SetInt(keys::PIC, 12);
  open();
  for (int k = 0; k < kButtons; ++k) {
    const std::string n = std::to_string(k);
    EXPECT_EQ(interactable(k), k <= 4) << k;
    EXPECT_EQ(active("lock" + n), k > 4) << k;
    EXPECT_EQ(active("select" + n), k == 4) << k;
  }
  for (int p = 0; p < 4; ++p) EXPECT_EQ(active("pic" + std::to_string(p)), p == 0);
}

TEST_F(Picker, TheCounterFollowsTheCoursePickedLast) {
  PS::SetInt(keys::Levelnok2, 6);
  PS::SetInt(keys::Levelnok1, 2);
  // level_tx2unlock, the counter, the mode line and whether the value changed.
  const std::tuple<int, const char*, const char*, bool> cases[] = {
      {1, "6/15", "mode2", true}, {0, "2/15", "mode1", true}, {5, "2/15", "mode1", false}, {1, "6/15", "mode2", true}};
  open();
  for (const auto& [tx, text, mode, changed] : cases) {
    SCOPED_TRACE(tx);
    logged.clear();
    PS::SetInt(keys::level_tx2unlock, tx);
    frames(3);
    EXPECT_EQ(ls->level1->text, text);
    // Written once when it changes, not every frame.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), mode), changed ? 1 : 0);
  }
  logged.clear();
  PS::SetInt(keys::Levelnok2, 7);
  frames(5);
  EXPECT_EQ(ls->level1->text, "7/15");
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "7"), 1);
  // The mode line is written together with the counter: going from 6 to 7 writes it once more
  // although the mode is the same.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "mode2"), 1);
}

TEST_F(Picker, APickOpensTheCourseAfterSixSecondsAndTheLastPickWins) {
  PS::SetInt(keys::level_tx2unlock, 0);
  open();
  ls->Level(3);
  EXPECT_EQ(PS::GetInt(keys::level_tx2unlock), 1);
  EXPECT_EQ(LevelSelectionDp::LevelNo(), 3);
  EXPECT_TRUE(active("lodingpnl"));
  seconds(2);
  // Changes the level but not the clock. The course opens 6 s after the first pick, so it is still
  // closed at 5.9 s and starts by 6.1 s with level 8.
  ls->Level(8);  // while loading
  seconds(3.9);
  EXPECT_EQ(courseStarts, 0);
  seconds(0.2);
  EXPECT_EQ(courseStarts, 1);
  EXPECT_EQ(LevelSelectionDp::LevelNo(), 8);
  // The second pick's own six seconds would end at 8 s. Waiting to 9.1 s shows that it does not
  // start the course a second time.
  seconds(3);
  EXPECT_EQ(courseStarts, 1);
}

TEST_F(Picker, BackAndTheClickSound) {
  open();
  ls->BtnSound();
  EXPECT_EQ(ls->btnsound->timesPlayed(), 1);
  ls->Back();
  frames(1);
  EXPECT_EQ(rt.scene()->name(), "Modeselection");
  // The instance is cleared when its scene goes, so code running in the next scene finds null and
  // not a destroyed manager.
  EXPECT_EQ(LevelSelectionDp::Instance(), nullptr);
}

}  // namespace
