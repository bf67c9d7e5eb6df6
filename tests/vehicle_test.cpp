#include <gtest/gtest.h>

#include "core/statics.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "test_support.hpp"

namespace {

// Flat ground and one car of each kind, driven by setCommand.
struct DriveFixture : test::SceneFixture {
  std::vector<lw::VehicleSpec> specs = lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json");
  lw::VehicleController* car = nullptr;

  void build(int index = 0) {
    start([&](lw::Scene& s) {
      auto& ground = s.create("Ground");
      lw::addGroundCollider(ground, 2000.f);
      car = &lw::spawnVehicle(s, specs.at(index), "car", nullptr, false);
      car->gameObject().setLocalPosition({0, 1, 0});
    });
    seconds(1.0);  // settle on the suspension
  }
  void drive(float throttle, float steer, float brake) { car->setCommand({throttle, steer, brake, false}); }
};

TEST(Vehicle, SettlesOnItsWheels) {
  DriveFixture f;
  f.build();
  for (const auto& w : f.car->wheels()) EXPECT_TRUE(w.grounded);
  EXPECT_LT(f.car->speedKmh(), 0.5f);
  EXPECT_GT(f.car->gameObject().position().y, 0.2f);
}


TEST(Vehicle, AcceleratesOnlyWhileItsEngineRuns) {
  DriveFixture f;
  f.build();
  f.drive(1, 0, 0);
  f.seconds(2);
  EXPECT_LT(f.car->speedKmh(), 0.5f);
  EXPECT_EQ(f.car->rpm(), 0.f);
  f.car->setEngineRunning(true);
  f.seconds(3);
  const float fast = f.car->speedKmh();
  EXPECT_GT(fast, 30.f);
  EXPECT_GT(f.car->rpm(), 1000.f);
  // Switching it off mid-drive: no more pull, the car coasts down.
  f.car->setEngineRunning(false);
  f.seconds(3);
  EXPECT_LT(f.car->speedKmh(), fast);
  EXPECT_GT(f.car->speedKmh(), 5.f);
}

TEST(Vehicle, DragSlowsHoldsOrFrees) {
  struct Case {
    float drag;
    float minKmh, maxKmh;
  } cases[] = {{5.f, 0.f, 8.f}, {10000.f, 0.f, 0.05f}, {0.01f, 40.f, 400.f}};
  for (const Case& c : cases) {
    DriveFixture f;
    f.build();
    f.car->setEngineRunning(true);
    f.drive(1, 0, 0);
    f.seconds(3);
    f.car->body()->drag = c.drag;
    f.seconds(2);
    EXPECT_GE(f.car->speedKmh(), c.minKmh) << "drag " << c.drag;
    EXPECT_LE(f.car->speedKmh(), c.maxKmh) << "drag " << c.drag;
  }
}

TEST(Vehicle, BrakesToAStopWithoutTipping) {
  DriveFixture f;
  f.build(2);
  f.car->setEngineRunning(true);
  f.drive(1, 0, 0);
  f.seconds(4);
  ASSERT_GT(f.car->speedKmh(), 50.f);
  f.drive(0, 0, 1);
  EXPECT_TRUE((f.seconds(0.1), f.car->braking()));
  f.seconds(4);
  EXPECT_LT(f.car->speedKmh(), 0.5f);
  const glm::vec3 up = f.car->gameObject().up();
  EXPECT_GT(up.y, 0.98f);
  for (const auto& w : f.car->wheels()) EXPECT_TRUE(w.grounded);
}

TEST(Vehicle, SteersAndReverses) {
  DriveFixture f;
  f.build();
  f.car->setEngineRunning(true);
  f.drive(0.6f, 1.f, 0);
  f.seconds(4);
  const glm::vec3 fwd = f.car->gameObject().forward();
  EXPECT_GT(fwd.x, 0.3f);  // steering right turns towards +X
  f.drive(0, 0, 1);
  f.seconds(4);
  f.drive(-1, 0, 0);
  f.seconds(2);
  EXPECT_LT(f.car->forwardSpeed(), -1.f);
  EXPECT_EQ(f.car->gear(), -1);
}

TEST(Vehicle, HeldSpeedIsKeptAlongTheHeading) {
  DriveFixture f;
  f.build();
  f.car->holdSpeed(30.f);
  f.seconds(1);
  EXPECT_NEAR(f.car->speedKmh(), 30.f, 0.2f);
  f.car->holdSpeed(std::nullopt);
  f.seconds(3);
  EXPECT_LT(f.car->speedKmh(), 30.f);
}

TEST(Vehicle, IndicatorBlinksOnItsSide) {
  DriveFixture f;
  f.build();
  f.car->setIndicator(lw::Indicator::Left);
  EXPECT_EQ(f.car->indicatorState(), 2);
  int lit = 0;
  for (int i = 0; i < 120; ++i) {
    f.frames(1);
    lit += f.car->indicatorLit() ? 1 : 0;
  }
  EXPECT_GT(lit, 30);
  EXPECT_LT(lit, 90);
  f.car->setIndicator(lw::Indicator::Off);
  f.frames(1);
  EXPECT_FALSE(f.car->indicatorLit());
}

TEST(FollowCamera, SitsBehindAndAboveAndStaysOutOfWalls) {
  DriveFixture f;
  lw::FollowCamera* cam = nullptr;
  f.start([&](lw::Scene& s) {
    lw::addGroundCollider(s.create("Ground"), 500.f);
    f.car = &lw::spawnVehicle(s, f.specs[0], "car", nullptr, true);
    f.car->gameObject().setLocalPosition({0, 1, 0});
    auto& wall = s.create("wall");
    wall.setLocalPosition({0, 2, -5.5f});
    wall.add<lw::BoxCollider>(glm::vec3(20, 4, 0.5f));
    cam = &s.create("cam").add<lw::FollowCamera>();
    cam->target = &f.car->gameObject();
    cam->setThirdPersonFraming(3.4f, 1.2f);
  });
  f.seconds(1);
  const glm::vec3 p = cam->gameObject().position();
  EXPECT_GT(p.z, -5.25f);  // pulled in front of the wall behind the car
  EXPECT_LT(p.z, 0.f);
  EXPECT_GT(p.y, 0.45f);
  EXPECT_GT(cam->gameObject().forward().z, 0.5f);  // looking at the car
}

}  // namespace

namespace {

TEST(DriveInput, EachControlTypeReadsItsOwnDevice) {
  using lw::MobileControl;
  struct Case {
    const char* what;
    MobileControl type;
    lw::DriveInputState in;
    float steer, throttle, brake;
  };
  auto with = [](auto f) {
    lw::DriveInputState s;
    f(s);
    return s;
  };
  const Case cases[] = {
      {"buttons steer right", MobileControl::Buttons, with([](auto& s) { s.buttonRight = true; s.pedalGas = true; }), 1, 1, 0},
      {"buttons ignore the wheel", MobileControl::Buttons, with([](auto& s) { s.wheelAngle = 200; }), 0, 0, 0},
      {"wheel half turned left", MobileControl::SteeringWheel, with([](auto& s) { s.wheelAngle = -135; }), -0.5f, 0, 0},
      {"tilt from the pointer", MobileControl::Tilt, with([](auto& s) { s.pointerX = 1.f; }), 1, 0, 0},
      {"tilt dead zone", MobileControl::Tilt, with([](auto& s) { s.pointerX = 0.52f; }), 0, 0, 0},
      {"tilt sensor wins", MobileControl::Tilt, with([](auto& s) { s.pointerX = 1.f; s.padTilt = -1.f; }), -1, 0, 0},
      {"joystick forward", MobileControl::Joystick, with([](auto& s) { s.joystickX = 0.5f; s.joystickY = 0.8f; }), 0.5f, 0.8f, 0},
      {"joystick back brakes", MobileControl::Joystick, with([](auto& s) { s.joystickY = -0.6f; }), 0, 0, 0.6f},
      {"keyboard in any mode", MobileControl::Joystick, with([](auto& s) { s.keyLeft = true; s.keyUp = true; s.keyBrake = true; }), -1, 1, 1},
      {"sums are clamped", MobileControl::Buttons, with([](auto& s) { s.buttonRight = true; s.keyRight = true; s.padSteer = 1; }), 1, 0, 0},
  };
  for (const Case& c : cases) {
    const lw::DriveCommand d = lw::driveCommandFrom(c.in, c.type);
    EXPECT_NEAR(d.steer, c.steer, 1e-4) << c.what;
    EXPECT_NEAR(d.throttle, c.throttle, 1e-4) << c.what;
    EXPECT_NEAR(d.brake, c.brake, 1e-4) << c.what;
  }
}

TEST(VehicleSpecs, FourVehiclesThatFeelDifferent) {
  const auto specs = lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json");
  ASSERT_EQ(specs.size(), 4u);
  EXPECT_EQ(specs[0].price, 0);
  const float distance[] = {3.4f, 3.f, 2.75f, 3.2f}, height[] = {1.2f, 1.5f, 1.f, 1.5f};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(specs[i].cameraDistance, distance[i]);
    EXPECT_FLOAT_EQ(specs[i].cameraHeight, height[i]);
    if (i > 0) {
      EXPECT_GT(specs[i].price, specs[i - 1].price);
    }
  }
}

TEST(VehicleSpecs, BadFilesNameThePlaceAndTheFault) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"{", "cars.json: /: not valid JSON"},
      {"{}", "cars.json: /vehicles: missing"},
      {R"({"vehicles": []})", "/vehicles: expected a non-empty list"},
      {R"({"vehicles": [{"name": "A", "price": -5}]})", "/vehicles/0/price"},
      {R"({"vehicles": [{"name": "A", "price": 5, "body": {"width": 1.7, "height": 1.4}}]})",
       "/vehicles/0/body/length: missing"},
  };
  for (const Case& c : cases) {
    try {
      lw::parseVehicleSpecs(c.json, "cars.json");
      ADD_FAILURE() << c.json;
    } catch (const lw::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
