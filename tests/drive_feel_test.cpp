// How the four cars drive: pull away, braking distance, coasting down, and a
// junction turn in the town on the keyboard. The figures are printed too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/content.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "scenes/kit/town.hpp"
#include "test_support.hpp"

namespace {

const std::vector<lw::VehicleSpec>& specs() {
  static const auto s = lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json");
  return s;
}

// Degrees from +Z towards +X of the car's heading on the ground.
float headingDegrees(const lw::GameObject& o) {
  const glm::vec3 f = o.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

struct Figures {
  float to50 = 0.f;           // s, 0 to 50 km/h at full throttle
  float brakeTime = 0.f;      // s, 50 to 0 km/h at full brake
  float brakeDistance = 0.f;  // m
  float coast = 0.f;          // s, 50 to 30 km/h, pedals released in gear
  float held = 0.f;           // degrees turned holding the right arrow 1.5 s at 20 km/h
  float drift = 0.f;          // degrees it goes on turning in the second after letting go
  float tap = 0.f;            // degrees a 0.5 s tap of the arrow turns the car at 50 km/h
};

// One car on flat ground; its engine runs and it takes setCommand.
struct Flat : test::SceneFixture {
  lw::VehicleController* car = nullptr;

  explicit Flat(int index) {
    start([&](lw::Scene& s) {
      lw::addGroundCollider(s.create("Ground"), 3000.f);
      car = &lw::spawnVehicle(s, specs().at(static_cast<std::size_t>(index)), "car", nullptr, false);
      car->gameObject().setLocalPosition({0, 1, 0});
    });
    seconds(1.0);
    car->setEngineRunning(true);
  }
  // Frames until `done` or `limit` seconds; the time taken.
  template <class F>
  float until(F done, float limit) {
    int n = 0;
    while (!done() && n < static_cast<int>(limit * 60.f)) {
      frames(1);
      ++n;
    }
    return static_cast<float>(n) / 60.f;
  }
  void cruiseAt(float kmh) {
    car->setCommand({});
    car->holdSpeed(kmh);
    seconds(1.0);
    car->holdSpeed(std::nullopt);
  }
};

Figures measure(int index) {
  Figures f;
  {
    Flat t(index);
    t.car->setCommand({1.f, 0.f, 0.f, false});
    f.to50 = t.until([&] { return t.car->speedKmh() >= 50.f; }, 30.f);
  }
  {
    Flat t(index);
    t.cruiseAt(50.f);
    const glm::vec3 from = t.car->gameObject().position();
    t.car->setCommand({0.f, 0.f, 1.f, false});
    f.brakeTime = t.until([&] { return t.car->speedKmh() < 0.5f; }, 30.f);
    f.brakeDistance = glm::distance(from, t.car->gameObject().position());
  }
  {
    Flat t(index);
    t.cruiseAt(50.f);
    f.coast = t.until([&] { return t.car->speedKmh() <= 30.f; }, 60.f);
  }
  for (float kmh : {20.f, 50.f}) {
    Flat t(index);
    lw::DriveInputState& keys = lw::VehicleController::playerInput();
    keys = {};
    lw::VehicleController::scriptedInput().reset();
    t.car->readsPlayerInput = true;
    t.cruiseAt(kmh);
    const float h0 = headingDegrees(t.car->gameObject());
    auto run = [&](float s) {
      for (int n = 0; n < static_cast<int>(s * 60.f); ++n) {
        keys.keyUp = t.car->speedKmh() < kmh - 1.f;
        t.frames(1);
      }
    };
    keys.keyRight = true;
    run(kmh < 30.f ? 1.5f : 0.5f);
    keys.keyRight = false;
    const float h1 = headingDegrees(t.car->gameObject());
    run(1.f);
    if (kmh < 30.f) {
      f.held = h1 - h0;
      f.drift = headingDegrees(t.car->gameObject()) - h1;
    } else {
      f.tap = headingDegrees(t.car->gameObject()) - h0;
    }
    keys = {};
  }
  return f;
}

TEST(DriveFeel, PullAwayBrakingAndCoastingAreBelievableAndKeepTheCarsInOrder) {
  std::vector<Figures> all;
  std::printf("%-13s %8s %9s %9s %10s %9s %9s %8s\n", "car", "0-50 s", "50-0 s", "50-0 m", "50-30 s", "held deg",
              "drift deg", "tap deg");
  for (int i = 0; i < static_cast<int>(specs().size()); ++i) {
    const Figures f = measure(i);
    all.push_back(f);
    const std::string& name = specs()[static_cast<std::size_t>(i)].name;
    std::printf("%-13s %8.2f %9.2f %9.1f %10.2f %9.1f %9.1f %8.1f\n", name.c_str(), f.to50, f.brakeTime,
                f.brakeDistance, f.coast, f.held, f.drift, f.tap);
    EXPECT_GT(f.to50, 2.f) << name;
    EXPECT_LT(f.to50, 8.f) << name;
    EXPECT_GT(f.brakeDistance, 11.f) << name;
    EXPECT_LT(f.brakeDistance, 21.f) << name;
    EXPECT_GT(f.brakeTime, 1.7f) << name;
    EXPECT_LT(f.brakeTime, 3.2f) << name;
    // Lifting off slows the car noticeably, but it still rolls.
    EXPECT_GT(f.coast, 2.5f) << name;
    EXPECT_LT(f.coast, 9.f) << name;
    // A held arrow eases in and is gentler with speed: no full lock at 20 km/h.
    EXPECT_GT(f.held, 25.f) << name;
    EXPECT_LT(f.held, 70.f) << name;
    // A tap at speed changes lanes, it does not throw the car off the road.
    EXPECT_GT(f.tap, 2.f) << name;
    EXPECT_LT(f.tap, 15.f) << name;
  }
  ASSERT_EQ(all.size(), 4u);
  // Off the line: coupe, sedan, hatchback, pickup. The coupe stops shortest.
  EXPECT_LT(all[2].to50, all[1].to50);
  EXPECT_LT(all[1].to50, all[0].to50);
  EXPECT_LT(all[0].to50, all[3].to50);
  for (int i : {0, 1, 3}) EXPECT_LT(all[2].brakeDistance, all[static_cast<std::size_t>(i)].brakeDistance) << i;
}

// The town from its file, and the player's car in the right-hand lane of
// High Street heading north towards Church Street.
struct Town : test::SceneFixture {
  static constexpr float kLane = 2.f;  // lane centre from the road's centre line
  lw::VehicleController* car = nullptr;
  lw::DriveInputState& keys = lw::VehicleController::playerInput();

  explicit Town(int index) {
    keys = {};
    lw::VehicleController::scriptedInput().reset();
    start([&](lw::Scene& s) {
      buildTown(s, s.create("Town"), std::string(LANEWISE_ASSET_DIR) + "/town.json");
      car = &lw::spawnVehicle(s, specs().at(static_cast<std::size_t>(index)), "car", nullptr, true);
      car->gameObject().setLocalPosition({kLane, 1.f, 10.f});
    });
    seconds(1.0);
    car->setEngineRunning(true);
  }
  ~Town() { keys = {}; }
};

struct TurnResult {
  float laneError = 0.f;     // m from the new lane's centre at the end
  float headingError = 0.f;  // degrees from the new road's direction, on average over the last two seconds
  float worstAfter = 0.f;    // m, widest from the lane centre once the turn is done
};

// A driver on the arrow keys: keeps about 20 km/h, turns right from High
// Street into Church Street (east, lane at z = 58), and looks where the car
// goes only every 0.15 s, pressing or releasing a key each time.
TurnResult turnRightAtTheJunction(int index) {
  Town t(index);
  lw::GameObject& o = t.car->gameObject();
  t.car->holdSpeed(20.f);
  t.seconds(1.0);
  t.car->holdSpeed(std::nullopt);
  const float laneZ = 60.f - Town::kLane;
  enum { Approach, Turning, Along } phase = Approach;
  TurnResult r;
  int frame = 0;
  int alongFrames = 0;
  while (alongFrames < 8 * 60 && frame < 30 * 60) {
    const glm::vec3 p = o.position();
    const float heading = headingDegrees(o);
    t.keys.keyUp = t.car->speedKmh() < 19.f;
    if (frame % 9 == 0) {
      if (phase == Approach && p.z > 51.f) phase = Turning;
      if (phase == Turning && heading > 62.f) phase = Along;
      bool right = false, left = false;
      if (phase == Turning) {
        right = true;
      } else {
        // Aim back at the lane centre and along the road.
        const float off = phase == Approach ? p.x - Town::kLane : laneZ - p.z;
        const float along = phase == Approach ? 0.f : 90.f;
        const float want = along - std::clamp(off * 8.f, -20.f, 20.f);
        right = heading < want - 4.f;
        left = heading > want + 4.f;
      }
      t.keys.keyRight = right;
      t.keys.keyLeft = left;
    }
    if (phase == Along) {
      ++alongFrames;
      if (alongFrames > 3 * 60) r.worstAfter = std::max(r.worstAfter, std::fabs(o.position().z - laneZ));
      if (alongFrames > 6 * 60) r.headingError += (heading - 90.f) / (2.f * 60.f);
    }
    t.frames(1);
    ++frame;
  }
  r.laneError = std::fabs(o.position().z - laneZ);
  r.headingError = std::fabs(r.headingError);
  return r;
}

TEST(DriveFeel, KeyboardJunctionTurnEndsInTheLaneOfTheNewRoad) {
  lw::setAssetDir(LANEWISE_ASSET_DIR);
  std::printf("%-13s %12s %12s %14s\n", "car", "lane off m", "heading deg", "worst after m");
  for (int i = 0; i < static_cast<int>(specs().size()); ++i) {
    const TurnResult r = turnRightAtTheJunction(i);
    const std::string& name = specs()[static_cast<std::size_t>(i)].name;
    std::printf("%-13s %12.2f %12.1f %14.2f\n", name.c_str(), r.laneError, r.headingError, r.worstAfter);
    EXPECT_LT(r.laneError, 0.8f) << name;
    EXPECT_LT(r.headingError, 6.f) << name;
    EXPECT_LT(r.worstAfter, 1.2f) << name;
  }
}

}  // namespace
