// The town holds the car: props it cannot drive through, an edge it cannot
// leave, and a reset that puts a lost or tipped car back on a road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/automation/runner.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "kit/car_recovery.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/town.hpp"
#include "tests/test_support.hpp"

namespace {

constexpr float kPi = 3.14159265f;

glm::quat yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

float headingOf(const lw::GameObject& o) {
  const glm::vec3 f = o.rotation() * glm::vec3(0, 0, 1);
  return std::atan2(f.x, f.z);
}

// An axis-aligned box of the merged prop solids.
struct Box {
  glm::vec3 lo, hi;
  glm::vec3 size() const { return hi - lo; }
  glm::vec3 centre() const { return (lo + hi) * 0.5f; }
};

// The shipped town with the player's car from the kit, and the script
// commands to move and ask about it.
struct TownDrive : test::SceneFixture {
  std::vector<lw::VehicleSpec> specs = lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json");
  TownLayout town;
  lw::VehicleController* car = nullptr;
  std::string out, err;
  lw::ScriptRunner runner{rt, [this](const std::string& l) { out += l + "\n"; },
                          [this](const std::string& l) { err += l + "\n"; }};

  TownDrive() {
    start([&](lw::Scene& s) {
      town = buildTown(s, s.create("town"), std::string(LANEWISE_ASSET_DIR) + "/town.json");
      car = kit::spawnCarSet(
                s, {specs.at(0)}, s.create("cars"), "car{}",
                [](std::size_t) { return kit::CarPose{{2.f, 1.f, -30.f}}; }, [](std::size_t) { return true; })
                .front();
    });
    lw::registerVehicleCommands(runner);
    car->setEngineRunning(true);
    seconds(0.5);
  }
  int run(const std::string& script) {
    std::istringstream in(script);
    return runner.runScript(in);
  }
  lw::GameObject& body() const { return car->gameObject(); }
  kit::CarRecovery& recovery() const { return body().require<kit::CarRecovery>(); }
  void place(glm::vec3 at, float headingDeg) {
    body().setRotation(yaw(headingDeg));
    body().setPosition(at);
    car->body()->setVelocity(glm::vec3(0.f));
    car->body()->setAngularVelocity(glm::vec3(0.f));
  }
  void drive(float throttle, float steer = 0.f) {
    lw::VehicleController::scriptedInput() = lw::DriveCommand{throttle, steer, 0.f, false};
  }
  ~TownDrive() { lw::VehicleController::scriptedInput().reset(); }

  std::vector<Box> propBoxes() const {
    const auto& m = *scene->require("StreetSolids").require<lw::MeshCollider>().mesh();
    std::vector<Box> boxes;
    for (std::size_t i = 0; i + 8 <= m.vertices.size(); i += 8) {
      Box b{m.vertices[i], m.vertices[i]};
      for (std::size_t k = i; k < i + 8; ++k) {
        b.lo = glm::min(b.lo, m.vertices[k]);
        b.hi = glm::max(b.hi, m.vertices[k]);
      }
      boxes.push_back(b);
    }
    return boxes;
  }
  bool onLane(glm::vec3 p) const { return kit::RoadGrid(town).onAsphalt({p.x, p.z}); }
};

// A prop solid standing beside High Street (x = 0) on its east side, away
// from the junctions, picked by its footprint and height.
std::optional<Box> besideHighStreet(const std::vector<Box>& boxes, float minWidth, float maxWidth, float minHeight,
                                    float maxHeight, float lateralLo, float lateralHi) {
  for (const Box& b : boxes) {
    const glm::vec3 c = b.centre(), s = b.size();
    const float zIn = std::fmod(std::abs(c.z), 60.f);
    if (c.x < lateralLo || c.x > lateralHi || zIn < 15.f || zIn > 45.f || std::abs(c.z) > 110.f) continue;
    if (std::min(s.x, s.z) < minWidth || std::max(s.x, s.z) > maxWidth || s.y < minHeight || s.y > maxHeight) continue;
    if (b.lo.y > 0.5f) continue;
    return b;
  }
  return std::nullopt;
}

TEST(SolidWorld, ACarDrivenIntoAPropStopsAtIt) {
  struct Case {
    const char* what;
    float minWidth, maxWidth, minHeight, maxHeight, lateralLo, lateralHi;
  } cases[] = {
      {"tree", 0.3f, 0.5f, 2.4f, 3.6f, 7.f, 9.5f},
      {"lamp post", 0.2f, 0.3f, 5.5f, 6.f, 4.f, 5.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TownDrive d;
    const auto prop = besideHighStreet(d.propBoxes(), c.minWidth, c.maxWidth, c.minHeight, c.maxHeight, c.lateralLo,
                                       c.lateralHi);
    ASSERT_TRUE(prop) << "no " << c.what << " beside High Street";
    const float z = prop->centre().z;
    // From the far kerb, straight at it across the road.
    d.place({-3.f, 1.f, z}, 90.f);
    d.seconds(0.3);
    d.drive(1.f);
    float front = -1e9f;
    for (int i = 0; i < 240; ++i) {
      d.frames(1);
      front = std::max(front, d.body().position().x + d.car->spec.body.z * 0.5f);
    }
    EXPECT_LT(front, prop->lo.x + 0.35f) << "the car's nose went into the " << c.what;
    EXPECT_GT(front, prop->lo.x - 1.5f) << "the car stopped short of the " << c.what;
    EXPECT_LT(d.car->speedKmh(), 3.f);
  }
}

// No solid stands in a lane (a car's width either side of the lane centre),
// short of the barriers at the ends of the roads.
TEST(SolidWorld, NoPropSolidStandsInALane) {
  TownDrive d;
  const float band = d.town.laneOffset + 1.f, roadEnd = 150.f - 1.2f;
  int inLane = 0;
  for (const Box& b : d.propBoxes())
    for (const TownRoad& r : d.town.roads) {
      const bool ns = r.centreline.front().x == r.centreline.back().x;
      const float line = ns ? r.centreline.front().x : r.centreline.front().z;
      const float lo = ns ? b.lo.x : b.lo.z, hi = ns ? b.hi.x : b.hi.z;
      const float alongLo = ns ? b.lo.z : b.lo.x, alongHi = ns ? b.hi.z : b.hi.x;
      if (alongHi < -roadEnd || alongLo > roadEnd) continue;
      if (hi > line - band && lo < line + band) {
        ++inLane;
        ADD_FAILURE() << r.name << ": solid " << b.lo.x << "," << b.lo.z << " - " << b.hi.x << "," << b.hi.z;
      }
    }
  EXPECT_EQ(inLane, 0);
}

// Parked cars are solid on their kerb side and leave the lane beside them open.
TEST(SolidWorld, ParkedCarsStopACarButNotOneDrivingTheLane) {
  TownDrive d;
  // Station Road (x = 60) has cars parked on its east side from z = 70.
  std::optional<Box> parked;
  for (const Box& b : d.propBoxes())
    if (b.centre().x > 62.f && b.centre().x < 64.f && b.centre().z > 70.f && b.centre().z < 108.f && b.size().y > 1.2f &&
        (!parked || b.lo.z < parked->lo.z))
      parked = b;
  ASSERT_TRUE(parked) << "no parked car on Station Road";
  const float lateral = parked->lo.x - 0.2f;  // clear of the lamps on the pavement

  // Down the kerb line from behind the first car: it stops at its tail.
  d.place({lateral, 1.f, parked->lo.z - 16.f}, 0.f);
  d.seconds(0.3);
  d.drive(1.f);
  float front = -1e9f;
  for (int i = 0; i < 300; ++i) {
    d.frames(1);
    front = std::max(front, d.body().position().z + d.car->spec.body.z * 0.5f);
  }
  EXPECT_LT(front, parked->lo.z + 0.35f);
  EXPECT_GT(front, parked->lo.z - 1.5f);

  // Along the lane centre it passes the whole row.
  d.place({60.f + d.town.laneOffset, 1.f, parked->lo.z - 16.f}, 0.f);
  d.seconds(0.3);
  ASSERT_EQ(d.run("speed 30\nwait 8\nspeed free\n"), 0) << d.err;
  EXPECT_GT(d.body().position().z, 110.f);
  EXPECT_NEAR(d.body().position().x, 60.f + d.town.laneOffset, 0.3f);
}

// Held at a speed no car reaches, toward each edge and a corner, along a
// road and across the fields.
TEST(SolidWorld, TheEdgeHoldsACarAtFullSpeed) {
  struct Case {
    glm::vec3 start;
    float heading;
  } cases[] = {
      {{2.f, 1.f, 90.f}, 0.f},    {{-2.f, 1.f, -90.f}, 180.f}, {{90.f, 1.f, -2.f}, 90.f},
      {{-90.f, 1.f, 2.f}, 270.f}, {{140.f, 1.f, 140.f}, 45.f}, {{-140.f, 1.f, 30.f}, 270.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("heading " + std::to_string(c.heading));
    TownDrive d;
    d.recovery().setEnabled(false);
    d.place(c.start, c.heading);
    d.seconds(0.2);
    ASSERT_EQ(d.run("speed 320\n"), 0) << d.err;
    float furthest = 0.f;
    for (int i = 0; i < 240; ++i) {
      d.frames(1);
      const glm::vec3 p = d.body().position();
      furthest = std::max({furthest, std::abs(p.x), std::abs(p.z)});
    }
    ASSERT_EQ(d.run("speed free\nwait 1\n"), 0) << d.err;
    // The nose may dig into the wall for a step; the car stays on the inside.
    EXPECT_LT(furthest, d.town.fence + 0.5f) << "the car's centre went through the fence";
    const glm::vec3 p = d.body().position();
    EXPECT_LT(std::max(std::abs(p.x), std::abs(p.z)), d.town.fence);
    EXPECT_GT(furthest, d.town.fence - 10.f) << "the car never reached the edge";
    EXPECT_GT(d.body().position().y, -1.f);
  }
}

// A car on its roof is left alone for a moment, then put back; one pushed
// under the ground or out of the town is put back at once.
TEST(SolidWorld, ALostOrTippedCarIsPutBackOnARoad) {
  struct Case {
    const char* what;
    glm::vec3 at;
    glm::quat rotation;
    double leftAlone;  // seconds it stays where it is
  } cases[] = {
      {"on its roof", {2.f, 1.5f, -30.f}, glm::angleAxis(kPi, glm::vec3(0, 0, 1)), 2.5},
      {"below the ground", {30.f, -20.f, 30.f}, yaw(0.f), 0.0},
      {"beyond the edge", {240.f, 1.f, 0.f}, yaw(90.f), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TownDrive d;
    d.body().setRotation(c.rotation);
    d.body().setPosition(c.at);
    if (c.leftAlone > 0.0) {
      d.seconds(c.leftAlone);
      EXPECT_EQ(d.recovery().resets(), 0);
      EXPECT_FALSE(lw::standsUpright(d.body().rotation()));
      d.seconds(1.0);
    } else {
      d.frames(3);
    }
    EXPECT_EQ(d.recovery().resets(), 1);
    d.seconds(1.0);
    const glm::vec3 p = d.body().position();
    EXPECT_TRUE(lw::standsUpright(d.body().rotation()));
    EXPECT_GT((d.body().rotation() * glm::vec3(0, 1, 0)).y, 0.98f);
    EXPECT_TRUE(d.onLane(p)) << p.x << ", " << p.z;
    EXPECT_NEAR(p.y, kit::rideHeight(d.car->spec), 0.25f);
    EXPECT_LT(d.car->speedKmh(), 1.f);
    EXPECT_EQ(d.recovery().resets(), 1) << "put back once and left standing";
  }
}

// Tipped for less than the wait, it is left where it falls back onto its wheels.
TEST(SolidWorld, ACarThatFallsBackOntoItsWheelsIsLeftAlone) {
  TownDrive d;
  d.body().setRotation(glm::angleAxis(kPi * 0.5f, glm::vec3(0, 0, 1)));
  d.body().setPosition({25.f, 0.9f, 2.f});
  d.frames(1);
  EXPECT_FALSE(lw::standsUpright(d.body().rotation()));
  d.seconds(5.0);
  EXPECT_TRUE(lw::standsUpright(d.body().rotation()));
  EXPECT_EQ(d.recovery().resets(), 0);
  EXPECT_LT(glm::length(d.body().position() - glm::vec3(25.f, 0.f, 2.f)), 3.f);
}

// The car lands on the lane of the nearest road whose direction is nearest
// its heading, facing along it, at rest.
TEST(SolidWorld, ResetNowFacesAlongTheNearestRoad) {
  struct Case {
    glm::vec3 at;
    float heading;
    glm::vec2 lane;   // the lane's line: x for north-south, z for east-west
    bool northSouth;
    float facing;     // degrees
  } cases[] = {
      {{1.f, 1.f, -30.f}, 10.f, {2.f, 0.f}, true, 0.f},
      {{1.f, 1.f, -30.f}, 200.f, {-2.f, 0.f}, true, 180.f},
      {{30.f, 1.f, -3.f}, 80.f, {0.f, -2.f}, false, 90.f},
      {{30.f, 1.f, 1.f}, 265.f, {0.f, 2.f}, false, 270.f},
      {{-30.f, 1.f, -58.f}, 300.f, {0.f, -58.f}, false, 270.f},  // in a block, nearer Mill Street
      {{6.f, 1.f, 4.f}, 60.f, {0.f, -2.f}, false, 90.f},  // over a corner, mostly turned into the side road
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("heading " + std::to_string(c.heading));
    TownDrive d;
    d.place(c.at, c.heading);
    d.car->body()->setVelocity({5.f, 0.f, 3.f});
    ASSERT_TRUE(d.recovery().resetNow());
    const glm::vec3 p = d.body().position();
    if (c.northSouth) {
      EXPECT_NEAR(p.x, c.lane.x, 0.01f);
      EXPECT_LT(std::abs(p.z - c.at.z), 15.f);
    } else {
      EXPECT_NEAR(p.z, c.lane.y, 0.01f);
      EXPECT_LT(std::abs(p.x - c.at.x), 15.f);
    }
    float h = glm::degrees(headingOf(d.body()));
    if (h < 0.f) h += 360.f;
    EXPECT_NEAR(h, c.facing, 0.1f);
    EXPECT_NEAR(glm::length(d.car->body()->velocity()), 0.f, 1e-4f);
    d.seconds(1.0);
    EXPECT_LT(d.car->speedKmh(), 1.f) << "it settles where it was put";
  }
}

TEST(SolidWorld, ScriptsAskForPosesAndResetTheCar) {
  TownDrive d;
  auto& mark = d.scene->create("Mark");
  mark.setPosition({12.345f, 3.f, -7.001f});
  mark.setRotation(yaw(-90.f));
  auto& fallen = d.scene->create("Fallen");
  fallen.setPosition({-0.004f, 0.f, 5.f});
  fallen.setRotation(yaw(30.f) * glm::angleAxis(kPi * 0.45f, glm::vec3(1, 0, 0)));
  struct Case {
    std::string line;
    std::string reply;
  } cases[] = {
      {"get pose @Mark", "= pose 12.35 3.00 -7.00 270.00 true"},
      {"get pose @Fallen", "= pose 0.00 0.00 5.00 30.00 false"},
      {"get pose @town/Ground", "= pose 0.00 0.00 0.00 0.00 true"},
  };
  for (const Case& c : cases) {
    d.out.clear();
    ASSERT_EQ(d.run(c.line + "\n"), 0) << d.err;
    EXPECT_EQ(d.out, c.reply + "\n") << c.line;
  }
  // The car itself: on its roof, then reset by the script.
  d.place({60.f + 3.f, 1.5f, 25.f}, 0.f);
  d.body().setRotation(yaw(5.f) * glm::angleAxis(kPi, glm::vec3(0, 0, 1)));
  d.frames(1);
  ASSERT_EQ(d.run("expect pose false\nreset\nexpect pose true\nwait 1\nexpect speed 0.0\n"), 0) << d.err;
  d.out.clear();
  ASSERT_EQ(d.run("get pose\n"), 0);
  EXPECT_EQ(d.out.rfind("= pose 62.00 ", 0), 0u) << d.out;
  EXPECT_NE(d.out.find(" 0.00 true\n"), std::string::npos) << d.out;

  for (const char* bad : {"get pose @Nobody\n", "get pose Mark\n"}) {
    d.err.clear();
    EXPECT_EQ(d.run(bad), 1) << bad;
    EXPECT_FALSE(d.err.empty());
  }
}

}  // namespace
