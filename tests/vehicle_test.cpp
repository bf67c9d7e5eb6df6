/*
 * Runs whole cars in a simulated scene, and the parsing and input code without one, and checks the
 * results against bounds. Driving tests share one pattern: a fixture loads the vehicle specs,
 * spawns a car on flat ground, lets it settle, then alternates commands with stretches of
 * simulated time before reading the state back. Bounds are loose where physics decides the number
 * and exact where a value is merely passed on. Input tests turn a plain state struct into a
 * command, and spec tests feed JSON text to the parser and look for the message it throws. The
 * last test follows the list of live cars as objects are enabled, moved and destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/statics.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "engine/vehicle/vehicle_registry.hpp"
#include "test_support.hpp"

namespace {

// Flat ground and one car of each kind, driven by setCommand.
struct DriveFixture : test::SceneFixture {
  // Each fixture loads its own copy, so a test may alter a spec without touching other tests. The
  // change has to come before build(), which hands the spec to spawnVehicle.
  std::vector<lw::VehicleSpec> specs = lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json");
  // Null until build() or a test's own start callback spawns the car. It points at a component of
  // the scene and is not freed here.
  lw::VehicleController* car = nullptr;

  // An index outside the list throws from at(). The engine is off afterwards, so a test that needs
  // pull has to call setEngineRunning(true) itself.
  void build(int index = 0) {
    start([&](lw::Scene& s) {
      auto& ground = s.create("Ground");
      lw::addGroundCollider(ground, 2000.f);
      car = &lw::spawnVehicle(s, specs.at(index), "car", nullptr, false);
      // Starts one metre up so that the car drops onto its wheels instead of beginning inside the
      // ground.
      car->gameObject().setLocalPosition({0, 1, 0});
    });
    seconds(1.0);  // settle on the suspension
  }
  // The command stays in force while time runs, until the next one replaces it. Tests rely on this
  // by calling drive() once and then stepping for seconds.
  void drive(float throttle, float steer, float brake) { car->setCommand({throttle, steer, brake, false}); }
};

TEST(Vehicle, SettlesOnItsWheels) {
  DriveFixture f;
  f.build();
  for (const auto& w : f.car->wheels()) EXPECT_TRUE(w.grounded);
  EXPECT_LT(f.car->speedKmh(), 0.5f);
  // The height check catches a car whose body has sunk to the ground, which grounded wheels and a
  // low speed alone would let through.
  EXPECT_GT(f.car->gameObject().position().y, 0.2f);
}


TEST(Vehicle, AcceleratesOnlyWhileItsEngineRuns) {
  DriveFixture f;
  f.build();
  // Full throttle is given while the engine is still off, so the two seconds that follow prove
  // that the command alone neither moves the car nor raises the rpm above zero.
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
  // The throttle is still at 1 here, so the loss of speed comes from the engine being off. The
  // lower bound of 5 km/h separates coasting from braking.
  f.seconds(3);
  EXPECT_LT(f.car->speedKmh(), fast);
  EXPECT_GT(f.car->speedKmh(), 5.f);
}

// Throttle stays down while the body's drag is changed in mid-drive. Drag 5 balances the engine
// below 8 km/h, 0.01 leaves the car going above 40, and 10000 must pin it. The last is a test of
// stability too: a plain step of v * (1 - drag * dt) flips and grows v once dt exceeds 0.0002 s.
TEST(Vehicle, DragSlowsHoldsOrFrees) {
  struct Case {
    float drag;
    float minKmh, maxKmh;
  } cases[] = {{5.f, 0.f, 8.f}, {10000.f, 0.f, 0.05f}, {0.01f, 40.f, 400.f}};
  for (const Case& c : cases) {
    // A fresh fixture per case keeps the speed and drag of one case from leaking into the next.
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
  // An assertion that ends the test, because stopping proves nothing unless the car was going fast
  // first.
  ASSERT_GT(f.car->speedKmh(), 50.f);
  f.drive(0, 0, 1);
  // The comma operator steps the simulation for a tenth of a second first and then yields
  // braking(), so the flag is read after the brake command has been processed.
  EXPECT_TRUE((f.seconds(0.1), f.car->braking()));
  f.seconds(4);
  EXPECT_LT(f.car->speedKmh(), 0.5f);
  const glm::vec3 up = f.car->gameObject().up();
  // An up.y of 0.98 is a tilt of about 11.5 degrees, so the car must end nearly level as well as
  // at rest.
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
  // Stops the car before reverse is asked for, so the two seconds of negative throttle are not
  // spent on losing forward speed.
  f.drive(0, 0, 1);
  f.seconds(4);
  f.drive(-1, 0, 0);
  f.seconds(2);
  // forwardSpeed() is signed and in metres per second, so this asks for more than 3.6 km/h
  // backwards. speedKmh() is not used, as the direction is what matters.
  EXPECT_LT(f.car->forwardSpeed(), -1.f);
  EXPECT_EQ(f.car->gear(), -1);
}

TEST(Vehicle, HeldSpeedIsKeptAlongTheHeading) {
  DriveFixture f;
  f.build();
  // The engine is never started in this test, so the held speed cannot depend on engine pull.
  // Passing nullopt releases the hold, after which the car rolls out and slows.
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
  // 120 frames are two seconds at 60 frames a second. A lamp that stays dark counts 0 and one that
  // stays lit counts 120. Both fall outside the 30 to 90 allowed below, so only a lamp that really
  // blinks passes.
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
    // The wall is 0.5 deep and centred on z = -5.5, so the face towards the car lies at -5.25, the
    // limit checked below.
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

// A wall that comes and goes behind a parked car, and a trigger volume that
// is always there: the camera comes in front of the wall the frame it appears,
// eases back out after it goes, and never minds the trigger.
TEST(FollowCamera, PullsInAtOnceAndEasesBackOut) {
  DriveFixture f;
  lw::FollowCamera* cam = nullptr;
  lw::GameObject* wall = nullptr;
  f.start([&](lw::Scene& s) {
    lw::addGroundCollider(s.create("Ground"), 500.f);
    f.car = &lw::spawnVehicle(s, f.specs[0], "car", nullptr, true);
    f.car->gameObject().setLocalPosition({0, 1, 0});
    auto& zone = s.create("zone");
    zone.setLocalPosition({0, 2, -4.5f});
    // Spans z from -5 to -4. If triggers blocked the camera it would stop short of -4 and never
    // reach the -5 expected below.
    zone.add<lw::BoxCollider>(glm::vec3(20, 4, 1.f)).isTrigger = true;
    wall = &s.create("wall");
    wall->setLocalPosition({0, 2, -3.6f});
    // The near face is at -3.6 + 0.2 = -3.4, which is the bound used in the checks that follow.
    wall->add<lw::BoxCollider>(glm::vec3(20, 6, 0.4f));
    // Hidden at first so that the camera's unblocked position can be recorded and compared with
    // the final one.
    wall->setActive(false);
    cam = &s.create("cam").add<lw::FollowCamera>();
    cam->target = &f.car->gameObject();
    cam->setThirdPersonFraming(f.specs[0].cameraDistance, f.specs[0].cameraHeight);
  });
  f.seconds(1.5);
  const glm::vec3 open = cam->gameObject().position();
  EXPECT_LT(open.z, -5.f);  // through the trigger to its full distance
  wall->setActive(true);
  // A single frame is enough only if the camera jumps inwards. Easing in would leave it inside or
  // behind the wall for some frames.
  f.frames(1);
  EXPECT_GT(cam->gameObject().position().z, -3.4f);
  // Holding for half a second shows that the camera does not creep back out while the wall still
  // stands.
  f.seconds(0.5);
  EXPECT_GT(cam->gameObject().position().z, -3.4f);
  wall->setActive(false);
  f.seconds(0.2);
  const float easing = cam->gameObject().position().z;
  // With an open position of -5.5, say, the camera must be between -5 and -3.4 after 0.2 seconds,
  // so both a jump back and a camera that stays put fail.
  EXPECT_GT(easing, open.z + 0.5f);  // not back in one jump
  EXPECT_LT(easing, -3.4f);          // but on its way
  f.seconds(3.0);
  EXPECT_NEAR(glm::distance(cam->gameObject().position(), open), 0.f, 0.1f);
  EXPECT_GT(cam->gameObject().forward().z, 0.5f);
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
  // Starts from a default state and applies the change, so a case names only the inputs that
  // matter and the rest stay at rest.
  auto with = [](auto f) {
    lw::DriveInputState s;
    f(s);
    return s;
  };
  // The wheel reaches full lock at 270 degrees, as -135 gives -0.5. The tilt sensor replaces the
  // pointer and is not added to it: +1 and -1 would otherwise cancel to 0. Pulling the joystick
  // back gives brake, not negative throttle. In the clamping case three sources of +1 add up to 3
  // and come out as 1.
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
  // Must end the test on failure, since the loop below indexes four entries.
  ASSERT_EQ(specs.size(), 4u);
  EXPECT_EQ(specs[0].price, 0);
  // These pin the camera values of the shipped vehicles.json, so retuning a camera there means
  // changing them here as well.
  const float distance[] = {4.5f, 4.4f, 4.3f, 4.8f}, height[] = {1.6f, 1.7f, 1.5f, 1.7f};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(specs[i].cameraDistance, distance[i]);
    EXPECT_FLOAT_EQ(specs[i].cameraHeight, height[i]);
    // The first car has no predecessor, and i - 1 would wrap around because i is unsigned.
    if (i > 0) {
      EXPECT_GT(specs[i].price, specs[i - 1].price);
    }
  }
}

TEST(VehicleSpecs, BadFilesNameThePlaceAndTheFault) {
  struct Case {
    const char* json;
    // Matched as a substring of the exception text. The longer entries also pin the start, which
    // is the file name given to the parser followed by the path of the faulty value.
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
      // Reached only when the parser accepted the text, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.json;
    } catch (const lw::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

// A vehicles file with one valid car; `top` and `own` are spliced in as the
// file's first members and the car's last ones.
std::string vehiclesFile(const std::string& top, const std::string& own = "") {
  // Arguments are bare members such as "key": value without a trailing comma, because the
  // separators are added here and only for a non-empty argument. An empty top gives {"vehicles":
  // [...]}, with no stray comma that would make the JSON invalid.
  return "{" + top + (top.empty() ? "" : ", ") +
         R"("vehicles": [{"name": "A", "price": 0, "body": {"width": 1.7, "height": 1.4, "length": 3.8},
             "color": [1, 0, 0], "mass": 1100, "engineForce": 4800, "brakeForce": 2000, "topSpeedKmh": 150,
             "steerDegrees": 36, "wheelRadius": 0.31, "redlineRpm": 6500,
             "camera": {"distance": 3, "height": 1.2})" +
         (own.empty() ? "" : ", " + own) + "}]}";
}

TEST(VehicleSpecs, DrivetrainIsSharedAndACarMayChangeIt) {
  // The shipped file holds the drivetrain every car had built in.
  for (const auto& s : lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json"))
    EXPECT_EQ(s.drivetrain, lw::Drivetrain{}) << s.name;
  // With no drivetrain block at all, the parsed car gets the default-constructed values.
  EXPECT_EQ(lw::parseVehicleSpecs(vehiclesFile(""), "v.json").at(0).drivetrain, lw::Drivetrain{});

  // Sets just three values, one of them nested, so the untouched stiffness can be checked against
  // its default.
  const std::string shared = R"("drivetrain": {"idleRpm": 900, "gears": [3, 2, 1], "suspension": {"damping": 3}})";
  const auto same = lw::parseVehicleSpecs(vehiclesFile(shared), "v.json").at(0).drivetrain;
  EXPECT_EQ(same.idleRpm, 900.f);
  EXPECT_EQ(same.gears, (std::vector<float>{3.f, 2.f, 1.f}));
  EXPECT_EQ(same.suspension.damping, 3.f);
  EXPECT_EQ(same.suspension.stiffness, lw::Drivetrain{}.suspension.stiffness);

  // Layers apply in the order defaults, shared block, car's own block. Suspension is merged member
  // by member: the car sets only stiffness to 40, and damping must still be the shared 3, which
  // replacing the whole object would lose.
  const auto own = lw::parseVehicleSpecs(
                       vehiclesFile(shared, R"("drivetrain": {"airDrag": 1.5, "suspension": {"stiffness": 40}})"),
                       "v.json")
                       .at(0)
                       .drivetrain;
  EXPECT_EQ(own.airDrag, 1.5f);
  EXPECT_EQ(own.idleRpm, 900.f) << "the rest comes from the shared block";
  EXPECT_EQ(own.gears, same.gears);
  EXPECT_EQ(own.suspension.stiffness, 40.f);
  EXPECT_EQ(own.suspension.damping, 3.f);
}

// Checks between two values run on the merged result but blame the key that the file wrote. The
// rule that downshiftBelow stays under upshiftAt is thus reported at either key, depending on
// which one was set. An idleRpm of 2900 passes its own range of 300 to 3000 and fails only against
// the redline of 2500.
TEST(VehicleSpecs, BadDrivetrainNamesThePlaceAndTheFault) {
  struct Case {
    std::string top, own;
    const char* message;
  } cases[] = {
      {R"("drivetrain": {"gears": []})", "", "v.json: /drivetrain/gears: expected a list of 1 to 10"},
      {R"("drivetrain": {"gears": [3.3, 2.1, 2.4]})", "", "/drivetrain/gears/2: gear ratios must fall"},
      {R"("drivetrain": {"idleRpm": 50})", "", "/drivetrain/idleRpm: expected a number from 300 to 3000, found 50"},
      {R"("drivetrain": {"idelRpm": 800})", "", "/drivetrain/idelRpm: unknown key"},
      {R"("drivetrain": {"suspension": {"stiffness": "firm"}})", "", "/drivetrain/suspension/stiffness: expected a number"},
      {R"("drivetrain": {"downshiftBelow": 0.95})", "", "/drivetrain/downshiftBelow: downshiftBelow must be below upshiftAt"},
      {"", R"("drivetrain": {"upshiftAt": 0.5})", "/vehicles/0/drivetrain/upshiftAt: downshiftBelow must be below"},
      {"", R"("drivetrain": {"idleRpm": 2900}, "redlineRpm": 2500)", "/vehicles/0/redlineRpm: the redline must be above"},
      {"", R"("drivetrain": [1])", "/vehicles/0/drivetrain: expected an object"},
      {"", R"("drivetrain": {"cornerPull": 0})", "/vehicles/0/drivetrain/cornerPull: expected a number from 0.5 to 50"},
      {R"("drivetrain": {"steerRampSeconds": -1})", "", "/drivetrain/steerRampSeconds: expected a number from 0 to 5"},
  };
  for (const Case& c : cases) {
    // The 19 characters cut below are the helper's exact text, with quotes, space and comma. If
    // the spacing there changes, find() returns npos and replace() throws std::out_of_range.
    std::string text = vehiclesFile(c.top, c.own);
    // A car's own redline replaces the one the file helper gives it.
    if (c.own.find("redlineRpm") != std::string::npos) text.replace(text.find("\"redlineRpm\": 6500,"), 19, "");
    try {
      lw::parseVehicleSpecs(text, "v.json");
      ADD_FAILURE() << c.message;
    } catch (const lw::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The first car of the shipped file with its drivetrain changed, driven
// from rest for six seconds.
struct DriveRun {
  float kmh = 0.f;
  // The highest gear seen. Starting from 0 means that the -1 of reverse never shows up here.
  int topGear = 0;
};
DriveRun driveWith(const std::function<void(lw::Drivetrain&)>& tune, float throttle) {
  DriveFixture f;
  // Has to run before build(), as the car is spawned from this spec.
  tune(f.specs.at(0).drivetrain);
  f.build();
  f.car->setEngineRunning(true);
  f.drive(throttle, 0, 0);
  DriveRun r;
  // 60 rounds of 6 frames make 360 frames, or six seconds. The gear is sampled every tenth of a
  // second, so a gear held for less than that may be missed.
  for (int i = 0; i < 60; ++i) {
    f.frames(6);
    r.topGear = std::max(r.topGear, f.car->gear());
  }
  // Reverse gives a negative forward speed, so the magnitude is taken, and 3.6 turns metres per
  // second into km/h.
  r.kmh = std::fabs(f.car->forwardSpeed()) * 3.6f;
  return r;
}

// Keys and buttons are all-or-nothing steering the car eases; sticks, wheels
// and tilt are followed directly. Space or the pad's button pulls the handbrake.
TEST(DriveInput, DigitalSteeringAndTheHandbrake) {
  using lw::MobileControl;
  struct Case {
    const char* what;
    MobileControl type;
    lw::DriveInputState in;
    bool digital, handbrake;
  };
  auto with = [](auto f) {
    lw::DriveInputState s;
    f(s);
    return s;
  };
  // One analogue source is enough to make the steering non-digital, even with a key held as well.
  // A pointer at 0.5 is the middle and counts as no tilt. Nothing held counts as digital, so
  // letting go of a key stays on the eased path.
  const Case cases[] = {
      {"nothing held", MobileControl::Joystick, {}, true, false},
      {"arrow key", MobileControl::Tilt, with([](auto& s) { s.keyRight = true; s.pointerX = 0.5f; }), true, false},
      {"on-screen button", MobileControl::Buttons, with([](auto& s) { s.buttonLeft = true; }), true, false},
      {"pad stick", MobileControl::Buttons, with([](auto& s) { s.padSteer = 0.3f; }), false, false},
      {"stick and key together", MobileControl::Buttons, with([](auto& s) { s.padSteer = -0.2f; s.keyRight = true; }), false, false},
      {"tilted", MobileControl::Tilt, with([](auto& s) { s.pointerX = 0.9f; }), false, false},
      {"wheel turned", MobileControl::SteeringWheel, with([](auto& s) { s.wheelAngle = 40.f; }), false, false},
      {"joystick", MobileControl::Joystick, with([](auto& s) { s.joystickX = -0.4f; }), false, false},
      {"space", MobileControl::Buttons, with([](auto& s) { s.keyBrake = true; }), true, true},
      {"pad handbrake", MobileControl::Buttons, with([](auto& s) { s.padHandbrake = true; }), true, true},
  };
  for (const Case& c : cases) {
    const lw::DriveCommand d = lw::driveCommandFrom(c.in, c.type);
    EXPECT_EQ(d.steerDigital, c.digital) << c.what;
    EXPECT_EQ(d.handbrake, c.handbrake) << c.what;
  }
  // The pad's handbrake locks the rear wheels without working the pedal brake.
  lw::DriveInputState pad;
  // Unlike the space key, which sets both the brake and the handbrake, this button must leave the
  // pedal brake at zero.
  pad.padHandbrake = true;
  EXPECT_EQ(lw::driveCommandFrom(pad, MobileControl::Buttons).brake, 0.f);
}

TEST(Vehicle, DrivetrainOfTheSpecShapesTheDrive) {
  const auto asShipped = [](lw::Drivetrain&) {};
  // The untuned runs serve as references, one for each direction, and are driven once instead of
  // once per case.
  const DriveRun forward = driveWith(asShipped, 1.f), backward = driveWith(asShipped, -1.f);
  // These two guard the cases below. Being limited to one gear, or to less than 7 km/h in reverse,
  // says something only if the shipped car goes beyond that.
  ASSERT_GE(forward.topGear, 3);
  ASSERT_GT(backward.kmh, 12.f);
  struct Case {
    const char* what;
    std::function<void(lw::Drivetrain&)> tune;
    float throttle;
    // Receives the reference run for the same direction and the tuned run. Cases with an absolute
    // limit ignore the first.
    std::function<bool(const DriveRun& shipped, const DriveRun& tuned)> holds;
  } cases[] = {
      {"one gear", [](lw::Drivetrain& d) { d.gears = {3.3f}; }, 1.f,
       [](const DriveRun&, const DriveRun& t) { return t.topGear == 1; }},
      {"early upshift", [](lw::Drivetrain& d) { d.upshiftAt = 0.6f, d.downshiftBelow = 0.3f; }, 1.f,
       [](const DriveRun& s, const DriveRun& t) { return t.topGear > s.topGear; }},
      {"thick air", [](lw::Drivetrain& d) { d.airDrag = 8.f; }, 1.f,
       [](const DriveRun& s, const DriveRun& t) { return t.kmh < s.kmh * 0.9f; }},
      {"slow reverse", [](lw::Drivetrain& d) { d.reverseTopKmh = 6.f; }, -1.f,
       [](const DriveRun&, const DriveRun& t) { return t.kmh < 7.f; }},
  };
  for (const Case& c : cases) {
    const DriveRun tuned = driveWith(c.tune, c.throttle);
    EXPECT_TRUE(c.holds(c.throttle > 0.f ? forward : backward, tuned))
        << c.what << ": " << tuned.kmh << " km/h, top gear " << tuned.topGear;
  }
}

TEST(VehicleParts, LooksAndVoiceFollowTheCarAtOnce) {
  DriveFixture f;
  f.build();
  // Both references are taken once and read throughout, so the test also requires the car to
  // update these objects in place.
  const lw::VehicleLooks& looks = f.car->looks();
  const lw::EngineVoice& voice = f.car->voice();
  EXPECT_TRUE(looks.posed()) << "wheels on the car's own suspension";
  EXPECT_FALSE(voice.running);
  EXPECT_FALSE(looks.headLamps);
  // Setters show without waiting for a frame.
  f.car->setEngineRunning(true);
  f.car->setIndicator(lw::Indicator::Left);
  f.car->setCommand({0.8f, -0.5f, 0.f, false});
  EXPECT_TRUE(voice.running);
  EXPECT_TRUE(looks.headLamps);
  EXPECT_EQ(looks.indicator, lw::Indicator::Left);
  // Compared with the car's own answer and not with a fixed value, because the blink phase at this
  // moment is not what is being tested.
  EXPECT_EQ(looks.indicatorLit, f.car->indicatorLit());
  EXPECT_FLOAT_EQ(voice.throttle, 0.8f);
  // The command is a fraction of the spec's largest angle: with 36 degrees, -0.5 gives -18. It
  // must show before any frame has run.
  EXPECT_FLOAT_EQ(looks.steerDegrees, -0.5f * f.specs[0].steerDegrees);
  for (int i = 0; i < 90; ++i) {
    f.frames(1);
    // Exact float equality is intended, since the voice must carry the car's own value of this
    // frame. A value one frame old would fail while the car accelerates.
    ASSERT_EQ(voice.rpm, f.car->rpm()) << "frame " << i;
    ASSERT_EQ(voice.speedKmh, f.car->speedKmh()) << "frame " << i;
    ASSERT_EQ(looks.indicatorLit, f.car->indicatorLit()) << "frame " << i;
  }
  EXPECT_GT(voice.rpm, 1000.f);
  EXPECT_EQ(voice.redlineRpm, f.specs[0].redlineRpm);
  f.drive(0, 0, 1);
  f.frames(3);
  EXPECT_TRUE(looks.brakeLamps);
  f.car->toggleEngine();
  EXPECT_FALSE(voice.running);
  EXPECT_FALSE(looks.headLamps);
}

TEST(VehicleParts, WheelsOfACarMovedByItsObjectTurnWithItsTravel) {
  DriveFixture f;
  f.start([&](lw::Scene& s) {
    f.car = &lw::spawnVehicle(s, f.specs[0], "car", nullptr, false);
    // A kinematic body is not moved by forces, so the car does not fall although this scene has no
    // ground, and its travel comes only from setPosition below.
    f.car->body()->isKinematic = true;
  });
  const float r = f.specs[0].wheelRadius;
  lw::GameObject& o = f.car->gameObject();
  struct Leg {
    float metresPerFrame;
    int frames;
  } legs[] = {{0.05f, 40}, {-0.08f, 30}, {0.2f, 200}};
  // Carried across the legs, not reset: 40 * 0.05 gives 2 m, the second leg brings it to -0.4 m
  // and the third to 39.6 m. This covers a change of direction and many full turns.
  float travelled = 0.f;
  f.frames(1);
  for (const Leg& leg : legs) {
    for (int i = 0; i < leg.frames; ++i) {
      o.setPosition(o.position() + glm::vec3(0, 0, leg.metresPerFrame));
      f.frames(1);
      travelled += leg.metresPerFrame;
    }
    const float spin = f.car->looks().wheelSpin;
    EXPECT_FALSE(f.car->looks().posed());
    // The limit is just above two pi. The sign is left free, as rolling backwards may give a
    // negative angle.
    EXPECT_LT(std::fabs(spin), 6.2832f) << "kept within a turn";
    // The same angle as rolling the whole way at once, on the circle.
    const float want = travelled / r;
    // The spin is wrapped and the wanted angle is not, so they are compared by cosine and sine.
    // With a radius of 0.31, 2 m is 6.45 radians, which must match 0.17. Sine is needed too,
    // because cosine cannot tell an angle from its negative.
    EXPECT_NEAR(std::cos(spin), std::cos(want), 2e-3f) << travelled;
    EXPECT_NEAR(std::sin(spin), std::sin(want), 2e-3f) << travelled;
  }
}

}  // namespace

namespace {

TEST(VehicleRegistry, ListsTheLiveCarsInSceneOrder) {
  test::SceneFixture f;
  lw::GameObject *a = nullptr, *b = nullptr, *c = nullptr, *later = nullptr;
  f.start([&](lw::Scene& s) {
    s.create("Empty");
    a = &s.create("A");
    b = &s.create("B");
    later = &s.create("Later");
    // A child of Later, so it comes after B in scene order and goes when Later is destroyed.
    c = &s.create("C", later);
    for (lw::GameObject* o : {a, b, c}) o->add<lw::VehicleController>();
    a->get<lw::VehicleController>()->setEnabled(false);
  });
  // Joins the names in the order listed, so one string comparison checks both membership and
  // order.
  auto names = [&] {
    std::string out;
    for (const lw::VehicleController* v : lw::VehicleRegistry::liveIn(*f.scene)) out += v->gameObject().name();
    return out;
  };
  EXPECT_EQ(names(), "BC");
  a->get<lw::VehicleController>()->setEnabled(true);  // enabled last, listed first
  EXPECT_EQ(names(), "ABC");
  b->setActive(false);
  EXPECT_EQ(names(), "AC");
  // Order is depth first with parents before children, which puts A after C. B is inactive at this
  // point and shows up again only once it is reactivated.
  a->setParent(c);  // now below C
  EXPECT_EQ(names(), "CA");
  b->setActive(true);
  EXPECT_EQ(names(), "BCA");
  // Takes C and A along, since both are now below it. The pointers a and c must not be used from
  // here on.
  later->destroy();
  f.frames(1);
  EXPECT_EQ(names(), "B");
  b->get<lw::VehicleController>()->setEnabled(false);
  EXPECT_EQ(names(), "");

  // A scene that never had a car gets no list made for it.
  test::SceneFixture bare;
  bare.start([](lw::Scene& s) { s.create("Nothing"); });
  bare.frames(1);
  EXPECT_TRUE(lw::VehicleRegistry::liveIn(*bare.scene).empty());
  // Asking for the list must not create the registry as a side effect, so a scene without cars
  // still has none after the query above.
  EXPECT_EQ(bare.scene->findSystem<lw::VehicleRegistry>(), nullptr);
}

}  // namespace
