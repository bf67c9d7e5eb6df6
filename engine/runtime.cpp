/*
 * Drives the game frame by frame and owns what outlives a single scene: the clock, the services,
 * the store and the table of scene builders. frame() advances the clock, runs the current scene's
 * phases, then moves a pending load on, swaps scenes once it is ready and commits the store. Load
 * requests are only recorded in pendingLoad_, so a behaviour can ask for a new scene without
 * freeing the one it is running in. storeNotice_ remembers the last commit result, so that changes
 * are reported and repeats are not.
 */
#include "engine/runtime.hpp"

#include <iostream>
#include <stdexcept>

#include "engine/audio.hpp"
#include "engine/content.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/services/store_format.hpp"

namespace lw {

namespace {
// Returned by reference so that the constructor and destructor can assign the slot itself.
Runtime*& currentRuntime() {
  static Runtime* rt = nullptr;
  return rt;
}
}  // namespace

void SceneRegistry::add(std::string name, int buildIndex, SceneBuilder builder) {
  // Adding a name a second time replaces the earlier entry, build number included.
  scenes_[std::move(name)] = Entry{buildIndex, std::move(builder)};
}

const SceneBuilder* SceneRegistry::byName(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : &it->second.builder;
}

std::optional<std::string> SceneRegistry::nameOf(int buildIndex) const {
  // The map is sorted by name, so if two scenes share a build number, the name that sorts first
  // wins.
  for (const auto& [name, e] : scenes_)
    if (e.buildIndex == buildIndex) return name;
  return std::nullopt;
}

int SceneRegistry::buildIndexOf(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? -1 : it->second.buildIndex;
}

std::vector<std::string> SceneRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, e] : scenes_) out.push_back(name);
  return out;
}

Runtime::Runtime()
    : log_(Log::global()),
      audio_(std::make_unique<AudioModel>()),
      alert_([](const std::string& line) { std::cerr << "lanewise: " << line << '\n' << std::flush; }) {
  // Remembers the runtime it displaces, which the destructor puts back.
  previous_ = currentRuntime();
  currentRuntime() = this;
  // Unscaled time keeps moving when timeScale is 0, so stamps stay distinct in a paused game.
  trace_.setClock([this] { return time_.unscaledTime; });
  analytics_.setClock([this] { return time_.unscaledTime; });
  analytics_.setTrace(&trace_);
  ads_.setTrace(&trace_);
  device_.setTrace(&trace_);
}

Runtime::~Runtime() {
  // Ends the scene while the store is still open: hooks run by its teardown may write progress,
  // and the commit below then includes it.
  scene_.reset();
  if (store_) {
    // An exception leaving a destructor would end the process, so a failure is only logged.
    try {
      store_->commit();
    } catch (const std::exception& e) {
      log_.write(std::string("store commit failed: ") + e.what());
    }
  }
  if (currentRuntime() == this) currentRuntime() = previous_;
}

Runtime& Runtime::current() {
  if (!currentRuntime()) throw std::logic_error("no runtime");
  return *currentRuntime();
}

Runtime* Runtime::currentOrNull() { return currentRuntime(); }

void Runtime::setStore(std::unique_ptr<KeyValueStore> store) {
  store_ = std::move(store);
  // The notice described the previous store's failures.
  storeNotice_.clear();
  if (!store_) return;
  store_->onChange = [this](const std::string& key, const std::optional<StoreValue>& v) {
    if (v)
      trace_.emit("store", "set " + key + " " + formatStoreValue(*v));
    else
      trace_.emit("store", "delete " + key);
  };
}

KeyValueStore& Runtime::store() {
  if (!store_) throw std::logic_error("no progress store");
  return *store_;
}

std::string Runtime::dataDirName() const {
  std::error_code ec;
  // The error_code overload reports failure through ec, and the path is then used as given. store_
  // is not checked here, so callers must have one.
  const std::filesystem::path file = std::filesystem::absolute(store_->file(), ec);
  return (ec ? store_->file() : file).parent_path().string();
}

void Runtime::commitStore() {
  if (!store_ || !store_->hasPending()) return;
  std::optional<StoreError::Cause> cause;
  try {
    store_->commit();
  } catch (const std::exception& e) {
    const auto* failed = dynamic_cast<const StoreError*>(&e);
    cause = failed ? failed->cause() : StoreError::Cause::Other;
    // storeNotice_ is still empty only at the first failure of a run, so retries on later frames
    // do not fill the log.
    if (storeNotice_.empty()) log_.write(std::string("store commit failed: ") + e.what());
  }
  // An empty notice stands for success. Failing twice for cause A, once for cause B and then
  // succeeding traces "unsaved" for A, "unsaved" for B and "saved", but alerts just twice: at the
  // first failure and at the recovery.
  const std::string notice = cause ? unsavedNotice(*cause) : std::string();
  if (notice == storeNotice_) return;
  if (!cause) {
    log_.write("store: progress saved again");
    if (alert_) alert_("progress is saved again in " + dataDirName());
    trace_.emit("store", "saved");
  } else {
    if (alert_ && storeNotice_.empty()) alert_(notice + " (data directory " + dataDirName() + ")");
    trace_.emit("store", "unsaved " + quoteText(notice));
    unsavedReason_ = unsavedReason(*cause);
  }
  storeNotice_ = notice;
}

bool Runtime::loadScene(const std::string& name) {
  if (pendingLoad_) return false;
  if (!registry_.byName(name)) {
    log_.write("no scene named " + name);
    return false;
  }
  // Progress 1 marks the request as ready, so the next applySceneChange() takes it.
  pendingLoad_ = SceneLoad{name, 1.f, false, false};
  return true;
}

bool Runtime::loadScene(int buildIndex) {
  auto name = registry_.nameOf(buildIndex);
  if (!name) {
    log_.write("no scene with build number " + std::to_string(buildIndex));
    return false;
  }
  return loadScene(*name);
}

const SceneLoad* Runtime::loadSceneAsync(const std::string& name) {
  if (pendingLoad_) return nullptr;
  if (!registry_.byName(name)) {
    log_.write("no scene named " + name);
    return nullptr;
  }
  pendingLoad_ = SceneLoad{name, 0.f, true, false};
  // Points into pendingLoad_, so it is valid only until applySceneChange() resets the request.
  return &*pendingLoad_;
}

const SceneLoad* Runtime::loadSceneAsync(int buildIndex) {
  auto name = registry_.nameOf(buildIndex);
  if (!name) {
    log_.write("no scene with build number " + std::to_string(buildIndex));
    return nullptr;
  }
  return loadSceneAsync(*name);
}

bool Runtime::reloadScene() { return scene_ ? loadScene(scene_->name()) : false; }

Scene& Runtime::requireScene() {
  if (!scene_) throw std::logic_error("no scene running");
  return *scene_;
}

Scene& Runtime::startScene(const std::string& name) {
  const SceneBuilder* builder = registry_.byName(name);
  if (!builder) throw std::runtime_error("no scene named " + name);
  // Torn down while scene_ still points at it, so its hooks can reach it through scene(); reset()
  // clears the pointer before deleting.
  if (scene_) scene_->teardown();
  scene_.reset();
  // Built in a local: if the builder throws, the half-built scene is discarded and scene_ stays
  // null.
  auto next = std::make_unique<Scene>(*this, name, registry_.buildIndexOf(name));
  try {
    (*builder)(*next);
  } catch (const std::exception& e) {
    // Without its scene the game cannot go on: stop it, saying why.
    throw ContentError("scene " + name + " cannot be built: " + e.what());
  }
  scene_ = std::move(next);
  // Time left over from the previous scene must not give this one extra fixed steps.
  fixedAccumulator_ = 0.0;
  trace_.emit("scene", name);
  scene_->begin();
  return *scene_;
}

void Runtime::advanceAsync() {
  // A load requested during a frame's phases reads 0.25 at the end of that frame and reaches 1 at
  // the end of the fourth, when the swap follows at once.
  if (pendingLoad_ && pendingLoad_->async && pendingLoad_->progress < 1.f)
    pendingLoad_->progress = std::min(1.f, pendingLoad_->progress + 0.25f);
}

void Runtime::applySceneChange() {
  if (!pendingLoad_ || pendingLoad_->progress < 1.f) return;
  const std::string name = pendingLoad_->name;
  pendingLoad_->done = true;
  // Requests made while the old scene tears down are ignored too.
  if (scene_) scene_->teardown();
  scene_.reset();
  input_.clear();
  // Cleared before startScene() so that the new scene's own hooks can already request another
  // load.
  pendingLoad_.reset();
  startScene(name);
}

void Runtime::frame(float unscaledDelta) {
  const double dt = unscaledDelta;
  time_.unscaledDeltaTime = unscaledDelta;
  time_.frameDeltaTime = static_cast<float>(dt * time_.timeScale);
  time_.time += dt * time_.timeScale;
  time_.unscaledTime += dt;
  ++time_.frameCount;

  if (scene_) {
    Scene& s = *scene_;
    s.runStarts();
    fixedAccumulator_ += dt * time_.timeScale;
    int steps = 0;
    constexpr int kMaxSteps = 8;
    // The tolerance keeps rounding from delaying a step that is due. A frame worth 2.5 steps runs
    // two and carries half a step over.
    while (fixedAccumulator_ + 1e-9 >= Time::kFixedStep && steps < kMaxSteps) {
      time_.inFixedStep = true;
      s.fixedStep();
      time_.inFixedStep = false;
      time_.fixedTime += Time::kFixedStep;
      fixedAccumulator_ -= Time::kFixedStep;
      ++steps;
    }
    // After a long stall the backlog is dropped instead of slowing later frames too: 20 steps'
    // worth runs 8 and forgets 12.
    if (steps == kMaxSteps && fixedAccumulator_ > Time::kFixedStep) fixedAccumulator_ = 0.0;

    while (!input_.empty()) {
      // Moved out before the pop so the action stays alive while it runs; one that queues another
      // has it run in this same loop.
      auto fn = std::move(input_.front());
      input_.pop_front();
      if (pendingLoad_) continue;  // presses are ignored until the new scene starts
      try {
        fn();
      } catch (const std::exception& e) {
        log_.write(std::string("error in input: ") + e.what());
      }
    }

    s.update();
    s.lateUpdate();
    s.flushDestroyed();
  }
  advanceAsync();
  applySceneChange();
  commitStore();
}

bool Runtime::shutdown() {
  // Teardown hooks may still write progress, so they run before the last commit.
  if (scene_) scene_->teardown();
  commitStore();
  if (!store_ || !store_->hasPending()) return true;
  if (alert_)
    alert_("progress not saved, the changes since the last save are lost: " + unsavedReason_ +
           " (data directory " + dataDirName() + ")");
  return false;
}

}  // namespace lw
