// The "GamePlay" course: its level data and their checks, the parking ground
// and hurdles built from them, and the game played level by level by script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderable.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "game_fixture.hpp"
#include "parking/gamemanager_dp.hpp"
#include "parking/pickups.hpp"
#include "parking/player_dp.hpp"
#include "props/knock_wobble.hpp"
#include "props/platform_slide.hpp"
#include "props/water_channel.hpp"
#include "scenes/parking/course.hpp"
#include "scenes/parking/level_builder.hpp"
#include "test_support.hpp"

namespace {

using nlohmann::json;

// The data tests and the scene fixture read this one file, so the scene is compared with the same
// course it should have been built from.
const std::string kFile = std::string(LANEWISE_ASSET_DIR) + "/parking.json";

// ---- the level data ---------------------------------------------------------

TEST(ParkingData, EachLevelJoinsTheStartSegmentToItsBay) {
  const ParkingCourse c = loadParkingCourse(kFile);
  ASSERT_EQ(c.levels.size(), 15u);
  std::set<int> rewards;
  int pickUps = 0, props = 0;
  for (std::size_t n = 0; n < c.levels.size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const ParkingLevel& l = c.levels[n];
    ASSERT_GE(l.segments.size(), 3u);
    ASSERT_LE(l.segments.size(), 6u);
    // `at` is the end of the road so far. Each segment must begin exactly there, the first one at
    // the end of the shared start segment, so the path has no gaps.
    glm::vec2 at = c.start.to;
    for (const ParkingSegment& s : l.segments) {
      EXPECT_EQ(s.from, at);
      EXPECT_GE(s.length, kParkingLeastRun);
      at = s.to;
      // Zero means no reward. The set gathers the kinds over all levels, so the check after the
      // loop asks that each of 1, 2 and 3 turns up somewhere, not in every level.
      if (s.reward) rewards.insert(s.reward);
      pickUps += s.chakpoint;
      props += s.popp;
    }
    const ParkingSegment& last = l.segments.back();
    // The bay is on the centre line of the last segment, kParkingBayShort before its end.
    EXPECT_LT(glm::length(l.bay - last.at(last.length - kParkingBayShort, 0.f)), 1e-4f);
    EXPECT_EQ(l.bayHeading, last.heading);
    // hurdleSegment is used later as an index into the level's roads, so it must stay below their
    // number.
    EXPECT_LT(l.hurdleSegment, static_cast<int>(l.segments.size()));
    // The bay lies on the level's own road, clear of the start.
    EXPECT_LT(parkingPathDistance(c, l, {l.bay.x, l.bay.z}), 1e-3f);
    EXPECT_GT(glm::length(glm::vec2(l.bay.x, l.bay.z) - c.start.from), 20.f);
  }
  EXPECT_EQ(rewards, (std::set<int>{1, 2, 3}));
  EXPECT_GE(pickUps, 3);
  EXPECT_GE(props, 3);
}

TEST(ParkingData, BadLevelsNameTheFileTheLevelAndTheFault) {
  const json good = json::parse(test::slurp(kFile));
  // A row holds a name, an edit to the good document, the JSON pointer to the place at fault and
  // words from the message. Every edit should break one rule only, or another check might answer
  // first with a different path.
  const test::SpoiledContent cases[] = {
      {"not JSON", {}, "/", "not valid JSON"},
      {"unknown key", [](json& d) { d["levels"][3]["colour"] = "red"; }, "/levels/3/colour", "unknown key"},
      {"fourteen levels", [](json& d) { d["levels"].erase(14); }, "/levels", "has 15 levels, not 14"},
      {"two segments", [](json& d) { d["levels"][0]["segments"].erase(2); }, "/levels/0/segments",
       "level 0: a level has 3 to 6 segments, not 2"},
      {"seven segments", [](json& d) { d["levels"][9]["segments"].push_back({{"to", {40, 20}}}); }, "/levels/9/segments",
       "level 9: a level has 3 to 6 segments, not 7"},
      {"a diagonal", [](json& d) { d["levels"][1]["segments"][1]["to"] = {-36, 20}; }, "/levels/1/segments/1/to",
       "level 1: a segment runs along x or along z"},
      {"too short", [](json& d) { d["levels"][0]["segments"][0]["to"] = {0, -20}; }, "/levels/0/segments/0/to",
       "level 0: a segment is 24 m long; it must be 32 to 80 m"},
      {"straight back", [](json& d) { d["levels"][12]["segments"][0]["to"] = {0, -80}; }, "/levels/12/segments/0/to",
       "level 12: a segment turns straight back"},
      {"onto the start", [](json& d) { d["levels"][7]["segments"][3]["to"] = {-20, -50}; }, "/levels/7/segments/3/to",
       "level 7: segment 3 runs into the start segment"},
      {"onto an earlier segment", [](json& d) { d["levels"][13]["segments"].push_back({{"to", {12, 0}}}); },
       "/levels/13/segments/4/to", "level 13: segment 4 runs into segment 1"},
      {"off the open ground", [](json& d) { d["levels"][5]["segments"][4]["to"] = {4, 76}; }, "/levels/5/segments/4/to",
       "level 5: the road leaves the lot's open ground"},
      {"a reward in the bay", [](json& d) { d["levels"][0]["segments"][2]["reward"] = 1; }, "/levels/0/segments/2",
       "level 0: the last segment holds the bay"},
      {"no such reward", [](json& d) { d["levels"][0]["segments"][0]["reward"] = 4; }, "/levels/0/segments/0/reward",
       "expected"},
      {"hurdle past the last segment", [](json& d) { d["levels"][4]["hurdleSegment"] = 4; }, "/levels/4/hurdleSegment",
       "expected"},
      {"a crooked start", [](json& d) { d["start"]["to"] = {10, -44}; }, "/start/to", "a segment runs along x or along z"},
  };
  test::expectRefused(good, cases, "parking.json", [](const std::string& text, const std::string& file) {
    parseParkingCourse(text, file);
  });
}

// ---- the scene, built in this process ----------------------------------------

using test::eachBelow;

// How far along a level's path, start segment included, a ground point lies.
float alongPath(const ParkingCourse& c, const ParkingLevel& l, glm::vec3 p) {
  // Projects the point onto every segment and keeps the nearest, adding the lengths of the
  // segments before it. With segments of 40 and 50, a point 10 into the second and 2 to its side
  // is about 10.2 from the first but 2 from the second, so the answer is 40 + 10 = 50.
  std::vector<ParkingSegment> path{c.start};
  path.insert(path.end(), l.segments.begin(), l.segments.end());
  float best = 1e9f, at = 0.f, before = 0.f;
  for (const ParkingSegment& s : path) {
    const glm::vec3 a = s.at(0.f, 0.f);
    // The clamp keeps the foot of the projection on the segment; a point beyond an end is measured
    // to that end and not to the endless line.
    const float t = std::clamp(glm::dot(p - a, s.heading), 0.f, s.length);
    const glm::vec3 q = a + s.heading * t;
    const float off = glm::length(glm::vec2(p.x - q.x, p.z - q.z));
    // The margin makes ties go to the earlier segment, so rounding cannot switch between two that
    // are equally near.
    if (off < best - 1e-3f) {
      best = off;
      at = before + t;
    }
    before += s.length;
  }
  return at;
}

// Tests call start() first and then, where they need a drive, build(). A test may call start()
// several times; each call fetches scene and mgr anew, so pointers taken from the scene before
// must not be used after it.
struct ParkingScene : test::GameFixture {
  lw::Scene* scene = nullptr;
  GamemanagerDP* mgr = nullptr;
  ParkingCourse course = loadParkingCourse(kFile);

  void start(int level) {
    // The level number is a static that must be set before the scene starts, since the scene comes
    // up with that level in play.
    statics().LevelSelectionDp_LevelNo = level;
    scene = &rt.startScene("GamePlay");
    frames(3);
    mgr = dynamic_cast<GamemanagerDP*>(scene->manager());
    ASSERT_NE(mgr, nullptr);
  }
  // Picks `hurdle`, lays every segment and starts the drive.
  void build(int hurdle) {
    // The calls go through the manager's own steps in order: start point, hurdle type, driver,
    // then the roads, and the drive last. The hurdle type must be chosen before the segments are
    // laid.
    mgr->Startpointfunction(0);
    mgr->Hurdlesfunction(hurdle);
    mgr->mans(0);
    // One call to Levels() per segment; LevelRange holds the level's number of segments, so the
    // loop ends with the whole road laid.
    for (int k = 0; k < mgr->LevelRange[static_cast<std::size_t>(mgr->levelNo())]; ++k) mgr->Levels();
    mgr->LetsPlay();
    mgr->ShowDrivingControls();
    frames(2);
  }
  std::vector<lw::Collider*> listed() const { return test::listedVolumes(*scene); }
  lw::GameObject& car() const { return *mgr->vehicle(); }
  // Stands the car, at rest, on the ground under `o`.
  void putCarAt(const lw::GameObject& o) {
    // Only x and z come from `o`; the height is fixed. The velocity is cleared so that speed from
    // an earlier step does not carry the car out of the volume again. Its rotation is left alone.
    const glm::vec3 p = o.position();
    car().setPosition({p.x, 0.9f, p.z});
    car().require<lw::Rigidbody>().setVelocity(glm::vec3(0.f));
  }
};

TEST_F(ParkingScene, EveryListTheManagerReadsIsFilled) {
  start(3);
  const std::size_t n = course.levels.size();
  // The number of cars is taken from the vehicle file, so adding a vehicle there calls for an
  // entry in each of these lists too.
  const std::size_t vehicles = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json").size();
  ASSERT_EQ(mgr->levels.size(), n);
  // Fatal checks, because the loop below indexes these lists by level.
  for (const auto* list : {&mgr->endcam, &mgr->particals, &mgr->Finishpoint}) ASSERT_EQ(list->size(), n);
  ASSERT_EQ(mgr->Roads.size(), n);
  ASSERT_EQ(mgr->LevelRange.size(), n);
  for (const auto* list : {&mgr->Player, &mgr->rightindicator, &mgr->leftindicator}) EXPECT_EQ(list->size(), vehicles);
  EXPECT_TRUE(mgr->levels[3]->activeSelf());
  for (std::size_t k = 0; k < n; ++k) {
    SCOPED_TRACE("level " + std::to_string(k));
    const auto& roads = mgr->Roads[k].LevelRoad;
    ASSERT_EQ(static_cast<std::size_t>(mgr->LevelRange[k]), course.levels[k].segments.size());
    ASSERT_EQ(roads.size(), course.levels[k].segments.size());
    for (std::size_t j = 0; j < roads.size(); ++j) {
      EXPECT_EQ(roads[j]->parent(), mgr->levels[k]);
      // The last segment is there from the start; every hurdle waits to be picked.
      EXPECT_EQ(roads[j]->activeSelf(), j + 1 == roads.size());
      // Child 1 of a road piece holds the hurdles, and a hurdle's child index is its type number.
      // Reordering the children would change which hurdle a type picks.
      lw::GameObject& hurdles = roads[j]->child(1);
      ASSERT_EQ(hurdles.childCount(), kParkingHurdleTypes);
      for (int t = 0; t < kParkingHurdleTypes; ++t) EXPECT_FALSE(hurdles.child(t).activeSelf());
    }
    EXPECT_FALSE(mgr->Finishpoint[k]->activeSelf());
    EXPECT_FALSE(mgr->endcam[k]->activeSelf());
    EXPECT_NE(mgr->endcam[k]->get<lw::Camera>(), nullptr);
    bool bay = false;
    // The search must find the bay although the finish point is inactive at this stage.
    eachBelow(*mgr->Finishpoint[k], [&](lw::GameObject& o) { bay |= o.tag() == "complet"; });
    EXPECT_TRUE(bay);
  }
  ASSERT_GE(mgr->Startpoint.size(), 3u);
  ASSERT_EQ(mgr->Startpoints.size(), mgr->Startpoint.size());
  for (std::size_t s = 0; s < mgr->Startpoint.size(); ++s) {
    lw::GameObject& hurdles = mgr->Startpoint[s]->child(1);
    ASSERT_EQ(mgr->Startpoints[s].Hurdleprop.size(), 6u);
    // Hurdleprop must list the very objects under the start piece, in type order, not others that
    // look alike.
    for (int t = 0; t < 6; ++t) EXPECT_EQ(mgr->Startpoints[s].Hurdleprop[static_cast<std::size_t>(t)], &hurdles.child(t));
  }
  EXPECT_GE(mgr->Driverman.size(), 3u);
  // The working tow barrier, lift and platform are the level in play's, on its hurdle segment.
  const lw::GameObject* working = mgr->Roads[3].LevelRoad[static_cast<std::size_t>(course.levels[3].hurdleSegment)];
  for (lw::GameObject* o : {mgr->pull, mgr->pultriger, mgr->picker, mgr->cube2}) {
    ASSERT_NE(o, nullptr);
    bool under = false;
    // Climbs from the object to the root, so any depth below the hurdle segment counts.
    for (const lw::GameObject* p = o; p; p = p->parent()) under |= p == working;
    EXPECT_TRUE(under) << o->name();
  }
  ASSERT_EQ(mgr->doorbox.size(), course.levels[3].segments.size());
  for (lw::GameObject* d : mgr->doorbox) EXPECT_EQ(d->tag(), "door");
  ASSERT_NE(mgr->slid, nullptr);
  EXPECT_EQ(&mgr->slid->gameObject(), mgr->cube2);
  // Two equal looks would make a change of marker state impossible to see.
  EXPECT_NE(mgr->st1.color, mgr->st2.color);
  // Each car: one collider, the handler wired to the manager with its own celebration.
  for (lw::GameObject* c : mgr->Player) {
    SCOPED_TRACE(c->name());
    EXPECT_EQ(c->tag(), "Player");
    int colliders = 0;
    eachBelow(*c, [&](lw::GameObject& o) {
      // The cast to the base class counts colliders of any shape, on the car and on what hangs
      // below it.
      for (const auto& comp : o.components()) colliders += dynamic_cast<lw::Collider*>(comp.get()) ? 1 : 0;
    });
    EXPECT_EQ(colliders, 1);
    const PlayerDP* h = c->get<PlayerDP>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->game, mgr);
    ASSERT_NE(h->particals, nullptr);
    EXPECT_FALSE(h->particals->activeSelf());
  }
}

// What each hurdle type puts on a segment that a driver meets.
TEST_F(ParkingScene, EachHurdleTypeListsItsVolumesInPathOrderTheBayLast) {
  struct Case {
    int level, hurdle;
    std::set<std::string> tags;  // besides rewards and pick-ups
  };
  // Type 5 has no tags: its barrels are solid and not trigger volumes, so they stay out of the
  // list and are counted separately below.
  const Case cases[] = {
      {0, 0, {"pull"}},        {1, 1, {"carup"}},       {2, 2, {"slibox"}},
      {9, 3, {"door"}},        {10, 4, {"onetimefail"}}, {14, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " hurdle " + std::to_string(c.hurdle));
    start(c.level);
    build(c.hurdle);
    const ParkingLevel& l = course.levels[static_cast<std::size_t>(c.level)];
    const std::vector<lw::Collider*> zones = listed();
    ASSERT_FALSE(zones.empty());
    EXPECT_EQ(zones.back()->gameObject().tag(), "complet");
    std::set<std::string> hurdleTags;
    std::size_t hurdleZones = 0;
    float last = -1.f;
    for (lw::Collider* z : zones) {
      const std::string& tag = z->gameObject().tag();
      const float at = alongPath(course, l, z->gameObject().position());
      // Positions may step back by up to 1 m. `last` keeps the furthest one reached, so several
      // small steps back cannot add up unnoticed.
      EXPECT_GE(at, last - 1.f) << tag << " " << z->gameObject().name();
      last = std::max(last, at);
      // Finding "revard" at index 0 means the tag starts with it, whatever follows. These volumes
      // are left out of the hurdle counts only after their place in the order was checked.
      if (tag.rfind("revard", 0) == 0 || tag == "Chakpoint" || tag == "complet") continue;
      hurdleTags.insert(tag);
      ++hurdleZones;
    }
    EXPECT_EQ(hurdleTags, c.tags);
    // The single tow barrier, lift and platform; a gate on every segment; two markers on each.
    const std::size_t segs = l.segments.size();
    // Indexed by hurdle type. For a level of 6 segments, type 3 expects 6 gates and type 4 expects
    // 12 markers.
    const std::size_t want[] = {1, 1, 1, segs, 2 * segs, 0};
    EXPECT_EQ(hurdleZones, want[c.hurdle]);
    if (c.hurdle == 5) {
      std::size_t barrels = 0;
      eachBelow(*mgr->levels[static_cast<std::size_t>(c.level)], [&](lw::GameObject& o) {
        // The walk also visits barrels of hurdles that were not picked, so only those active in
        // the scene are counted.
        if (o.tag() != "levelfail" || !o.activeInHierarchy()) return;
        ++barrels;
        EXPECT_FALSE(o.require<lw::BoxCollider>().isTrigger);
      });
      EXPECT_EQ(barrels, 6 * segs);
    }
    // The markers start in their normal look.
    if (c.hurdle == 4) {
      for (lw::Collider* z : zones) {
        if (z->gameObject().tag() != "onetimefail") continue;
        EXPECT_EQ(z->gameObject().require<lw::MeshRenderer>().material.color, mgr->st1.color);
      }
    }
  }
}

TEST_F(ParkingScene, ThePlatformCarriesTheCarOverTheGapThenLetsItGo) {
  start(2);
  build(2);
  lw::GameObject& raft = *mgr->cube2;
  const glm::vec3 way = course.levels[2].segments[static_cast<std::size_t>(course.levels[2].hurdleSegment)].heading;
  putCarAt(raft);
  frames(3);
  // Once on the deck the car becomes a child of the platform and moves with it. `from` is taken
  // after this, so the distances below are the platform's travel.
  ASSERT_EQ(car().parent(), &raft);
  const glm::vec3 from = car().position();
  seconds(4.0);
  // Half way over, held on the deck.
  EXPECT_NEAR(glm::dot(car().position() - from, way), 0.5f * (kParkingGapLength - kParkingRaftLength), 0.6f);
  seconds(4.5);
  EXPECT_NE(car().parent(), &raft);
  // Being let go shows in two ways: the car is no longer the platform's child, and its drag is set
  // to the value used after the slide.
  EXPECT_FLOAT_EQ(car().require<lw::Rigidbody>().drag, PlayerDP::kAfterSlideDrag);
  EXPECT_NEAR(glm::dot(car().position() - from, way), kParkingGapLength - kParkingRaftLength, 0.6f);
  EXPECT_FLOAT_EQ(raft.require<PlatformSlide>().progress(), 1.f);
}

// A car driven into the water beside the platform is put back on a bank:
// the near one while the platform waits there, the far one once it has
// crossed; it never gets over by driving.
TEST_F(ParkingScene, TheWaterTurnsBackACarThatMissesTheDeck) {
  for (const bool crossedFirst : {false, true}) {
    SCOPED_TRACE(crossedFirst ? "after the crossing" : "before it");
    start(2);
    build(2);
    lw::GameObject& raft = *mgr->cube2;
    const ParkingLevel& l = course.levels[2];
    const glm::vec3 way = l.segments[static_cast<std::size_t>(l.hurdleSegment)].heading;
    // Up crossed with the heading gives the right-hand side: for a heading of +Z it is +X.
    const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), way));
    // Must be read before any crossing, while the platform still waits at the near bank. It is the
    // zero for `along` below, which would be meaningless if measured from a platform that has
    // moved.
    const glm::vec3 nearEdge = raft.position() - way * (kParkingRaftLength * 0.5f);
    if (crossedFirst) {
      putCarAt(raft);
      seconds(8.6);
      ASSERT_FLOAT_EQ(raft.require<PlatformSlide>().progress(), 1.f);
    }
    // Beside where the deck waits, heading over the water.
    car().setPosition(nearEdge - way * 3.f + side * 3.4f + glm::vec3(0.f, 0.9f, 0.f));
    car().setRotation(glm::angleAxis(std::atan2(way.x, way.z), glm::vec3(0, 1, 0)));
    car().require<lw::Rigidbody>().setVelocity(way * 7.f);
    frames(2);
    const WaterChannel* water = nullptr;
    // The channel is picked by the platform it is tied to, so that rescues by another channel in
    // the scene are not counted.
    for (const WaterChannel* w : scene->findComponents<WaterChannel>())
      if (w->platform == &raft.require<PlatformSlide>()) water = w;
    ASSERT_NE(water, nullptr);
    // The speed is set again every frame, so the car cannot simply slow down and stop in the
    // water. The limit of 150 frames makes a missing rescue fail the test below instead of looping
    // for ever.
    for (int k = 0; k < 150 && water->rescues() == 0; ++k) {
      car().require<lw::Rigidbody>().setVelocity(way * 7.f);
      frames(1);
    }
    ASSERT_EQ(water->rescues(), 1);
    // Distance past the near edge: negative is the near bank, more than the gap length is the far
    // one. The extra metre on both sides rules out a car left on the brink.
    const float along = glm::dot(car().position() - nearEdge, way);
    if (crossedFirst)
      EXPECT_GT(along, kParkingGapLength + 1.f);
    else
      EXPECT_LT(along, -1.f);
    EXPECT_LT(glm::length(car().require<lw::Rigidbody>().velocity()), 0.1f);
  }
}

TEST_F(ParkingScene, TheLiftHoldsTheCarAndTheTowBarrierOpensFourSecondsAfterTheCarArrives) {
  start(1);
  build(1);
  lw::GameObject* lift = nullptr;
  for (lw::Collider* z : listed())
    if (z->gameObject().tag() == "carup") lift = &z->gameObject();
  ASSERT_NE(lift, nullptr);
  putCarAt(*lift);
  frames(3);
  EXPECT_TRUE(mgr->picker->activeSelf());
  // A push does not move a held car.
  const glm::vec3 held = car().position();
  // At 8 m/s a free car would go up to 12 m in 1.5 s; held by the lift it must stay within 0.3 m.
  car().require<lw::Rigidbody>().setVelocity(course.levels[1].segments[0].heading * 8.f);
  seconds(1.5);
  EXPECT_LT(glm::length(car().position() - held), 0.3f);
  seconds(1.0);
  // The drag changes when the lift lets the car go, which by now, 2.5 s after the push, must have
  // happened.
  EXPECT_FLOAT_EQ(car().require<lw::Rigidbody>().drag, PlayerDP::kAfterLiftDrag);

  start(0);
  build(0);
  // The trigger volume is the last child of pultriger, so anything added below it must come before
  // that child.
  lw::GameObject& zone = mgr->pultriger->child(mgr->pultriger->childCount() - 1);
  ASSERT_EQ(zone.tag(), "pull");
  putCarAt(zone);
  frames(3);
  EXPECT_TRUE(mgr->pull->activeSelf());
  // 3.8 s after the barrier starts it must still be closed, and 0.3 s later, at 4.1 s, open: the
  // two checks bracket the four seconds.
  seconds(3.8);
  EXPECT_TRUE(mgr->pultriger->activeSelf());
  seconds(0.3);
  EXPECT_FALSE(mgr->pultriger->activeSelf());
}

TEST_F(ParkingScene, AKnockedPropRocksAndStandsUprightAgain) {
  start(2);
  build(0);
  Popp* prop = nullptr;
  // Props on road pieces that are not shown are skipped; of the active ones the last found is
  // used, as any will do.
  for (Popp* p : scene->findComponents<Popp>())
    if (p->isActiveAndEnabled()) prop = p;
  ASSERT_NE(prop, nullptr);
  auto& wobble = prop->gameObject().require<KnockWobble>();
  EXPECT_FALSE(wobble.animator->enabled());
  // Turning on the animator stands in for the knock, so no collision is needed.
  wobble.animator->setEnabled(true);
  float widest = 0.f;
  for (int f = 0; f < 60; ++f) {
    frames(1);
    // The prop swings both ways and may pass upright at the last frame, so the widest swing over
    // all 60 frames is kept.
    widest = std::max(widest, std::abs(wobble.swing()));
  }
  EXPECT_GT(widest, 10.f);
  wobble.animator->setEnabled(false);
  frames(1);
  EXPECT_EQ(wobble.swing(), 0.f);
  // The quaternion takes w first, so this is no rotation at all. The compare is exact: switching
  // the animator off must restore the pose, not let it fade out.
  EXPECT_EQ(wobble.body->localRotation(), glm::quat(1.f, 0.f, 0.f, 0.f));
}

// ---- the game binary on each level's script --------------------------------

using test::Played;

// Each script begins at the mode selection scene, so it also goes through the menus before it
// reaches a level.
Played lanewise(const test::TempDir& dir, const std::string& script) {
  return test::playTestScript(dir, "Modeselection", script);
}

class ParkingScript : public ::testing::TestWithParam<int> {};

TEST_P(ParkingScript, BuildsDrivesAndParksTheLevel) {
  const int n = GetParam();
  test::TempDir dir;
  // The level number picks the script and all the expected values: for 4 that is
  // parking_level_4.lws, Level4, a next level of 5 and PARKING_ONE=4.
  const Played r = lanewise(dir, "parking_level_" + std::to_string(n) + ".lws");
  test::expectLevelCompleted(r, "Level" + std::to_string(n), "Levelnok2", n + 1, "PARKING_ONE=" + std::to_string(n));
}

// The range leaves out its end, so this runs levels 0 to 14, the 15 the course must have. A new
// level needs both its script and a wider range.
INSTANTIATE_TEST_SUITE_P(Levels, ParkingScript, ::testing::Range(0, 15));

TEST(ParkingLostScript, ThreeStrikesLoseTheLevelAndTheBayPaysNothing) {
  test::TempDir dir;
  // Three strikes, each with its siren; the fourth is not one.
  test::expectLevelLost(lanewise(dir, "parking_level_4_lost.lws"), 3, 3, "Level4", "PARKING_ONE=4");
}

}  // namespace
