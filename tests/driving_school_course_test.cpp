// The "Driving_School" course: its level data and their checks against the
// town, and the scene built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/content.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/waypoint_follower.hpp"
#include "game_fixture.hpp"
#include "kit/signal_lamps.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/school/course.hpp"
#include "school/gameplay.hpp"
#include "school/player.hpp"
#include "school/rule_zones.hpp"
#include "test_support.hpp"
#include "tests/grid_town.hpp"

namespace {

using nlohmann::json;
using Kind = SchoolVolumeKind;

const std::string kFile = std::string(LANEWISE_ASSET_DIR) + "/driving_school.json";

// The town's road grid as the course sees it: roads every 60 m out to 150.
TownLayout gridTown() { return test::gridTown({-120.f, -60.f, 0.f, 60.f, 120.f}, 150.f); }

// ---- the level data ---------------------------------------------------------

TEST(DrivingSchoolData, EachLevelTeachesItsLessonInRouteOrder) {
  const DrivingSchoolCourse c = loadDrivingSchool(kFile, gridTown());
  // Fatal, because the loop below uses the level number as an index into the ten rows of lessons.
  ASSERT_EQ(c.levels.size(), 10u);
  ASSERT_GE(c.traffic.size(), 6u);
  // The tags a level must have for its lesson.
  const std::vector<std::vector<std::string>> lessons = {
      {"CheckpointD_p", "TurnR", "RightIndicatord_p"},
      {"TurnL", "LeftIndicator_dP", "TurnR"},
      {"SignalTraffic"},
      {"StayTriggerd_p"},
      {"uTurn"},
      {"TurnR"},
      {"Yield", "YieldTrigger"},
      {"L9", "StayTriggerd_p"},
      {"Yield", "StayTriggerd_p", "TurnL", "TurnR"},
      {"SignalTraffic", "TurnL", "TurnR", "LeftIndicator_dP", "RightIndicatord_p", "StayTriggerd_p", "Yield", "L9"},
  };
  for (std::size_t n = 0; n < c.levels.size(); ++n) {
    const SchoolLevel& l = c.levels[n];
    SCOPED_TRACE("level " + std::to_string(n));
    EXPECT_FALSE(l.instruction.empty());
    EXPECT_FALSE(l.lesson.empty());
    // Volumes on the route and off it are pooled, so a lesson's tag may come from either. Tags
    // beyond those in the table are allowed.
    std::set<std::string> tags;
    for (const SchoolVolume& z : l.volumes) tags.insert(z.tag);
    for (const SchoolVolume& z : l.offRoute) tags.insert(z.tag);
    for (const std::string& t : lessons[n]) EXPECT_TRUE(tags.count(t)) << t;
    // The list must be sorted by where a volume starts along the route; equal starts pass.
    for (std::size_t i = 1; i < l.volumes.size(); ++i) EXPECT_LE(l.volumes[i - 1].from, l.volumes[i].from);
    // The finish must be last and also the only one, so the count below is needed as well.
    EXPECT_EQ(l.volumes.back().tag, "Finish");
    EXPECT_EQ(std::count_if(l.volumes.begin(), l.volumes.end(), [](const auto& z) { return z.tag == "Finish"; }), 1);
    // A cue comes before its indicator zone, both on the approach.
    for (std::size_t i = 0; i < l.volumes.size(); ++i)
      if (l.volumes[i].kind == Kind::TurnCue) {
        // A cue as the last volume would make the next lines read past the end of the list.
        ASSERT_LT(i + 1, l.volumes.size());
        EXPECT_EQ(l.volumes[i + 1].kind, Kind::Indicator);
        EXPECT_EQ(l.volumes[i + 1].right, l.volumes[i].right);
        // Strictly less: the cue has to end before the indicator zone begins, with a gap between
        // them.
        EXPECT_LT(l.volumes[i].to, l.volumes[i + 1].from);
      }
    // The bay the car ends in lies past the finish, by the kerb.
    EXPECT_GT(l.drop, l.volumes.back().to);
    // Levels count from 0, so these are the third and the tenth.
    EXPECT_EQ(l.hasSignal, n == 2 || n == 9);
  }
  // Both signal levels stop at the same line: the scene has one pair of signals.
  const auto signalOf = [&](int n) {
    return *std::find_if(c.levels[n].volumes.begin(), c.levels[n].volumes.end(), [](const auto& z) { return z.kind == Kind::Signal; });
  };
  EXPECT_LT(glm::length(signalOf(2).centre - signalOf(9).centre), 0.01f);
}

// Samples of the lane a rule keeper drives, corners rounded.
std::vector<glm::vec3> keeperPath(const SchoolLevel& l, float lane) {
  const kit::Route route(l.route);
  const std::vector<glm::vec3> corners = route.lanePath(0.f, route.length(), lane, 0.f, 6.f);
  std::vector<glm::vec3> out;
  for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
    // Gives a spacing of at most half a metre: 1.2 m makes 1 + 2 = 3 steps of 0.4 m. The added 1
    // also keeps the divisor above zero when two corners coincide.
    const int steps = 1 + static_cast<int>(glm::length(corners[k + 1] - corners[k]) / 0.5f);
    // The end of a stretch is left out because the next stretch starts there, so the very last
    // corner of the path is not sampled.
    for (int i = 0; i < steps; ++i) out.push_back(glm::mix(corners[k], corners[k + 1], static_cast<float>(i) / steps));
  }
  return out;
}

// Tests a box on the ground that is aligned to the axes, ignoring height. The size holds full
// lengths, with the z length in size.y, and grow is added on each side: a box 6 m wide grown by 1
// reaches 4 m from its centre. A point exactly on the edge counts as outside.
bool inside(const SchoolVolume& z, glm::vec3 p, float grow) {
  return std::abs(p.x - z.centre.x) < z.size.x * 0.5f + grow && std::abs(p.z - z.centre.z) < z.size.y * 0.5f + grow;
}

TEST(DrivingSchoolData, ARuleKeeperMeetsEveryVolumeAndNeverOneOnlyABreakerEnters) {
  const TownLayout town = gridTown();
  const DrivingSchoolCourse c = loadDrivingSchool(kFile, town);
  const kit::RoadGrid roads(town);
  for (std::size_t n = 0; n < c.levels.size(); ++n) {
    const SchoolLevel& l = c.levels[n];
    SCOPED_TRACE("level " + std::to_string(n));
    // The path uses the town's own lane offset, so a volume set in the wrong lane is not met and
    // fails below.
    const std::vector<glm::vec3> path = keeperPath(l, town.laneOffset);
    // One sample inside is enough, and the volume is not grown here: the middle of the car's lane
    // itself must cross it.
    for (const SchoolVolume& z : l.volumes)
      EXPECT_TRUE(std::any_of(path.begin(), path.end(), [&](glm::vec3 p) { return inside(z, p, 0.f); })) << z.tag;
    // A car is about 1.8 m wide: its side stays clear too.
    for (const SchoolVolume& z : l.offRoute) {
      // Half the car's width is 0.9 m, so growing the box by 1 m leaves 0.1 m to spare.
      EXPECT_FALSE(std::any_of(path.begin(), path.end(), [&](glm::vec3 p) { return inside(z, p, 1.f); })) << z.tag;
      // A rule breaker has to be able to drive into the volume, so its centre must lie on a road.
      EXPECT_TRUE(roads.onAsphalt({z.centre.x, z.centre.z})) << z.tag;
    }
    // The red light's volume lies straight across the junction the keeper turns at.
    if (l.hasSignal) {
      const auto red = std::find_if(l.offRoute.begin(), l.offRoute.end(), [](const auto& z) { return z.kind == Kind::RunRedLight; });
      ASSERT_NE(red, l.offRoute.end());
      // The red light's volume shares its tag with the U-turn volumes, so the tag can't tell the
      // two apart and the search above goes by kind.
      EXPECT_EQ(red->tag, "uTurn");
      // The signal's checkpoint is kept outside the volumes list, so the loop over that list
      // doesn't cover it.
      EXPECT_TRUE(std::any_of(path.begin(), path.end(), [&](glm::vec3 p) { return inside(l.signalCheckpoint, p, 0.f); }));
    }
    EXPECT_TRUE(roads.onAsphalt({l.dropPose.position.x, l.dropPose.position.z}));
  }
}

TEST(DrivingSchoolData, BadLevelsNameTheFileTheLevelAndTheFault) {
  const json good = json::parse(test::slurp(kFile));
  // A case gives its name, an edit that spoils the data, the JSON path to be reported and part of
  // the message. A fault between two neighbours is reported at the later one: moving route point 0
  // is refused at route/1, and moving volume 1 onto the next is refused at volumes/2. The edits
  // rely on positions in driving_school.json, so a change to the levels there may need new indices
  // here.
  const test::SpoiledContent cases[] = {
      {"not JSON", {}, "/", "not valid JSON"},
      {"unknown key", [](json& d) { d["levels"][3]["colour"] = "red"; }, "/levels/3/colour", "unknown key"},
      {"nine levels", [](json& d) { d["levels"].erase(9); }, "/levels", "has 10 levels, not 9"},
      {"no instruction", [](json& d) { d["levels"][4]["instruction"] = ""; }, "/levels/4/instruction", "expected"},
      {"turn off a junction", [](json& d) { d["levels"][0]["route"][1] = {0, -70}; }, "/levels/0/route/1",
       "level 0: (0, -70) is not a junction"},
      {"off the roads", [](json& d) { d["levels"][1]["route"][0] = {-170, 60}; }, "/levels/1/route/1",
       "level 1: the way from (-170, 60) to (-60, 60) is not along one road"},
      {"wrong turn", [](json& d) { d["levels"][1]["volumes"][1]["kind"] = "rightTurn"; }, "/levels/1/volumes/1/junction",
       "level 1: the route turns left at (-60, 60), so it is no rightTurn"},
      {"unknown kind", [](json& d) { d["levels"][0]["volumes"][0]["kind"] = "parking"; }, "/levels/0/volumes/0/kind",
       "level 0: unknown kind parking"},
      {"finish early", [](json& d) { d["levels"][0]["volumes"][0] = {{"kind", "finish"}, {"at", 40}}; },
       "/levels/0/volumes/0", "level 0: the finish must be the last volume"},
      {"no finish", [](json& d) { d["levels"][3]["volumes"].erase(3); }, "/levels/3/volumes", "level 3: the last volume must be the finish"},
      {"out of order", [](json& d) { std::swap(d["levels"][4]["volumes"][0], d["levels"][4]["volumes"][1]); },
       "/levels/4/volumes/1", "level 4: comes before the volume listed ahead of it"},
      {"checkpoint in a junction", [](json& d) { d["levels"][0]["volumes"][2]["at"] = 88; }, "/levels/0/volumes/2/at",
       "level 0: reaches into the junction at (0, -60)"},
      {"overlap", [](json& d) { d["levels"][5]["volumes"][1]["at"] = 112; }, "/levels/5/volumes/2",
       "level 5: overlaps the CheckpointD_p volume"},
      {"volume off the road", [](json& d) { d["levels"][0]["volumes"][3]["at"] = 138; }, "/levels/0/volumes/3/at",
       "level 0: the Finish volume reaches past the ends of the route"},
      {"a signal where the route goes straight on", [](json& d) { d["levels"][9]["volumes"][4]["junction"] = 2; },
       "/levels/9/volumes/4/junction", "level 9: the route must turn at the signal"},
      {"signals at two places", [](json& d) {
         auto& v = d["levels"][9]["volumes"];
         // The signal is volume 4 of this level, so removing volume 2 moves it to index 3.
         v.erase(2);
         v[3]["junction"] = 1;
         // At junction 1 the signal comes earlier on the route, so it has to move up the list too.
         // Otherwise the order of the volumes would be refused instead of the signal's place.
         std::swap(v[2], v[3]);
       },
       "/levels/9/volumes", "level 9: its signal stands elsewhere"},
      {"no U-turn there", [](json& d) { d["levels"][4]["volumes"][2]["junction"] = 2; }, "/levels/4/volumes/2/junction",
       "level 4: the route turns right at (120, 0), so it is no uTurn"},
      {"no entry where the route goes", [](json& d) { d["levels"][7]["volumes"][1]["way"] = "ahead"; },
       "/levels/7/volumes/1/way", "level 7: the route itself goes ahead"},
      {"no street that way", [](json& d) { d["levels"][7]["volumes"][1]["way"] = "back"; }, "/levels/7/volumes/1/way",
       "expected left, right or ahead"},
      {"bay before the finish", [](json& d) { d["levels"][6]["drop"] = 170; }, "/levels/6/drop", "level 6: the bay must lie"},
      {"a short approach", [](json& d) { d["levels"][1]["route"][0] = {-80, 60}; }, "/levels/1/volumes/1/junction",
       "level 1: the approach to (-60, 60) is shorter than 32 m"},
      {"traffic off the roads", [](json& d) { d["traffic"][2]["loop"][2] = {70, -60}; }, "/traffic/2/loop/2",
       "go along x or z"},
      {"traffic that does not come round", [](json& d) { d["traffic"][1]["loop"].back() = {-100, 60}; }, "/traffic/1/loop",
       "a loop ends where it starts"},
      {"too little traffic", [](json& d) { d["traffic"].erase(5); }, "/traffic", "expected"},
  };
  // The parser takes the text and a file name, so the spoiled data never has to be written to disk
  // and the name is just a label for the messages.
  test::expectRefused(good, cases, "school.json",
                      [](const std::string& text, const std::string& file) { parseDrivingSchool(text, file, gridTown()); });
}

// ---- the scene, built in this process ----------------------------------------

struct DrivingSchoolScene : test::GameFixture {
  lw::Scene* scene = nullptr;
  Gameplay* mgr = nullptr;
  // Loaded apart from the scene, as the list of what the built objects are compared with.
  DrivingSchoolCourse course = loadDrivingSchool(kFile, gridTown());

  // Starts the scene at a level counted from 0. The number travels through the statics, so it has
  // to be set before startScene. A test may call this again for another level; scene and mgr then
  // point to the new scene, and object pointers taken before that call must not be used any more.
  void start(int level) {
    statics().LevelSelection_LevelNo = level;
    scene = &rt.startScene("Driving_School");
    frames(3);
    // The cast gives null if the scene's manager is of another type.
    mgr = dynamic_cast<Gameplay*>(scene->manager());
    ASSERT_NE(mgr, nullptr);
  }
  // The tags of the trigger volumes a script lists, in scene order.
  std::vector<std::string> listedTags() const {
    std::vector<std::string> tags;
    // The last condition drops the volumes of the levels that are switched off, and listed drops
    // those no script should see, such as the ones on traffic cars.
    for (lw::Collider* c : scene->findComponents<lw::Collider>())
      if (c->isTrigger && c->listed && c->isActiveAndEnabled()) tags.push_back(c->gameObject().tag());
    return tags;
  }
};

TEST_F(DrivingSchoolScene, EveryListTheManagerReadsIsFilled) {
  start(0);
  const std::size_t n = course.levels.size();
  // The manager's lists run parallel, with the level number as index, so a list that is one short
  // would shift or lose a level.
  EXPECT_EQ(mgr->levels.size(), n);
  EXPECT_EQ(mgr->start_Position.size(), n);
  EXPECT_EQ(mgr->Drop_Pos.size(), n);
  EXPECT_EQ(mgr->lvl_inst.size(), n);
  EXPECT_EQ(mgr->finishPoint.size(), 10u);
  EXPECT_EQ(mgr->arrow.size(), 2u);
  EXPECT_EQ(mgr->panels.size(), 2u);
  ASSERT_GE(mgr->trafffic.size(), 6u);
  // There is one car per entry in vehicles.json, so adding a vehicle there needs no change here.
  EXPECT_EQ(mgr->player.size(), lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json").size());
  for (const auto* list : {&mgr->levels, &mgr->start_Position, &mgr->Drop_Pos, &mgr->lvl_inst, &mgr->finishPoint, &mgr->arrow,
                           &mgr->panels, &mgr->trafffic, &mgr->player})
    for (lw::GameObject* o : *list) EXPECT_NE(o, nullptr);
  for (lw::Animator* a : {mgr->Signal_Traffic, mgr->Signal_Traffic1, mgr->signal0, mgr->signal1}) EXPECT_NE(a, nullptr);
  for (lw::GameObject* o : {mgr->City, mgr->signal_CP, mgr->signal_CP0, mgr->signalTraffic0, mgr->signalTraffic1, mgr->followCamera})
    ASSERT_NE(o, nullptr);
  // Templates stay hidden: the town shows as the manager's copy.
  EXPECT_FALSE(mgr->City->activeSelf());
  EXPECT_FALSE(mgr->signal_CP->activeSelf());
  EXPECT_FALSE(mgr->signal_CP0->activeSelf());
  EXPECT_TRUE(mgr->levels[0]->activeSelf());
  // Level 0 was asked for, so its object is the only level left on.
  for (std::size_t k = 1; k < n; ++k) EXPECT_FALSE(mgr->levels[k]->activeSelf());
  // Each finish object holds its volume, inside its level.
  for (std::size_t k = 0; k < n; ++k) {
    lw::GameObject* f = mgr->finishPoint[k];
    EXPECT_EQ(f->parent(), mgr->levels[k]);
    // The tag sits on the finish object's first child, not on the object itself, so the order of
    // the children matters.
    EXPECT_EQ(f->child(0).tag(), "Finish");
  }
  // Traffic: hidden templates that drive a loop, each with a volume the
  // rule handler can stop, which no script lists.
  for (lw::GameObject* t : mgr->trafffic) {
    SCOPED_TRACE(t->name());
    EXPECT_FALSE(t->activeSelf());
    EXPECT_TRUE(t->require<lw::WaypointFollower>().loop);
    // Stays null when no child is tagged Car, which the assertion after the loop catches.
    lw::GameObject* near = nullptr;
    for (int c = 0; c < t->childCount(); ++c)
      if (t->child(c).tag() == "Car") near = &t->child(c);
    ASSERT_NE(near, nullptr);
    EXPECT_FALSE(near->require<lw::BoxCollider>().listed);
    EXPECT_TRUE(near->require<lw::BoxCollider>().isTrigger);
    EXPECT_NE(t->get<lw::Rigidbody>(), nullptr);
  }
  // The cars: one player collider each, the rule handler with the finish view.
  for (lw::GameObject* car : mgr->player) {
    SCOPED_TRACE(car->name());
    EXPECT_EQ(car->tag(), "Player");
    int colliders = 0;
    scene->forEachObject([&](lw::GameObject& o) {
      // Climbs from an object through its parents, starting with the object itself, so colliders
      // on the car and at any depth below it are counted. Stopping at the car keeps an object from
      // being counted twice.
      for (lw::GameObject* p = &o; p; p = p->parent())
        if (p == car) {
          // The cast to the base type counts colliders of whatever shape.
          for (const auto& c : o.components()) colliders += dynamic_cast<lw::Collider*>(c.get()) ? 1 : 0;
          break;
        }
    });
    EXPECT_EQ(colliders, 1);
    // Fatal, like the next check, because the lines after them go through both pointers.
    ASSERT_NE(car->get<Player>(), nullptr);
    ASSERT_NE(car->get<Player>()->Finsh, nullptr);
    EXPECT_FALSE(car->get<Player>()->Finsh->activeSelf());
  }
  // The copies come a second in.
  seconds(1.2);
  EXPECT_EQ(mgr->trafficParent->childCount(), Gameplay::trafficFor(0).size());
}

TEST_F(DrivingSchoolScene, ScriptsListEachLevelsVolumesInRouteOrder) {
  // The scene is started afresh for a level, so nothing from the level before can show up in the
  // list.
  for (int n = 0; n < static_cast<int>(course.levels.size()); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    start(n);
    const SchoolLevel& l = course.levels[static_cast<std::size_t>(n)];
    // The expected list is the route's volumes in order, followed by those off the route.
    // Comparing whole vectors also catches a missing, extra or doubled volume.
    std::vector<std::string> want;
    for (const SchoolVolume& z : l.volumes) want.push_back(z.tag);
    for (const SchoolVolume& z : l.offRoute) want.push_back(z.tag);
    EXPECT_EQ(listedTags(), want);
  }
}

TEST_F(DrivingSchoolScene, EveryTagAndZoneComponentIsSomewhere) {
  start(0);
  std::set<std::string> tags;
  std::set<std::string> zones;
  // The walk doesn't ask whether an object is active. Level 0 alone doesn't teach all these
  // lessons, so the objects of the switched-off levels have to count as well.
  scene->forEachObject([&](lw::GameObject& o) {
    if (auto* c = o.get<lw::BoxCollider>(); c && c->isTrigger) tags.insert(o.tag());
    if (o.get<LeftIndicator_dP>()) zones.insert("LeftIndicator_dP");
    if (o.get<RightIndicatord_p>()) zones.insert("RightIndicatord_p");
    if (o.get<StayTriggerd_p>()) zones.insert("StayTriggerd_p");
    if (o.get<YieldTrigger>()) zones.insert("YieldTrigger");
    if (o.get<CheckpointD_p>()) zones.insert("CheckpointD_p");
    if (o.get<CountingScriptD_p>()) zones.insert("CountingScriptD_p");
  });
  for (const char* t : {"Finish", "TurnL", "TurnR", "SignalTraffic", "uTurn", "Yield", "Car", "L9"}) EXPECT_TRUE(tags.count(t)) << t;
  for (const char* z : {"LeftIndicator_dP", "RightIndicatord_p", "StayTriggerd_p", "YieldTrigger", "CheckpointD_p", "CountingScriptD_p"}) {
    EXPECT_TRUE(zones.count(z)) << z;
    // A zone component on a volume carries its own name, for scripts to find.
    if (std::string(z) != "CountingScriptD_p") {
      EXPECT_TRUE(tags.count(z)) << z;
    }
  }
}

TEST_F(DrivingSchoolScene, WalkersAtAStopZoneAreOffTheRoadWithinFiveSeconds) {
  const TownLayout town = gridTown();
  const kit::RoadGrid roads(town);
  // Counts the zones over all levels, so the test can't pass by skipping every level.
  int zonesSeen = 0;
  for (int n = 0; n < static_cast<int>(course.levels.size()); ++n) {
    const auto& vs = course.levels[static_cast<std::size_t>(n)].volumes;
    // Levels without a stop volume have no walkers to watch, and skipping them saves a scene
    // start.
    if (std::none_of(vs.begin(), vs.end(), [](const SchoolVolume& z) { return z.kind == Kind::Stop; })) continue;
    SCOPED_TRACE("level " + std::to_string(n));
    start(n);
    std::vector<lw::GameObject*> walkers;
    for (StayTriggerd_p* zone : scene->findComponents<StayTriggerd_p>()) {
      // Zones of other levels are in the scene too, but their levels are switched off.
      if (!zone->isActiveAndEnabled()) continue;
      ++zonesSeen;
      ASSERT_EQ(zone->Cross_passengers.size(), 3u);
      for (lw::GameObject* w : zone->Cross_passengers) {
        // They wait on the pavement.
        EXPECT_FALSE(roads.onAsphalt({w->position().x, w->position().z}));
        // Sets the walkers going by hand, animation and movement both, so no car has to drive into
        // the zone.
        w->require<lw::Animator>().setBool("walk", true);
        w->require<lw::WaypointFollower>().setEnabled(true);
        walkers.push_back(w);
      }
    }
    // A level that has a stop volume but no active zone would otherwise pass with nothing checked.
    ASSERT_FALSE(walkers.empty());
    // The walkers of all the level's active zones cross during the same five seconds.
    seconds(5.0);
    for (lw::GameObject* w : walkers) {
      // Being off the asphalt isn't enough, since they also started off it. Having finished their
      // way shows that they did cross.
      EXPECT_TRUE(w->require<lw::WaypointFollower>().finished()) << w->name();
      EXPECT_FALSE(roads.onAsphalt({w->position().x, w->position().z})) << w->name();
    }
  }
  EXPECT_GE(zonesSeen, 3);
}

TEST_F(DrivingSchoolScene, TheKeepersLightIsRedUntilTheCarHasWaited) {
  start(2);
  auto& own = mgr->signalTraffic0->require<SignalLamps>();
  auto& cross = mgr->signalTraffic1->require<SignalLamps>();
  // The keeper's signal starts on lamp 0, the red one, while the crossing road's signal shows lamp
  // 2.
  EXPECT_EQ(own.lit(), 0);
  EXPECT_EQ(cross.lit(), 2);
  // Starts both signals by hand, with no car waiting at the line. They are switched on together so
  // their timings stay in step.
  mgr->Signal_Traffic->setEnabled(true);
  mgr->Signal_Traffic1->setEnabled(true);
  // The change falls between 13.5 s and 14.5 s. Just before it the crossing signal is on lamp 1
  // and the keeper's still on 0; a second later the keeper's shows 2 and the crossing one 0.
  seconds(13.5);
  EXPECT_EQ(own.lit(), 0);
  EXPECT_EQ(cross.lit(), 1);
  seconds(1.0);
  EXPECT_EQ(own.lit(), 2);
  EXPECT_EQ(cross.lit(), 0);
  // Switched off, a signal goes dark.
  mgr->signal0->setEnabled(false);
  frames(1);
  // The value -1 means that no lamp is lit, and the lamp objects themselves must be hidden too.
  EXPECT_EQ(own.lit(), -1);
  for (lw::GameObject* lamp : own.lamps) EXPECT_FALSE(lamp->activeSelf());
}

// ---- every level played by script -------------------------------------------

using test::Played;

// Plays a script from the mode selection scene onwards, so a run also goes through the menus
// before the level. The caller owns the directory, which therefore lasts as long as the result is
// being checked.
Played lanewise(const test::TempDir& dir, const std::string& script) {
  return test::playScript(dir, "Modeselection", std::string(LANEWISE_SCRIPT_DIR) + "/" + script);
}

// The stretch of the trace from the level's instruction to its finish.
std::string drive(const std::string& out, int level) {
  // The stretch begins with the instruction's sound and stops just before the line that stores the
  // level as done. If either line is missing, or they come in the wrong order, the result is
  // empty, so callers must check for that before they search it for something that should be
  // absent.
  const auto from = out.find(" sound lvl_inst[" + std::to_string(level) + "]\n");
  const auto to = out.find(" store set Level" + std::to_string(level) + " 1\n");
  if (from == std::string::npos || to == std::string::npos || to < from) return {};
  return out.substr(from, to - from);
}

// Checks that the run ended well, that the reward was stored and the completion event sent, in
// that order. A failed run prints its trace to show how far it got.
void expectCompleted(const Played& r, int level) {
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string n = std::to_string(level);
  const auto paid = r.out.find(" store set TotalCash 500\n");
  const auto event = r.out.find(" event DRIVING_SCHOOL_ONE=" + n + "\n");
  ASSERT_NE(paid, std::string::npos) << r.out;
  ASSERT_NE(event, std::string::npos) << r.out;
  EXPECT_GT(event, paid);
  // Also guards the callers: in an empty stretch, a search for a vibration would find nothing and
  // look like a clean drive.
  EXPECT_FALSE(drive(r.out, level).empty()) << r.out;
}

class DrivingSchoolScript : public ::testing::TestWithParam<int> {};

TEST_P(DrivingSchoolScript, KeepsEveryRuleToTheCompletionPanel) {
  const int level = GetParam();
  test::TempDir dir;
  // The script's name is made from the level, so level 3 plays driving_school_level_3.lws.
  const Played r = lanewise(dir, "driving_school_level_" + std::to_string(level) + ".lws");
  expectCompleted(r, level);
  const std::string d = drive(r.out, level);
  // Searches the drive alone, so a vibration in the menus or after the finish doesn't count
  // against the keeper.
  EXPECT_EQ(d.find(" vibrate\n"), std::string::npos) << d;
  EXPECT_EQ(d.find(" sound wrong_way\n"), std::string::npos) << d;
}

// The end of the range is left out, so this runs levels 0 to 9, each as a test of its own.
INSTANTIATE_TEST_SUITE_P(Levels, DrivingSchoolScript, ::testing::Range(0, 10));

TEST(DrivingSchoolBrokenScript, EachBrokenRuleShowsAndVibratesAndTheLevelStillEnds) {
  test::TempDir dir;
  const Played r = lanewise(dir, "driving_school_level_9_broken.lws");
  expectCompleted(r, 9);
  const std::string d = drive(r.out, 9);
  // Off the stop zone early: the voice and a vibration together.
  EXPECT_NE(d.find(" vibrate\n"), std::string::npos);
  EXPECT_NE(d.find(" sound wrong_way\n"), std::string::npos);
  int vibrations = 0;
  // Each search starts one character after the last find, so the same line isn't counted twice.
  for (auto at = d.find(" vibrate\n"); at != std::string::npos; at = d.find(" vibrate\n", at + 1)) ++vibrations;
  // The stop zone, the wrong indicator, the red light, and every frame over the limit.
  EXPECT_GE(vibrations, 3 + 20);
  // Running the light praises nothing at the signal.
  const auto signal = d.find(" sound signal\n");
  ASSERT_NE(signal, std::string::npos);
  // Starts one character on, because the signal's own line begins with the same text and would be
  // found again.
  const auto next = d.find(" sound ", signal + 1);
  // 16 is the length of the expected text, leading space included. Praise at the signal would put
  // another sound in between and fail here.
  EXPECT_EQ(d.substr(next, 16), " sound turn_Left");
}

}  // namespace
