// Parking course benchmarks: a whole level played headless by script. In
// "GamePlay", from its button on the level selection through building and
// driving it to the completion panel and beyond; in "GamePlay 1", from its
// button on "Levels_secoend" through the drive into the bay and the
// celebration to the completion panel.
#include <memory>
#include <string>

#include "bench/game_harness.hpp"
#include "scenes/registry.hpp"

namespace {

// The level's script `prefix` + N, timed from its line starting with `pick`.
void playParkingLevel(benchmark::State& state, const std::string& prefix, const char* pick) {
  const int level = static_cast<int>(state.range(0));
  bench::playLevelTimed(state, bench::testScript(prefix + std::to_string(level) + ".lws"), pick,
                        [] { return std::make_unique<bench::Game>(registerScenes, "Modeselection"); },
                        registerScriptCommands);
}

void BM_ParkingLevelPlayed(benchmark::State& state) { playParkingLevel(state, "parking_level_", "press Level"); }
BENCHMARK(BM_ParkingLevelPlayed)->DenseRange(0, 14)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParkingTwoLevelPlayed(benchmark::State& state) { playParkingLevel(state, "parking_two_level_", "press SLevel"); }
BENCHMARK(BM_ParkingTwoLevelPlayed)->DenseRange(0, 14)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
