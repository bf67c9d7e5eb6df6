// lanewise: the game window, or the headless runner for scripts.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <optional>
#include <vector>

#include "app/options.hpp"
#include "engine/automation/runner.hpp"
#include "engine/platform/window_app.hpp"
#include "engine/render/frame_stats.hpp"
#include "engine/render/screenshot.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "scenes/registry.hpp"

namespace fs = std::filesystem;

namespace {

// Content: LANEWISE_ASSETS when set, else the installed copy beside the
// executable (bin/../share/lanewise), else the source tree it was built from.
fs::path findAssets(const char* argv0) {
  if (const char* env = std::getenv("LANEWISE_ASSETS"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::canonical(fs::path("/proc/self/exe"), ec);
  if (ec) exe = fs::absolute(fs::path(argv0), ec);
  if (!ec) {
    const fs::path installed = (exe.parent_path() / LANEWISE_INSTALLED_ASSETS).lexically_normal();
    if (fs::is_regular_file(installed / "vehicles.json", ec)) return installed;
  }
  return LANEWISE_ASSET_DIR;
}

std::string defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "lanewise").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / "lanewise").string();
  return "lanewise-data";
}

// Creates the data directory and opens the log, analytics and store in it.
// Returns false (after saying why) when the directory cannot be used.
bool openDataDir(lw::Runtime& rt, const fs::path& dir) {
  try {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error(ec.message());
    rt.log().openFile(dir / "lanewise.log");
    rt.analytics().open(dir / "analytics.jsonl");
    rt.setStore(std::make_unique<lw::KeyValueStore>(dir / "progress.db", rt.log()));
  } catch (const std::exception& e) {
    std::cerr << "lanewise: cannot use data directory " << dir.string() << ": " << e.what() << "\n";
    return false;
  }
  return true;
}

int runHeadless(lw::Runtime& rt, const Options& opt) {
  auto out = [](const std::string& line) { std::cout << line << '\n' << std::flush; };
  auto err = [](const std::string& line) { std::cerr << "lanewise: " << line << '\n' << std::flush; };
  rt.trace().setSink(out);
  lw::ScriptRunner runner(rt, out, err);
  registerScriptCommands(runner);
  int status = 0;
  if (!opt.script) {
    // No script: run until the game quits.
    while (!runner.gameQuit()) runner.runFrames(60);
  } else if (*opt.script == "-") {
    status = runner.runInteractive(std::cin);
  } else {
    std::ifstream in(*opt.script);
    if (!in) {
      err("cannot read script " + *opt.script);
      return 2;
    }
    status = runner.runScript(in);
  }
  // A script run with --screenshot ends with a picture of its last frame.
  if (opt.screenshot && status == 0 && !lw::takeScreenshot(*opt.screenshot)) {
    err("cannot write screenshot " + *opt.screenshot);
    status = 1;
  }
  if (!rt.shutdown() && status == 0) status = 1;  // writes left unsaved
  lw::releaseScreenshotRenderer();
  return status;
}

// The game window, or an offscreen one for --screenshot and --bench-frames.
int runWindow(lw::Runtime& rt, const Options& opt, const std::string& first, std::optional<int> benchFrames) {
  lw::WindowApp window(rt);
  lw::WindowOptions wo;
  wo.offscreen = benchFrames || opt.screenshot;
  wo.vsync = !wo.offscreen;
  if (!window.open(wo)) {
    std::cerr << "lanewise: " << window.error() << "\n";
    return 1;
  }
  rt.startScene(first);
  int status = 0;
  if (benchFrames) {
    const std::vector<double> ms = window.runTimed(*benchFrames);
    std::cout << lw::benchLine(lw::summarizeFrameTimes(ms), window.startupMs(), lw::peakRssMb()) << std::endl;
  } else if (opt.screenshot) {
    if (!window.runAndCapture(1.0, *opt.screenshot)) {
      std::cerr << "lanewise: cannot write screenshot " << *opt.screenshot << "\n";
      status = 1;
    }
  } else {
    status = window.run();
  }
  if (!rt.shutdown() && status == 0) status = 1;  // writes left unsaved
  window.close();
  return status;
}

}  // namespace

int runGame(int argc, char** argv);

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // One heap for all threads: the few the game runs (rasteriser, audio,
  // clip maker) allocate little, and heaps of their own would keep what
  // they free out of the others' reach.
  mallopt(M_ARENA_MAX, 1);
#endif
  // A scene that cannot be built, at start-up or later, stops the game with
  // the scene, the file, the place in it and the fault.
  try {
    return runGame(argc, argv);
  } catch (const lw::ContentError& e) {
    std::cerr << "lanewise: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "lanewise: stopped by a fault: " << e.what() << "\n";
    return 1;
  }
}

int runGame(int argc, char** argv) {
  Options opt;
  opt.dataDir = defaultDataDir();
  CLI::App app{"Lanewise: a driving-school and parking game"};
  app.add_option("--data-dir", opt.dataDir, "Where the progress store, analytics and log live");
  app.add_flag("--headless", opt.headless, "No window and no audio device; fixed frame step");
  app.add_option("--script", opt.script, "Run an automation script (- reads standard input); implies --headless");
  app.add_option("--memory-mb", opt.memoryMb, "Device memory size in MB that the game sees")->check(CLI::PositiveNumber);
  app.add_option("--quality", opt.quality, "Graphics quality 0, 1 or 2 to start with (the first scene sets it from the memory size)")
      ->check(CLI::Range(0, 2));
  app.add_option("--scene", opt.scene, "Start in this scene instead of the first scene");
  bool listScenes = false;
  app.add_flag("--list-scenes", listScenes, "Print the name of every registered scene, one a line, and exit");
  app.add_flag("--trace-log", opt.traceLog, "Also print the diagnostic log in the trace");
  app.add_option("--screenshot", opt.screenshot, "Render the starting scene for one second, write a PNG and exit");
  std::optional<int> benchFrames;
  app.add_option("--bench-frames", benchFrames, "Render N frames offscreen at 1280x720 and print their timing")
      ->check(CLI::PositiveNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  if (opt.script) opt.headless = true;

  lw::setAssetDir(findAssets(argv[0]));
  lw::Runtime rt;
  registerScenes(rt.scenes());
  if (listScenes) {
    for (const std::string& name : rt.scenes().names()) std::cout << name << '\n';
    return 0;
  }
  const std::string first = opt.scene ? *opt.scene : rt.scenes().nameOf(0).value_or("");
  if (!rt.scenes().byName(first)) {
    std::cerr << "lanewise: no scene named " << first << "\n";
    return 2;
  }
  if (!openDataDir(rt, opt.dataDir)) return 2;
  if (opt.traceLog) rt.log().setEcho([&rt](const std::string& line) { rt.trace().emit("log", line); });
  rt.device().setMemoryMb(opt.memoryMb ? *opt.memoryMb : lw::DeviceService::physicalMemoryMb());
  if (opt.quality) rt.device().setQualityLevel(*opt.quality);
  rt.device().setLaunchUrls(!opt.headless);

  if (benchFrames || (opt.screenshot && !opt.script) || !opt.headless) return runWindow(rt, opt, first, benchFrames);
  rt.trace().setSink([](const std::string& line) { std::cout << line << '\n' << std::flush; });
  rt.startScene(first);
  return runHeadless(rt, opt);
}
