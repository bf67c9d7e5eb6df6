// "Driving_School" benchmarks: a whole level played headless by script from
// the level selection to the completion panel, and what the scene's start
// costs (building it, then the manager's copy of the town).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/statics.hpp"
#include "engine/automation/runner.hpp"
#include "engine/content.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "scenes/registry.hpp"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.f / 60.f;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A store of its own and every game scene, started in `first`.
struct Game {
  fs::path dir;
  lw::Runtime rt;
  explicit Game(const char* first) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("lanewise-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    resetStatics();
    lw::setAssetDir(LANEWISE_ASSET_DIR);
    rt.setStore(std::make_unique<lw::KeyValueStore>(dir / "progress.db"));
    registerScenes(rt.scenes());
    rt.startScene(first);
  }
  ~Game() {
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
  registerScriptCommands(runner);
  return runner;
}

// This process's resident memory, in MB.
double residentMb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      double kb = 0.0;
      in >> kb;
      return kb / 1024.0;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0.0;
}

std::size_t objectCount(const lw::Scene& s) {
  std::size_t n = 0;
  s.forEachObject([&](lw::GameObject&) { ++n; });
  return n;
}

// The level script from the level's button in the level selection to the
// completion panel, timed against the game time it covers.
void BM_DrivingSchoolLevelPlayed(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const std::string script = slurp(fs::path(LANEWISE_ASSET_DIR).parent_path() / "tests" / "scripts" /
                                   ("driving_school_level_" + std::to_string(level) + ".lws"));
  const std::size_t cut = script.find("press SelectLevel");
  if (cut == std::string::npos) {
    state.SkipWithError("no level script");
    return;
  }
  double gameSeconds = 0.0, wallSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<Game>("Modeselection");
    lw::ScriptRunner runner = makeRunner(game->rt);
    game->run(runner, script.substr(0, cut));
    const double from = game->rt.time().unscaledTime;
    const auto t0 = std::chrono::steady_clock::now();
    state.ResumeTiming();
    const int status = game->run(runner, script.substr(cut));
    state.PauseTiming();
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gameSeconds += game->rt.time().unscaledTime - from;
    if (status != 0) state.SkipWithError("the level script failed");
    game.reset();
    state.ResumeTiming();
  }
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["game_s_per_wall_s"] = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
}
BENCHMARK(BM_DrivingSchoolLevelPlayed)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(3);

// Building the scene, then its first frame, in which the manager copies the
// town template; the objects and the resident memory the copy adds.
void BM_DrivingSchoolStart(benchmark::State& state) {
  double build = 0.0, copy = 0.0, copyMb = 0.0;
  std::size_t before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<Game>("RunnerTest");
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    lw::Scene& s = game->rt.startScene("Driving_School");
    const auto t1 = std::chrono::steady_clock::now();
    before = objectCount(s);
    const double mb = residentMb();
    const auto t2 = std::chrono::steady_clock::now();
    game->rt.frame(kFrame);
    const auto t3 = std::chrono::steady_clock::now();
    copyMb += residentMb() - mb;
    after = objectCount(s);
    build += std::chrono::duration<double>(t1 - t0).count();
    copy += std::chrono::duration<double>(t3 - t2).count();
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["build_ms"] = build * 1e3 / n;
  state.counters["first_frame_ms"] = copy * 1e3 / n;
  state.counters["objects_built"] = static_cast<double>(before);
  state.counters["objects_copied"] = static_cast<double>(after - before);
  state.counters["first_frame_rss_mb"] = copyMb / n;
}
BENCHMARK(BM_DrivingSchoolStart)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
