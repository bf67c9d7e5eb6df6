// "GamePlay" benchmarks: a whole parking level played headless by script,
// from its button on the level selection through building and driving it to
// the completion panel and beyond.
#include <memory>

#include "bench/game_harness.hpp"
#include "scenes/registry.hpp"

namespace {

void BM_ParkingLevelPlayed(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  bench::playLevelTimed(state, bench::testScript("parking_level_" + std::to_string(level) + ".lws"), "press Level",
                        [] { return std::make_unique<bench::Game>(registerScenes, "Modeselection"); },
                        registerScriptCommands);
}
BENCHMARK(BM_ParkingLevelPlayed)->DenseRange(0, 14)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
