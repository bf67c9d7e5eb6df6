// "GamePlay 1" benchmarks: a level of the second parking course played
// headless by script, from its button on "Levels_secoend" through the
// loading panel, the drive into the bay and the celebration to the
// completion panel.
#include <memory>

#include "bench/game_harness.hpp"
#include "scenes/registry.hpp"

namespace {

void BM_ParkingTwoLevelPlayed(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  bench::playLevelTimed(state, bench::testScript("parking_two_level_" + std::to_string(level) + ".lws"), "press SLevel",
                        [] { return std::make_unique<bench::Game>(registerScenes, "Modeselection"); },
                        registerScriptCommands);
}
BENCHMARK(BM_ParkingTwoLevelPlayed)->DenseRange(0, 14)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
