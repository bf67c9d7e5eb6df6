// "School_Pro" benchmarks: a whole level played headless by script, and the
// game logic plus physics of one frame while driving through the town.
#include <chrono>
#include <memory>

#include "bench/game_harness.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "scenes/school_pro/school_pro_scene.hpp"

namespace {

using bench::kFrame;

void registerCourse(lw::SceneRegistry& registry) { registerSchoolProScene(registry); }

// A store of its own, and the course scene started in it.
std::unique_ptr<bench::Game> newCourse() { return std::make_unique<bench::Game>(registerCourse, "School_Pro"); }

lw::ScriptRunner makeRunner(lw::Runtime& rt) { return bench::makeRunner(rt, lw::registerVehicleCommands); }

// The level script from entering the level zone to the complete panel,
// timed against the game time it covers.
void BM_SchoolProLevelPlayed(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  bench::playLevelTimed(state, bench::testScript("school_pro_level_" + std::to_string(level) + ".lws"), "goto @levelZone",
                        newCourse, lw::registerVehicleCommands);
}
BENCHMARK(BM_SchoolProLevelPlayed)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame of logic and physics with the exam level loaded and the car
// driving along its first street at 40 km/h.
void BM_SchoolProDrivingFrame(benchmark::State& state) {
  bench::Game course(registerCourse, "School_Pro");
  lw::ScriptRunner runner = makeRunner(course.rt);
  const int status = course.run(runner,
                                "wait 0.5\nput levels 10\ngoto @levelZone[10]\nwait 3\npress skipDemo\nwait 1.5\n"
                                "press startEngine\ngoto stopSign 0\nwait 1\n");
  if (status != 0) {
    state.SkipWithError("could not load the level");
    return;
  }
  lw::Scene& scene = *course.rt.scene();
  int active = 0, behaviours = 0, colliders = 0, ui = 0;
  scene.forEachObject([&](lw::GameObject& o) {
    if (!o.activeInHierarchy()) return;
    ++active;
    behaviours += static_cast<int>(o.components().size());
    if (o.get<lw::Collider>()) ++colliders;
    if (o.get<lw::UiRect>()) ++ui;
  });
  state.counters["active_objects"] = active;
  state.counters["behaviours"] = behaviours;
  state.counters["colliders"] = colliders;
  state.counters["ui_objects"] = ui;
  lw::VehicleController* car = lw::playerVehicle(*course.rt.scene());
  const glm::vec3 home = car->gameObject().position();
  car->holdSpeed(40.f);
  int frames = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    course.rt.frame(kFrame);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Back to the start of the street before it ends.
    if (++frames % 240 == 0) {
      state.PauseTiming();
      car->gameObject().setPosition(home);
      state.ResumeTiming();
    }
  }
  state.counters["ms_per_frame"] = seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["game_s_per_wall_s"] = seconds > 0.0 ? static_cast<double>(state.iterations()) * kFrame / seconds : 0.0;
}
BENCHMARK(BM_SchoolProDrivingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
