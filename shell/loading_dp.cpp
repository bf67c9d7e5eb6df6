/*
 * Starts a background scene load, then follows it from a sequence that moves the slider once a
 * frame until the load reports done.
 */
#include "shell/loading_dp.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"

// A progress of 0.45 gives 0.5, and 0.9 or more gives a full slider.
float LoadingDP::fill(float progress) { return std::clamp(progress / 0.9f, 0.f, 1.f); }

void LoadingDP::start() { startSequence(Awak(), "Awak"); }

lw::Sequence LoadingDP::Awak() {
  runtime().device().setSleepTimeout(lw::kSleepNever);
  lw::logLine("Ok in");
  // The engine owns the load; it outlives this scene's sequences.
  const lw::SceneLoad* operation = runtime().loadSceneAsync(sceneIndex);
  if (!operation) co_return;
  lw::LogOnChange progressLog;
  while (!operation->done) {
    progressLog.write("loading " + std::to_string(std::lround(operation->progress * 100.f)) + "%");
    lw::checkedNotNull(slider, "slider").setValueWithoutNotify(fill(operation->progress));
    // Without this wait the loop would hold up the frame and the slider could not be seen moving.
    co_await lw::nextFrame();
  }
}

void LoadingDP::remap(const lw::ObjectRemap& m) { slider = m.component(slider); }
