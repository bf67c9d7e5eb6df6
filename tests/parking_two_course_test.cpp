// The "GamePlay 1" course: its fifteen layouts and their checks, the scene
// built from them, and the game played level by level by script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "core/statics.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderable.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "game_fixture.hpp"
#include "parking/gamemanager1_dp.hpp"
#include "parking/player1_dp.hpp"
#include "props/firework_show.hpp"
#include "scenes/parking/parking_two_builder.hpp"
#include "scenes/parking/parking_two_course.hpp"
#include "test_support.hpp"

namespace {

using nlohmann::json;

// The data tests, the spoiled copies and the scene fixture work from this one file, so the scene
// is checked against the same numbers it was built from and an edit to a layout needs no second
// edit here.
const std::string kFile = std::string(LANEWISE_ASSET_DIR) + "/parking_two.json";

ParkingTwoArea areaAt(glm::vec2 at, float heading, glm::vec2 size) {
  ParkingTwoArea a;
  a.at = at;
  a.heading = heading;
  a.size = size;
  return a;
}

// ---- the layouts ----------------------------------------------------------

TEST(ParkingTwoArea, RectanglesOverlapOnlyWhereTheyMeet) {
  struct Case {
    const char* what;
    ParkingTwoArea a, b;
    bool overlap;
  };
  const Case cases[] = {
      {"apart along x", areaAt({0, 0}, 0, {2, 4}), areaAt({2.5f, 0}, 0, {2, 4}), false},
      {"side by side, touching", areaAt({0, 0}, 0, {2, 4}), areaAt({2.f, 0}, 0, {2, 4}), false},
      {"one inside the other", areaAt({0, 0}, 0, {6, 6}), areaAt({0.5f, 0.5f}, 30, {1, 1}), true},
      // A long thin line turned 45 degrees passes the box's corner by.
      {"a diagonal past a corner", areaAt({0, 0}, 0, {2, 2}), areaAt({2.2f, 0.f}, 45, {0.2f, 6}), false},
      {"a diagonal through a corner", areaAt({0, 0}, 0, {2, 2}), areaAt({1.5f, 0.f}, 45, {0.2f, 6}), true},
      {"crossed bars", areaAt({0, 0}, 0, {0.3f, 8}), areaAt({0, 0}, 90, {0.3f, 8}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a.overlaps(c.b), c.overlap);
    // Asked the other way round as well, because a test along the axes of one rectangle alone
    // depends on the order: only the thin line's own axis separates the diagonal that passes the
    // corner.
    EXPECT_EQ(c.b.overlaps(c.a), c.overlap);
  }
  // Heading 90 runs along +X, and right of +Z is -X, as the cars see it.
  const ParkingTwoArea east = areaAt({1, 2}, 90, {2, 4});
  // The first argument of point runs along the heading and the second to its right, so 2 m along
  // heading 90 from (1, 2) ends at x = 3.
  EXPECT_NEAR(east.point(2.f, 0.f).x, 3.f, 1e-5f);
  EXPECT_NEAR(areaAt({0, 0}, 0, {1, 1}).point(0.f, 1.f).x, -1.f, 1e-5f);
}

TEST(ParkingTwoData, EveryLayoutFitsTheGamesCarsAndAsksForItsOwnManoeuvre) {
  const ParkingTwoCourse c = loadParkingTwoCourse(kFile);
  ASSERT_EQ(c.levels.size(), 15u);
  // Width and length are maximised separately, so the checks below use one imagined car that is as
  // wide as the widest and as long as the longest, even if those are two different vehicles.
  float widest = 0.f, longest = 0.f;
  for (const lw::VehicleSpec& v : lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json")) {
    widest = std::max(widest, v.body.x);
    longest = std::max(longest, v.body.z);
  }
  const std::vector<std::string> firstEight(std::begin(kParkingTwoManoeuvres), std::end(kParkingTwoManoeuvres));
  std::size_t most = 0;
  for (std::size_t n = 0; n < c.levels.size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const ParkingTwoLevel& l = c.levels[n];
    // Room for a careful driver in the widest and the longest car.
    EXPECT_GE(l.bay.size.x, widest + 1.2f);
    // The metre is shared between both ends of the longest car, as the 1.2 m above is between its
    // two sides: 0.6 m each when it stands centred.
    EXPECT_GE(l.bay.size.y, longest + 1.f);
    // The car is wholly in the bay before it touches the volume.
    const ParkingTwoArea v = l.bayVolume();
    // Distance from the middle of the bay's open end to the centre of the volume, measured along
    // the bay's heading. The open end lies behind the centre, at minus half the length, so the
    // difference is dotted with the reversed heading to come out positive: a volume at the centre
    // of a 6 m bay gives 3.
    const float fromMouth = glm::dot(l.bay.point(-l.bay.size.y * 0.5f, 0.f) - glm::vec3(v.at.x, 0.f, v.at.y), -l.bay.along());
    EXPECT_GE(fromMouth - v.size.y * 0.5f, longest);
    // The far edge of the volume stays short of the bay's end, so a car can reach the volume
    // without having to leave the bay at the back.
    EXPECT_LT(fromMouth + v.size.y * 0.5f, l.bay.size.y);
    // The widest car at the start and in the bay touches nothing.
    const ParkingTwoArea car = areaAt(l.start.at, l.start.heading, {widest + 0.2f, longest + 0.2f});
    for (const ParkingTwoMarkerSpec& m : l.markers) {
      EXPECT_FALSE(m.area.overlaps(car));
      // A marker may run right along the bay's edge, since touching rectangles do not overlap;
      // only one that reaches inside fails.
      EXPECT_FALSE(m.area.overlaps(l.bay));
    }
    for (const ParkingTwoObstacleSpec& o : l.obstacles) {
      EXPECT_FALSE(o.area.overlaps(car));
      EXPECT_FALSE(o.area.overlaps(l.bay));
    }
    EXPECT_FALSE(l.markers.empty());
    // Levels 0 to 7 each ask one manoeuvre of their own, in order; the later
    // ones combine them, and the last asks the most.
    if (n < firstEight.size()) {
      // The whole list is compared, so an extra manoeuvre on one of these levels fails just as a
      // wrong one does.
      EXPECT_EQ(l.manoeuvres, std::vector<std::string>{firstEight[n]});
    } else {
      EXPECT_GE(l.manoeuvres.size(), 2u);
    }
    most = std::max(most, l.manoeuvres.size());
    // A ramp level's bay is up on its deck.
    const bool ramp = std::find(l.manoeuvres.begin(), l.manoeuvres.end(), "ramp") != l.manoeuvres.end();
    // Equality works in both directions: a ramp without its manoeuvre fails, and so does the
    // manoeuvre without a ramp.
    EXPECT_EQ(l.hasRamp, ramp);
    if (ramp) {
      EXPECT_FLOAT_EQ(l.bayHeight, l.ramp.rise);
    }
  }
  // The last level has to reach the maximum, though an earlier one may tie with it.
  EXPECT_EQ(c.levels.back().manoeuvres.size(), most);
}

TEST(ParkingTwoData, BadLayoutsNameTheFileTheLevelAndTheFault) {
  const json good = json::parse(test::slurp(kFile));
  // A case holds its name, one edit to the good layout, the JSON path the error must name and
  // words it must contain. The path is not always the place edited: a start moved onto a marker is
  // reported at the marker, a start inside the bay at the bay, and a bay moved off the deck at the
  // ramp. The edits pick levels, markers and obstacles by index, so reordering the layouts means
  // revisiting these rows. The narrow bay keeps a valid length and the short one a valid width, so
  // just one limit is broken in each.
  const test::SpoiledContent cases[] = {
      {"not JSON", {}, "/", "not valid JSON"},
      {"unknown key", [](json& d) { d["levels"][3]["colour"] = "red"; }, "/levels/3/colour", "unknown key"},
      {"fourteen levels", [](json& d) { d["levels"].erase(14); }, "/levels", "has 15 levels, not 14"},
      {"no manoeuvre", [](json& d) { d["levels"][2]["manoeuvres"] = json::array(); }, "/levels/2/manoeuvres",
       "level 2: a layout names at least one manoeuvre"},
      {"an unknown manoeuvre", [](json& d) { d["levels"][2]["manoeuvres"][0] = "drift"; }, "/levels/2/manoeuvres/0",
       "level 2: \"drift\" is not a manoeuvre"},
      {"a narrow bay", [](json& d) { d["levels"][4]["bay"]["size"] = {3.0, 6.5}; }, "/levels/4/bay/size",
       "level 4: the bay is 3 m wide; it must be at least 3.2 m"},
      {"a short bay", [](json& d) { d["levels"][0]["bay"]["size"] = {3.6, 5}; }, "/levels/0/bay/size",
       "level 0: the bay is 5 m long; it must be at least 6 m"},
      {"start outside the fence", [](json& d) { d["levels"][1]["start"]["at"] = {0, -80}; }, "/levels/1/start",
       "level 1: the start leaves the lot's open ground"},
      {"a marker outside the fence", [](json& d) { d["levels"][5]["markers"][3]["at"] = {78, 0}; }, "/levels/5/markers/3",
       "level 5: marker 3 leaves the lot's open ground"},
      {"start on a marker", [](json& d) { d["levels"][5]["start"]["at"] = {2.6, -16}; }, "/levels/5/markers/0",
       "level 5: the start touches marker 0"},
      {"start on an obstacle", [](json& d) { d["levels"][2]["start"]["at"] = {-4.2, -1.5}; }, "/levels/2/obstacles/0",
       "level 2: the start touches obstacle 0"},
      {"a marker in the bay", [](json& d) { d["levels"][0]["markers"][1]["at"] = {-1.5, 0}; }, "/levels/0/markers/1",
       "level 0: marker 1 lies in the bay"},
      {"a car in the bay", [](json& d) { d["levels"][2]["obstacles"][1]["at"] = {-4.2, 8}; }, "/levels/2/obstacles/1",
       "level 2: obstacle 1 stands in the bay"},
      {"the car starts in the bay", [](json& d) { d["levels"][0]["start"]["at"] = {0, -2}; }, "/levels/0/bay",
       "level 0: the car starts in the bay"},
      {"no such marker", [](json& d) { d["levels"][0]["markers"][0]["kind"] = "rope"; }, "/levels/0/markers/0/kind",
       "expected one of line, cones, kerb"},
      {"a wall with no size", [](json& d) { d["levels"][4]["obstacles"][0].erase("size"); }, "/levels/4/obstacles/0",
       "level 4: a wall needs its size"},
      {"a sized barrel", [](json& d) { d["levels"][0]["obstacles"][0]["size"] = {1, 1}; }, "/levels/0/obstacles/0/size",
       "level 0: only walls and barriers take a size"},
      {"a steep ramp", [](json& d) { d["levels"][6]["ramp"]["rise"] = 1.8; }, "/levels/6/ramp/rise",
       "level 6: the ramp is steeper than 1 in 5"},
      {"a bay half off the deck", [](json& d) { d["levels"][6]["bay"]["at"] = {0, 9}; }, "/levels/6/ramp",
       "level 6: the bay lies partly off the ramp's deck"},
  };
  // The parser takes the text and a file name separately, so a spoiled layout can be parsed
  // straight from memory while its error still names a file.
  test::expectRefused(good, cases, "parking_two.json", [](const std::string& text, const std::string& file) {
    parseParkingTwoCourse(text, file);
  });
}

// ---- the scene, built in this process ----------------------------------------

using test::eachBelow;

// Plays the real scene through the runtime. The scene and manager pointers belong to the latest
// call of start and must not be kept across another one, which replaces the scene. The course is
// read separately, as the reference to compare with.
struct ParkingTwoScene : test::GameFixture {
  lw::Scene* scene = nullptr;
  Gamemanager1Dp* mgr = nullptr;
  ParkingTwoCourse course = loadParkingTwoCourse(kFile);

  void start(int level, int vehicle = 0) {
    // Level and vehicle are chosen through the statics, so they have to be set before the scene
    // starts; set afterwards, they would come too late for this attempt.
    statics().Levels2DP_LevelNo1 = level;
    statics().VehicleSelectionNDp_index = vehicle;
    scene = &rt.startScene("GamePlay 1");
    frames(3);
    mgr = dynamic_cast<Gamemanager1Dp*>(scene->manager());
    ASSERT_NE(mgr, nullptr);
  }
  std::vector<lw::Collider*> listed() const { return test::listedVolumes(*scene); }
  // Follows the manager's choice of vehicle, so it needs a start that has found the manager.
  lw::GameObject& car() const { return *mgr->vehicle(); }
};

// Each layout as the scene plays it; the others keep their start, bay
// volume and celebration entries in the lists, without scenery.
TEST_F(ParkingTwoScene, EachLayoutIsBuiltWithItsStartBayMarkersAndObstacles) {
  const std::size_t n = course.levels.size();
  const std::size_t vehicles = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json").size();
  for (std::size_t k = 0; k < n; ++k) {
    SCOPED_TRACE("level " + std::to_string(k));
    start(static_cast<int>(k));
    // These sizes are asserted rather than expected because the loops below index the lists by
    // level, and a short list would be read past its end.
    ASSERT_EQ(mgr->levelstwo.size(), n);
    for (const auto* list : {&mgr->StartPos, &mgr->firwork, &mgr->paplution}) ASSERT_EQ(list->size(), n);
    // These lists are indexed by vehicle, not by level: a car and its two indicators share one
    // position.
    for (const auto* list : {&mgr->Player, &mgr->rightindicator, &mgr->leftindicator}) EXPECT_EQ(list->size(), vehicles);
    for (std::size_t other = 0; other < n; ++other) {
      EXPECT_EQ(mgr->levelstwo[other]->activeSelf(), other == k);
      EXPECT_FALSE(mgr->firwork[other]->activeSelf());
      bool bay = false;
      // The walk has to reach inactive objects too, because the levels that are not being played
      // are switched off and must still contain a bay.
      eachBelow(*mgr->levelstwo[other], [&](lw::GameObject& o) { bay |= o.tag() == "complet"; });
      EXPECT_TRUE(bay) << "level " << other;
    }
    const ParkingTwoLevel& l = course.levels[k];
    EXPECT_FALSE(mgr->firwork[k]->activeSelf());
    EXPECT_FALSE(mgr->paplution[k]->activeSelf());
    // The shells are already there while the fireworks are hidden, so showing them later is only a
    // matter of switching the object on.
    EXPECT_FALSE(mgr->firwork[k]->require<FireworkShow>().shells.empty());
    const glm::vec3 at = mgr->StartPos[k]->position();
    EXPECT_NEAR(at.x, l.start.at.x, 1e-4f);
    // Layout points are flat pairs: their second number is the world's z, not its height.
    EXPECT_NEAR(at.z, l.start.at.y, 1e-4f);
    std::size_t markers = 0, obstacles = 0, bays = 0;
    // The tag tells the kinds apart. Markers are triggers, which report the car without stopping
    // it, and obstacles are solid, so hitting one is a real collision. Counting by tag also
    // catches scenery that was given one of these tags by mistake.
    eachBelow(*mgr->levelstwo[k], [&](lw::GameObject& o) {
      if (o.tag() == "onetimefail") {
        ++markers;
        EXPECT_TRUE(o.require<lw::BoxCollider>().isTrigger);
      } else if (o.tag() == "levelfail") {
        ++obstacles;
        EXPECT_FALSE(o.require<lw::BoxCollider>().isTrigger) << o.name();
      } else if (o.tag() == "complet") {
        ++bays;
      }
    });
    EXPECT_EQ(markers, l.markers.size());
    EXPECT_EQ(obstacles, l.obstacles.size());
    EXPECT_EQ(bays, 1u);
  }
  // The level in play lists its markers, then its bay last.
  const std::vector<lw::Collider*> zones = listed();
  ASSERT_EQ(zones.size(), course.levels.back().markers.size() + 1);
  EXPECT_EQ(zones.back()->gameObject().tag(), "complet");
  // Writing i + 1 < size leaves out the final entry, the bay, without subtracting from an unsigned
  // size.
  for (std::size_t i = 0; i + 1 < zones.size(); ++i) EXPECT_EQ(zones[i]->gameObject().tag(), "onetimefail");
  // The cars that were not chosen are checked as well, since any vehicle may be picked and its
  // handler reports to the manager through game1.
  for (lw::GameObject* c : mgr->Player) {
    const Player1DP* h = c->get<Player1DP>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->game1, mgr);
  }
}

// Whatever vehicle, the car stands at the level's start and faces its way,
// and stays upright there.
TEST_F(ParkingTwoScene, TheChosenCarStartsAtTheLevelsStartObject) {
  // Pairs of level and vehicle. The four vehicles each appear once, on different levels, which
  // avoids playing every combination.
  const std::pair<int, int> cases[] = {{1, 0}, {3, 3}, {10, 2}, {14, 1}};
  for (const auto& [level, vehicle] : cases) {
    SCOPED_TRACE("level " + std::to_string(level) + " vehicle " + std::to_string(vehicle));
    start(level, vehicle);
    // A second of physics lets the car settle on its wheels, so a car that slides or tips over
    // after being placed is caught too.
    seconds(1.0);
    const ParkingTwoLevel& l = course.levels[static_cast<std::size_t>(level)];
    const glm::vec3 p = car().position();
    EXPECT_NEAR(p.x, l.start.at.x, 0.15f);
    EXPECT_NEAR(p.z, l.start.at.y, 0.15f);
    const glm::vec3 fwd = car().rotation() * glm::vec3(0.f, 0.f, 1.f);
    // The forward direction is flattened to the ground first, so a slight pitch on the suspension
    // does not count as a wrong heading. A dot product of 0.999 allows about 2.6 degrees, and the
    // 0.95 below about 18 degrees of lean.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(fwd.x, 0.f, fwd.z)), l.start.along()), 0.999f);
    EXPECT_GT((car().rotation() * glm::vec3(0.f, 1.f, 0.f)).y, 0.95f);
  }
}

// The ramp carries a car up: stood on the deck, the car rests at its height.
TEST_F(ParkingTwoScene, TheRampsDeckBearsTheCar) {
  start(6);
  const ParkingTwoLevel& l = course.levels[6];
  const ParkingTwoArea deck = l.ramp.deck();
  // Let go a metre above the deck with no speed, the car has to be held by the deck's collider.
  // Had it dropped through, its height above the deck would come out below the lower limit.
  car().setPosition(glm::vec3(deck.at.x, l.ramp.rise + 1.f, deck.at.y));
  car().require<lw::Rigidbody>().setVelocity(glm::vec3(0.f));
  seconds(1.5);
  const float ride = car().position().y - l.ramp.rise;
  EXPECT_GT(ride, 0.5f);
  EXPECT_LT(ride, 1.2f);
}

// Shown, the fireworks send up rockets and burst them, one after another.
TEST_F(ParkingTwoScene, TheFireworksRiseAndBurst) {
  start(0);
  lw::GameObject& fw = *mgr->firwork[0];
  fw.setActive(true);
  const FireworkShow& show = fw.require<FireworkShow>();
  // Rockets and bursts are active for only part of the time, so each frame is sampled and a
  // sighting is remembered instead of looking once at the end.
  bool rose = false, burst = false;
  float highest = 0.f;
  for (int f = 0; f < 180; ++f) {
    frames(1);
    for (const FireworkShow::Shell& s : show.shells) {
      if (s.rocket->activeSelf()) {
        rose = true;
        // Local height measures the climb from the show's own origin, wherever the show stands.
        highest = std::max(highest, s.rocket->localPosition().y);
      }
      if (s.burst->gameObject().activeSelf()) burst = true;
    }
  }
  EXPECT_TRUE(rose);
  EXPECT_TRUE(burst);
  EXPECT_GT(highest, 5.f);
}

// ---- the game binary on each level's script --------------------------------

// Every script starts where the player picks a course.
constexpr const char* kFrom = "Modeselection";

// The parameter is the level number, counted from 0, which also picks the script file.
class ParkingTwoScript : public ::testing::TestWithParam<int> {};

TEST_P(ParkingTwoScript, DrivesFromTheStartIntoTheBayTouchingNothing) {
  const int n = GetParam();
  test::TempDir dir;
  const test::Played r = test::playTestScript(dir, kFrom, "parking_two_level_" + std::to_string(n) + ".lws");
  const std::string level = std::to_string(n);
  // Completing level 3, for example, must leave the key "Levels3" set, the counter "Levelnok1" at
  // 4 and the event "PARKING_TWO=3".
  test::expectLevelCompleted(r, "Levels" + level, "Levelnok1", n + 1, "PARKING_TWO=" + level);
  // A strike against an obstacle vibrates the device, so no vibration in the output means no
  // obstacle was hit. A marker needs no check of its own: it would have lost the level.
  EXPECT_EQ(test::occurrences(r.out, " vibrate\n"), 0) << r.out;
  // The script drives: it never puts the car anywhere.
  const std::string text = test::slurp(std::string(LANEWISE_SCRIPT_DIR) + "/parking_two_level_" + level + ".lws");
  // The newline in front restricts the search to commands at the start of a line, so the same word
  // further along a line does not count.
  EXPECT_EQ(text.find("\ngoto"), std::string::npos);
  EXPECT_EQ(text.find("\naway"), std::string::npos);
  EXPECT_EQ(text.find("\nreset"), std::string::npos);
}

// The end of the range is exclusive, giving levels 0 to 14; it has to grow along with the course
// and its scripts.
INSTANTIATE_TEST_SUITE_P(Levels, ParkingTwoScript, ::testing::Range(0, 15));

TEST(ParkingTwoLossScripts, AMarkerLosesAtOnceAndThreeStrikesLoseTheLevel) {
  // Separate directories keep whatever one run saves from reaching the other.
  const test::TempDir markerDir, strikesDir;
  // A marker: no strike, no heart, the loss at once.
  test::expectLevelLost(test::playTestScript(markerDir, kFrom, "parking_two_marker_loss.lws"), 0, 0, "Levels5", "PARKING_TWO=5");
  // Three strikes, each one vibration and no siren; the fourth bump is none.
  test::expectLevelLost(test::playTestScript(strikesDir, kFrom, "parking_two_strikes.lws"), 3, 0, "Levels7", "PARKING_TWO=7");
}

}  // namespace
