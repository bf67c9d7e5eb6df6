// The "School_Pro" scene: its level data and their checks, the scene built
// from them, the HUD and its controls, and every level played through by
// the game binary with a script.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/scene_keys.hpp"
#include "engine/audio.hpp"
#include "engine/animator.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/figure.hpp"
#include "engine/render/pictures.hpp"
#include "engine/render/renderable.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "engine/ui_map.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "engine/waypoint_follower.hpp"
#include "kit/minimap.hpp"
#include "props/rotate_around1.hpp"
#include "props/traffic_signal.hpp"
#include "school_pro/game_manager_dp.hpp"
#include "school_pro/game_play_dp.hpp"
#include "school_pro/hud_controls.hpp"
#include "school_pro/level_page_progress.hpp"
#include "school_pro/level_select.hpp"
#include "school_pro/tween_anims_dp.hpp"
#include "scenes/school_pro/school_pro_scene.hpp"
#include "game_fixture.hpp"
#include "test_support.hpp"
#include "tests/grid_town.hpp"

namespace {

using nlohmann::json;

// The shipped course file. Tests that need other contents change a parsed or copied version and
// leave this one as it is.
const std::string kFile = std::string(LANEWISE_ASSET_DIR) + "/school_pro.json";

using test::slurp;

// The town's road grid as the course sees it: roads every 60 m out to 150.
TownLayout gridTown() { return test::gridTown({-120.f, -60.f, 0.f, 60.f, 120.f}, 150.f); }

// The tags that the router reacts to. Ten of them have a level of their own; roadBloker and finish
// are not taught as a lesson, but they must still turn up in the course.
const std::vector<std::string> kRouterTags = {"rightTurn", "leftTurn",   "stopSign",   "trafficLights", "speedLimit",
                                              "zebraCrossing", "uTurn", "speedBump", "schoolWait", "roadBloker",
                                              "checkPoint", "finish"};

// ---- the level data ---------------------------------------------------------

// How far along its centre line a route reaches its point `k`.
float distanceAlong(const SchoolProLevel& l, int k) {
  // Adds up the straight pieces before point k, so k = 0 gives 0 and the route needs more than k
  // points. Zones give their place in the same measure, which makes the two comparable.
  float s = 0.f;
  for (int i = 0; i < k; ++i) s += glm::length(l.route[static_cast<std::size_t>(i) + 1] - l.route[static_cast<std::size_t>(i)]);
  return s;
}

// Goes through the levels in playing order, with a set of tags for each level and one for the
// whole course.
TEST(SchoolProSceneData, ShippedLevelsTeachTheirRulesInOrder) {
  const SchoolProCourse c = loadSchoolPro(kFile, gridTown());
  // Must stop the test on failure, because the table below is indexed by level and level 10 is
  // read by number at the end.
  ASSERT_EQ(c.levels.size(), 11u);
  const char* teaches[] = {"rightTurn",  "leftTurn",  "stopSign",   "trafficLights", "speedLimit", "zebraCrossing",
                           "uTurn",      "speedBump", "schoolWait", "checkPoint",    "all"};
  std::set<std::string> seen;
  for (std::size_t n = 0; n < c.levels.size(); ++n) {
    const SchoolProLevel& l = c.levels[n];
    SCOPED_TRACE("level " + std::to_string(n));
    EXPECT_EQ(l.teaches, teaches[n]);
    std::set<std::string> tags;
    for (const SchoolProZone& z : l.zones) tags.insert(z.tag);
    // The last level teaches no single rule, so there is no tag of that name to look for; its own
    // check follows below.
    if (l.teaches != "all") {
      EXPECT_TRUE(tags.count(l.teaches));
    }
    // Each level after the first repeats a rule taught before it.
    if (n > 0) {
      bool repeats = false;
      // Looks just at the rules of earlier levels, so the entry "all" of the last level is never
      // searched for as a tag.
      for (std::size_t k = 0; k < n; ++k) repeats = repeats || tags.count(teaches[k]);
      EXPECT_TRUE(repeats);
    }
    // In route order, the finish last and only there.
    for (std::size_t i = 1; i < l.zones.size(); ++i) EXPECT_LE(l.zones[i - 1].from, l.zones[i].from);
    EXPECT_EQ(l.zones.back().tag, "finish");
    // Together with the check of the last zone this leaves no place for a second finish further
    // up.
    EXPECT_EQ(std::count_if(l.zones.begin(), l.zones.end(), [](const auto& z) { return z.tag == "finish"; }), 1);
    // Collected over the levels so that the check after the loop can tell whether some tag is
    // nowhere in the course.
    seen.insert(tags.begin(), tags.end());
  }
  for (const std::string& tag : kRouterTags) EXPECT_TRUE(seen.count(tag)) << tag;
  // The exam has every rule.
  std::set<std::string> exam;
  // Looks at the exam on its own, because a rule that occurs only in earlier levels would still
  // pass the check on the whole course.
  for (const SchoolProZone& z : c.levels[10].zones) exam.insert(z.tag);
  for (const std::string& tag : kRouterTags) EXPECT_TRUE(exam.count(tag)) << tag;
}

// Checks where the zones lie against the route, since a zone in the wrong spot could make its rule
// impossible to keep.
TEST(SchoolProSceneData, ZonesLetADriverKeepTheRule) {
  const TownLayout town = gridTown();
  const SchoolProCourse c = loadSchoolPro(kFile, town);
  for (std::size_t n = 0; n < c.levels.size(); ++n) {
    const SchoolProLevel& l = c.levels[n];
    for (const SchoolProZone& z : l.zones) {
      SCOPED_TRACE("level " + std::to_string(n) + " " + z.tag);
      // A zone that belongs to no junction has a negative number there, and its distance is not
      // used below.
      const float sJunction = z.junction > 0 ? distanceAlong(l, z.junction) : 0.f;
      if (z.tag == "stopSign" || z.tag == "trafficLights") {
        // The approach, ending at a stop line short of the junction.
        EXPECT_NEAR(z.to, sJunction - 6.f, 1e-3f);
        // With a junction at 60 m the zone ends at 54 and must begin at 46 or earlier, which
        // leaves room to brake.
        EXPECT_GE(z.to - z.from, 8.f - 1e-3f);
      } else if (z.tag == "rightTurn" || z.tag == "leftTurn" || z.tag == "uTurn") {
        // A turn is judged in the junction itself, so its zone is centred there. Route points are
        // flat, so their y is compared with the zone's z.
        EXPECT_NEAR(z.centre.x, l.route[static_cast<std::size_t>(z.junction)].x, 1e-3f);
        EXPECT_NEAR(z.centre.z, l.route[static_cast<std::size_t>(z.junction)].y, 1e-3f);
      } else if (z.tag == "speedLimit") {
        EXPECT_GE(z.to - z.from, 20.f);
      }
      // On the lane the route drives, except the junctions and road-wide gates.
      if (z.junction < 0 || z.tag == "stopSign" || z.tag == "trafficLights") {
        // The middle of the zone is looked up on the route and has to match its centre. Stop signs
        // and traffic lights name a junction but lie on the approach, so they are included; a
        // checkpoint spans the road and is compared with the centre line.
        const RoutePose p = routePose(l, (z.from + z.to) * 0.5f, z.tag == "checkPoint" ? 0.f : town.laneOffset);
        EXPECT_NEAR(glm::length(glm::vec2(p.position.x - z.centre.x, p.position.z - z.centre.z)), 0.f, 1e-3f);
      }
    }
    // The level zone stands clear of every route.
    for (const SchoolProLevel& other : c.levels)
      for (float s = 0.f; s <= other.length; s += 2.f) {
        // Walks each route in steps of 2 m, on the lane, and compares it with this level's zone.
        // Without the distance a car could set off another level's zone while driving.
        const glm::vec3 p = routePose(other, s, town.laneOffset).position;
        EXPECT_GE(glm::length(glm::vec2(p.x, p.z) - l.levelZone), 16.f) << "level zone " << n << " near " << other.name;
      }
  }
}

TEST(SchoolProSceneData, BadDataNamesTheFilePlaceAndFault) {
  // The undamaged data from which each row starts, so a row contains just its own fault.
  const json good = json::parse(slurp(kFile));
  // A row has a name, the edit that spoils the data, the place as a path into the file, and words
  // the message must contain. The places are indexes into the shipped course, so inserting a level
  // or a zone there may shift the rows here.
  const test::SpoiledContent cases[] = {
      {"not JSON", {}, "/", "not valid JSON"},
      {"unknown key", [](json& d) { d["levels"][0]["colour"] = "red"; }, "/levels/0/colour", "unknown key"},
      {"turn off a junction", [](json& d) { d["levels"][0]["route"][1] = {0, -70}; }, "/levels/0/route/1", "is not a junction"},
      {"diagonal", [](json& d) { d["levels"][0]["route"][2] = {50, -50}; }, "/levels/0/route/2", "go along x or z"},
      {"off the roads", [](json& d) { d["levels"][1]["route"][0] = {-60, -170}; }, "/levels/1/route/1", "not along one road"},
      {"wrong turn", [](json& d) { d["levels"][1]["zones"][0]["tag"] = "rightTurn"; }, "/levels/1/zones/0/junction",
       "turns left at (-60, -120), so it is no rightTurn"},
      {"unknown tag", [](json& d) { d["levels"][0]["zones"][0]["tag"] = "parking"; }, "/levels/0/zones/0/tag", "unknown tag parking"},
      {"finish early", [](json& d) { d["levels"][0]["zones"][0] = {{"tag", "finish"}, {"at", 60}}; },
       "/levels/0/zones/0/tag", "the finish must be the last zone"},
      {"no finish", [](json& d) { d["levels"][0]["zones"].erase(2); }, "/levels/0/zones", "the last zone must be the finish"},
      {"out of order", [](json& d) { std::swap(d["levels"][0]["zones"][0], d["levels"][0]["zones"][1]); },
       "/levels/0/zones/1", "route order"},
      {"zebra in a junction", [](json& d) { d["levels"][5]["zones"][1]["at"] = 85; }, "/levels/5/zones/1/at",
       "reaches into the junction at (120, -60)"},
      {"overlap", [](json& d) { d["levels"][7]["zones"][1]["at"] = 63; }, "/levels/7/zones/1", "overlaps zone 0 (speedBump)"},
      {"short limit", [](json& d) { d["levels"][4]["zones"][0]["to"] = 20; }, "/levels/4/zones/0/to", "at least 20 m"},
      {"no zone for the rule", [](json& d) { d["levels"][2]["teaches"] = "zebraCrossing"; }, "/levels/2/teaches",
       "the level has no zebraCrossing zone"},
      {"passes a zone early",
       [](json& d) {
         // Puts the checkpoint in as the zone with index 16, 462 m along. The position in the list
         // is in order; the fault lies in the route passing over that spot earlier on.
         auto& z = d["levels"][10]["zones"];
         z.insert(z.begin() + 16, json{{"tag", "checkPoint"}, {"at", 462}});
       },
       "/levels/10/zones/16", "before it gets there"},
      {"level zone on a route", [](json& d) { d["levels"][3]["levelZone"] = {0, -100}; }, "/levels/3/levelZone",
       "is on the route of level 0"},
      {"level zones crowd", [](json& d) { d["levels"][1]["levelZone"] = {-124, 120}; }, "/levels/1/levelZone",
       "too close to the zone of level 0"},
      {"no junction there", [](json& d) { d["levels"][0]["zones"][0]["junction"] = 3; }, "/levels/0/zones/0/junction",
       "expected a route point from 1 to 2"},
      {"no demo", [](json& d) { d["levels"][3].erase("demo"); }, "/levels/3/demo", "missing"},
      {"no such lesson", [](json& d) { d["levels"][0]["demo"]["lesson"]["tag"] = "checkPoint"; }, "/levels/0/demo/lesson/tag",
       "unknown lesson checkPoint"},
      {"no U-turn where it turns back",
       [](json& d) { d["levels"][6]["demo"]["lesson"] = {{"tag", "noUturn"}, {"junction", 2}}; },
       "/levels/6/demo/lesson/junction", "turns back"},
      {"demo starts past its lesson", [](json& d) { d["levels"][0]["demo"]["start"] = 100; }, "/levels/0/demo/start",
       "must start before its lesson"},
      {"demo off the roads", [](json& d) { d["levels"][8]["demo"]["route"][1] = {60, 170}; }, "/levels/8/demo/route/1",
       "not along one road"},
      {"no rules", [](json& d) { d.erase("rules"); }, "/rules", "missing"},
      {"a limit no sign shows", [](json& d) { d["rules"]["speedLimitKmh"] = 33; }, "/rules/speedLimitKmh",
       "expected a multiple of 5 km/h"},
      {"the dial stops short of the limit", [](json& d) { d["rules"]["speedDialTopKmh"] = 40; }, "/rules/speedDialTopKmh",
       "past the speed limit"},
      {"a negative fine", [](json& d) { d["rules"]["finePoints"] = -5; }, "/rules/finePoints", "expected a whole number"},
  };
  // The text is parsed straight from memory under the name course.json, so the messages must use
  // the name passed in and not a path of their own.
  test::expectRefused(
      good, cases, "course.json",
      [](const std::string& text, const std::string& file) { parseSchoolPro(text, file, gridTown()); }, ": ");
}

// ---- the scene, built in this process ----------------------------------------

struct SchoolProSceneCourse : ::testing::Test {
  // Declared before the runtime and so destroyed after it, since the runtime keeps its store file
  // in here.
  test::TempDir dir;
  lw::Runtime rt;
  // The asset folder is a setting of the whole process. It is remembered here so that tests from
  // other files find it as it was.
  std::filesystem::path previousAssets;
  lw::Scene* scene = nullptr;
  gameManagerDP* mgr = nullptr;

  // Clears what is shared across the process, then gives the runtime its store and scene. It does
  // not start the scene, so a test can still set statics or assets first.
  void SetUp() override {
    resetStatics();
    lw::MobileControls::set(lw::MobileControl::Buttons);
    lw::VehicleController::playerInput() = {};
    // Has to be read before the next line replaces it.
    previousAssets = lw::assetDir();
    lw::setAssetDir(LANEWISE_ASSET_DIR);
    rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / "progress.db"));
    registerSchoolProScene(rt.scenes());
  }
  // Undoes the shared settings while the runtime is still there, as the members are destroyed only
  // after this has returned.
  void TearDown() override {
    lw::setAssetDir(previousAssets);
    lw::MobileControls::set(lw::MobileControl::Buttons);
    lw::VehicleController::playerInput() = {};
    resetStatics();
  }
  // May be called again in one test to begin afresh in the same runtime. Scene objects fetched
  // before that belong to the old scene and have to be looked up anew.
  void start() {
    scene = &rt.startScene("School_Pro");
    // The components start in the first frames, and the tests expect a course that is already set
    // up.
    frames(3);
    mgr = dynamic_cast<gameManagerDP*>(scene->manager());
    // A failed ASSERT leaves this function but not the test that called it, so the test goes on
    // and fails again further down.
    ASSERT_NE(mgr, nullptr);
  }
  void frames(int n) { test::runFrames(rt, n); }
  void seconds(double s) { test::runSeconds(rt, s); }
  // Looks objects up by name, or by a path when the name alone would not be unique, such as those
  // inside a level.
  lw::GameObject& obj(const std::string& name) { return scene->require(name); }
  // Null-free use depends on start() having run. The car is asked for each time, because another
  // selection makes another one active.
  lw::GameObject* car() { return mgr->activeCar(); }
  lw::VehicleController& vehicle() { return car()->require<lw::VehicleController>(); }
  // Presses the button through its component, without the pointer, so the button's place on the
  // screen does not matter. A button that refuses the click fails the test, and one frame is run
  // for the effects.
  void click(const std::string& button) {
    auto* b = obj(button).get<lw::UiButton>();
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->click()) << button;
    frames(1);
  }
  // Puts the car into a level zone and hands the level over.
  void playLevel(int n) {
    // The zone has to be open to entry, so a level other than 0 needs its progress set first.
    const glm::vec3 p = obj("levelZone[" + std::to_string(n) + "]").position();
    // Keeps the car's own height so that it is not dropped into the ground or above it.
    car()->setPosition({p.x, car()->position().y, p.z});
    // Three seconds cover the load and bring up the demo with its skip button; the wait after the
    // click covers the fade and the return of the car.
    seconds(3.0);
    click("skipButton");
    seconds(1.5);
  }
};

// The speed needle is full at 80 km/h, so it sits on the 0 to 80 dial; the
// engine-speed one on the 0 to 8000 dial.
TEST_F(SchoolProSceneCourse, GaugeNeedlesSitOnDialsOfTheirRange) {
  start();
  // The needle turns on its parent, which is the image with the dial, so the picture is looked for
  // there.
  EXPECT_EQ(mgr->KMHBar->gameObject().parent()->require<lw::UiImage>().picture, "gauge_speed80");
  EXPECT_EQ(mgr->RPMBar->gameObject().parent()->require<lw::UiImage>().picture, "gauge_rpm");
  // The dial covers 270 degrees, from 225 to 495. Half of the range is at 225 + 135 = 360,
  // straight up, which is 40 km/h on the dial to 80.
  EXPECT_FLOAT_EQ(lw::dialClockDegrees(0.f), 225.f);
  EXPECT_FLOAT_EQ(lw::dialClockDegrees(0.5f), 360.f);
  EXPECT_FLOAT_EQ(lw::dialClockDegrees(1.f), 495.f);
}

// The scene is built in code and the manager's fields are filled one by one, so a forgotten one
// would show only when some event first uses it.
TEST_F(SchoolProSceneCourse, EveryFieldOfTheManagerIsSet) {
  start();
  for (lw::GameObject* o :
       {mgr->panelInfo, mgr->warning, mgr->startEngineButton, mgr->speedBoard, mgr->progressPage, mgr->followCamera,
        mgr->fadeImage, mgr->controllerButtons, mgr->tutorialPanel, mgr->redWarn, mgr->redWarnLoop, mgr->greenWarn,
        mgr->completePanel, mgr->loadingPanel, mgr->checkPointScreen, mgr->trafficLightUi, mgr->driveCanvas,
        mgr->victoeyPanel, mgr->screenSpaceCanvas, mgr->warningPanel, mgr->levels, mgr->startingPoints, mgr->startbtn,
        mgr->BGM})
    EXPECT_NE(o, nullptr);
  EXPECT_TRUE(mgr->tweenAnims && mgr->infoText && mgr->warningText && mgr->rotateAroundCam && mgr->comSound &&
              mgr->rulesFollowed && mgr->fine && mgr->totalEarned && mgr->rightIndButton && mgr->leftIndButton &&
              mgr->KMHBar && mgr->RPMBar && mgr->mycam);
  // At 36 degrees a second one round takes ten seconds. The component must be off while driving,
  // or it would pull the camera away from the chase view.
  EXPECT_FLOAT_EQ(mgr->rotateAroundCam->rotationSpeed, 36.f);
  EXPECT_FALSE(mgr->rotateAroundCam->enabled());
  // The warning marks are its first two children; panels grow from zero width.
  EXPECT_EQ(mgr->warning->child(0).name(), "followedMark");
  // The manager tells the two marks apart by their order, so swapping them would show the wrong
  // one.
  EXPECT_EQ(mgr->warning->child(1).name(), "brokenMark");
  // Closed panels start at zero width, because the fade-in grows them from the scale it finds.
  for (lw::GameObject* p : {mgr->panelInfo, mgr->warning}) EXPECT_EQ(p->localScale(), glm::vec3(0.f, 1.f, 0.f));
  // An exact count, since the selection is an index into this list.
  ASSERT_EQ(mgr->cars.size(), 4u);
  for (lw::GameObject* c : mgr->cars) {
    ASSERT_NE(c->get<gamePlayDP>(), nullptr);
    // Each car has its own router, and without its link to the manager the zones would do nothing
    // for that car.
    EXPECT_EQ(c->get<gamePlayDP>()->manager, mgr);
    EXPECT_EQ(c->tag(), "Player");
  }
}

// The rules come from the course file: the manager keeps them, and the
// texts and signs that show them are made from them.
TEST_F(SchoolProSceneCourse, PayFinesAndLimitsAreTheCourseFiles) {
  // A null entry stands for the shipped file as it is. The texts are what the rules should turn
  // into on screen.
  struct Case {
    json rules;
    const char* followedText;
    const char* limitText;
    const char* limitSign;
  } cases[] = {
      {nullptr, "Traffic Rule Followed:  +30 pkt", "allowed on this road: 50 km/h here.", "sign_speed50"},
      {{{"basePay", 1500}, {"followedPoints", 45}, {"finePoints", 70}, {"speedLimitKmh", 30}, {"stopKmh", 3},
        {"bumpKmh", 15}, {"crossingWaitSeconds", 12}, {"speedDialTopKmh", 120}},
       "Traffic Rule Followed:  +45 pkt", "allowed on this road: 30 km/h here.", "sign_speed30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limitSign);
    // Needed for the second row, since the first has already run a scene in this process.
    resetStatics();
    test::TempDir assets;
    // The scene loads pictures and other files too, so the whole folder is copied and just the
    // course file in it is rewritten.
    std::filesystem::copy(LANEWISE_ASSET_DIR, assets.path, std::filesystem::copy_options::recursive);
    json course = json::parse(slurp(assets.path / "school_pro.json"));
    if (!c.rules.is_null()) course["rules"] = c.rules;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the scene reads it.
    std::ofstream(assets.path / "school_pro.json") << course.dump();
    lw::setAssetDir(assets.path);
    start();
    const SchoolProRules& r = mgr->rules;
    // The expected values are read from the file for the shipped row, so changing a rule there
    // does not break these comparisons. The texts in the table do need changing.
    const json want = c.rules.is_null() ? json::parse(slurp(kFile))["rules"] : c.rules;
    EXPECT_EQ(r.basePay, want["basePay"].get<int>());
    EXPECT_EQ(r.followedPoints, want["followedPoints"].get<int>());
    EXPECT_EQ(r.finePoints, want["finePoints"].get<int>());
    EXPECT_FLOAT_EQ(r.speedLimitKmh, want["speedLimitKmh"].get<float>());
    EXPECT_FLOAT_EQ(r.stopKmh, want["stopKmh"].get<float>());
    EXPECT_FLOAT_EQ(r.bumpKmh, want["bumpKmh"].get<float>());
    EXPECT_FLOAT_EQ(r.crossingWait, want["crossingWaitSeconds"].get<float>());
    EXPECT_FLOAT_EQ(r.speedDialTopKmh, want["speedDialTopKmh"].get<float>());
    // The panel's sentence is put together from the limit, so just the part with the number is
    // searched for.
    const std::string panel = obj("tutorialPanel/speedLimitSignPanel.text").require<lw::UiText>().text;
    EXPECT_NE(panel.find(c.limitText), std::string::npos) << panel;
    EXPECT_EQ(obj("speedBoard").require<lw::UiImage>().picture, c.limitSign);
    // Standing still over a bump keeps the rule.
    mgr->speedBump();
    frames(1);
    // The message names the points from the file: 45 in the second row, where a fixed text would
    // still say 30.
    EXPECT_EQ(mgr->warningText->text, c.followedText);
  }
}

// The last row chooses car 7 of four. Such a value has to lead to the first car, as the course
// cannot start without one.
TEST_F(SchoolProSceneCourse, TheSelectedCarDrivesAndAnUnknownOneFallsBackToTheFirst) {
  struct Case {
    int index, shown;
  } cases[] = {{2, 2}, {0, 0}, {7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Set before the start, because the choice is applied as the scene comes up.
    statics().VehicleSelectionNDp_index = c.index;
    start();
    // Looks at all four, so that a second car left active would be noticed as well.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mgr->cars[static_cast<std::size_t>(i)]->activeSelf(), i == c.shown);
    frames(2);
    // The camera must follow the car that was shown, not the first one, or the view would stay
    // with a hidden car.
    EXPECT_EQ(mgr->followCamera->require<lw::FollowCamera>().target, mgr->cars[static_cast<std::size_t>(c.shown)]);
  }
}

// Loads the same file a second time and compares the scene with it, so the test holds for changed
// data as long as there are eleven levels.
TEST_F(SchoolProSceneCourse, LevelsZonesAndStartsMatchTheData) {
  start();
  const SchoolProCourse data = loadSchoolPro(kFile, gridTown());
  ASSERT_EQ(mgr->levels->childCount(), 11);
  ASSERT_EQ(mgr->startingPoints->childCount(), 11);
  for (int n = 0; n < 11; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const std::string k = "[" + std::to_string(n) + "]";
    // The town's zone: a levelSelect volume with its markers; fresh progress
    // opens level 0 only.
    lw::GameObject& zone = obj("levelZone" + k);
    // The component sits on the trigger below the zone's group, so it is searched for among the
    // children.
    levelSelect* select = zone.getInChildren<levelSelect>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->levelNo, n);
    EXPECT_EQ(select->gameObject().tag(), "levelSelect");
    EXPECT_TRUE(select->gameObject().require<lw::BoxCollider>().isTrigger);
    EXPECT_EQ(select->gameObject().parent(), &zone);
    // On fresh progress the signs and the lock are opposites: level 0 shows its signs and the
    // others their lock.
    EXPECT_EQ(select->signGroup->activeSelf(), n == 0);
    EXPECT_EQ(select->lockModel->activeSelf(), n != 0);
    EXPECT_FALSE(select->completedImage->activeSelf());
    // The start point faces along the route on its lane.
    const RoutePose start = levelStart(data.levels[static_cast<std::size_t>(n)], 2.f);
    lw::GameObject& sp = mgr->startingPoints->child(n);
    EXPECT_EQ(sp.name(), "startingPoints" + k);
    EXPECT_NEAR(sp.position().x, start.position.x, 1e-3f);
    EXPECT_NEAR(sp.position().z, start.position.z, 1e-3f);
    // A dot product above 0.999 allows a deviation of about 2.5 degrees.
    EXPECT_GT(glm::dot(sp.forward(), start.heading), 0.999f);

    // The root: inactive, driving set (inactive) then demo set with its car.
    lw::GameObject& root = mgr->levels->child(n);
    EXPECT_EQ(root.name(), "levels" + k);
    // The whole level stays hidden until its zone is entered, whatever the state of the two sets
    // inside it.
    EXPECT_FALSE(root.activeSelf());
    // The manager relies on the driving set being the first child and the demo set the second, so
    // the order is part of what is checked.
    lw::GameObject& drive = root.child(0);
    lw::GameObject& demo = root.child(1);
    // The demo set is active within its hidden root, so showing the root starts the demo first;
    // the driving set waits for the hand-over.
    EXPECT_FALSE(drive.activeSelf());
    EXPECT_TRUE(demo.activeSelf());
    auto* demoCar = demo.getInChildren<lw::VehicleController>();
    ASSERT_NE(demoCar, nullptr);
    // The demo car would otherwise answer to the player's pedals while it drives along its route.
    EXPECT_FALSE(demoCar->readsPlayerInput);

    // The zones, in route order, each as the data places it.
    std::vector<lw::GameObject*> zones;
    for (lw::GameObject* c : drive.children())
      if (auto* col = c->get<lw::Collider>(); col && col->isTrigger) zones.push_back(c);
    const auto& want = data.levels[static_cast<std::size_t>(n)].zones;
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(zones.size(), want.size());
    for (std::size_t i = 0; i < zones.size(); ++i) {
      EXPECT_EQ(zones[i]->tag(), want[i].tag);
      EXPECT_NEAR(zones[i]->position().x, want[i].centre.x, 1e-3f);
      EXPECT_NEAR(zones[i]->position().z, want[i].centre.z, 1e-3f);
      const glm::vec3 size = zones[i]->require<lw::BoxCollider>().shape().dims;
      EXPECT_NEAR(size.x, want[i].size.x, 1e-3f);
      // The size in the data is flat, so its second value is the depth along z.
      EXPECT_NEAR(size.z, want[i].size.y, 1e-3f);
    }
  }
}

// Visits the rule zones of all levels at once and checks what hangs below each, by tag.
TEST_F(SchoolProSceneCourse, RuleZonesCarryWhatTheirChecksNeed) {
  start();
  // The sums are compared at the end. Without them a search that finds no zone at all would pass.
  int signals = 0, crossings = 0, stops = 0, blockers = 0;
  scene->forEachObject([&](lw::GameObject& z) {
    // Takes colliders directly below a driving set, which leaves out the town, the demo sets and
    // parts deeper inside a zone.
    if (!z.get<lw::Collider>() || !z.parent() || z.parent()->name() != "drivingSet") return;
    const std::string& tag = z.tag();
    SCOPED_TRACE(z.name() + " " + tag);
    if (tag == "trafficLights") {
      ++signals;
      const trafficSignal& s = z.require<trafficSignal>();
      for (lw::GameObject* lamp : {s.redLight, s.yellowLight, s.greenLight}) {
        ASSERT_NE(lamp, nullptr);
        // Each signal needs its own lamps; shared ones would make a signal in one zone switch the
        // lights of another.
        EXPECT_TRUE(lamp->isDescendantOf(z));
        EXPECT_GT(glm::length(lamp->require<lw::MeshRenderer>().material.emissive), 0.5f);
      }
      // The display on the screen, in contrast, is one pair for all signals.
      EXPECT_EQ(s.redLightUi, &obj("redLightUi"));
      EXPECT_EQ(s.greenLightUi, &obj("greenLightUi"));
    } else if (tag == "stopSign") {
      ++stops;
      ASSERT_GE(z.childCount(), 1);
      // The sign's model is taken from the first place among the children, so it has to be there
      // and be something that is drawn.
      EXPECT_NE(z.child(0).get<lw::MeshRenderer>(), nullptr);
    } else if (tag == "zebraCrossing") {
      ++crossings;
      ASSERT_GE(z.childCount(), 2);
      // The walkers' group is the second child, after the crossing model, and at least four of
      // them are expected in it.
      lw::GameObject& walkers = z.child(1);
      ASSERT_GE(walkers.childCount(), 4);
      for (int i = 0; i < 4; ++i) {
        lw::GameObject& w = walkers.child(i);
        ASSERT_NE(w.get<lw::Figure>(), nullptr);
        ASSERT_NE(w.get<lw::Animator>(), nullptr);
        const auto& f = w.require<lw::WaypointFollower>();
        // Off until the car arrives, or the people would have crossed long before.
        EXPECT_FALSE(f.enabled());
        // Across the road and off it within the 20 s wait.
        float length = glm::length(f.points.front() - w.position());
        // Adds the legs between the points to the way from the walker to the first one. Divided by
        // the speed this gives the walking time, which must stay under 19 s to leave a second to
        // spare.
        for (std::size_t p = 1; p < f.points.size(); ++p) length += glm::length(f.points[p] - f.points[p - 1]);
        EXPECT_GT(length, 10.f);
        EXPECT_LT(length / f.speed, 19.f);
      }
    } else if (tag == "roadBloker") {
      ++blockers;
      // Off at the start, because the router enables it when the car enters the zone.
      EXPECT_FALSE(z.require<lw::Animator>().enabled());
    }
  });
  EXPECT_EQ(signals, 6);
  EXPECT_EQ(stops, 5);
  EXPECT_EQ(crossings, 4);
  EXPECT_EQ(blockers, 2);
}

// Follows one level from the hand-over to the complete panel, with the states of engine, drag and
// camera at each stage.
TEST_F(SchoolProSceneCourse, HandOverStartsTheEngineFromTheStartButtonAndFinishOrbitsTheCar) {
  start();
  playLevel(0);
  EXPECT_TRUE(obj("levels[0]/drivingSet").activeInHierarchy());
  EXPECT_FALSE(obj("levels[0]/demoSet").activeInHierarchy());
  ASSERT_TRUE(mgr->startbtn->activeInHierarchy());
  // The car is handed over with its engine off and a drag of 5, which holds it in place. The start
  // button changes both together.
  EXPECT_FALSE(vehicle().engineRunning());
  EXPECT_FLOAT_EQ(vehicle().body()->drag, 5.f);
  click("startbtn");
  EXPECT_TRUE(vehicle().engineRunning());
  EXPECT_FLOAT_EQ(vehicle().body()->drag, 0.01f);
  EXPECT_FALSE(mgr->startbtn->activeSelf());
  EXPECT_TRUE(obj("engineGlow").activeSelf());
  // The drawing camera rides with the chase camera while it follows.
  lw::GameObject& cam = mgr->mycam->gameObject();
  frames(30);
  // The camera that draws is a separate object from the chase camera and copies its place, so
  // after half a second the two should coincide.
  EXPECT_LT(glm::length(cam.position() - mgr->followCamera->position()), 1e-3f);

  // At the finish the camera circles the car at a steady distance.
  lw::GameObject& finish = obj("levels[0]/finish[0]");
  car()->setPosition(finish.position());
  // The orbit begins some time after the finish and not at the touch, so the test waits before
  // measuring.
  seconds(2.5);
  EXPECT_TRUE(mgr->rotateAroundCam->enabled());
  const glm::vec3 c = car()->position();
  // The offset from the car is measured twice, one second apart, each time from where the car is
  // then.
  const glm::vec3 a = cam.position() - c;
  seconds(1.0);
  const glm::vec3 b = cam.position() - car()->position();
  EXPECT_NEAR(glm::length(glm::vec2(a.x, a.z)), glm::length(glm::vec2(b.x, b.z)), 0.2f);
  // Rounding can lift the dot product of two unit vectors slightly above 1, for which acos gives
  // no number; the clamp prevents that.
  const float turned = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(glm::vec2(a.x, a.z)),
                                                                  glm::normalize(glm::vec2(b.x, b.z))), -1.f, 1.f)));
  // One second at 36 degrees a second, with some room for the frames at either end.
  EXPECT_NEAR(turned, 36.f, 3.f);
  seconds(9.0);
  EXPECT_TRUE(mgr->completePanel->activeInHierarchy());
  // The complete panel stands over the still circling view.
  EXPECT_TRUE(cam.activeInHierarchy());
}

// ---- the HUD -----------------------------------------------------------------

TEST_F(SchoolProSceneCourse, HudElementsDoNotOverlapAtEitherScreenSize) {
  start();
  // Everything that can be on screen together while driving.
  const std::vector<std::string> driving = {
      "pauseButton", "musicButton", "controlButton", "progressButton", "panelInfo",     "warning",
      "trafficLightUi", "speedBoard", "checkPointScreen", "speedGauge", "startEngineButton", "rpmGauge",
      "leftIndButton", "rightIndButton", "steerLeftButton", "steerRightButton", "brakePedal", "gasPedal", "startbtn",
      "minimap"};
  // Each of these replaces the two steering arrows, so it may lie where they are but not on
  // anything else.
  const std::vector<std::string> alternatives = {"wheelButton", "joystickBase", "tiltHint"};
  const std::vector<std::string> modals = {"warningPanel", "pausePanel", "progressPage", "completePanel", "victoeyPanel"};
  // Two sizes are tried because the layout is scaled to the screen, and an overlap could appear at
  // just one of them.
  for (glm::vec2 screen : {glm::vec2(1280.f, 720.f), glm::vec2(1920.f, 1080.f)}) {
    SCOPED_TRACE(std::to_string(screen.x));
    lw::setUiScreenSize(*scene, screen.x, screen.y);
    // Open panels at full size.
    for (const char* p : {"panelInfo", "warning", "progressPage"}) obj(p).setLocalScale(glm::vec3(1.f));
    auto rectOf = [&](const std::string& n) { return obj(n).require<lw::UiRect>().screenRect(); };
    // Allows half a pixel beyond the far edges for rounding in the scaling.
    auto inside = [&](const lw::UiBounds& b) {
      return b.min.x >= 0.f && b.min.y >= 0.f && b.max.x <= screen.x + 0.5f && b.max.y <= screen.y + 0.5f;
    };
    // Two rectangles overlap when they do so on both axes. Touching does not count: with one
    // ending at 100 and the next starting there, 100 < 99.5 is false.
    auto overlap = [](const lw::UiBounds& a, const lw::UiBounds& b) {
      return a.min.x < b.max.x - 0.5f && b.min.x < a.max.x - 0.5f && a.min.y < b.max.y - 0.5f && b.min.y < a.max.y - 0.5f;
    };
    std::vector<std::string> all = driving;
    for (const std::string& alt : alternatives) {
      std::vector<std::string> set = driving;
      // The arrows are taken out and the alternative put in, which gives the set that is on screen
      // with that control.
      std::erase(set, "steerLeftButton");
      std::erase(set, "steerRightButton");
      set.push_back(alt);
      for (std::size_t i = 0; i < set.size(); ++i) {
        EXPECT_TRUE(inside(rectOf(set[i]))) << set[i];
        // Starts at i + 1 so that each pair is looked at once and nothing is compared with itself.
        for (std::size_t k = i + 1; k < set.size(); ++k) EXPECT_FALSE(overlap(rectOf(set[i]), rectOf(set[k]))) << set[i] << " / " << set[k];
      }
    }
    // The same check with the arrows in place, which the loop above never has.
    for (std::size_t i = 0; i < driving.size(); ++i)
      for (std::size_t k = i + 1; k < driving.size(); ++k)
        EXPECT_FALSE(overlap(rectOf(driving[i]), rectOf(driving[k]))) << driving[i] << " / " << driving[k];
    // Modals fit the screen; the demo's skip button keeps clear of the gauges.
    for (const std::string& m : modals) EXPECT_TRUE(inside(rectOf(m))) << m;
    // The skip button belongs to the demo and is not in the driving list, so its one critical
    // neighbour is checked separately.
    EXPECT_FALSE(overlap(rectOf("skipButton"), rectOf("rpmGauge")));
    // Buttons are large enough to hit: at least 10% of the screen height.
    for (const char* b : {"pauseButton", "startEngineButton", "steerLeftButton", "gasPedal", "brakePedal", "leftIndButton"})
      EXPECT_GE(rectOf(b).size().y, screen.y * 0.095f) << b;
  }
  // Texts read at a size of at least 24 canvas units.
  for (auto* t : scene->findComponents<lw::UiText>()) EXPECT_GE(t->fontSize, 24.f) << t->gameObject().name();
}

// Runs through the map's life in one scene: layout, level boards, following the car, turning by
// tap and key, and the route while a level is played.
TEST_F(SchoolProSceneCourse, MinimapFollowsTheCarShowsProgressAndTheRunningLevelsRoute) {
  start();
  const SchoolProCourse course = loadSchoolPro(kFile, gridTown());
  const lw::UiMap& map = obj("minimap").require<lw::UiMap>();
  const auto& minimap = obj("minimap").require<kit::Minimap>();
  // The query can fail for a level without a board, and its result is checked as well, so that a
  // default value is not taken for an answer.
  auto state = [&](int n) {
    kit::BoardState st{};
    EXPECT_TRUE(minimap.boardState(n, &st)) << n;
    return st;
  };
  // Round, about a fifth of the screen tall, on the right above the pedals.
  lw::setUiScreenSize(*scene, 1280.f, 720.f);
  const lw::UiBounds r = obj("minimap").require<lw::UiRect>().screenRect();
  EXPECT_FLOAT_EQ(r.size().x, r.size().y);
  // At 720 pixels this is about 158, give or take 7.
  EXPECT_NEAR(r.size().y / 720.f, 0.22f, 0.01f);
  EXPECT_GT(r.min.x, 1280.f * 0.75f);
  EXPECT_GE(r.min.y, obj("gasPedal").require<lw::UiRect>().screenRect().max.y);
  EXPECT_FALSE(map.roads.empty());

  // Fresh progress: only the first level is open; boards stand at the zones.
  ASSERT_EQ(map.markers.size(), course.levels.size());
  EXPECT_EQ(state(0), kit::BoardState::Open);
  for (int n = 1; n < 11; ++n) EXPECT_EQ(state(n), kit::BoardState::Locked) << n;
  for (std::size_t n = 0; n < course.levels.size(); ++n) EXPECT_EQ(map.markers[n].position, course.levels[n].levelZone);
  EXPECT_FALSE(minimap.hasRoute());
  // Done levels and the next one, as the store says.
  progress::setLevelLock(0);
  progress::setLevelLock(1);
  // Two levels done and `levels` at 2 make level 2 the open one. The boards follow the store
  // within a frame, without a restart.
  progress::setLevels(2);
  frames(1);
  EXPECT_EQ(state(0), kit::BoardState::Done);
  EXPECT_EQ(state(1), kit::BoardState::Done);
  EXPECT_EQ(state(2), kit::BoardState::Open);
  EXPECT_EQ(state(3), kit::BoardState::Locked);

  // The map sits on the car and turns with it when heading-up.
  car()->setPosition({12.f, car()->position().y, -30.f});
  // A quarter turn about the vertical axis, which the map's heading should show as 90.
  car()->setRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
  frames(1);
  EXPECT_NEAR(map.centre.x, 12.f, 0.5f);
  EXPECT_NEAR(map.centre.y, -30.f, 0.5f);
  EXPECT_NEAR(map.heading, 90.f, 2.f);
  // The heading is kept up to date even while the map is still shown north-up.
  EXPECT_FALSE(map.headingUp);
  // A tap on the map turns it heading-up.
  auto& pointer = scene->system<lw::UiPointer>();
  // A tap is a press and a release at the same place, sent through the pointer system, so the
  // map's own rectangle has to catch it.
  pointer.pointerDown(r.centre());
  pointer.pointerUp(r.centre());
  frames(1);
  EXPECT_TRUE(map.headingUp);
  // The map key turns it back.
  EXPECT_TRUE(lw::runSceneKey(*scene, lw::GameKey::Map));
  EXPECT_FALSE(map.headingUp);

  // Playing level 2: its route with the finish at its end, until the finish.
  playLevel(2);
  // While a level is played the map shows its route. Level 2 could be entered because the progress
  // was set above.
  ASSERT_TRUE(minimap.hasRoute());
  // From the car at the start on to the end.
  const std::vector<glm::vec2>& route = course.levels[2].route;
  ASSERT_EQ(map.route.size(), route.size());
  // The first point is replaced by the car's place, so it is merely near the route's start; the
  // points after it must be the same.
  EXPECT_LT(glm::length(map.route.front() - route.front()), 5.f);
  EXPECT_TRUE(std::equal(route.begin() + 1, route.end(), map.route.begin() + 1));
  EXPECT_EQ(map.markers.back().mark, lw::UiMapMark::Finish);
  // The finish is an extra marker at the end of the list, after the level boards.
  EXPECT_EQ(map.markers.back().position, course.levels[2].route.back());
  car()->setPosition(obj("levels[2]/finish[0]").position());
  // Reaching the finish completes the level in the store, so the route goes and the boards move
  // on: 2 is done and 3 is open.
  seconds(1.0);
  EXPECT_FALSE(minimap.hasRoute());
  EXPECT_NE(map.markers.back().mark, lw::UiMapMark::Finish);
  EXPECT_EQ(state(2), kit::BoardState::Done);
  EXPECT_EQ(state(3), kit::BoardState::Open);
}

// Works through the real pointer, so both the layout and the wiring from each control to the drive
// input are covered.
TEST_F(SchoolProSceneCourse, OnScreenControlsDriveTheVehicleInput) {
  start();
  lw::setUiScreenSize(*scene, 1280.f, 720.f);
  auto& pointer = scene->system<lw::UiPointer>();
  auto centre = [&](const std::string& n) { return obj(n).require<lw::UiRect>().screenRect().centre(); };
  // A reference to the shared input state, so what the controls write is visible here without
  // asking again.
  lw::DriveInputState& in = lw::VehicleController::playerInput();

  // Pedals and arrow buttons are held only while pressed.
  struct Hold {
    // Names the control and the one flag it may set. The flag is a pointer to a member, which lets
    // the loop below handle all four alike.
    const char* button;
    bool lw::DriveInputState::*field;
  } holds[] = {{"gasPedal", &lw::DriveInputState::pedalGas},
               {"brakePedal", &lw::DriveInputState::pedalBrake},
               {"steerLeftButton", &lw::DriveInputState::buttonLeft},
               {"steerRightButton", &lw::DriveInputState::buttonRight}};
  for (const Hold& h : holds) {
    SCOPED_TRACE(h.button);
    // Pressed for a frame, then released: the flag must be up in between, with the other three
    // down, and go back afterwards.
    pointer.pointerDown(centre(h.button));
    frames(1);
    EXPECT_TRUE(in.*h.field);
    for (const Hold& other : holds)
      if (other.field != h.field) {
        EXPECT_FALSE(in.*other.field);
      }
    pointer.pointerUp(centre(h.button));
    frames(1);
    EXPECT_FALSE(in.*h.field);
  }

  // The control button swaps buttons for the wheel and back.
  click("controlButton");
  // The groups are switched when the setting is next looked at, so another frame is run. The
  // pedals stay, since the wheel just replaces the arrows.
  frames(1);
  EXPECT_TRUE(obj("wheelGroup").activeSelf());
  EXPECT_FALSE(obj("buttonsGroup").activeSelf());
  EXPECT_TRUE(obj("pedalsGroup").activeSelf());
  // The wheel turns with the pointer while held and springs back after.
  in.pointerX = 0.2f;
  pointer.pointerDown(centre("wheelButton"));
  frames(1);
  // The wheel turns by how far the pointer has moved since the press, here from 0.2 to 0.3 of the
  // screen, and not by where it is.
  in.pointerX = 0.3f;
  frames(1);
  EXPECT_NEAR(in.wheelAngle, 0.1f * OnScreenControls::kWheelGain, 1.f);
  // Checks the last step too: the angle has to arrive as steering in the command that the vehicle
  // gets.
  EXPECT_GT(lw::driveCommandFrom(in, lw::MobileControls::setting()).steer, 0.3f);
  EXPECT_GT(obj("wheelMarker").require<lw::UiRect>().anchoredPosition.x, 0.f);
  pointer.pointerUp(centre("wheelButton"));
  // The return takes time, so the angle is read after the spring has had a second and a half.
  seconds(1.5);
  EXPECT_NEAR(in.wheelAngle, 0.f, 0.5f);
  click("controlButton");
  frames(1);
  EXPECT_TRUE(obj("buttonsGroup").activeSelf());

  // The joystick has no pedals; its halves push and pull, the pointer steers.
  lw::MobileControls::set(lw::MobileControl::Joystick);
  // The setting is changed directly, without the button, and picked up in the next frame.
  frames(1);
  EXPECT_FALSE(obj("pedalsGroup").activeSelf());
  const lw::UiBounds base = obj("joystickBase").require<lw::UiRect>().screenRect();
  // The pointer's place is given as a share of the screen's width, here one pixel inside the right
  // edge of the joystick, for almost full steering.
  in.pointerX = (base.max.x - 1.f) / 1280.f;
  pointer.pointerDown({base.centre().x, base.max.y - 5.f});
  frames(1);
  // The push is all or nothing: the upper half gives 1 and the lower half -1, while the steering
  // is gradual.
  EXPECT_FLOAT_EQ(in.joystickY, 1.f);
  EXPECT_GT(in.joystickX, 0.9f);
  pointer.pointerUp({base.centre().x, base.max.y - 5.f});
  pointer.pointerDown({base.centre().x, base.min.y + 5.f});
  frames(1);
  EXPECT_FLOAT_EQ(in.joystickY, -1.f);
  pointer.pointerUp({base.centre().x, base.min.y + 5.f});
  frames(1);
  // Letting go has to bring the push back to zero, or the car would go on driving.
  EXPECT_FLOAT_EQ(in.joystickY, 0.f);
}

// Goes through the buttons one after another in the same scene, so each part leaves its control as
// it found it for the next.
TEST_F(SchoolProSceneCourse, IndicatorEngineMusicAndPauseButtons) {
  start();
  // The indicator button switches the vehicle's indicator and blinks.
  click("rightIndButton");
  EXPECT_EQ(vehicle().indicator(), lw::Indicator::Right);
  // The change reaches the button's animation a little after the click.
  seconds(0.3);
  EXPECT_TRUE(mgr->rightIndButton->enabled());
  std::set<float> alphas;
  // Watches a second and a half. At least two different values of alpha mean that the picture
  // really changes and is not just marked as blinking.
  for (int i = 0; i < 90; ++i) {
    frames(1);
    alphas.insert(obj("rightIndButton").require<lw::UiImage>().colour.a);
  }
  EXPECT_GE(alphas.size(), 2u);
  click("rightIndButton");
  seconds(0.3);
  EXPECT_EQ(vehicle().indicator(), lw::Indicator::Off);
  EXPECT_FALSE(mgr->rightIndButton->enabled());
  // The blinking may stop at a faint moment, so the button has to be set back to full strength.
  EXPECT_FLOAT_EQ(obj("rightIndButton").require<lw::UiImage>().colour.a, 1.f);

  // The engine button starts and stops the engine.
  click("startEngineButton");
  EXPECT_TRUE(vehicle().engineRunning());
  // The glow on the button follows the engine, so it is checked together with it in both
  // directions.
  EXPECT_TRUE(obj("engineGlow").activeSelf());
  click("startEngineButton");
  EXPECT_FALSE(vehicle().engineRunning());
  EXPECT_FALSE(obj("engineGlow").activeSelf());

  // Music off and on, with its icon.
  click("musicButton");
  EXPECT_FALSE(mgr->BGM->activeSelf());
  EXPECT_EQ(obj("musicIcon").require<lw::UiImage>().picture, "music_off");
  click("musicButton");
  EXPECT_TRUE(mgr->BGM->activeSelf());
  EXPECT_EQ(obj("musicIcon").require<lw::UiImage>().picture, "music_on");
  // ... and the music plays again, every time it comes back.
  EXPECT_TRUE(mgr->BGM->require<lw::SoundSource>().isPlaying());
  // A second round, since a sound that starts by itself just once would stay silent after the next
  // switch.
  click("musicButton");
  click("musicButton");
  EXPECT_TRUE(mgr->BGM->require<lw::SoundSource>().isPlaying());

  // Pause freezes the course under its panel; resume brings it back.
  click("pauseButton");
  // Time stands still, but frames go on and buttons answer, which is why the resume button can
  // still be pressed.
  EXPECT_FLOAT_EQ(rt.time().timeScale, 0.f);
  EXPECT_TRUE(obj("pausePanel").activeSelf());
  click("resumeButton");
  EXPECT_FLOAT_EQ(rt.time().timeScale, 1.f);
  EXPECT_FALSE(obj("pausePanel").activeSelf());

  // The progress page opens from the HUD and shows each level's mark.
  click("progressButton");
  // The page takes about a second to open. On fresh progress its first entry shows the picture for
  // a level not yet done.
  seconds(1.2);
  EXPECT_TRUE(mgr->progressPage->activeInHierarchy());
  EXPECT_TRUE(obj("progressEntry[0]/falseImg").activeSelf());
  EXPECT_FALSE(obj("progressEntry[0]/trueImg").activeSelf());
  EXPECT_NE(obj("progressEntry[0]").get<levelPageProgress>(), nullptr);
}

// The words must vanish while the panel is still partly open, and must not come back once it is
// closed.
TEST_F(SchoolProSceneCourse, ASquashedPanelShowsNoText) {
  start();
  mgr->instuction("Slow down speed.");
  // Lets the panel open fully, so that the text is known to be on before the closing begins.
  seconds(1.2);
  EXPECT_TRUE(mgr->infoText->enabled());
  mgr->tweenAnims->panelFadeOut(mgr->panelInfo);
  // Half shut, the words would rewrap into a column: they are gone already.
  for (int i = 0; i < 60 && mgr->panelInfo->localScale().x > 0.5f; ++i) frames(1);
  // Makes sure that the loop stopped half-way and not on a panel already shut, where the next
  // check would say little.
  ASSERT_GT(mgr->panelInfo->localScale().x, 0.05f);
  EXPECT_FALSE(mgr->infoText->enabled());
  seconds(1.2);
  EXPECT_FALSE(mgr->infoText->enabled());
}

// ---- the guided demos -------------------------------------------------------

// A level entered from its zone, watched without skipping.
struct DemoWatch {
  // A reference to the running test, so the watch must not outlive it. After a restart a new one
  // is needed, because its pointers belong to the old scene.
  SchoolProSceneCourse& t;
  int level;
  std::string root;
  lw::GameObject* car = nullptr;
  lw::WaypointFollower* follower = nullptr;

  // Puts together just the path of the demo set. Nothing is looked up before enter(), so the
  // object can be made before its parts are needed.
  DemoWatch(SchoolProSceneCourse& course, int n) : t(course), level(n), root("levels[" + std::to_string(n) + "]/demoSet") {}

  void enter() {
    // Setting `levels` to this level makes it the open one, so its zone loads it at once and
    // neither refuses nor warns.
    t.rt.store().setInt(keys::levels, level);
    const glm::vec3 p = t.obj("levelZone[" + std::to_string(level) + "]").position();
    t.car()->setPosition({p.x, t.car()->position().y, p.z});
    // Found by its path although it is still hidden; the level is shown some time after the zone
    // was touched.
    car = &t.obj(root + "/demoCar");
    follower = &car->require<lw::WaypointFollower>();
  }
  // For objects inside the demo set. The tutorial panels are outside it and are fetched by their
  // own names.
  lw::GameObject& part(const std::string& name) { return t.obj(root + "/" + name); }
  // Frames until `done`, at most `limit` seconds; the time it took.
  double until(const std::function<bool()>& done, double limit = 60.0) {
    // Looks before each frame, so a condition that already holds gives 0 without running anything.
    // The time is counted in game frames and does not depend on the machine.
    double waited = 0.0;
    while (!done() && waited < limit) {
      t.frames(1);
      waited += test::kFrame;
    }
    // Fails the test but still returns, so the caller goes on with the time it has.
    EXPECT_LT(waited, limit) << "gave up waiting";
    return waited;
  }
  // From entering the zone to the demo car's first stop.
  void toLesson() {
    // The two waits cannot be joined: the follower has to be seen on the moving car first, and its
    // being switched off is then the sign that the car has stopped for the lesson.
    until([&] { return car->activeInHierarchy(); });
    until([&] { return !follower->enabled(); });
  }
};

// An event is noticed in the frame after it happens, so times may be off by one frame; the small
// extra covers rounding in the sum.
constexpr double kOneFrame = 1.0 / 60.0 + 1e-6;

// Measures the lesson's timetable from the stop onwards. The three turns share it and differ in
// indicator and panel.
TEST_F(SchoolProSceneCourse, TurnLessonsStopSignalDriveOnAndHandOver) {
  struct Case {
    int level;
    const char* indicator;
    const char* panel;
    // The indicator that the demo car's vehicle should have on. For the U-turn it is the left one,
    // with a panel of its own.
    lw::Indicator lit;
  } cases[] = {{0, "rightIndicator", "rightTurnSignPanel", lw::Indicator::Right},
               {1, "leftIndicator", "leftTurnSignPanel", lw::Indicator::Left},
               {6, "leftIndicator", "uTurnSignPanel", lw::Indicator::Left}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Each row plays a whole demo up to the hand-over, which leaves the level marked as loaded, so
    // the statics are cleared before the next.
    resetStatics();
    start();
    DemoWatch w(*this, c.level);
    w.enter();
    w.toLesson();
    lw::GameObject& indicator = w.part(std::string("demoCar/") + c.indicator);
    lw::GameObject& panel = obj(std::string("tutorialPanel/") + c.panel);
    EXPECT_TRUE(indicator.activeSelf());
    EXPECT_EQ(w.car->require<lw::VehicleController>().indicator(), c.lit);
    EXPECT_FALSE(panel.activeSelf());
    // The camera glides to the viewpoint, then the panel grows in.
    lw::GameObject& cam = w.part("demoCar/demoCamHome/demoCamera");
    // Kept because the next wait starts from here: the stop lasts 4.5 s in all, the first second
    // of which is the camera's glide.
    const double panelAt = w.until([&] { return panel.activeSelf(); });
    EXPECT_NEAR(panelAt, 1.0, kOneFrame);
    // By then the camera has arrived at the viewpoint, so the panel does not open over a moving
    // picture.
    EXPECT_LT(glm::length(cam.position() - w.part("camPosition").position()), 0.05f);
    EXPECT_NEAR(w.until([&] { return w.follower->enabled(); }) + panelAt, 4.5, kOneFrame);
    // The camera is a child of its place on the car, so a local position near zero means that it
    // has come back.
    EXPECT_LT(glm::length(cam.localPosition()), 0.05f);
    // Leaving the volume puts the indicator out; 3 s later the hand-over starts.
    w.until([&] { return !indicator.activeSelf(); });
    EXPECT_EQ(w.car->require<lw::VehicleController>().indicator(), lw::Indicator::Off);
    lw::UiText& title = obj(std::string("tutorialPanel/") + c.panel + ".title").require<lw::UiText>();
    EXPECT_TRUE(title.enabled());
    // Counted from the moment the indicator went out, which is where the last wait ended.
    EXPECT_NEAR(w.until([&] { return mgr->fadeImage->activeSelf(); }), 3.0, kOneFrame);
    // Squashed out, its words are gone too.
    EXPECT_FALSE(title.enabled());
    EXPECT_FALSE(panel.activeSelf());
    // Just over a second, for the fade to cover the change from the demo to the player's car.
    seconds(1.05);
    EXPECT_FALSE(mgr->tutorialPanel->activeSelf());
    EXPECT_TRUE(mgr->startbtn->activeInHierarchy());
    ASSERT_NE(car(), nullptr);
    EXPECT_TRUE(car()->activeInHierarchy());
    EXPECT_FALSE(vehicle().engineRunning());
    // The player's car has to stand at this level's own start, and with its engine off as after
    // any hand-over.
    EXPECT_LT(glm::distance(car()->position(), obj("startingPoints[" + std::to_string(c.level) + "]").position()), 0.5f);
  }
}

// Checks the order of the scene: children walk, bus leaves, demo car follows. The times are
// counted from the demo car's stop.
TEST_F(SchoolProSceneCourse, SchoolBusLessonWalksTheChildrenThenTheBusLeavesFirst) {
  start();
  DemoWatch w(*this, 8);
  w.enter();
  w.toLesson();
  lw::GameObject& children = w.part("schoolChildren");
  auto& bus = w.part("schoolBus").require<lw::WaypointFollower>();
  // Taken at the start of the walk, to measure later how far the child has come.
  const glm::vec3 from = children.child(0).position();
  EXPECT_TRUE(children.child(0).require<lw::Animator>().getBool("walk"));
  EXPECT_FALSE(bus.enabled());
  EXPECT_NEAR(w.until([&] { return bus.enabled(); }), 6.0, kOneFrame);
  EXPECT_FALSE(children.activeSelf());
  // The child is hidden by now, but its position can still be read and shows that it did walk.
  EXPECT_GT(glm::distance(children.child(0).position(), from), 8.f);
  EXPECT_FALSE(w.follower->enabled());
  // A second after the bus, which gives it the lead that is measured next.
  EXPECT_NEAR(w.until([&] { return w.follower->enabled(); }), 1.0, kOneFrame);
  // The bus pulls away ahead of the demo car.
  const glm::vec3 stand = bus.gameObject().position();
  seconds(1.0);
  // The dot product takes just the part of the way that lies in the demo car's direction, so a bus
  // moving off sideways would not pass.
  EXPECT_GT(glm::dot(bus.gameObject().position() - stand, w.car->forward()), 5.f);
  EXPECT_GT(glm::dot(bus.gameObject().position() - w.car->position(), w.car->forward()), 8.f);
}

// The last level's demo shows no single rule and nobody presses skip, so the hand-over has to come
// from the lesson's own clock.
TEST_F(SchoolProSceneCourse, TestLessonHandsOverByItselfTenSecondsAfterItStarts) {
  start();
  DemoWatch w(*this, 10);
  w.enter();
  w.toLesson();
  EXPECT_NEAR(w.until([&] { return mgr->fadeImage->activeSelf(); }), 10.0, kOneFrame);
  seconds(1.05);
  // The demo car must be gone by the time the player gets the start button.
  EXPECT_FALSE(w.car->activeInHierarchy());
  EXPECT_TRUE(mgr->startbtn->activeInHierarchy());
}

// The skip takes over in the middle of a lesson, so what the lesson still had planned must not
// happen afterwards.
TEST_F(SchoolProSceneCourse, SkippingMidLessonLeavesThePanelAsItIsAndHidesItWithTheDemo) {
  start();
  DemoWatch w(*this, 0);
  w.enter();
  w.toLesson();
  lw::GameObject& panel = obj("tutorialPanel/rightTurnSignPanel");
  // Between the panel's opening at 1 s and the drive on at 4.5 s, so the lesson is waiting with
  // its panel open.
  seconds(2.5);
  ASSERT_TRUE(panel.activeSelf());
  const glm::vec3 scale = panel.localScale();
  auto* skip = obj("skipButton").get<lw::UiButton>();
  // Pressed directly and not through click(), which would run a frame: the next two checks are
  // about the moment of the press itself.
  ASSERT_TRUE(skip && skip->click());
  EXPECT_EQ(panel.localScale(), scale);
  EXPECT_TRUE(panel.activeSelf());
  seconds(1.05);
  EXPECT_FALSE(w.car->activeInHierarchy());
  EXPECT_FALSE(mgr->tutorialPanel->activeSelf());
  // Hidden through its parent. The panel's own flag is left alone, as the check right after the
  // press shows.
  EXPECT_FALSE(panel.activeInHierarchy());
  // The lesson stopped with the demo car: no second hand-over follows.
  int handOvers = 0;
  for (int i = 0; i < 8 * 60; ++i) {
    // Counts each time the fade comes on anew over eight seconds. That is longer than the rest of
    // the lesson, whose own hand-over would fall into it.
    const bool before = mgr->fadeImage->activeSelf();
    frames(1);
    if (!before && mgr->fadeImage->activeSelf()) ++handOvers;
  }
  EXPECT_EQ(handOvers, 0);
  // The demo car's drive must not be taken up again by a lesson that kept running.
  EXPECT_FALSE(w.follower->enabled());
}

// The earliest moment at which the skip can be pressed, when the demo has just been shown and the
// load may still have steps to do.
TEST_F(SchoolProSceneCourse, SkippingTheMomentTheDemoShowsStillGivesTheCarBack) {
  start();
  DemoWatch w(*this, 0);
  w.enter();
  // Waits frame by frame for the panel, so the press comes as soon as it is there and not after a
  // fixed time.
  w.until([&] { return mgr->tutorialPanel->activeSelf(); });
  click("skipButton");
  seconds(3.0);
  // The state must be that of a normal hand-over, and the start button has to work, so that the
  // player is not left without a car.
  EXPECT_TRUE(obj("cars[0]").activeSelf());
  EXPECT_TRUE(mgr->startbtn->activeInHierarchy());
  EXPECT_TRUE(obj("levels[0]/drivingSet").activeInHierarchy());
  EXPECT_TRUE(gameManagerDP::levelLoaded());
  click("startbtn");
  EXPECT_TRUE(vehicle().engineRunning());
}

// The lesson runs on the demo car, so hiding the car stops it without any hand-over.
TEST_F(SchoolProSceneCourse, AHiddenDemoCarEndsItsLesson) {
  start();
  DemoWatch w(*this, 2);
  w.enter();
  w.toLesson();
  seconds(0.5);
  w.car->setActive(false);
  // Long enough for the later steps of the lesson to have shown themselves if it were still
  // running.
  seconds(12.0);
  EXPECT_FALSE(obj("tutorialPanel/stopSignPanel").activeSelf());
  EXPECT_FALSE(w.part("crossingCars").activeSelf());
  // Nobody has skipped and the lesson has not ended by itself, so the course stays in the demo.
  EXPECT_FALSE(mgr->startbtn->activeInHierarchy());
  EXPECT_TRUE(mgr->tutorialPanel->activeSelf());
}

// ---- every level played by script -------------------------------------------

using test::Played;

// Runs the game as a process of its own with the scene's name filled in. The directory receives
// its data, so each run needs a fresh one.
Played lanewise(const test::TempDir& dir, const std::filesystem::path& script) {
  return test::playScript(dir, "School_Pro", script);
}

struct Level {
  // The file's name within the script folder; the test names are made from it too, so it has to be
  // different in each row.
  const char* script;
  int level;
  // With ten rules kept in the exam this is 2000 + 10 * 30 = 2300; with eleven fines and nothing
  // kept it is 2000 - 11 * 50 = 1450.
  int pay;    // 2000 + 30 per rule kept - 50 per fine
  int fines;  // each one vibrates
};

// Empty on purpose: it just gives the parameter its type, and a separate class lets the demo runs
// have their own set of rows.
class SchoolProSceneScript : public ::testing::TestWithParam<Level> {};

// The outcome every played level shows at its complete panel.
void expectCompleted(const Level& l, const test::TempDir& dir, const Played& r) {
  // Ends the check at once with the game's output, because without a normal exit the searches
  // below would each fail without saying why.
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string n = std::to_string(l.level);
  // The line break is part of the search, so that 2060 is not found inside a longer number.
  EXPECT_NE(r.out.find("store set TotalCash " + std::to_string(l.pay) + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("store set " + n + "_levelLock 1\n"), std::string::npos);
  // Finishing a level opens the next one, so after level 3 the store must hold 4.
  EXPECT_NE(r.out.find("store set levels " + std::to_string(l.level + 1) + "\n"), std::string::npos);
  // The event comes after the pay, at the complete panel.
  const auto paid = r.out.find("store set TotalCash");
  const auto event = r.out.find(" event PARKING_TWO=" + n + "\n");
  // Needed before the comparison, since a missing event would give the largest position and count
  // as coming after the pay.
  ASSERT_NE(event, std::string::npos) << r.out;
  EXPECT_GT(event, paid);
  // The event must also have reached the file that the game writes, not just its output.
  const std::string analytics = slurp(dir.path / "data" / "analytics.jsonl");
  EXPECT_NE(analytics.find("\"event\":\"PARKING_TWO=" + n + "\""), std::string::npos) << analytics;
  int vibrations = 0;
  // Goes on from one place after the last find, so each line is counted once. The count has to
  // equal the fines, which also rules out a vibration without a fine.
  for (auto at = r.out.find(" vibrate\n"); at != std::string::npos; at = r.out.find(" vibrate\n", at + 1)) ++vibrations;
  EXPECT_EQ(vibrations, l.fines);
}

TEST_P(SchoolProSceneScript, PlaysFromTheLevelZoneToTheCompletePanel) {
  const Level& l = GetParam();
  test::TempDir dir;
  // The script skips the demo, so this run is about the level's own drive.
  expectCompleted(l, dir, lanewise(dir, std::filesystem::path(LANEWISE_SCRIPT_DIR) / l.script));
}

// The demo drive watched to its hand-over, then the level's own drive from
// where its script skips the demo.
class SchoolProDemoScript : public ::testing::TestWithParam<Level> {};

TEST_P(SchoolProDemoScript, WatchesTheDemoThenPlaysTheLevel) {
  const Level& l = GetParam();
  const std::filesystem::path scripts(LANEWISE_SCRIPT_DIR);
  // The demo scripts are named after the level's number, so each level needs a file of that
  // pattern.
  const std::string demo = slurp(scripts / ("school_pro_demo_" + std::to_string(l.level) + ".lws"));
  const std::string level = slurp(scripts / l.script);
  const std::string skip = "press skipDemo\n";
  // Everything up to and including the skip is cut from the level's script. The demo script takes
  // its place, so the drive that follows starts from the hand-over in both runs.
  const auto at = level.find(skip);
  // Without the skip line there would be no place to join the scripts, and the cut would be
  // meaningless.
  ASSERT_NE(at, std::string::npos);
  test::TempDir dir;
  const auto file = dir.path / "watched.lws";
  // The temporary stream is closed at the end of the statement, so the joined script is complete
  // when the game opens it.
  std::ofstream(file) << demo << level.substr(at + skip.size());
  expectCompleted(l, dir, lanewise(dir, file));
}

// Every level kept to the rules, then the exam with every rule broken.
const Level kPlayed[] = {{"school_pro_level_0.lws", 0, 2060, 0}, {"school_pro_level_1.lws", 1, 2060, 0},
                         {"school_pro_level_2.lws", 2, 2090, 0}, {"school_pro_level_3.lws", 3, 2120, 0},
                         {"school_pro_level_4.lws", 4, 2090, 0}, {"school_pro_level_5.lws", 5, 2120, 0},
                         {"school_pro_level_6.lws", 6, 2090, 0}, {"school_pro_level_7.lws", 7, 2180, 0},
                         {"school_pro_level_8.lws", 8, 2090, 0}, {"school_pro_level_9.lws", 9, 2180, 0},
                         {"school_pro_level_10.lws", 10, 2300, 0}, {"school_pro_level_10_broken.lws", 10, 1450, 11}};

// GoogleTest takes letters and digits in these names, so the ending is cut off and the underscores
// removed: school_pro_level_10_broken.lws becomes schoolprolevel10broken.
std::string scriptName(const ::testing::TestParamInfo<Level>& p) {
  std::string name = p.param.script;
  name = name.substr(0, name.find('.'));
  std::erase(name, '_');
  return name;
}

// Plays all rows, the exam with every rule broken included.
INSTANTIATE_TEST_SUITE_P(SchoolProSceneLevels, SchoolProSceneScript, ::testing::ValuesIn(kPlayed), scriptName);
// Leaves out the last row. It is a second run of level 10, and one watched demo for that level is
// enough, so the broken exam has to stay at the end of the table.
INSTANTIATE_TEST_SUITE_P(SchoolProSceneLevels, SchoolProDemoScript,
                         ::testing::ValuesIn(std::begin(kPlayed), std::end(kPlayed) - 1), scriptName);

}  // namespace
