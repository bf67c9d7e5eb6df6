// The course kit: routes along the town's road grid, road signs laid on
// meshes from the UI's own art, lettering in strokes, the speed-limit signs
// the rules can ask for, the cars a course spawns and the screens every
// course includes.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <set>
#include <tuple>
#include <string>

#include "engine/physics/rigidbody.hpp"
#include "engine/render/mesh_pen.hpp"
#include "engine/render/pictures.hpp"
#include "engine/render/stroke_font.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/waypoint_follower.hpp"
#include "kit/driving_hud.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/signs.hpp"
#include "scenes/ui_layout.hpp"
#include "tests/grid_town.hpp"
#include "tests/test_support.hpp"

namespace {

// Compares by the length of the difference, so the error over all three axes together must stay
// under 1e-4. The failure message prints only `a`, so pass the computed value first and the
// expected one second.
void expectNear(glm::vec3 a, glm::vec3 b, const std::string& what) {
  EXPECT_LT(glm::length(a - b), 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

// ---- routes

TEST(CourseRoute, PosesFollowTheCentreLineWithTheLaneToTheRight) {
  // Points are (x, z) on the ground. The legs measure 100, 60 and 60 m, which gives the 220.
  const kit::Route r({{0, -100}, {0, 0}, {60, 0}, {60, -60}});
  EXPECT_FLOAT_EQ(r.length(), 220.f);
  struct Case {
    float s, lateral;
    glm::vec3 position, heading;
  } cases[] = {
      {50.f, 0.f, {0, 0, -50}, {0, 0, 1}},
      {50.f, 2.f, {2, 0, -50}, {0, 0, 1}},
      {130.f, 2.f, {30, 0, -2}, {1, 0, 0}},
      {100.f, 0.f, {0, 0, 0}, {0, 0, 1}},      // a corner belongs to the way in
      {250.f, 0.f, {60, 0, -60}, {0, 0, -1}},  // past the end: the end
  };
  for (const Case& c : cases) {
    // At s = 130 the first leg uses up 100 m and 30 m remain along +x. Right of a +x heading is
    // -z, so a lateral of 2 gives (30, 0, -2), while on the first leg, heading +z, the same
    // lateral moves the point to x = 2.
    const RoutePose p = r.pose(c.s, c.lateral);
    expectNear(p.position, c.position, "at " + std::to_string(c.s));
    expectNear(p.heading, c.heading, "heading at " + std::to_string(c.s));
  }
  // The index counts route points from zero, so point 2 is reached after the first two legs, 100 +
  // 60 m.
  EXPECT_FLOAT_EQ(r.distanceTo(2), 160.f);
}

TEST(CourseRoute, TellsHowItTurnsAtEachPoint) {
  struct Case {
    std::vector<glm::vec2> points;
    kit::RouteTurn turn;
  } cases[] = {
      {{{0, -100}, {0, 0}, {60, 0}}, kit::RouteTurn::Right},
      {{{0, -100}, {0, 0}, {-60, 0}}, kit::RouteTurn::Left},
      {{{0, -100}, {0, 0}, {0, -50}}, kit::RouteTurn::Reverse},
      {{{0, -100}, {0, 0}, {0, 60}}, kit::RouteTurn::Straight},
  };
  // Each route comes up to point 1 heading +z, where +x is to the right, so a next point at x = 60
  // is a right turn and one at x = -60 a left.
  for (const Case& c : cases) EXPECT_EQ(kit::Route(c.points).turnAt(1), c.turn) << kit::turnName(c.turn);
}

TEST(CourseRoute, LanePathsRoundCornersAndEndShortOfOnesTheyCannotFinish) {
  const kit::Route r({{0, -100}, {0, 0}, {60, 0}});
  // Runs from 20 m to 150 m along the route, 2 m right of the centre line and 0.5 m up. The last
  // value is how far from a corner the curve starts, here 6 m, so the straight part ends at s =
  // 94.
  const std::vector<glm::vec3> path = r.lanePath(20.f, 150.f, 2.f, 0.5f, 6.f);
  expectNear(path.front(), r.pose(20.f, 2.f).position + glm::vec3(0, 0.5f, 0), "start");
  expectNear(path.back(), r.pose(150.f, 2.f).position + glm::vec3(0, 0.5f, 0), "end");
  float nearest = 1e9f;
  // The start, the corner's curve and the end.
  EXPECT_EQ(path.size(), 17u);
  for (std::size_t i = 0; i < path.size(); ++i) {
    EXPECT_FLOAT_EQ(path[i].y, 0.5f);
    // Where the two lanes meet, the path cuts the corner.
    nearest = std::min(nearest, glm::length(glm::vec2(path[i].x - 2.f, path[i].z + 2.f)));
    // The first and last steps are long straights, from s = 20 to the curve and from the curve to
    // s = 150, so only the steps between them are held to 1.5 m.
    if (i > 1 && i + 1 < path.size()) {
      EXPECT_LT(glm::length(path[i] - path[i - 1]), 1.5f) << "the curve jumps at " << i;
    }
  }
  // The two lanes meet at x = 2, z = -2. A straight cut from (2, -6) to (6, -2) would stay about
  // 2.8 m away and fail here, and a path through the meeting point itself would fail the lower
  // bound.
  EXPECT_LT(nearest, 2.f);
  EXPECT_GT(nearest, 0.3f);
  // The corner is at s = 100 and this path ends only 2 m past it, less than the 6 m the curve
  // needs. It therefore stops at 100 - 6 = 94 instead of ending part way round.
  const std::vector<glm::vec3> shortOfCorner = r.lanePath(20.f, 102.f, 2.f, 0.f, 6.f);
  expectNear(shortOfCorner.back(), r.pose(94.f, 2.f).position, "stops before the corner");
}

TEST(CourseRoadGrid, AnswersWhereTheRoadsAre) {
  // Roads run both ways at -60, 0 and 60, so they cross at nine points.
  const TownLayout town = test::gridTown({-60.f, 0.f, 60.f}, 100.f);
  const kit::RoadGrid g(town);
  EXPECT_TRUE(g.alongOneRoad({0, -60}, {0, 60}));
  EXPECT_TRUE(g.alongOneRoad({0, -60}, {60, -60}));
  EXPECT_FALSE(g.alongOneRoad({0, -60}, {60, 0}));
  // Both ends lie on roads, but on two different east-west ones, and no road runs along x = 30 to
  // join them.
  EXPECT_FALSE(g.alongOneRoad({30, -60}, {30, 0}));
  EXPECT_TRUE(g.isJunction({60, 0}));
  EXPECT_FALSE(g.isJunction({60, 10}));
  // Halfway between two cross roads only the road along x = 0 counts, so this pair puts its edge
  // between 3.9 and 4.1 m from the centre line.
  EXPECT_TRUE(g.onAsphalt({3.9f, 30}));
  EXPECT_FALSE(g.onAsphalt({4.1f, 30}));
  EXPECT_TRUE(g.northSouthAt({0, 30}));
  EXPECT_FALSE(g.northSouthAt({30, 0}));
  // The margin of 1 m widens the junction on both axes: 4.5 is inside on each, but 5.5 on x alone
  // is enough to be outside.
  EXPECT_TRUE(g.inJunction({4.5f, 0, 4.5f}, 1.f));
  EXPECT_FALSE(g.inJunction({5.5f, 0, 0}, 1.f));
  // The car is 2 m off the centre line, in its lane, yet the answer is the centre of the junction.
  const auto ahead = g.junctionAhead({2, 0, -50}, {0, 0, 1}, 6.f, 3.f);
  ASSERT_TRUE(ahead);
  expectNear(*ahead, {0, 0, 0}, "next junction");
  // The junction at z = 0 is only 3 m ahead, too near to count, so the one at z = 60 is returned.
  expectNear(g.junctionAhead({2, 0, -3}, {0, 0, 1}, 6.f, 3.f).value(), {0, 0, 60}, "the one after a near one");
  // The last road across is at z = 60, already behind a car at z = 70, so the result is empty.
  EXPECT_FALSE(g.junctionAhead({2, 0, 70}, {0, 0, 1}, 6.f, 3.f));
}

// ---- signs on meshes

TEST(SignFaces, EveryRoadSignLiesOnItsFaceAndFacesOut) {
  const glm::vec3 origin{10.f, 2.f, 5.f};
  // Moved and turned away from the identity, so a face that ignored its frame would fail. The
  // quarter turn about +Y takes the frame's +z, the way the sign faces, to world +x.
  const glm::mat4 frame = glm::rotate(glm::translate(glm::mat4(1.f), origin), glm::radians(90.f), glm::vec3(0, 1, 0));
  const glm::vec3 normal = glm::normalize(glm::vec3(frame[2]));
  int signs = 0;
  for (const std::string& name : lw::pictureNames()) {
    if (name.rfind("sign_", 0) != 0) continue;
    SCOPED_TRACE(name);
    ++signs;
    lw::MeshData m;
    kit::pictureFace(m, frame, name, 0.9f);
    // Without this an empty mesh would pass, since the loops below would have nothing to check.
    ASSERT_FALSE(m.indices.empty());
    for (const lw::MeshVertex& v : m.vertices) {
      const glm::vec3 d = v.position - origin;
      // Distance in front of the sign's plane. The lower bound keeps the art clear of that plane
      // and the upper one stops the layers from standing out too far.
      const float depth = glm::dot(d, normal);
      ASSERT_GT(depth, 0.015f);
      ASSERT_LT(depth, 0.25f);
      // Half of the 0.9 size times the square root of 2 is the half diagonal, about 0.64, so the
      // corners of a square sign still fit.
      ASSERT_LE(glm::length(d - normal * depth), 0.45f * 1.4143f + 1e-3f);
      ASSERT_LT(glm::length(v.normal - normal), 1e-4f);
    }
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const glm::vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                      c = m.vertices[m.indices[t + 2]].position;
      // The cross product follows the winding of the corners. It must agree with the normal,
      // because correct vertex normals alone would not show a triangle wound the wrong way.
      ASSERT_GT(glm::dot(glm::cross(b - a, c - a), normal), 0.f) << "triangle " << t / 3 << " faces away";
    }
  }
  // Guards the name filter: if no picture began with the prefix, the loop would check nothing and
  // still pass.
  EXPECT_GE(signs, 13);
}

TEST(SignFaces, TheStopSignHasTheUisColours) {
  lw::MeshData m;
  kit::pictureFace(m, glm::mat4(1.f), "sign_stop", 1.f);
  std::set<std::tuple<int, int, int>> colours;
  // Rounding back to whole 0 to 255 values allows an exact comparison, and the set drops repeats,
  // so a stray third colour fails the test.
  for (const lw::MeshVertex& v : m.vertices)
    colours.insert({int(std::lround(v.color.r * 255.f)), int(std::lround(v.color.g * 255.f)), int(std::lround(v.color.b * 255.f))});
  const std::set<std::tuple<int, int, int>> want = {{206, 32, 41}, {255, 255, 255}};
  EXPECT_EQ(colours, want);
}

// Seen from in front, a right-turn arrow points right: facing +z in this
// engine's left-handed world, the viewer's right is the frame's -x.
TEST(SignFaces, ArrowsPointTheWayTheUiDrawsThem) {
  lw::MeshData m;
  kit::pictureFace(m, glm::mat4(1.f), "sign_turn_right", 1.f);
  auto whiteNear = [&](glm::vec2 at) {
    for (const lw::MeshVertex& v : m.vertices)
      if (v.color.b > 0.9f && v.color.r > 0.9f && glm::length(glm::vec2(v.position) - at) < 0.05f) return true;
    return false;
  };
  EXPECT_TRUE(whiteNear({-0.32f, 0.1f})) << "the arrow's tip";
  // The mirrored spot must not be white, or an arrow drawn the wrong way round could pass.
  EXPECT_FALSE(whiteNear({0.32f, 0.1f}));
}

TEST(SignFaces, LaterShapesLieInFrontAndTranslucentOnesAreLeftOut) {
  lw::MeshData m;
  lw::MeshCanvas canvas(m, glm::mat4(1.f));
  canvas.disc({0.f, 0.f}, 1.f, lw::rgba(255, 0, 0));
  canvas.disc({0.f, 0.f}, 0.5f, lw::rgba(0, 0, 255));
  canvas.disc({0.f, 0.f}, 0.8f, lw::rgba(0, 255, 0, 100));
  canvas.box({-0.1f, -0.1f}, {0.1f, 0.1f}, lw::rgba(255, 255, 255), 0.f);
  std::map<std::tuple<float, float, float>, float> depthOf;
  // Vertices of one colour share a key, so each shape leaves one depth. The size is checked before
  // the lookups below because operator[] would quietly add a zero for a missing colour.
  for (const lw::MeshVertex& v : m.vertices) depthOf[{v.color.r, v.color.g, v.color.b}] = v.position.z;
  ASSERT_EQ(depthOf.size(), 3u) << "the translucent green disc was drawn";
  const float red = depthOf[{1.f, 0.f, 0.f}], blue = depthOf[{0.f, 0.f, 1.f}], white = depthOf[{1.f, 1.f, 1.f}];
  EXPECT_FLOAT_EQ(red, lw::MeshCanvas::kFirstLayer);
  EXPECT_FLOAT_EQ(blue, lw::MeshCanvas::kFirstLayer + lw::MeshCanvas::kLayerStep);
  // White is the fourth shape asked for but sits two steps up, not three: the translucent disc
  // takes no layer.
  EXPECT_FLOAT_EQ(white, lw::MeshCanvas::kFirstLayer + 2.f * lw::MeshCanvas::kLayerStep);
}

// ---- lettering

TEST(StrokeLettering, CapitalsAndDigitsStayInTheirBoxes) {
  std::string all;
  for (char c = 'A'; c <= 'Z'; ++c) all += c;
  for (char c = '0'; c <= '9'; ++c) all += c;
  for (char c : all) {
    const lw::StrokeGlyph* g = lw::strokeGlyph(c);
    ASSERT_NE(g, nullptr) << c;
    // Both cases must give the very same glyph, compared by pointer. Digits are unchanged by
    // tolower and simply match themselves.
    EXPECT_EQ(lw::strokeGlyph(static_cast<char>(std::tolower(c))), g) << c;
    for (const auto& stroke : g->strokes)
      for (glm::vec2 p : stroke) {
        EXPECT_GE(p.x, -0.01f) << c;
        EXPECT_LE(p.x, g->width + 0.01f) << c;
        EXPECT_GE(p.y, -0.01f) << c;
        EXPECT_LE(p.y, 1.01f) << c;
      }
  }
  EXPECT_EQ(lw::strokeGlyph('#'), nullptr);
  EXPECT_GT(lw::strokeTextWidth("STOP", 0.1f), lw::strokeTextWidth("STO", 0.1f));
}

TEST(StrokeLettering, TextIsCentredWhereItIsAsked) {
  for (const char* word : {"STOP", "50", "TEST", "1"}) {
    lw::MeshData m;
    lw::MeshCanvas canvas(m, glm::mat4(1.f));
    canvas.text({0.f, 0.f}, 1.f, lw::rgba(255, 255, 255), word, true);
    ASSERT_FALSE(m.vertices.empty()) << word;
    glm::vec2 lo{1e9f}, hi{-1e9f};
    for (const lw::MeshVertex& v : m.vertices) {
      lo = glm::min(lo, glm::vec2(v.position));
      hi = glm::max(hi, glm::vec2(v.position));
    }
    // The sum of the two edges is twice the centre, so 0.02 allows the drawn strokes to sit 0.01
    // off. It measures the ink itself, which matters for a narrow character such as 1.
    EXPECT_NEAR(lo.x + hi.x, 0.f, 0.02f) << word;
    EXPECT_NEAR(lo.y + hi.y, 0.f, 0.02f) << word;
    // Capitals are 0.7 high and the stroke width adds 17 percent, about 0.82 in all.
    EXPECT_NEAR(hi.y - lo.y, 0.7f * 1.17f, 0.03f) << word << ": capitals 0.7 of the size, with the strokes";
  }
}

// ---- speed limits

TEST(SpeedLimitSigns, ThereIsASignForEveryMultipleOfFive) {
  // Starts below 10 and runs beyond 130 so that both ends of the range are tested, as well as the
  // speeds between multiples of five.
  for (int kmh = 0; kmh <= 140; ++kmh) {
    const std::string name = lw::speedLimitPicture(kmh);
    const bool listed = std::find(lw::pictureNames().begin(), lw::pictureNames().end(), name) != lw::pictureNames().end();
    const bool sign = kmh >= 10 && kmh <= 130 && kmh % 5 == 0;
    EXPECT_EQ(lw::isSpeedLimitSign(kmh), sign) << kmh;
    EXPECT_EQ(listed, sign) << kmh;
    // An aspect of zero means there is no such picture. The predicate, the list of names and the
    // aspect must agree at each speed.
    EXPECT_EQ(lw::pictureAspect(name) > 0.f, sign) << kmh;
  }
  // No number, a leading zero, a trailing letter and a minus sign: a lenient number parser could
  // accept some of these.
  for (const char* bad : {"sign_speed", "sign_speed050", "sign_speed5x", "sign_speed-50"})
    EXPECT_EQ(lw::pictureAspect(bad), 0.f) << bad;
}

// ---- cars

std::vector<lw::VehicleSpec> garageSpecs() { return lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json"); }

TEST(CourseCars, ASetHasACarPerSpecNamedPlacedAndDressedBeforeTheNextIsMade) {
  test::SceneFixture f;
  const auto specs = garageSpecs();
  ASSERT_GE(specs.size(), 3u);
  std::vector<lw::VehicleController*> cars;
  std::vector<std::string> dressed;
  f.start([&](lw::Scene& s) {
    auto& fleet = s.create("fleet");
    cars = kit::spawnCarSet(
        s, specs, fleet, "car[{}]",
        [](std::size_t i) { return kit::CarPose{{4.f * static_cast<float>(i), 1.f, 0.f}, kit::facing({1.f, 0.f, 0.f})}; },
        [](std::size_t i) { return i == 1; },
        [&](lw::VehicleController& v, std::size_t i) {
          // Placed already, and the next car not made yet.
          EXPECT_FLOAT_EQ(v.gameObject().position().x, 4.f * static_cast<float>(i));
          // Holds only if a car is dressed before the next is spawned. Making all the cars first
          // and dressing them afterwards would fail here.
          EXPECT_EQ(s.find("car[" + std::to_string(i + 1) + "]"), nullptr);
          dressed.push_back(v.gameObject().name());
        });
  });
  ASSERT_EQ(cars.size(), specs.size());
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const lw::GameObject& o = cars[i]->gameObject();
    EXPECT_EQ(o.name(), "car[" + std::to_string(i) + "]");
    EXPECT_EQ(dressed[i], o.name());
    EXPECT_EQ(o.parent(), f.scene->find("fleet"));
    // Checked both ways: car 1 carries the player's tag and the others must not.
    EXPECT_EQ(o.tag() == "Player", i == 1) << i;
    EXPECT_EQ(cars[i]->spec.name, specs[i].name);
    EXPECT_GT(glm::dot(o.forward(), glm::vec3(1.f, 0.f, 0.f)), 0.999f) << i;
  }
}

TEST(CourseCars, APathCarDrivesItsPathAtItsSpeedWhateverPhysicsDoes) {
  test::SceneFixture f;
  const lw::VehicleSpec spec = garageSpecs().front();
  const float h = kit::rideHeight(spec);
  EXPECT_GT(h, 0.f);
  lw::WaypointFollower* follow = nullptr;
  f.start([&](lw::Scene& s) {
    // No ground: only the follower holds it up.
    follow = &kit::pathCar(s, spec, "traffic", s.create("road"), {{0.f, h, 0.f}, kit::facing({0.f, 0.f, 1.f})},
                           {{0.f, h, 20.f}, {10.f, h, 20.f}}, 10.f);
  });
  lw::GameObject& car = follow->gameObject();
  const auto& v = car.require<lw::VehicleController>();
  EXPECT_TRUE(v.engineRunning());
  // A kinematic body is not moved by gravity. With no ground in this scene, a dynamic one would
  // fall and fail the height check below.
  EXPECT_TRUE(car.require<lw::Rigidbody>().isKinematic);
  EXPECT_NE(car.tag(), "Player");
  f.seconds(1.0);
  // One second at 10 m/s covers half of the 20 m first leg.
  EXPECT_NEAR(car.position().z, 10.f, 0.3f);
  EXPECT_NEAR(car.position().y, h, 1e-3f);
  // The path is 20 + 10 = 30 m, three seconds of driving. At 3.5 s the car must have stopped on
  // the last point, still facing along the final leg.
  f.seconds(2.5);
  EXPECT_TRUE(follow->finished());
  EXPECT_LT(glm::length(car.position() - glm::vec3(10.f, h, 20.f)), 1e-3f);
  EXPECT_GT(glm::dot(car.forward(), glm::vec3(1.f, 0.f, 0.f)), 0.99f);
}

// ---- shared screens

// A course's manager as the pause panel sees it.
class CourseStub : public lw::Behaviour {
  LW_BEHAVIOUR(CourseStub)
 public:
  // What the panel asked for, in order, with any argument after a space.
  std::vector<std::string> calls;

 protected:
  void declareActions(lw::ActionTable& t) override {
    t.add("resume", [this] { calls.push_back("resume"); });
    t.addText("loadGame", [this](const std::string& scene) { calls.push_back("loadGame " + scene); });
  }
};

TEST(SharedScreens, ThePausePanelGoesWhereItsCourseSays) {
  const struct {
    const char* button;
    std::string call;
  } cases[] = {{"resumeButton", "resume"}, {"restartButton", "loadGame Parking_One"}, {"pauseHomeButton", "loadGame MainManu"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // A new scene for each button, because a click closes the panel and would leave its call in
    // the stub's list.
    test::SceneFixture f;
    CourseStub* course = nullptr;
    f.start([&](lw::Scene& s) {
      UiLayout ui(s, "Canvas");
      // Set before the build, which has to find the included pause panel.
      ui.setScreenDir(std::filesystem::path(LANEWISE_ASSET_DIR) / "screens");
      ui.build(R"({ "nodes": [{ "include": "pause_panel",
                                "vars": { "restartScene": "Parking_One", "homeScene": "MainManu" } }] })",
               "course hud");
      course = &s.create("course").add<CourseStub>();
      ui.connect({{"", course}, {"hud", &ui.canvas().add<DrivingHud>()}});
    });
    lw::GameObject& panel = f.scene->require("pausePanel");
    EXPECT_FALSE(panel.activeSelf());
    // The panel starts hidden, so it is opened by hand before its button is clicked.
    panel.setActive(true);
    ASSERT_TRUE(f.scene->require(c.button).require<lw::UiButton>().click());
    EXPECT_FALSE(panel.activeSelf());
    // Compares the whole list, so a second call or a wrong scene fails. The scene names must be
    // the ones passed as vars to the include.
    EXPECT_EQ(course->calls, std::vector<std::string>{c.call});
  }
}

}  // namespace
