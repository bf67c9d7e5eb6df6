// Physics and vehicle benchmarks: one step of a busy world, and each
// vehicle's 0-50 km/h time and braking distance from 50 km/h.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"

namespace {

std::vector<lw::VehicleSpec> specs() {
  return lw::loadVehicleSpecs(std::string(LANEWISE_ASSET_DIR) + "/vehicles.json");
}

// One vehicle driving among 300 static colliders and 60 trigger volumes.
void BM_PhysicsStep(benchmark::State& state) {
  lw::Runtime rt;
  lw::VehicleController* car = nullptr;
  rt.scenes().add("B", 0, [&](lw::Scene& s) {
    lw::addGroundCollider(s.create("Ground"), 1000.f);
    for (int i = 0; i < 300; ++i) {
      // Houses alternate sides, even ones at x = 14 and odd ones at -14, with z running from -300
      // to 298 in steps of 2.
      auto& o = s.create(fmt::format("house[{}]", i));
      o.setLocalPosition({(i % 2 ? -14.f : 14.f), 3.f, -300.f + 2.f * static_cast<float>(i)});
      o.add<lw::BoxCollider>(glm::vec3(8.f, 6.f, 1.5f));
    }
    for (int i = 0; i < 60; ++i) {
      auto& o = s.create(fmt::format("zone[{}]", i));
      o.setTag("zone");
      // The zones lie on the centre line the car drives along, from z = -290 to 300, so it keeps
      // entering and leaving triggers.
      o.setLocalPosition({0.f, 1.f, -290.f + 10.f * static_cast<float>(i)});
      o.add<lw::BoxCollider>(glm::vec3(7.f, 2.f, 4.f)).isTrigger = true;
    }
    car = &lw::spawnVehicle(s, specs()[0], "car", nullptr, false);
    car->gameObject().setLocalPosition({0.f, 1.f, -295.f});
  });
  rt.startScene("B");
  car->setEngineRunning(true);
  car->setCommand({0.6f, 0.f, 0.f, false});
  auto& world = rt.scene()->system<lw::PhysicsWorld>();
  // Fifty untimed steps let the car land and get moving before measuring starts.
  for (int i = 0; i < 50; ++i) rt.frame(lw::Time::kFixedStep);
  for (auto _ : state) {
    // Exactly one fixed step per frame.
    rt.frame(lw::Time::kFixedStep);
    // Puts the car back near its start before it runs out of houses and zones, so a long run keeps
    // measuring the same busy stretch.
    if (car->gameObject().position().z > 250.f) car->gameObject().setPosition({0.f, 0.9f, -295.f});
  }
  state.counters["steps"] = static_cast<double>(world.stepCount());
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// 0-50 km/h time and braking distance from 50 km/h, per vehicle.
void BM_VehicleAcceleration(benchmark::State& state) {
  const auto all = specs();
  // A reference into `all`, which must therefore outlive the loop and the label below. at() throws
  // for an index past the loaded vehicles, so the range 0 to 3 at the registration needs at least
  // four.
  const auto& spec = all.at(static_cast<std::size_t>(state.range(0)));
  double zeroToFifty = 0, brakeMetres = 0;
  for (auto _ : state) {
    lw::Runtime rt;
    lw::VehicleController* car = nullptr;
    rt.scenes().add("B", 0, [&](lw::Scene& s) {
      lw::addGroundCollider(s.create("Ground"), 1200.f);
      car = &lw::spawnVehicle(s, spec, "car", nullptr, false);
      car->gameObject().setLocalPosition({0.f, 1.f, -550.f});
    });
    rt.startScene("B");
    // The car settles on the ground with its engine off, so the drop from y = 1 does not count
    // towards the time.
    for (int i = 0; i < 50; ++i) rt.frame(lw::Time::kFixedStep);
    car->setEngineRunning(true);
    car->setCommand({1.f, 0.f, 0.f, false});
    int steps = 0;
    // The step limit ends the loop for a vehicle that never reaches 50 km/h; the time reported is
    // then that of 5000 steps.
    while (car->speedKmh() < 50.f && steps < 5000) {
      rt.frame(lw::Time::kFixedStep);
      ++steps;
    }
    // Simulated time, not wall time: the steps taken times the fixed step, so the machine's speed
    // does not change it.
    zeroToFifty = steps * lw::Time::kFixedStep;
    car->setCommand({0.f, 0.f, 1.f, false});
    const glm::vec3 from = car->gameObject().position();
    steps = 0;
    // Stops just above zero, so that a slow creep at the end does not keep the loop going.
    while (car->speedKmh() > 0.1f && steps < 5000) {
      rt.frame(lw::Time::kFixedStep);
      ++steps;
    }
    brakeMetres = glm::length(car->gameObject().position() - from);
  }
  state.SetLabel(spec.name);
  state.counters["0-50 s"] = zeroToFifty;
  state.counters["brake 50-0 m"] = brakeMetres;
}
// One iteration is enough, because the counters come from the simulation and each pass overwrites
// them.
BENCHMARK(BM_VehicleAcceleration)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
