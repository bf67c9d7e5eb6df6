#pragma once
// Base of every component. The engine calls its hooks; it owns the sequences
// and delayed calls it starts, and lists its public operations by name.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/actions.hpp"
#include "engine/object.hpp"
#include "engine/sequence.hpp"

namespace lw {

class Collider;
class Scene;
class Runtime;
struct Time;

struct Collision {
  GameObject* other = nullptr;
  Collider* collider = nullptr;  // the other object's collider
  glm::vec3 point{0.f};
  glm::vec3 relativeVelocity{0.f};
  const std::string& otherTag() const;
};

// Maps template objects to their copies when a hierarchy is copied, so
// references inside the copy point into the copy.
class ObjectRemap {
 public:
  void add(const GameObject* from, GameObject* to) { map_[from] = to; }
  GameObject* operator()(GameObject* o) const {
    auto it = map_.find(o);
    return it == map_.end() ? o : it->second;
  }
  template <class T>
  T* component(T* c) const;

 private:
  std::unordered_map<const GameObject*, GameObject*> map_;
};

class Behaviour {
 public:
  Behaviour() = default;
  // Copies configuration only; run-time state starts fresh.
  Behaviour(const Behaviour& other) : enabled_(other.enabled_) {}
  Behaviour& operator=(const Behaviour&) = delete;
  virtual ~Behaviour();

  virtual const char* typeName() const = 0;
  virtual std::unique_ptr<Behaviour> clone() const = 0;
  // Points object and component references of a copy into the copied hierarchy.
  virtual void remap(const ObjectRemap&) {}

  GameObject& gameObject() const { return *object_; }
  Scene& scene() const;
  Runtime& runtime() const;
  const Time& time() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const {
    return enabled_ && object_ && !object_->destroyPending() && object_->activeInHierarchy();
  }

  // Hooks.
  virtual void start() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void fixedUpdate() {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onDestroy() {}

  // Sequences. Starting one on an inactive object does nothing.
  std::uint64_t startSequence(Sequence seq, std::string name = {});
  void stopAllSequences();
  void stopSequence(const std::string& name);
  void stopSequence(std::uint64_t id);
  std::size_t runningSequences() const;

  // Delayed calls of this behaviour's own operations, in scaled seconds. They
  // run even while the object is inactive.
  void invoke(const std::string& action, float delay);
  void cancelInvoke();
  void cancelInvoke(const std::string& action);
  bool isInvoking(const std::string& action) const;

  // The public operations.
  const ActionTable& actions() const;
  void call(const std::string& action, const ActionArg& arg = {}) const { actions().call(action, arg); }

 protected:
  virtual void declareActions(ActionTable&) {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool startQueued_ = false;
  bool enableCalled_ = false;  // onEnable ran without a matching onDisable
  mutable std::unique_ptr<ActionTable> actions_;
};

template <class T>
T* ObjectRemap::component(T* c) const {
  if (!c) return nullptr;
  GameObject* mapped = (*this)(&c->gameObject());
  if (mapped == &c->gameObject()) return c;
  // The copy holds its components in the template's order.
  const auto& from = c->gameObject().components();
  const auto& to = mapped->components();
  for (std::size_t i = 0; i < from.size() && i < to.size(); ++i)
    if (from[i].get() == c) return dynamic_cast<T*>(to[i].get());
  return c;
}

}  // namespace lw

// Declares the type name and copy operation of a behaviour class.
#define LW_BEHAVIOUR(T)                                                          \
 public:                                                                         \
  const char* typeName() const override { return #T; }                           \
  std::unique_ptr<::lw::Behaviour> clone() const override {                      \
    return std::make_unique<T>(*this);                                           \
  }                                                                              \
                                                                                 \
 private:
