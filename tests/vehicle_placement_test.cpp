// The script commands that put the player's car somewhere: `goto` and `away`.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "engine/automation/runner.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "test_support.hpp"

namespace {

// Ground with a raised block on it (top at 2 m, a pad volume in its middle),
// a zone volume round the car, and the player's car moved by script lines.
struct PlacementFixture : test::SceneFixture {
  static constexpr float kBlockTop = 2.f;
  std::vector<lw::VehicleSpec> specs = lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json");
  lw::VehicleController* car = nullptr;
  std::string err;
  // The first callback drops the normal output and the second gathers error lines in err, which is
  // declared earlier and so exists before the runner. The lambda captures this, so the fixture
  // must stay where it was built.
  lw::ScriptRunner runner{rt, [](const std::string&) {}, [this](const std::string& l) { err += l + "\n"; }};
  // Measured rather than computed from the spec; the tests add it to a ground height to get the
  // expected height of the car.
  float restHeight = 0.f;  // of the car's origin, settled on flat ground

  // Must be called before run: it starts the scene, registers the commands and lets the car settle
  // for a second so that restHeight can be read. An empty roads leaves the scene without a road
  // test.
  void build(lw::RoadTest roads = {}) {
    start([&](lw::Scene& s) {
      auto& ground = s.create("Ground");
      ground.setLocalPosition({0, -0.5f, 0});
      // One unit thick and centred at -0.5, so the top face is at height 0. The block spans x
      // 20..40 and z -10..10.
      ground.add<lw::BoxCollider>(glm::vec3(120, 1, 120));
      auto& block = s.create("Block");
      block.setLocalPosition({30, kBlockTop * 0.5f, 0});
      block.add<lw::BoxCollider>(glm::vec3(20, kBlockTop, 20));
      volume(s, "pad", {30, kBlockTop + 1.5f, 0}, {4, 3, 4});
      volume(s, "zone", {0, 1.5f, 0}, {10, 3, 10});
      s.create("Mark").setLocalPosition({-20, 5, 10});  // hangs over flat ground
      car = &lw::spawnVehicle(s, specs.at(0), "car", nullptr, true);
      car->gameObject().setLocalPosition({0, 1, 0});
      if (roads) lw::setRoadTest(s, std::move(roads));
    });
    lw::registerVehicleCommands(runner);
    seconds(1.0);
    restHeight = car->gameObject().position().y;
  }
  static void volume(lw::Scene& s, const char* tag, glm::vec3 at, glm::vec3 size) {
    auto& o = s.create(tag);
    o.setTag(tag);
    o.setLocalPosition(at);
    // A trigger does not hold the car up, so the car can stand inside the zone and the pad is no
    // surface to be placed on.
    o.add<lw::BoxCollider>(size).isTrigger = true;
  }
  int run(const std::string& script) {
    std::istringstream in(script);
    return runner.runScript(in);
  }
  lw::GameObject& body() const { return car->gameObject(); }
  // Asks every wheel, so a car resting on part of its wheels, for example over an edge, does not
  // pass.
  bool allGrounded() const {
    for (const auto& w : car->wheels())
      if (!w.grounded) return false;
    return true;
  }
};

TEST(VehiclePlacement, GotoStandsTheCarOnTheGroundUnderTheTarget) {
  // xz holds x and z, so its y member is the z coordinate. The Block's origin lies inside it at
  // height 1 and the pad's centre is at 3.5, yet both must give the top face at 2. Mark hangs at 5
  // and must give the ground at 0.
  struct Case {
    const char* line;
    glm::vec2 xz;
    float ground;
  } cases[] = {
      {"goto @Block", {30, 0}, PlacementFixture::kBlockTop},
      {"goto pad", {30, 0}, PlacementFixture::kBlockTop},
      {"goto @Mark", {-20, 10}, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PlacementFixture f;
    f.build();
    ASSERT_EQ(f.run(std::string(c.line) + "\n"), 0) << f.err;
    const glm::vec3 p = f.body().position();
    EXPECT_NEAR(p.x, c.xz.x, 0.01f);
    EXPECT_NEAR(p.z, c.xz.y, 0.01f);
    // Checked before any more time is simulated, so a car placed too high cannot fall into the
    // right height first.
    EXPECT_NEAR(p.y, c.ground + f.restHeight, 0.05f);
    f.seconds(1.5);
    // It stood where it was put: no fall, no bounce.
    EXPECT_TRUE(f.allGrounded());
    EXPECT_NEAR(f.body().position().y, c.ground + f.restHeight, 0.05f);
    EXPECT_GT(f.body().up().y, 0.999f);
    EXPECT_LT(f.car->speedKmh(), 0.5f);
  }
}

TEST(VehiclePlacement, GotoStandsATumblingCarUprightKeepingItsHeading) {
  // The tilt is multiplied on the right, so it acts in the car's own frame before the heading
  // turns it. On its nose the car's forward points straight down and has no horizontal part, so
  // the heading cannot be read from forward alone.
  const glm::quat heading = glm::angleAxis(glm::radians(30.f), glm::vec3(0, 1, 0));
  struct Case {
    const char* what;
    glm::quat tilt;
  } cases[] = {
      {"on its side", glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1))},
      {"on its roof", glm::angleAxis(glm::radians(180.f), glm::vec3(0, 0, 1))},
      {"on its nose", glm::angleAxis(glm::radians(90.f), glm::vec3(1, 0, 0))},
      {"leaning back", glm::angleAxis(glm::radians(-40.f), glm::vec3(1, 0, 0))},
  };
  const glm::vec3 forward = heading * glm::vec3(0, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementFixture f;
    f.build();
    f.body().setRotation(heading * c.tilt);
    f.body().setPosition({-20, 3, 10});
    // Gives the car motion that goto has to clear; any left over would carry it off or tip it once
    // time runs.
    f.car->body()->setVelocity({4, -6, 1});
    f.car->body()->setAngularVelocity({2, 1, 3});
    ASSERT_EQ(f.run("goto @Mark\n"), 0) << f.err;
    EXPECT_GT(f.body().up().y, 0.9999f);
    EXPECT_NEAR(glm::dot(f.body().forward(), forward), 1.f, 1e-4f);
    EXPECT_EQ(f.car->body()->velocity(), glm::vec3(0.f));
    EXPECT_EQ(f.car->body()->angularVelocity(), glm::vec3(0.f));
    f.seconds(2);
    EXPECT_TRUE(f.allGrounded());
    EXPECT_GT(f.body().up().y, 0.99f);
    EXPECT_GT(glm::dot(f.body().forward(), forward), 0.99f);
    EXPECT_NEAR(f.body().position().y, f.restHeight, 0.05f);
    EXPECT_LT(f.car->speedKmh(), 0.5f);
  }
}

TEST(VehiclePlacement, AwayPicksLevelRoadClearOfTheVolumes) {
  // The road test gets a world position, and ground is the height at which the car should end up.
  // For the block's top the test looks at y, so it accepts points at height 2 and refuses the
  // ground at 0.
  struct Case {
    const char* what;
    lw::RoadTest roads;
    float ground;
  } cases[] = {
      {"no road test", {}, 0.f},
      {"a strip of road", [](glm::vec3 p) { return p.x > 44.f && p.x < 52.f; }, 0.f},
      // The nearest spots on it straddle the block's edge.
      {"a road over the block's edge", [](glm::vec3 p) { return p.x > 17.f && p.x < 23.f; }, 0.f},
      // Most of the block is near the pad; the car must fit on what is left.
      {"the block's top", [](glm::vec3 p) { return p.y > 1.f; }, PlacementFixture::kBlockTop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementFixture f;
    // Passes a copy, because build moves its argument into the scene and the corners are checked
    // against c.roads afterwards.
    f.build(c.roads);
    ASSERT_EQ(f.run("away\n"), 0) << f.err;
    const glm::vec3 p = f.body().position();
    EXPECT_NEAR(p.y, c.ground + f.restHeight, 0.05f);
    EXPECT_GT(f.body().forward().z, 0.9999f);  // heading kept
    // Centre and corners on the road, the whole car out of both volumes.
    const glm::vec3 half = 0.5f * f.car->spec.body;
    // The offsets along x and z can be used without rotation because the heading was just checked
    // to be along z.
    for (const glm::vec2 k : {glm::vec2(0, 0), glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)}) {
      const glm::vec3 corner{p.x + k.x * half.x, c.ground, p.z + k.y * half.z};
      if (c.roads) {
        EXPECT_TRUE(c.roads(corner)) << corner.x << " " << corner.z;
      }
      // The larger of the two distances exceeds the half-width exactly when the point is outside
      // the square: 5 for the zone about the origin, 2 for the pad about x 30.
      EXPECT_GT(std::max(std::abs(corner.x), std::abs(corner.z)), 5.f);
      EXPECT_GT(std::max(std::abs(corner.x - 30.f), std::abs(corner.z)), 2.f);
    }
    f.seconds(2);
    EXPECT_TRUE(f.allGrounded());
    EXPECT_GT(f.body().up().y, 0.99f);
    // The car must stay where it was put; a spot over an edge would let it tip or slide.
    EXPECT_LT(glm::distance(f.body().position(), p), 0.1f);
  }
}

TEST(VehiclePlacement, AwayFailsWhenNoRoadIsFree) {
  PlacementFixture f;
  // Refuses every position, so the command must report an error and leave the car where it was.
  f.build([](glm::vec3) { return false; });
  const glm::vec3 before = f.body().position();
  EXPECT_EQ(f.run("away\n"), 1);
  EXPECT_NE(f.err.find("no place on a road"), std::string::npos) << f.err;
  EXPECT_LT(glm::distance(f.body().position(), before), 0.01f);
}


}  // namespace
