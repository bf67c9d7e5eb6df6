#pragma once
// The running game: clock, services, scene registry and the current scene.
// One frame: starts, fixed steps, input, update, delayed calls, sequences,
// systems, late update, destruction, scene change, store commit.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/services/ads.hpp"
#include "engine/services/analytics.hpp"
#include "engine/services/device.hpp"
#include "engine/time.hpp"
#include "engine/trace.hpp"

namespace lw {

class KeyValueStore;
class AudioModel;

using SceneBuilder = std::function<void(Scene&)>;

class SceneRegistry {
 public:
  void add(std::string name, int buildIndex, SceneBuilder builder);
  const SceneBuilder* byName(const std::string& name) const;
  std::optional<std::string> nameOf(int buildIndex) const;
  int buildIndexOf(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  struct Entry {
    int buildIndex;
    SceneBuilder builder;
  };
  std::map<std::string, Entry> scenes_;
};

// A background load: progress rises over a few frames, then the scene starts.
struct SceneLoad {
  std::string name;
  float progress = 0.f;
  bool async = false;
  bool done = false;
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime of this process (the last one constructed and still alive).
  static Runtime& current();
  static Runtime* currentOrNull();

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Trace& trace() { return trace_; }
  Log& log() { return log_; }
  AdService& ads() { return ads_; }
  AnalyticsService& analytics() { return analytics_; }
  DeviceService& device() { return device_; }
  AudioModel& audio() { return *audio_; }
  SceneRegistry& scenes() { return registry_; }

  // The store: owned here once opened (tests may run without one).
  void setStore(std::unique_ptr<KeyValueStore> store);
  KeyValueStore& store();
  bool hasStore() const { return static_cast<bool>(store_); }
  // Commits the frame's store writes. A failed commit keeps them for the next
  // frame; until a commit succeeds storeNotice() says why, and the alert sink
  // hears once when saving stops and once when it works again.
  void commitStore();
  // "Progress cannot be saved: ..." while writes wait on a failed commit.
  const std::string& storeNotice() const { return storeNotice_; }
  // Lines for the player outside the window (default: "lanewise: LINE" on
  // standard error).
  void setAlertSink(std::function<void(const std::string&)> sink) { alert_ = std::move(sink); }

  // Scene changes. The first request of a frame wins; until the new scene
  // has started further requests are ignored (returns false).
  bool loadScene(const std::string& name);
  bool loadScene(int buildIndex);
  const SceneLoad* loadSceneAsync(int buildIndex);
  const SceneLoad* loadSceneAsync(const std::string& name);
  bool reloadScene();
  bool sceneChangePending() const { return pendingLoad_.has_value(); }
  const SceneLoad* pendingLoad() const { return pendingLoad_ ? &*pendingLoad_ : nullptr; }
  // Builds and starts a scene at once (start-up and tests).
  Scene& startScene(const std::string& name);
  Scene* scene() { return scene_.get(); }
  Scene& requireScene();

  // Input actions queued for the next input phase (clicks and the like).
  void queueInput(std::function<void()> fn) { input_.push_back(std::move(fn)); }

  // Advances one frame by `unscaledDelta` seconds.
  void frame(float unscaledDelta);
  // Called when the game ends: commits the store. False (said on the alert
  // sink) when writes are left unsaved.
  bool shutdown();

 private:
  void applySceneChange();
  void advanceAsync();
  std::string dataDirName() const;

  Time time_;
  Log& log_;
  Trace trace_;
  AdService ads_;
  AnalyticsService analytics_;
  DeviceService device_;
  std::unique_ptr<AudioModel> audio_;
  std::unique_ptr<KeyValueStore> store_;
  std::string storeNotice_;
  std::string unsavedReason_;
  std::function<void(const std::string&)> alert_;
  SceneRegistry registry_;
  std::unique_ptr<Scene> scene_;
  std::optional<SceneLoad> pendingLoad_;
  std::deque<std::function<void()>> input_;
  double fixedAccumulator_ = 0.0;
  Runtime* previous_ = nullptr;
};

}  // namespace lw
