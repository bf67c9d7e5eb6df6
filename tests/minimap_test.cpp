// The round map: where the ground lands on it north-up and heading-up, and
// the kit behaviour that keeps its boards, route and car current.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/glm.hpp>

#include "engine/checked.hpp"
#include "engine/ui_map.hpp"
#include "kit/minimap.hpp"
#include "scenes/kit/minimap_roads.hpp"
#include "scenes/kit/route.hpp"
#include "grid_town.hpp"
#include "test_support.hpp"

namespace {

// Each row sets up a map 200 across, so 100 world units from the centre come out as 1, the rim.
// World z becomes map y: (0, 50) north-up gives 50 / 100 = 0.5 up. Nothing is clamped at the rim,
// so -300 gives -3.
TEST(UiMapTransform, PlacesWorldPointsNorthUpAndHeadingUp) {
  struct Case {
    const char* what;
    glm::vec2 centre;
    float heading;
    bool headingUp;
    glm::vec2 world;
    glm::vec2 onMap;
  } cases[] = {
      {"centre", {30, -40}, 0, false, {30, -40}, {0, 0}},
      {"north is up", {0, 0}, 0, false, {0, 50}, {0, 0.5f}},
      {"east is right", {0, 0}, 0, false, {50, 0}, {0.5f, 0}},
      {"on the rim", {0, 0}, 0, false, {-100, 0}, {-1, 0}},
      {"beyond the rim", {0, 0}, 0, false, {0, -300}, {0, -3}},
      {"from an offset centre", {100, -40}, 0, false, {110, -30}, {0.1f, 0.1f}},
      {"north-up ignores the heading", {0, 0}, 90, false, {0, 50}, {0, 0.5f}},
      {"facing east: ahead is up", {0, 0}, 90, true, {50, 0}, {0, 0.5f}},
      {"facing east: north is left", {0, 0}, 90, true, {0, 50}, {-0.5f, 0}},
      {"facing south: east is left", {0, 0}, 180, true, {50, 0}, {-0.5f, 0}},
      {"facing west: north is right", {0, 0}, -90, true, {0, 50}, {0.5f, 0}},
      {"facing north-east", {10, 10}, 45, true, {20, 20}, {0, 0.1414f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lw::UiMap m;
    m.span = 200.f;
    m.centre = c.centre;
    m.heading = c.heading;
    // With headingUp set, the offset is turned by the heading before it is scaled. In the
    // north-east row the offset (10, 10) is 14.14 long and lies along the 45 degree heading, so
    // all of it goes up: (0, 0.1414).
    m.headingUp = c.headingUp;
    const glm::vec2 p = m.toMap(c.world);
    EXPECT_NEAR(p.x, c.onMap.x, 1e-3f);
    EXPECT_NEAR(p.y, c.onMap.y, 1e-3f);
  }
}

// Heading-up, whatever the heading, the way ahead is up and the right of a
// car (as the courses place lanes) is on the right; north-up, the arrow
// shows the heading.
TEST(UiMapTransform, AgreesWithTheCoursesLeftAndRight) {
  // These headings fall in all four quadrants and on three of the axes, so a swapped sine and
  // cosine or a lost sign shows in at least one of them.
  for (float heading : {0.f, 30.f, 90.f, 135.f, 180.f, -60.f, -170.f}) {
    SCOPED_TRACE(heading);
    const glm::vec3 ahead{std::sin(glm::radians(heading)), 0.f, std::cos(glm::radians(heading))};
    // The remainder brings the difference into -180 to 180, so a yaw that differs from the heading
    // by a whole turn still counts as equal. The check is fatal because the rest relies on `ahead`
    // matching the heading.
    ASSERT_NEAR(std::remainder(kit::yawDegrees(ahead) - heading, 360.f), 0.f, 1e-3f);
    const glm::vec3 right = kit::rightOf(ahead);
    lw::UiMap m;
    m.heading = heading;
    m.headingUp = true;
    const glm::vec2 up = m.directionOnMap({ahead.x, ahead.z}), side = m.directionOnMap({right.x, right.z});
    EXPECT_NEAR(up.x, 0.f, 1e-4f);
    EXPECT_NEAR(up.y, 1.f, 1e-4f);
    EXPECT_NEAR(side.x, 1.f, 1e-4f);
    EXPECT_NEAR(side.y, 0.f, 1e-4f);
    EXPECT_NEAR(m.arrowDirection().y, 1.f, 1e-4f);
    m.headingUp = false;
    // North-up the arrow is the heading's own direction, (sin, cos) in map axes: heading 90 points
    // it at (1, 0), to the right.
    EXPECT_NEAR(m.arrowDirection().x, ahead.x, 1e-4f);
    EXPECT_NEAR(m.arrowDirection().y, ahead.z, 1e-4f);
  }
}

// The scene owns both components; the fixture keeps plain pointers to them, which are good only
// while the scene `f` lives. The Minimap writes to the UiMap, so the tests drive the first and
// read the second.
struct MinimapFixture : ::testing::Test {
  test::SceneFixture f;
  lw::UiMap* map = nullptr;
  kit::Minimap* minimap = nullptr;

  void SetUp() override {
    f.start([&](lw::Scene& s) {
      auto& o = s.create("Map");
      map = &o.add<lw::UiMap>();
      minimap = &o.add<kit::Minimap>();
      minimap->map = map;
    });
  }
  // The check is not fatal: for an unknown id the test is marked failed and goes on with the
  // value-initialised state.
  kit::BoardState state(int id) {
    kit::BoardState st{};
    EXPECT_TRUE(minimap->boardState(id, &st)) << id;
    return st;
  }
};

TEST_F(MinimapFixture, BoardsAreKeptByIdAndRestated) {
  minimap->setBoard(0, {1, 2}, kit::BoardState::Open);
  minimap->setBoard(1, {3, 4}, kit::BoardState::Locked);
  // Setting id 0 a second time replaces its position and state in place. The list stays at two
  // markers and board 0 keeps index 0, ahead of board 1.
  minimap->setBoard(0, {5, 6}, kit::BoardState::Done);
  ASSERT_EQ(map->markers.size(), 2u);
  EXPECT_EQ(state(0), kit::BoardState::Done);
  EXPECT_EQ(state(1), kit::BoardState::Locked);
  EXPECT_EQ(map->markers[0].position, glm::vec2(5, 6));
  EXPECT_EQ(map->markers[0].mark, lw::UiMapMark::Done);
  // A null out pointer is accepted here, with an id that was never set.
  EXPECT_FALSE(minimap->boardState(7, nullptr));
  EXPECT_THROW(minimap->setBoard(-1, {0, 0}, kit::BoardState::Open), lw::CheckedError);
  minimap->clearBoards();
  EXPECT_TRUE(map->markers.empty());
}

TEST_F(MinimapFixture, ARouteBringsItsFinishMarkAndTakesItAway) {
  minimap->setBoard(0, {0, 0}, kit::BoardState::Open);
  minimap->setRoute({{0, 0}, {0, 60}, {60, 60}});
  ASSERT_TRUE(minimap->hasRoute());
  // One board and the finish make two markers; the finish takes the last place in the list, at the
  // last point of the route.
  ASSERT_EQ(map->markers.size(), 2u);
  EXPECT_EQ(map->markers.back().mark, lw::UiMapMark::Finish);
  EXPECT_EQ(map->markers.back().position, glm::vec2(60, 60));
  // Boards added later still go under the finish; clearing boards keeps it.
  minimap->setBoard(1, {9, 9}, kit::BoardState::Locked);
  EXPECT_EQ(map->markers.back().mark, lw::UiMapMark::Finish);
  minimap->clearBoards();
  ASSERT_EQ(map->markers.size(), 1u);
  // A new route moves the one finish; a single point is no route.
  minimap->setRoute({{0, 0}, {-30, 0}});
  ASSERT_EQ(map->markers.size(), 1u);
  EXPECT_EQ(map->markers[0].position, glm::vec2(-30, 0));
  minimap->setRoute({{5, 5}});
  EXPECT_FALSE(minimap->hasRoute());
  EXPECT_TRUE(map->markers.empty());
}

TEST_F(MinimapFixture, TheRouteShownIsThePartAheadOfTheCar) {
  // An L of two 100-long legs, so progress runs from 0 to 200 with the corner at 100.
  const std::vector<glm::vec2> route = {{0, 0}, {0, 100}, {100, 100}};
  minimap->setRoute(route);
  EXPECT_EQ(map->route, route);
  struct Step {
    const char* what;
    glm::vec2 car;
    float progress;
    std::vector<glm::vec2> shown;
  } steps[] = {
      {"on the lane", {2, 30}, 30, {{0, 30}, {0, 100}, {100, 100}}},
      {"backing up keeps it", {2, 10}, 30, {{0, 30}, {0, 100}, {100, 100}}},
      {"far off the road keeps it", {50, 50}, 30, {{0, 30}, {0, 100}, {100, 100}}},
      {"beyond reach keeps it", {40, 98}, 30, {{0, 30}, {0, 100}, {100, 100}}},
      {"round the corner", {2, 80}, 80, {{0, 80}, {0, 100}, {100, 100}}},
      {"past the corner", {30, 98}, 130, {{30, 100}, {100, 100}}},
      {"on along the road", {80, 98}, 180, {{80, 100}, {100, 100}}},
      {"at the end", {100, 98}, 200, {{100, 100}, {100, 100}}},
  };
  // The rows share one minimap and must run in this order, since each starts from the progress the
  // row before it left. At (40, 98) the car is only 2 off the road, but that spot is 140 along,
  // 110 past the 30 reached, so progress holds. At (30, 98) after reaching 80 it moves on to 100 +
  // 30 = 130.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    minimap->follow(st.car, 0.f);
    // The centre follows the car on every call, also when the progress does not move.
    EXPECT_EQ(map->centre, st.car);
    EXPECT_NEAR(minimap->routeProgress(), st.progress, 1e-3f);
    // At the very end two equal points remain, not one, so the shown route still has a start and
    // an end.
    ASSERT_EQ(map->route.size(), st.shown.size());
    for (std::size_t i = 0; i < st.shown.size(); ++i) {
      EXPECT_NEAR(map->route[i].x, st.shown[i].x, 1e-3f);
      EXPECT_NEAR(map->route[i].y, st.shown[i].y, 1e-3f);
    }
  }
  // A new route starts again from its beginning.
  minimap->setRoute(route);
  EXPECT_EQ(minimap->routeProgress(), 0.f);
  EXPECT_EQ(map->route, route);
}

// Repeated points make no zero-length steps on the way to the end.
TEST_F(MinimapFixture, RepeatedRoutePointsAreHarmless) {
  // Both ends hold a segment of length 0, where finding the nearest place by dividing by the
  // length would give NaN. The finite check looks at every shown point, not only at the cut one.
  minimap->setRoute({{0, 0}, {0, 0}, {0, 50}, {0, 50}});
  for (float z : {0.f, 25.f, 50.f}) {
    minimap->follow({1.f, z}, 0.f);
    for (glm::vec2 p : map->route) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << z;
    EXPECT_NEAR(map->route.front().y, z, 1e-3f);
  }
  EXPECT_EQ(map->route.back(), glm::vec2(0, 50));
}

// Out and back along one road: the way back is not taken for the way out.
TEST_F(MinimapFixture, ARouteThatDoublesBackIsNotCutShort) {
  // The legs are 4 apart: the car at x = 1 is 1 from the way out and 3 from the way back, which
  // runs from 84 to 164 along the route. A jump to the way back would drop most of the route.
  minimap->setRoute({{0, 0}, {0, 40}, {0, 80}, {4, 80}, {4, 0}});
  for (float z = 0.f; z <= 80.f; z += 1.f) minimap->follow({1.f, z}, 0.f);
  // At (1, 80) the car stands on the short link, 81 along, while the end of the way out is 80; the
  // tolerance admits both.
  EXPECT_NEAR(minimap->routeProgress(), 80.f, 1.f);
  // The cut point, (4, 80) and (4, 0) must at least be left.
  EXPECT_GE(map->route.size(), 3u);
  EXPECT_EQ(map->route.back(), glm::vec2(4, 0));
}

TEST_F(MinimapFixture, TheButtonTogglesHeadingUp) {
  // The toggle is reached by its name as a string, so renaming the method without its registered
  // name would break this call.
  minimap->call("toggleHeadingUp");
  EXPECT_TRUE(map->headingUp);
  minimap->call("toggleHeadingUp");
  EXPECT_FALSE(map->headingUp);
}

TEST(MinimapRoads, AreTheTownsCentreLinesOnTheGround) {
  const TownLayout town = test::gridTown({-60.f, 0.f, 60.f}, 150.f);
  const auto lines = kit::minimapRoads(town);
  // Lines match roads by index, in the same order and number; the points likewise, with height
  // dropped so that x and z become the map's two axes.
  ASSERT_EQ(lines.size(), town.roads.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_FLOAT_EQ(lines[i].width, town.roads[i].width);
    ASSERT_EQ(lines[i].points.size(), town.roads[i].centreline.size());
    for (std::size_t k = 0; k < lines[i].points.size(); ++k)
      EXPECT_EQ(lines[i].points[k], glm::vec2(town.roads[i].centreline[k].x, town.roads[i].centreline[k].z));
  }
}

}  // namespace
