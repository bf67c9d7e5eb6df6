// "School_Pro" benchmarks: a whole level played headless by script, and the
// game logic plus physics of one frame while driving through the town.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/statics.hpp"
#include "engine/automation/runner.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "scenes/school_pro/school_pro_scene.hpp"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.f / 60.f;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A store of its own, and the course scene started in it.
struct Course {
  fs::path dir;
  lw::Runtime rt;
  Course() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("lanewise-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    resetStatics();
    lw::setAssetDir(LANEWISE_ASSET_DIR);
    rt.setStore(std::make_unique<lw::KeyValueStore>(dir / "progress.db"));
    registerSchoolProScene(rt.scenes());
    rt.startScene("School_Pro");
  }
  ~Course() {
    rt.shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
    resetStatics();
  }
  int run(lw::ScriptRunner& runner, const std::string& text) {
    std::istringstream in(text);
    return runner.runScript(in);
  }
};

lw::ScriptRunner makeRunner(lw::Runtime& rt) {
  lw::ScriptRunner runner(rt, [](const std::string&) {}, [](const std::string& e) { fprintf(stderr, "%s\n", e.c_str()); });
  lw::registerVehicleCommands(runner);
  return runner;
}

// The level script from entering the level zone to the complete panel,
// timed against the game time it covers.
void BM_SchoolProLevelPlayed(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const fs::path file =
      fs::path(LANEWISE_ASSET_DIR).parent_path() / "tests" / "scripts" / ("school_pro_level_" + std::to_string(level) + ".lws");
  const std::string script = slurp(file);
  const std::size_t cut = script.find("goto @levelZone");
  if (cut == std::string::npos) {
    state.SkipWithError("no level script");
    return;
  }
  double gameSeconds = 0.0, wallSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto course = std::make_unique<Course>();
    lw::ScriptRunner runner = makeRunner(course->rt);
    course->run(runner, script.substr(0, cut));
    const double from = course->rt.time().unscaledTime;
    const auto t0 = std::chrono::steady_clock::now();
    state.ResumeTiming();
    const int status = course->run(runner, script.substr(cut));
    state.PauseTiming();
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gameSeconds += course->rt.time().unscaledTime - from;
    if (status != 0) state.SkipWithError("the level script failed");
    course.reset();
    state.ResumeTiming();
  }
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["game_s_per_wall_s"] = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
}
BENCHMARK(BM_SchoolProLevelPlayed)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame of logic and physics with the exam level loaded and the car
// driving along its first street at 40 km/h.
void BM_SchoolProDrivingFrame(benchmark::State& state) {
  Course course;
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
