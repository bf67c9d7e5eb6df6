/*
 * Puts the player's car into tagged trigger volumes and checks what the router and the manager
 * then do with panels, points, drag, progress keys and level loading; further tests drive the
 * panel and page animations directly. A scene is built in memory with the manager, the car and the
 * zones wired together before their components start, and progress is written to the store
 * beforehand where the zones must see it. A test then moves the car, runs frames so that physics
 * and tweens catch up, and reads the result from the manager's objects. Statics outlive a scene,
 * so they are reset around each stored course, and a fresh course is built for each table row
 * because zones switch themselves off after use.
 */
#include <gtest/gtest.h>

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
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/tween.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "engine/waypoint_follower.hpp"
#include "props/traffic_signal.hpp"
#include "school_pro/game_manager_dp.hpp"
#include "school_pro/game_play_dp.hpp"
#include "school_pro/level_page_progress.hpp"
#include "school_pro/level_select.hpp"
#include "school_pro/tween_anims_dp.hpp"
#include "test_support.hpp"

namespace {

using test::SceneFixture;

// The per-level tables below are sized by this, and the tests name zone 3 as the one above
// `levels`, so a change here means going through those rows as well.
constexpr int kLevels = 4;
// Zones are laid out along z = 0 and reach 4 m either side of it, so a car at z = -60 is clear of
// them. The height 0.6 is also the height at which enter() sets the car down.
const glm::vec3 kHome{0.f, 0.6f, -60.f};
// A closed panel has no width or depth but keeps its full height, because the fade-out squashes x
// and z and leaves y at 1.
const glm::vec3 kClosed{0.f, 1.f, 0.f};

// Compares axis by axis, so a failure tells which one is off. It serves values that come out of
// tweens or physics; where a tween must land exactly, the tests use EXPECT_EQ instead.
void expectVec(glm::vec3 got, glm::vec3 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// A store and clean statics for each test.
struct Stored {
  // Declared before the fixture so that it is destroyed after it: members go in reverse order, and
  // the runtime with its open store has to be gone before the directory object is.
  test::TempDir dir;
  SceneFixture f;
  // The reset comes first because an earlier test in the same process may have left a level number
  // or a loaded flag behind.
  Stored() {
    resetStatics();
    f.rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / "progress.db"));
  }
  // A destructor's body runs before the members are destroyed, so the statics are reset while the
  // runtime still exists.
  ~Stored() { resetStatics(); }
  // Writes `levels` in each call but lock keys just for the levels named, so an empty map leaves
  // the locks as on a fresh install. The tests call it before build(), since the zones take their
  // look from the keys when they start.
  void progress(int levels, std::map<int, int> lockKeys = {}) {
    ProgressStore::SetInt(keys::levels, levels);
    for (auto [n, v] : lockKeys) ProgressStore::SetInt(keys::levelLock(n), v);
  }
};

// ---- the course: manager, router on the player's car, level zones ---------

struct LevelZone {
  // The parent of the volume and its markers. A zone whose level loads hides this group, which
  // takes the trigger along with the pictures.
  lw::GameObject* group = nullptr;
  lw::GameObject* volume = nullptr;
  levelSelect* select = nullptr;
  lw::GameObject *lock = nullptr, *signs = nullptr, *done = nullptr;
  // Asks the collider, not the object: a zone that has been used stays visible in the scene and
  // just stops triggering.
  bool triggerOn() const { return volume->get<lw::Collider>()->enabled(); }
};

// A small course with the real manager, router and animations around stand-alone objects. The
// pointers are null until build() has run, and they point at objects held by the scene, so they
// are not to be kept past this struct.
struct Course : Stored {
  gameManagerDP* mgr = nullptr;
  gamePlayDP* router = nullptr;
  tweenAnimsDP* anims = nullptr;
  lw::VehicleController* car = nullptr;
  lw::GameObject *panelInfo = nullptr, *warning = nullptr, *warningPanel = nullptr, *redWarnLoop = nullptr;
  lw::GameObject *checkPointScreen = nullptr, *trafficLightUi = nullptr, *greenWarn = nullptr;
  lw::GameObject *levelRoots = nullptr, *progressPage = nullptr;
  lw::UiText* infoText = nullptr;
  // In the order in which levelZone() was called, which is the level number just when a test adds
  // all levels from 0 up. A test that adds level 3 alone finds it at index 0.
  std::vector<LevelZone> zones;
  std::vector<levelPageProgress*> entries;
  // Volumes are 8 m wide and set 20 m apart, at x = 20, 40, 60 and so on, which leaves 12 m
  // between neighbours. The car can therefore be inside one without touching the next.
  float nextX = 20.f;

  // Zones and extra objects are added by `extra` while the scene is built.
  void build(std::function<void(Course&, lw::Scene&)> extra = {}) {
    // The wiring is done inside this callback so that the fields are set by the time the
    // components start in the first frames.
    f.start([&](lw::Scene& s) {
      lw::addGroundCollider(s.create("Ground"), 2000.f);
      lw::GameObject& mo = s.create("Manager");
      mgr = &mo.add<gameManagerDP>();
      anims = &mo.add<tweenAnimsDP>();
      mgr->tweenAnims = anims;
      s.setManager(mgr);
      // Makes a bare object in the given state. Starting inactive matters for panels and warnings,
      // since the tests read their active flag to see whether something showed them.
      auto ui = [&](const char* n, bool active, lw::GameObject* parent = nullptr) {
        lw::GameObject& o = s.create(n, parent);
        o.setActive(active);
        return &o;
      };
      panelInfo = ui("panelInfo", false);
      // The fade-in grows from the scale the panel has at that moment, so a panel left at full
      // size would open without any growth.
      panelInfo->setLocalScale(kClosed);
      infoText = &ui("infoText", true, panelInfo)->add<lw::UiText>();
      warning = ui("warning", false);
      warning->setLocalScale(kClosed);
      // The followed mark has to be created before the broken one, and both before the text: the
      // marks are the first two children of the warning, and their order tells them apart.
      ui("followedMark", false, warning);
      ui("brokenMark", false, warning);
      mgr->warningText = &ui("warningText", true, warning)->add<lw::UiText>();
      mgr->panelInfo = panelInfo;
      mgr->infoText = infoText;
      mgr->warning = warning;
      mgr->warningPanel = warningPanel = ui("warningPanel", false);
      mgr->redWarnLoop = redWarnLoop = ui("redWarnLoop", false);
      mgr->redWarn = ui("redWarn", false);
      mgr->greenWarn = greenWarn = ui("greenWarn", false);
      mgr->checkPointScreen = checkPointScreen = ui("checkPointScreen", false);
      mgr->trafficLightUi = trafficLightUi = ui("trafficLightUi", false);
      mgr->controllerButtons = ui("controllerButtons", true);
      mgr->tutorialPanel = ui("tutorialPanel", false);
      mgr->fadeImage = ui("fadeImage", false);
      mgr->speedBoard = ui("speedBoard", false);
      mgr->startbtn = ui("startbtn", false);
      mgr->progressPage = progressPage = ui("progressPage", false);
      // The progress page is closed in height, unlike the panels, which are closed in width.
      progressPage->setLocalScale({1.f, 0.f, 0.f});
      mgr->rightIndButton = &ui("rightInd", true)->add<lw::Animator>();
      mgr->leftIndButton = &ui("leftInd", true)->add<lw::Animator>();
      mgr->rulesFollowed = &ui("rulesFollowed", true)->add<lw::UiText>();
      mgr->fine = &ui("fine", true)->add<lw::UiText>();
      mgr->totalEarned = &ui("totalEarned", true)->add<lw::UiText>();

      mgr->levels = levelRoots = &s.create("Levels");
      mgr->startingPoints = &s.create("StartingPoints");
      for (int n = 0; n < kLevels; ++n) {
        lw::GameObject& root = s.create("Level" + std::to_string(n), levelRoots);
        root.setActive(false);
        // The driving set comes first and inactive, the demo set second and active. This child
        // order is the same as in the real scene, so the two lines must not be swapped.
        s.create("Drive", &root).setActive(false);
        s.create("Demo", &root);
        // The start points lie at negative x, for instance x = -60 for level 2, well away from the
        // zones at x = 20 and up. A car handed over at a start is therefore not in a zone by
        // accident.
        s.create("Start" + std::to_string(n), mgr->startingPoints).setPosition({-40.f - 10.f * n, 0.6f, 40.f});
      }

      car = &lw::spawnVehicle(s, lw::VehicleSpec{}, "Car");
      car->gameObject().setPosition(kHome);
      router = &car->gameObject().add<gamePlayDP>();
      router->manager = mgr;
      mgr->cars = {&car->gameObject()};
      lw::GameObject& cam = s.create("FollowCamera");
      // The chase camera is given the car directly, as there is one car here and no choice to be
      // made between several.
      cam.add<lw::FollowCamera>().target = &car->gameObject();
      mgr->followCamera = &cam;
      // Comes last so that the callback can already use the manager, the router and the car. The
      // default is an empty function, which must not be called, hence the test.
      if (extra) extra(*this, s);
    });
    f.frames(5);  // starts, settle
  }

  // Each call uses up a place in the row. With y = 1 and a height of 4 the volume spans -1 to 3,
  // so it covers the car standing on the ground.
  glm::vec3 nextSpot() {
    const glm::vec3 p{nextX, 1.f, 0.f};
    nextX += 20.f;
    return p;
  }

  // The router decides by the tag, so the tag given here chooses the behaviour under test. A
  // volume with a parent takes no place of its own and stays where the parent was put.
  lw::GameObject& volume(lw::Scene& s, const std::string& tag, lw::GameObject* parent = nullptr) {
    lw::GameObject& v = s.create(tag + "Zone", parent);
    v.setTag(tag);
    if (!parent) v.setPosition(nextSpot());
    v.add<lw::BoxCollider>(glm::vec3(8.f, 4.f, 8.f)).isTrigger = true;
    return v;
  }

  // Each chained assignment sets the field of the component and the test's own handle together.
  // The returned reference points into a growing vector, so it holds only until the next zone is
  // added.
  LevelZone& levelZone(lw::Scene& s, int n) {
    LevelZone z;
    z.group = &s.create("LevelZone" + std::to_string(n));
    z.group->setPosition(nextSpot());
    z.volume = &volume(s, "levelSelect", z.group);
    z.select = &z.volume->add<levelSelect>();
    z.select->levelNo = n;
    z.select->lockModel = z.lock = &s.create("Lock", z.group);
    z.select->signGroup = z.signs = &s.create("Signs", z.group);
    z.select->completedImage = z.done = &s.create("Done", z.group);
    zones.push_back(z);
    return zones.back();
  }

  // Teleports the car onto the volume and lets the physics see it.
  void enter(const lw::GameObject& v) {
    // The volume's centre is at y = 1, so the offset of -0.4 puts the car at 0.6, its height at
    // home. It is a jump and not a drive: the car stands still inside unless a speed is held.
    car->gameObject().setPosition(v.position() + glm::vec3(0.f, -0.4f, 0.f));
    f.frames(3);
  }
  // Home is outside the volumes, so the jump counts as leaving whichever one the car was in. The
  // frames give the exit time to be handled before a test looks.
  void leave() {
    car->gameObject().setPosition(kHome);
    f.frames(3);
  }
  // A visit of just a few frames. Tests of rules that need time inside call enter() and leave()
  // themselves with a wait between.
  void pass(const lw::GameObject& v) {
    enter(v);
    leave();
  }
  // Rolls the car along +z through the volume at a held speed.
  void rollThrough(const lw::GameObject& v, float kmh) {
    // Starts 10 m before the centre, which is 6 m before the near edge, so that the entry itself
    // happens at speed.
    car->gameObject().setPosition(v.position() + glm::vec3(0.f, -0.4f, -10.f));
    car->holdSpeed(kmh);
    // Runs until the car is 10 m past the centre. At 20 km/h, about 5.6 m/s, the 20 m take some
    // 216 frames; the cap of 600 ends the loop if the car gets stuck.
    for (int i = 0; i < 600 && car->gameObject().position().z < v.position().z + 10.f; ++i) f.frames(1);
    // The held speed is released before the jump home, or the car would go on driving from there.
    car->holdSpeed(std::nullopt);
    leave();
  }

  float drag() const { return car->body()->drag; }
  int followed() const { return mgr->rulesFollowedPoints(); }
  int fines() const { return mgr->finePoints(); }
  // Both halves are needed: a closed panel stays active at zero width, and one still bouncing open
  // is active but not yet at full size.
  bool panelOpen() const { return panelInfo->activeSelf() && panelInfo->localScale() == glm::vec3(1.f); }
};

// What a rule zone of this tag carries in the scene.
void dress(lw::Scene& s, lw::GameObject& v) {
  // Adds by tag what the rule's check looks up on the zone. Tags without a branch, such as
  // speedBump, need nothing beyond the volume.
  const std::string& tag = v.tag();
  if (tag == "trafficLights") v.add<trafficSignal>();
  // Becomes the first child of the zone, which is where the sign's model stands in the real scene
  // too.
  if (tag == "stopSign") s.create("StopModel", &v);
  if (tag == "zebraCrossing") {
    s.create("CrossingModel", &v);
    // Must be the second child, after the crossing model, and hold four walkers. Their followers
    // start disabled, so nobody walks before the zone is entered.
    lw::GameObject& walkers = s.create("Walkers", &v);
    for (int i = 0; i < 4; ++i) {
      lw::GameObject& w = s.create("Walker" + std::to_string(i), &walkers);
      w.add<lw::Animator>();
      w.add<lw::WaypointFollower>().setEnabled(false);
    }
  }
}

// ---- level zones ------------------------------------------------------------

enum class Outcome { Refused, Warning, Loads };

// Checks the decision made on entry twice: at once, by drag, level number and warnings, and again
// after the time a load takes.
TEST(SchoolProRouterLevelZone, EnteringFollowsTheKeys) {
  struct Case {
    const char* name;
    int levels;
    std::map<int, int> locks;
    int zone;
    Outcome outcome;
  };
  // In these rows a zone above `levels` is refused. At or below it, a lock key of exactly 1 brings
  // the warning, and no key or a key of 2 lets the level load.
  const Case cases[] = {
      {"above levels", 2, {}, 3, Outcome::Refused},
      {"the open level", 2, {{0, 1}, {1, 1}}, 2, Outcome::Loads},
      {"fresh install, level 0", 0, {}, 0, Outcome::Loads},
      {"fresh install, level 1", 0, {}, 1, Outcome::Refused},
      {"completed", 2, {{0, 1}, {1, 1}}, 1, Outcome::Warning},
      {"skipped but below levels", 2, {{0, 1}}, 1, Outcome::Loads},
      {"completion key 2 is not completed", 2, {{1, 2}}, 1, Outcome::Loads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Course t;
    t.progress(c.levels, c.locks);
    t.build([&](Course& co, lw::Scene& s) {
      for (int n = 0; n < kLevels; ++n) co.levelZone(s, n);
    });
    const LevelZone& z = t.zones[c.zone];
    t.enter(*z.volume);

    EXPECT_EQ(t.drag(), gamePlayDP::kZoneDrag);  // in every case
    EXPECT_EQ(gameManagerDP::levelNo(), c.zone);  // locked zones too
    EXPECT_EQ(t.router->lastZone(), z.select);
    EXPECT_EQ(t.router->prefName(), std::to_string(c.zone) + "_levelLock");
    EXPECT_EQ(t.redWarnLoop->activeSelf(), c.outcome == Outcome::Refused);
    EXPECT_EQ(t.warningPanel->activeSelf(), c.outcome == Outcome::Warning);
    // The group is hidden as soon as the load begins, while the level itself is not yet there.
    EXPECT_EQ(z.group->activeSelf(), c.outcome != Outcome::Loads);
    if (c.outcome == Outcome::Refused) {
      EXPECT_EQ(t.infoText->text, "First Play previous levels");
    }

    t.f.seconds(3.0);
    EXPECT_EQ(gameManagerDP::levelLoaded(), c.outcome == Outcome::Loads);
    EXPECT_EQ(t.levelRoots->child(c.zone).activeSelf(), c.outcome == Outcome::Loads);
    // Once the level has loaded its demo plays, and the player's car is put away until the
    // hand-over.
    EXPECT_EQ(t.car->gameObject().activeSelf(), c.outcome != Outcome::Loads);
  }
}

// With `levels` at 2, level 3 is refused. Both of its warnings, the panel and the red overlay,
// have to go as the car leaves, and the trigger goes off with them.
TEST(SchoolProRouterLevelZone, LeavingARefusedZoneClosesItsWarningsAndTheZoneGoesInert) {
  Course t;
  t.progress(2);
  t.build([](Course& co, lw::Scene& s) { co.levelZone(s, 3); });
  const LevelZone& z = t.zones[0];
  t.enter(*z.volume);
  // A second is enough for the panel to finish its bounce, which panelOpen() requires; leaving
  // before that would test a half-open panel.
  t.f.seconds(1.0);
  ASSERT_TRUE(t.panelOpen());
  ASSERT_TRUE(t.redWarnLoop->activeSelf());
  t.leave();
  EXPECT_FALSE(t.redWarnLoop->activeSelf());
  EXPECT_FALSE(z.triggerOn());
  // The overlay is put out at once, but the panel needs its closing animation before it is back at
  // zero width.
  t.f.seconds(1.0);
  expectVec(t.panelInfo->localScale(), kClosed);

  // A second visit does nothing.
  t.car->body()->drag = 0.01f;
  // The drag was set to a value of its own just before, so an entry that was still handled would
  // show by overwriting it.
  t.enter(*z.volume);
  EXPECT_FALSE(t.redWarnLoop->activeSelf());
  EXPECT_EQ(t.drag(), 0.01f);
}

// Only a locked zone gives the car its drag back as it is left: a completed
// one's warning panel has a button that does.
TEST(SchoolProRouterLevelZone, LeavingALockedZoneGivesTheCarItsDragBack) {
  const struct {
    const char* name;
    int zone;
    // The locked zone restores the free drag; the completed one leaves the car held, since the
    // choice on its panel is still to be made.
    float dragAfter;
  } cases[] = {{"locked", 3, gameManagerDP::kFreeDrag}, {"completed", 1, gamePlayDP::kZoneDrag}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Course t;
    t.progress(2, {{0, 1}, {1, 1}});
    t.build([](Course& co, lw::Scene& s) {
      for (int n = 0; n < kLevels; ++n) co.levelZone(s, n);
    });
    t.enter(*t.zones[c.zone].volume);
    t.f.seconds(0.5);
    ASSERT_EQ(t.drag(), gamePlayDP::kZoneDrag);
    t.leave();
    EXPECT_EQ(t.drag(), c.dragAfter);
  }

  // The car rolls away as it would after a dragOff.
  Course t;
  t.progress(0);
  // This is the one zone in the course, so it is at index 0 although it belongs to level 2.
  t.build([](Course& co, lw::Scene& s) { co.levelZone(s, 2); });
  t.pass(*t.zones[0].volume);
  t.car->gameObject().setPosition(kHome);
  // Sets the car going at 30 km/h and lets go. Being above 20 a second later shows that the car
  // really coasts, beyond the drag value read above.
  t.car->holdSpeed(30.f);
  t.f.frames(10);
  t.car->holdSpeed(std::nullopt);
  t.f.seconds(1.0);
  EXPECT_GT(t.car->speedKmh(), 20.f);
}

// The panel waits for the player's choice, so unlike the refused zone's warnings it outlasts the
// visit. The zone itself is still used up, and no level loads by leaving.
TEST(SchoolProRouterLevelZone, LeavingACompletedZoneKeepsTheWarningPanel) {
  Course t;
  t.progress(2, {{1, 1}});
  t.build([](Course& co, lw::Scene& s) { co.levelZone(s, 1); });
  t.pass(*t.zones[0].volume);
  EXPECT_TRUE(t.warningPanel->activeSelf());
  EXPECT_FALSE(t.zones[0].triggerOn());
  EXPECT_FALSE(gameManagerDP::levelLoaded());
}

// A level zone brushed while a level loads or is loaded changes nothing.
TEST(SchoolProRouterLevelZone, IgnoredWhileALevelLoadsOrIsLoaded) {
  // Both states are tried because they are guarded separately: during the load the level is not
  // yet marked as loaded, and afterwards the loading has ended.
  enum class When { Loading, Loaded };
  for (When when : {When::Loading, When::Loaded}) {
    SCOPED_TRACE(when == When::Loading ? "loading" : "loaded");
    Course t;
    // Gives one zone of each kind: 0 completed, 1 passed over but open to entry, 2 the next level
    // and 3 locked.
    t.progress(2, {{0, 1}});
    t.build([](Course& co, lw::Scene& s) {
      for (int n = 0; n < kLevels; ++n) co.levelZone(s, n);
    });
    t.enter(*t.zones[2].volume);
    ASSERT_TRUE(t.mgr->loadingLevel());
    // The car is hidden while the demo plays, so to brush a zone with the level loaded the demo
    // has to be skipped and the hand-over waited for.
    if (when == When::Loaded) {
      t.f.seconds(3.0);
      ASSERT_TRUE(gameManagerDP::levelLoaded());
      t.mgr->skipDemo();  // the car is back, at the level's start
      t.f.seconds(1.5);
      ASSERT_TRUE(t.car->gameObject().activeInHierarchy());
    }
    // A value that a handled entry would replace with the zone's drag, so finding it unchanged
    // proves that the entry was ignored.
    t.car->body()->drag = 0.01f;
    for (int brushed : {0, 3}) {  // completed, locked
      SCOPED_TRACE(brushed);
      const LevelZone& z = t.zones[brushed];
      t.enter(*z.volume);
      EXPECT_EQ(t.drag(), 0.01f);
      EXPECT_EQ(gameManagerDP::levelNo(), 2);
      // The router must still remember the zone that started the load, not the one brushed since.
      EXPECT_EQ(t.router->lastZone(), t.zones[2].select);
      EXPECT_FALSE(t.warningPanel->activeSelf());
      EXPECT_FALSE(t.redWarnLoop->activeSelf());
      EXPECT_NE(t.infoText->text, "First Play previous levels");
      t.leave();
      // An ignored entry must not use the zone up either. If leaving switched it off, the player
      // would find it dead after the level.
      EXPECT_TRUE(z.triggerOn());
    }
    // In the loading case this lets the running load finish, to show that it ends in level 2
    // despite the zones touched on the way.
    t.f.seconds(3.0);
    EXPECT_TRUE(gameManagerDP::levelLoaded());
    EXPECT_EQ(gameManagerDP::levelNo(), 2);
    for (int n : {0, 1, 3}) EXPECT_FALSE(t.levelRoots->child(n).activeSelf()) << n;
  }
}

// The warning panel for level 1 stays open while the car goes on to level 3, which changes the
// shared level number to 3. The replay must therefore remember its own level and not read that
// number.
TEST(SchoolProRouterLevelZone, ReplayLoadsTheWarnedLevelNotALockedZoneTouchedLater) {
  Course t;
  t.progress(2, {{0, 1}, {1, 1}});
  t.build([](Course& co, lw::Scene& s) {
    for (int n = 0; n < kLevels; ++n) co.levelZone(s, n);
  });
  t.pass(*t.zones[1].volume);
  ASSERT_TRUE(t.warningPanel->activeSelf());
  t.enter(*t.zones[3].volume);  // locked
  ASSERT_EQ(gameManagerDP::levelNo(), 3);
  ASSERT_TRUE(t.redWarnLoop->activeSelf());

  // Replayed from inside the locked zone: the load carries the car out of it.
  t.mgr->call("loadCompletedLevel");
  t.f.seconds(3.0);
  EXPECT_TRUE(gameManagerDP::levelLoaded());
  // Back from 3 to 1: the replay puts the number of the warned level in place before loading.
  EXPECT_EQ(gameManagerDP::levelNo(), 1);
  EXPECT_TRUE(t.levelRoots->child(1).activeSelf());
  EXPECT_FALSE(t.levelRoots->child(3).activeSelf());
  EXPECT_FALSE(t.warningPanel->activeSelf());
  // Its warnings were put out as it was left, not carried into the level,
  // and the car is held until the level's start frees it.
  EXPECT_FALSE(t.redWarnLoop->activeSelf());
  EXPECT_EQ(t.drag(), gamePlayDP::kZoneDrag);
  expectVec(t.panelInfo->localScale(), kClosed);
  EXPECT_FALSE(t.zones[3].triggerOn());
}

// ---- rule zones ---------------------------------------------------------------

TEST(SchoolProRouterRules, EnteringShowsTheRuleInstruction) {
  // Each row pairs a tag with its text, which is compared letter for letter. The texts are shown
  // to the player as they stand, so their spelling here has to match the router's.
  struct Case {
    const char* tag;
    const char* text;
    bool openAfterASecond;
  };
  const Case cases[] = {
      {"rightTurn", "Use right indicator to turn right.", true},
      {"leftTurn", "Use left indicator to turn left.", true},
      {"uTurn", "Now you can take uTurn", true},
      {"stopSign", "Stop vehicle completly when you see a stop sign.", false},  // closed by standing still
      {"speedBump", "Slow down speed.", true},
      {"schoolWait", "Wait for school bus.", true},
      {"trafficLights", "When traffic lights green then you will go.", true},
      {"speedLimit", "Do not go Above speed limit.", true},
      {"zebraCrossing", "Wait for the people to cross.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Course t;
    lw::GameObject* v = nullptr;
    t.build([&](Course& co, lw::Scene& s) {
      v = &co.volume(s, c.tag);
      dress(s, *v);
    });
    t.enter(*v);
    EXPECT_EQ(t.infoText->text, c.text);
    EXPECT_TRUE(t.panelInfo->activeSelf());
    // The text is set on entry, but the panel needs its second of animation before it counts as
    // open.
    t.f.seconds(1.0);
    EXPECT_EQ(t.panelOpen(), c.openAfterASecond);
  }
}

// What leaving judges; the zone is switched off afterwards whatever its tag,
// so a second pass neither judges nor shows anything.
TEST(SchoolProRouterRules, LeavingJudgesOnceAndSwitchesTheZoneOff) {
  // The points are those of one single judgement, 30 for a rule kept or 50 for one broken. Both
  // are zero for a tag that leaving does not judge.
  struct Case {
    const char* tag;
    lw::Indicator indicator;
    int followed, fines;
  };
  // All indicators lit is not a right turn signal, so it is fined, and a U-turn is signalled to
  // the left. The stop sign and the speed bump are kept simply by standing still.
  const Case cases[] = {
      {"rightTurn", lw::Indicator::Right, 30, 0}, {"rightTurn", lw::Indicator::All, 0, 50},
      {"leftTurn", lw::Indicator::Left, 30, 0},   {"leftTurn", lw::Indicator::Right, 0, 50},
      {"uTurn", lw::Indicator::Left, 30, 0},      {"uTurn", lw::Indicator::Off, 0, 50},
      {"stopSign", lw::Indicator::Off, 30, 0},    {"speedBump", lw::Indicator::Off, 30, 0},
      {"trafficLights", lw::Indicator::Off, 0, 50},  // red right after the signal starts
      {"zebraCrossing", lw::Indicator::Off, 0, 50},  // left before the walkers are over
      {"schoolWait", lw::Indicator::Off, 0, 0},   {"speedLimit", lw::Indicator::Off, 0, 0},
      {"Untagged", lw::Indicator::Off, 0, 0},     {"someOtherTag", lw::Indicator::Off, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " indicator " + std::to_string(static_cast<int>(c.indicator)));
    Course t;
    lw::GameObject* v = nullptr;
    t.build([&](Course& co, lw::Scene& s) {
      v = &co.volume(s, c.tag);
      dress(s, *v);
    });
    // Set before the entry so that the same signal holds during the whole visit.
    t.car->setIndicator(c.indicator);
    t.enter(*v);
    // Half a second at rest lets the stop sign notice the standing car, and shows that time inside
    // alone gives no points.
    t.f.seconds(0.5);
    ASSERT_EQ(t.followed() + t.fines(), 0);  // nothing judged inside
    t.leave();
    EXPECT_FALSE(v->get<lw::Collider>()->enabled());
    t.f.seconds(1.0);
    EXPECT_EQ(t.followed(), c.followed);
    EXPECT_EQ(t.fines(), c.fines);
    if (c.followed) {
      // For the turns this shows the reset. In the other followed rows the indicator was off from
      // the start.
      EXPECT_EQ(t.car->indicator(), lw::Indicator::Off);  // a followed turn switches it off
    }

    // Gives the outcome's own messages time to run out, so that the closed panel and the text
    // below are the settled state.
    t.f.seconds(6.0);
    if (std::string(c.tag) != "Untagged" && std::string(c.tag) != "someOtherTag") {
      expectVec(t.panelInfo->localScale(), kClosed);
    }
    const std::string before = t.infoText->text;
    // The same path once more: unchanged points and text show that the trigger is really off, not
    // just that the outcome repeats.
    t.pass(*v);
    t.f.seconds(1.0);
    EXPECT_EQ(t.followed(), c.followed);
    EXPECT_EQ(t.fines(), c.fines);
    EXPECT_EQ(t.infoText->text, before);
  }
}

// The flag for a completed stop is static and shared by the stop signs, so one sign could leave it
// set for the next.
TEST(SchoolProRouterRules, StopFlagStartsClearAtEachStopSign) {
  struct Case {
    const char* name;
    float kmh;
    int followed, fines;
  };
  const Case cases[] = {{"rolling at 20", 20.f, 0, 50}, {"standing", 0.f, 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Course t;
    lw::GameObject* v = nullptr;
    t.build([&](Course& co, lw::Scene& s) {
      v = &co.volume(s, "stopSign");
      dress(s, *v);
    });
    gameManagerDP::levelCheckBool() = true;  // a stop made at an earlier sign
    if (c.kmh > 0.f) {
      // A car that never stops must be fined, though the flag was set beforehand. That works only
      // if entering the zone clears it.
      t.rollThrough(*v, c.kmh);
    } else {
      t.enter(*v);
      // The standing car needs some frames inside for its stop to be noticed after the flag was
      // cleared.
      t.f.seconds(0.5);
      t.leave();
    }
    t.f.seconds(0.5);
    EXPECT_EQ(t.followed(), c.followed);
    EXPECT_EQ(t.fines(), c.fines);
  }
}

// The overlay follows the speed while the car is inside, so it is checked at rest, then fast, then
// after leaving.
TEST(SchoolProRouterRules, SpeedingInsideASpeedLimitLightsTheOverlayAndLeavingPutsItOut) {
  Course t;
  lw::GameObject* v = nullptr;
  t.build([&](Course& co, lw::Scene& s) { v = &co.volume(s, "speedLimit"); });
  // Half a metre inside the near edge, as the volume reaches 4 m back from its centre. At 60 km/h
  // the car covers about 3.3 m in 0.2 s and ends near the centre, so the overlay is read while
  // still inside.
  t.car->gameObject().setPosition(v->position() + glm::vec3(0.f, -0.4f, -3.5f));
  t.f.frames(3);
  EXPECT_FALSE(t.redWarnLoop->activeSelf());
  t.car->holdSpeed(60.f);
  t.f.seconds(0.2);  // still inside
  EXPECT_TRUE(t.redWarnLoop->activeSelf());
  t.car->holdSpeed(std::nullopt);
  t.leave();
  EXPECT_FALSE(t.redWarnLoop->activeSelf());
}

// The zone is not dressed here, so it has no trafficSignal. The router has to do without one: no
// points, no light display, and yet the zone is used up.
TEST(SchoolProRouterRules, ASignalLessTrafficZoneGivesNoOutcomeButIsStillSwitchedOff) {
  Course t;
  lw::GameObject* v = nullptr;
  t.build([&](Course& co, lw::Scene& s) { v = &co.volume(s, "trafficLights"); });
  t.pass(*v);
  t.f.seconds(1.0);
  EXPECT_EQ(t.followed() + t.fines(), 0);
  EXPECT_FALSE(v->get<lw::Collider>()->enabled());
  EXPECT_FALSE(t.trafficLightUi->activeSelf());
}

TEST(SchoolProRouterProps, CheckpointRoadBlockerAndFinishActOnEntry) {
  Course t;
  lw::GameObject *check = nullptr, *blocker = nullptr, *finish = nullptr;
  lw::Animator* anim = nullptr;
  t.build([&](Course& co, lw::Scene& s) {
    check = &co.volume(s, "checkPoint");
    // The tag is matched as spelled here, so correcting the spelling in one place would cut the
    // zone off from the router.
    blocker = &co.volume(s, "roadBloker");
    anim = &blocker->add<lw::Animator>();
    // Disabled at the start, so finding it enabled later shows that the entry set it going.
    anim->setEnabled(false);
    finish = &co.volume(s, "finish");
  });
  t.enter(*check);
  EXPECT_FALSE(check->activeSelf());  // counted once
  EXPECT_TRUE(t.checkPointScreen->activeSelf());
  // The checkpoint's screen takes itself down again without the car having to leave.
  t.f.seconds(1.2);
  EXPECT_FALSE(t.checkPointScreen->activeSelf());

  t.enter(*blocker);
  EXPECT_TRUE(anim->enabled());

  // The car jumps from one volume straight into the next. No rule has been judged, so the pay is
  // the base of 2000 with nothing added or taken off.
  t.enter(*finish);
  EXPECT_FALSE(finish->activeSelf());
  EXPECT_TRUE(t.greenWarn->activeSelf());
  EXPECT_EQ(t.mgr->totalEarned->text, "2000");
  // The sum shown to the player and the one in the store are checked apart, since one could be
  // written without the other.
  EXPECT_EQ(progress::totalCash(), 2000);
}

// ---- zone looks and the progress page -----------------------------------------

struct Look {
  // In the order lock model, sign group, completed picture, as the rows below fill it in.
  bool lock, signs, done;
};

// Reads the look right after the start, without any visit, because the zones set it from the keys
// as they start.
TEST(LevelPickerZones, LookFollowsTheKeys) {
  struct Case {
    const char* name;
    int levels;
    std::map<int, int> locks;
    Look want[kLevels];
  };
  const Look L{true, false, false}, O{false, true, false}, D{false, true, true};
  // A key of 1 shows as done wherever the level lies, even above `levels`. Otherwise the level
  // equal to `levels` looks open and the rest look locked. So level 1 with `levels` at 2 and no
  // key looks locked, although driving into it loads it.
  const Case cases[] = {
      {"fresh install", 0, {}, {O, L, L, L}},
      {"two finished in order", 2, {{0, 1}, {1, 1}}, {D, D, O, L}},
      {"skipped level below levels looks locked", 2, {{0, 1}}, {D, L, O, L}},
      {"completion key 2 is no mark", 2, {{0, 1}, {1, 2}}, {D, L, O, L}},
      {"finished above levels", 1, {{0, 1}, {3, 1}}, {D, O, L, D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Course t;
    t.progress(c.levels, c.locks);
    t.build([](Course& co, lw::Scene& s) {
      for (int n = 0; n < kLevels; ++n) co.levelZone(s, n);
    });
    for (int n = 0; n < kLevels; ++n) {
      SCOPED_TRACE(n);
      const LevelZone& z = t.zones[n];
      EXPECT_EQ(z.select->prefName(), std::to_string(n) + "_levelLock");
      EXPECT_EQ(z.lock->activeSelf(), c.want[n].lock);
      EXPECT_EQ(z.signs->activeSelf(), c.want[n].signs);
      EXPECT_EQ(z.done->activeSelf(), c.want[n].done);
    }
  }
}

// The page is inactive while the scene starts, so its entries read their keys when it is first
// shown and not before.
TEST(LevelPickerPage, EntriesShowDoneFromTheKeysWhenFirstShown) {
  Course t;
  std::vector<lw::GameObject*> trues, falses;
  t.build([&](Course& co, lw::Scene& s) {
    for (int n = 0; n < kLevels; ++n) {
      lw::GameObject& e = s.create("Entry" + std::to_string(n), co.progressPage);
      auto& entry = e.add<levelPageProgress>();
      entry.levelNo = n;
      entry.trueImg = &s.create("Done", &e);
      trues.push_back(entry.trueImg);
      if (n != 3) entry.falseImg = &s.create("NotDone", &e);  // entry 3 has no not-done picture
      // Pushed even when null, so that the index stays the level number.
      falses.push_back(entry.falseImg);
      co.entries.push_back(&entry);
    }
  });
  // Written after the scene start, before the page is first shown.
  ProgressStore::SetInt(keys::levelLock(1), 1);
  // A key of 2 counts as done on this page, whereas the zones accept nothing but 1.
  ProgressStore::SetInt(keys::levelLock(2), 2);
  t.mgr->call("progresspage");
  // The entries become active with the page and need a frame to start and set their pictures.
  t.f.frames(2);
  const bool done[kLevels] = {false, true, true, false};
  for (int n = 0; n < kLevels; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(trues[n]->activeSelf(), done[n]);
    // Entry 3 has no picture for the open state; the page has to cope with that and the test skips
    // the comparison.
    if (falses[n]) {
      EXPECT_EQ(falses[n]->activeSelf(), !done[n]);
    }
  }
  EXPECT_EQ(t.entries[3]->prefName(), "3_levelLock");
}

// Follows the time scale through the whole visit: running while the page opens, stopped once it is
// open, running again as soon as the closing begins.
TEST(LevelPickerPage, OpenPausesAfterItsBounceAndCloseHidesThePage) {
  Course t;
  t.build();
  t.mgr->pause();  // opening from a paused game still animates
  t.mgr->call("progresspage");
  EXPECT_TRUE(t.progressPage->activeSelf());
  // Half-way through the animation the page is partly open and time runs. A pause at this moment
  // would freeze the page in its half-open state.
  t.f.seconds(0.5);
  EXPECT_EQ(t.f.rt.time().timeScale, 1.f);
  EXPECT_GT(t.progressPage->localScale().y, 0.f);
  // Now 1.1 s after the call, so the bounce has ended at full size and its last step has stopped
  // time.
  t.f.seconds(0.6);
  EXPECT_EQ(t.progressPage->localScale(), glm::vec3(1.f));
  EXPECT_EQ(t.f.rt.time().timeScale, 0.f);

  t.mgr->call("progressout");
  EXPECT_EQ(t.f.rt.time().timeScale, 1.f);
  // The page is hidden after it has shrunk, not at the click, and the end of this animation must
  // not pause the game again.
  t.f.seconds(1.1);
  EXPECT_EQ(t.progressPage->localScale(), glm::vec3(1.f, 0.f, 0.f));
  EXPECT_FALSE(t.progressPage->activeSelf());
  EXPECT_EQ(t.f.rt.time().timeScale, 1.f);
}

// Each animation does something at its end: opening pauses the game, closing hides the page. If
// the first one still ran to its end, it would do this to the second.
TEST(LevelPickerPage, ALaterPageAnimationCancelsTheEarlierOne) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    bool open;
  };
  const Case cases[] = {{"open then close", "progresspage", "progressout", false},
                        {"close then open", "progressout", "progresspage", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Course t;
    t.build();
    // The second row begins with a close, which needs a page that is showing.
    t.progressPage->setActive(true);
    t.mgr->call(c.first);
    t.f.seconds(0.5);
    t.mgr->call(c.second);
    t.f.seconds(0.3);  // the first one's end has passed
    // Neither end has taken effect: the page is still there and time is running, so the second
    // animation can go on.
    EXPECT_TRUE(t.progressPage->activeSelf());
    EXPECT_EQ(t.f.rt.time().timeScale, 1.f);
    t.f.seconds(1.0);
    EXPECT_EQ(t.progressPage->activeSelf(), c.open);
    EXPECT_EQ(t.progressPage->localScale(), c.open ? glm::vec3(1.f) : glm::vec3(1.f, 0.f, 0.f));
    EXPECT_EQ(t.f.rt.time().timeScale, c.open ? 0.f : 1.f);
  }
}

// ---- panel animations -----------------------------------------------------------

struct PanelScene {
  // The animations alone, without manager, car or store. The constructor starts the scene, so the
  // pointers are valid as soon as the object exists.
  SceneFixture f;
  tweenAnimsDP* anims = nullptr;
  lw::GameObject* panel = nullptr;
  lw::SoundSource* sound = nullptr;

  explicit PanelScene(bool withSound = true, bool open = false) {
    f.start([&](lw::Scene& s) {
      anims = &s.create("Anims").add<tweenAnimsDP>();
      panel = &s.create("Panel");
      panel->setActive(open);
      // An open panel starts at full size so that the fade-in has nothing left to grow.
      panel->setLocalScale(open ? glm::vec3(1.f) : kClosed);
      if (withSound) sound = &panel->add<lw::SoundSource>();
    });
  }
  // Zero for a panel without a sound, so the silent case can be read in the same way.
  int plays() const { return sound ? sound->timesPlayed() : 0; }
};

TEST(PanelAnimations, FadeInGrowsWithOutBounceFadeOutSquashesAndStaysActive) {
  PanelScene t;
  // Opening activates the panel and plays its sound at once, before any frame has run.
  t.anims->panelFadeIn(t.panel);
  EXPECT_TRUE(t.panel->activeSelf());
  EXPECT_EQ(t.plays(), 1);
  // Thirty frames are half of the one-second animation. Width and depth follow the curve together
  // while the height stays at 1.
  t.f.frames(30);
  expectVec(t.panel->localScale(), {lw::ease(lw::Ease::OutBounce, 0.5f), 1.f, lw::ease(lw::Ease::OutBounce, 0.5f)},
            1e-3f);
  t.f.frames(30);
  EXPECT_EQ(t.panel->localScale(), glm::vec3(1.f));

  t.anims->panelFadeOut(t.panel);
  EXPECT_EQ(t.plays(), 2);
  t.f.frames(30);
  // The closing runs the same bounce in the other direction, so what is left is one minus the
  // eased value.
  const float left = 1.f - lw::ease(lw::Ease::OutBounce, 0.5f);
  expectVec(t.panel->localScale(), {left, 1.f, left}, 1e-3f);
  t.f.frames(30);
  EXPECT_EQ(t.panel->localScale(), kClosed);
  // The caller cannot tell from the active flag that a panel is closed; the scale has to be read.
  EXPECT_TRUE(t.panel->activeSelf());

  // Open again: grows back from zero width.
  t.anims->panelFadeIn(t.panel);
  t.f.frames(15);
  EXPECT_NEAR(t.panel->localScale().x, lw::ease(lw::Ease::OutBounce, 0.25f), 1e-3f);
}

TEST(PanelAnimations, ReopeningAnOpenPanelPlaysAgainAndSilentPanelsWork) {
  {
    PanelScene t(true, true);
    t.anims->panelFadeIn(t.panel);
    t.f.frames(10);
    // The growth runs from the present scale to full size, so from 1 to 1 nothing moves, yet the
    // sound is played all the same.
    EXPECT_EQ(t.panel->localScale(), glm::vec3(1.f));  // no growth from full size
    t.f.frames(60);
    EXPECT_EQ(t.plays(), 1);
  }
  {
    // Without a SoundSource both directions have to animate as usual and just stay quiet.
    PanelScene t(false);
    t.anims->panelFadeIn(t.panel);
    t.f.frames(60);
    EXPECT_EQ(t.panel->localScale(), glm::vec3(1.f));
    t.anims->panelFadeOut(t.panel);
    t.f.frames(60);
    EXPECT_EQ(t.panel->localScale(), kClosed);
  }
}

// The tweens use the scaled time: 15 frames before the pause and 45 after it make up the full 60,
// and the 120 in between do not count.
TEST(PanelAnimations, FreezeWhileTheGameIsPaused) {
  PanelScene t;
  t.anims->panelFadeIn(t.panel);
  t.f.frames(15);
  const glm::vec3 at = t.panel->localScale();
  t.f.rt.time().timeScale = 0.f;
  t.f.frames(120);
  EXPECT_EQ(t.panel->localScale(), at);
  t.f.rt.time().timeScale = 1.f;
  t.f.frames(45);
  EXPECT_EQ(t.panel->localScale(), glm::vec3(1.f));
}

TEST(PanelAnimations, GlideAndTutorialBars) {
  SceneFixture f;
  tweenAnimsDP* anims = nullptr;
  lw::GameObject *obj = nullptr, *target = nullptr, *top = nullptr, *bottom = nullptr;
  f.start([&](lw::Scene& s) {
    anims = &s.create("Anims").add<tweenAnimsDP>();
    obj = &s.create("Cam");
    obj->setLocalEuler({0.f, 30.f, 0.f});
    target = &s.create("Spot");
    target->setPosition({10.f, 4.f, -2.f});
    target->setLocalEuler({0.f, 90.f, 0.f});
    top = &s.create("Top");
    top->add<lw::UiRect>();
    bottom = &s.create("Bottom");
    bottom->add<lw::UiRect>();
  });
  // Kept to show that the glide takes over the target's position but not its turn of 90 degrees.
  const glm::quat turned = obj->rotation();
  anims->positionObj(obj, target);
  target->setPosition({-50.f, 0.f, 0.f});  // read when the call was made
  // A quarter of the way from the origin to (10, 4, -2) is (2.5, 1, -0.5). Moving the target after
  // the call has no effect on it.
  f.frames(15);
  expectVec(obj->position(), {2.5f, 1.f, -0.5f}, 1e-3f);  // linear
  f.frames(45);
  expectVec(obj->position(), {10.f, 4.f, -2.f});
  EXPECT_EQ(obj->rotation(), turned);

  auto y = [](lw::GameObject* o) { return o->get<lw::UiRect>()->anchoredPosition.y; };
  // The bars start at y = 0 and move apart by 187 each, so the same curve applies with opposite
  // signs.
  anims->tutDown(top, bottom);
  f.frames(30);
  EXPECT_NEAR(y(top), 187.f * lw::ease(lw::Ease::InBounce, 0.5f), 1e-2f);
  EXPECT_NEAR(y(bottom), -187.f * lw::ease(lw::Ease::InBounce, 0.5f), 1e-2f);
  f.frames(30);
  EXPECT_EQ(y(top), 187.f);
  EXPECT_EQ(y(bottom), -187.f);

  // Called by name with one string that lists both objects, top first, so the objects are looked
  // up by their names.
  anims->call("tutUp", std::string("Top,Bottom"));
  f.frames(30);
  const float back = lw::ease(lw::Ease::InBack, 0.5f);  // dips first
  // The way back is 262 long, from 187 to -75, and is scaled by the eased value. The bottom bar
  // mirrors it.
  EXPECT_NEAR(y(top), 187.f + (-75.f - 187.f) * back, 1e-2f);
  EXPECT_NEAR(y(bottom), -187.f + (75.f + 187.f) * back, 1e-2f);
  f.frames(30);
  EXPECT_EQ(y(top), -75.f);
  EXPECT_EQ(y(bottom), 75.f);
}

}  // namespace
