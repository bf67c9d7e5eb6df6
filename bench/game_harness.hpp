// What the game benchmarks share: a runtime with a store of its own, a script
// runner, and a level script played headless with its second part timed.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "core/statics.hpp"
#include "engine/automation/runner.hpp"
#include "engine/content.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"

namespace bench {

namespace fs = std::filesystem;

constexpr float kFrame = 1.f / 60.f;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A script from tests/scripts.
inline std::string testScript(const std::string& name) {
  return slurp(fs::path(LANEWISE_ASSET_DIR).parent_path() / "tests" / "scripts" / name);
}

// A store of its own and the scenes `registerScenes` adds, started in `first`.
struct Game {
  fs::path dir;
  lw::Runtime rt;
  Game(const std::function<void(lw::SceneRegistry&)>& registerScenes, const char* first) {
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
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  int run(lw::ScriptRunner& runner, const std::string& text) {
    std::istringstream in(text);
    return runner.runScript(in);
  }
};

// A runner that prints errors only, with the commands `registerCommands` adds.
inline lw::ScriptRunner makeRunner(lw::Runtime& rt, void (*registerCommands)(lw::ScriptRunner&)) {
  lw::ScriptRunner runner(rt, [](const std::string&) {}, [](const std::string& e) { fprintf(stderr, "%s\n", e.c_str()); });
  registerCommands(runner);
  return runner;
}

// Plays `script` in a fresh game per iteration: the part before `marker`
// untimed, the rest timed against the game time it covers.
inline void playLevelTimed(benchmark::State& state, const std::string& script, const char* marker,
                           const std::function<std::unique_ptr<Game>()>& newGame,
                           void (*registerCommands)(lw::ScriptRunner&)) {
  const std::size_t cut = script.find(marker);
  if (cut == std::string::npos) {
    state.SkipWithError("no level script");
    return;
  }
  double gameSeconds = 0.0, wallSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Game> game = newGame();
    lw::ScriptRunner runner = makeRunner(game->rt, registerCommands);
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

}  // namespace bench
