#pragma once
// Scene objects: an active flag, tag and name, a node (position, rotation,
// scale, parent, ordered children) and the behaviours attached to it.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/checked.hpp"

namespace lw {

class Scene;
class Behaviour;

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *scene_; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }

  // Active state: its own flag, and whether it and all its parents are active.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeStamp_ == *hierarchyVersion_ ? activeCached_ : findActive(); }
  void setActive(bool on);

  // Node, local to the parent.
  glm::vec3 localPosition() const { return localPos_; }
  glm::quat localRotation() const { return localRot_; }
  glm::vec3 localScale() const { return localScale_; }
  void setLocalPosition(glm::vec3 p) {
    localPos_ = p;
    poseChanged();
  }
  void setLocalRotation(glm::quat q) {
    localRot_ = glm::normalize(q);
    poseChanged();
  }
  void setLocalScale(glm::vec3 s) {
    localScale_ = s;
    poseChanged();
  }
  void setLocalEuler(glm::vec3 degrees);

  // World space, kept until this node or a parent changes.
  glm::mat4 localMatrix() const;
  glm::mat4 worldMatrix() const { return world().matrix; }
  glm::vec3 position() const;
  glm::quat rotation() const { return world().rotation; }
  glm::vec3 lossyScale() const { return world().scale; }
  // Changes whenever the world pose may have changed (this node, a parent, or
  // re-parenting). Reading it brings the world pose up to date.
  std::uint64_t poseVersion() const { return world().version; }
  void setPosition(glm::vec3 world);
  void setRotation(glm::quat world);
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  // Turns by Euler angles in degrees, about the object's own axes.
  void rotate(glm::vec3 degrees);
  // Turns about a world axis through a world point.
  void rotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
  void lookAt(glm::vec3 target, glm::vec3 up = {0, 1, 0});

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  // Re-parents; keepWorld keeps the world pose (parent null: a root).
  void setParent(GameObject* parent, bool keepWorld = true);
  const std::vector<GameObject*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject& child(int index) const { return *at(children_, index, "child"); }
  int siblingIndex() const;
  // First descendant named `name` (depth first), or null.
  GameObject* findDescendant(std::string_view name) const;
  bool isDescendantOf(const GameObject& other) const;

  // Components.
  template <class T, class... Args>
  T& add(Args&&... args) {
    static_assert(std::is_base_of_v<Behaviour, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* get() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T& require() const {
    if (T* t = get<T>()) return *t;
    throw CheckedError("object " + name_ + " has no such component");
  }
  template <class T>
  T* getInChildren() const;
  const std::vector<std::unique_ptr<Behaviour>>& components() const { return components_; }
  Behaviour& attach(std::unique_ptr<Behaviour> behaviour);

  // Destroyed at the end of the frame (with its children).
  void destroy();
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class Scene;
  void propagateActive(bool wasActive);
  bool findActive() const;

  struct WorldPose {
    std::uint64_t version = 0;
    bool valid = false;
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};
    glm::mat4 matrix{1.f};
  };
  const WorldPose& world() const {
    if (!world_.valid) updateWorld();
    return world_;
  }
  void updateWorld() const;
  // A stale node has only stale nodes below it, so this stops there.
  void poseChanged() {
    if (world_.valid) invalidateWorld();
  }
  void invalidateWorld();

  // Read every frame: kept together at the front.
  Scene* scene_;
  const std::uint64_t* hierarchyVersion_;  // the scene's
  mutable std::uint64_t activeStamp_ = 0;  // hierarchy version activeCached_ was found at
  mutable bool activeCached_ = false;
  bool active_ = true;
  bool destroyPending_ = false;
  GameObject* parent_ = nullptr;
  mutable WorldPose world_;
  glm::vec3 localPos_{0.f};
  glm::quat localRot_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Behaviour>> components_;
  std::string name_;
  std::string tag_ = "Untagged";
};

template <class T>
T* GameObject::getInChildren() const {
  if (T* t = get<T>()) return t;
  for (GameObject* c : children_)
    if (T* t = c->getInChildren<T>()) return t;
  return nullptr;
}

}  // namespace lw
