#pragma once
// A scene: the objects of one screen or course, their behaviours and the
// per-scene systems (sequences, delayed calls, tweens, physics...).
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/delayed_calls.hpp"
#include "engine/object.hpp"
#include "engine/sequence_scheduler.hpp"

namespace lw {

class Runtime;
class Scene;

// A per-scene service that takes part in the frame.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void fixedStep() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  // Called before an object is freed.
  virtual void objectDestroyed(GameObject&) {}
};

class Scene {
 public:
  Scene(Runtime& runtime, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  Runtime& runtime() const { return *runtime_; }
  const Time& time() const;
  bool begun() const { return begun_; }

  GameObject& create(std::string name, GameObject* parent = nullptr);
  // Copies a template hierarchy (with its behaviours) under `parent`.
  GameObject& instantiate(const GameObject& source, GameObject* parent = nullptr);
  const std::vector<GameObject*>& roots() const { return roots_; }

  // First object named `name` in scene order (depth first). "A/B" finds the
  // first B anywhere below the first A.
  GameObject* find(std::string_view nameOrPath) const;
  GameObject& require(std::string_view nameOrPath) const;

  template <class F>
  void forEachObject(F&& f) const {
    for (GameObject* r : roots_) visit(*r, f);
  }
  // The same, for the objects active in the hierarchy only.
  template <class F>
  void forEachActiveObject(F&& f) const {
    for (GameObject* r : roots_) visitActive(*r, f);
  }
  template <class T>
  T* findComponent() const {
    T* found = nullptr;
    forEachObjectUntil([&](GameObject& o) { return (found = o.get<T>()) != nullptr; });
    return found;
  }
  template <class T>
  std::vector<T*> findComponents() const {
    std::vector<T*> out;
    forEachObject([&](GameObject& o) {
      for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    });
    return out;
  }
  Behaviour* findBehaviour(std::string_view typeName) const;

  // The behaviour whose operations `call ACTION` reaches.
  void setManager(Behaviour* b) { manager_ = b; }
  Behaviour* manager() const { return manager_; }

  SequenceScheduler& sequences() { return sequences_; }
  DelayedCalls& delayedCalls() { return delayed_; }

  // Per-scene systems, created on first use.
  template <class T>
  T& system() {
    auto key = std::type_index(typeid(T));
    auto it = systemIndex_.find(key);
    if (it != systemIndex_.end()) return static_cast<T&>(*systems_[it->second]);
    systems_.push_back(std::make_unique<T>(*this));
    systemIndex_[key] = systems_.size() - 1;
    return static_cast<T&>(*systems_.back());
  }
  template <class T>
  T* findSystem() const {
    auto it = systemIndex_.find(std::type_index(typeid(T)));
    return it == systemIndex_.end() ? nullptr : static_cast<T*>(systems_[it->second].get());
  }

  // Calls into a behaviour; a failure is logged and ends only that call.
  template <class F>
  bool guarded(const Behaviour& b, const char* what, F&& fn) const {
    try {
      fn();
      return true;
    } catch (const std::exception& e) {
      logFailure(b, what, e);
    }
    return false;
  }

  // Frame phases, driven by the runtime.
  void begin();
  void runStarts();
  void fixedStep();
  void update();
  void lateUpdate();
  void flushDestroyed();
  void teardown();

  // Bookkeeping used by GameObject.
  void objectActivated(Behaviour& b);
  void objectDeactivated(Behaviour& b);
  void markDestroyPending() { destroyPending_ = true; }
  void addRoot(GameObject& o, int index = -1);
  void removeRoot(GameObject& o);
  std::size_t objectCount() const { return objects_.size(); }

  // Changes whenever objects or behaviours come or go, are re-parented, or
  // their active, enabled or destroy-pending flags change.
  std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  const std::uint64_t& hierarchyVersionRef() const { return hierarchyVersion_; }
  void hierarchyChanged() { ++hierarchyVersion_; }

 private:
  template <class F>
  static void visit(GameObject& o, F& f) {
    f(o);
    for (std::size_t i = 0; i < o.children().size(); ++i) visit(*o.children()[i], f);
  }
  template <class F>
  static void visitActive(GameObject& o, F& f) {
    if (!o.activeSelf()) return;
    f(o);
    for (std::size_t i = 0; i < o.children().size(); ++i) visitActive(*o.children()[i], f);
  }
  template <class F>
  bool forEachObjectUntil(F&& f) const {
    for (GameObject* r : roots_)
      if (visitUntil(*r, f)) return true;
    return false;
  }
  template <class F>
  static bool visitUntil(GameObject& o, F& f) {
    if (f(o)) return true;
    for (GameObject* c : o.children())
      if (visitUntil(*c, f)) return true;
    return false;
  }
  using BehaviourList = std::vector<Behaviour*>;
  // Enabled behaviours of objects whose own flags are on, in scene order;
  // shared so a phase keeps its list while handlers change the scene.
  std::shared_ptr<const BehaviourList> liveBehaviours() const;
  void logFailure(const Behaviour& b, const char* what, const std::exception& e) const;
  // Runs a hook of every live behaviour that has started.
  template <class F>
  void forEachLive(F&& hook, const char* what);
  GameObject& copyTree(const GameObject& src, GameObject* parent, ObjectRemap& remap,
                       std::vector<std::pair<const Behaviour*, Behaviour*>>& copies);
  void destroyTree(GameObject& o);

  Runtime* runtime_;
  std::string name_;
  int buildIndex_;
  bool begun_ = false;
  bool tornDown_ = false;
  bool destroyPending_ = false;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Behaviour*> startQueue_;
  Behaviour* manager_ = nullptr;
  SequenceScheduler sequences_;
  DelayedCalls delayed_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  std::unordered_map<std::type_index, std::size_t> systemIndex_;
  std::uint64_t hierarchyVersion_ = 1;
  mutable std::shared_ptr<const BehaviourList> live_;
  mutable std::uint64_t liveVersion_ = 0;
  // The last failure of each hook of each behaviour and the frame it was
  // seen in: the same failure frame after frame is logged once.
  struct SeenFailure {
    std::string line;
    std::uint64_t frame = 0;
  };
  mutable std::unordered_map<std::string, SeenFailure> failures_;
};

}  // namespace lw
