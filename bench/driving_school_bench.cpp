// "Driving_School" benchmarks: a whole level played headless by script from
// the level selection to the completion panel, and what the scene's start
// costs (building it, then the manager's copy of the town).
#include <chrono>
#include <fstream>
#include <memory>

#include "bench/game_harness.hpp"
#include "scenes/registry.hpp"

namespace {

using bench::Game;
using bench::kFrame;

std::unique_ptr<Game> newGame(const char* first) { return std::make_unique<Game>(registerScenes, first); }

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
  bench::playLevelTimed(state, bench::testScript("driving_school_level_" + std::to_string(level) + ".lws"),
                        "press SelectLevel", [] { return newGame("Modeselection"); }, registerScriptCommands);
}
BENCHMARK(BM_DrivingSchoolLevelPlayed)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(3);

// Building the scene, then its first frame, in which the manager copies the
// town template; the objects and the resident memory the copy adds.
void BM_DrivingSchoolStart(benchmark::State& state) {
  double build = 0.0, copy = 0.0, copyMb = 0.0;
  std::size_t before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = newGame("RunnerTest");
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
