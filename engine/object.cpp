/*
 * Keeps the object tree, with two values cached per node: whether it is active in the hierarchy,
 * and its world pose. The active answer holds while its stamp equals the scene's hierarchy
 * version, so changes to flags or links report to the scene before the state is read again. The
 * pose is rebuilt on demand from the parent's, and setters only mark it stale. Once the scene has
 * begun, changes in effective activity are also passed on to the behaviours.
 */
#include "engine/object.hpp"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/behaviour.hpp"
#include "engine/scene.hpp"

namespace lw {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), hierarchyVersion_(&scene.hierarchyVersionRef()), name_(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::findActive() const {
  activeCached_ = active_ && (!parent_ || parent_->activeInHierarchy());
  activeStamp_ = *hierarchyVersion_;
  return activeCached_;
}

void GameObject::setActive(bool on) {
  if (active_ == on) return;
  const bool was = activeInHierarchy();
  active_ = on;
  scene_->hierarchyChanged();
  // Below an inactive parent the flag changes nothing in effect, so the components hear nothing.
  if (scene_->begun() && was != activeInHierarchy()) propagateActive(was);
}

// wasActive is the state before the change, so true means the components are now being
// deactivated.
void GameObject::propagateActive(bool wasActive) {
  // Components of this object, then of every child whose own flag is on.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Behaviour& b = *components_[i];
    if (wasActive)
      scene_->objectDeactivated(b);
    else
      scene_->objectActivated(b);
  }
  // A child whose own flag is off was inactive before and stays so, and its whole subtree is
  // skipped.
  for (std::size_t i = 0; i < children_.size(); ++i) {
    GameObject* c = children_[i];
    if (c->active_) c->propagateActive(wasActive);
  }
}

void GameObject::setLocalEuler(glm::vec3 degrees) {
  localRot_ = glm::quat(glm::radians(degrees));
  poseChanged();
}

glm::mat4 GameObject::localMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.f), localPos_);
  m *= glm::mat4_cast(localRot_);
  return glm::scale(m, localScale_);
}

// Asking the parent for its pose first brings every ancestor up to date, so a valid node never has
// a stale one above it; poseChanged relies on that to stop early. Scale is multiplied axis by
// axis: 2 above 3 gives 6, whatever the rotations.
void GameObject::updateWorld() const {
  if (parent_) {
    const WorldPose& p = parent_->world();
    world_.matrix = p.matrix * localMatrix();
    world_.rotation = p.rotation * localRot_;
    world_.scale = p.scale * localScale_;
  } else {
    world_.matrix = localMatrix();
    world_.rotation = localRot_;
    world_.scale = localScale_;
  }
  world_.valid = true;
}

// Reached through poseChanged only while the pose is valid, so several changes between two reads
// raise the version once.
void GameObject::invalidateWorld() {
  world_.valid = false;
  ++world_.version;
  for (GameObject* c : children_) c->poseChanged();
}

// Needs only the parent's matrix, so a stale node can be asked for its position without rebuilding
// its own pose.
glm::vec3 GameObject::position() const {
  return parent_ ? glm::vec3(parent_->worldMatrix() * glm::vec4(localPos_, 1.f)) : localPos_;
}

void GameObject::setPosition(glm::vec3 world) {
  localPos_ = parent_ ? glm::vec3(glm::inverse(parent_->worldMatrix()) * glm::vec4(world, 1.f)) : world;
  poseChanged();
}

void GameObject::setRotation(glm::quat world) {
  localRot_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  poseChanged();
}

void GameObject::rotate(glm::vec3 degrees) {
  localRot_ = glm::normalize(localRot_ * glm::quat(glm::radians(degrees)));
  poseChanged();
}

// Swings the position about the point and turns the object by the same angle. With 90 degrees
// about Y through the origin, (1, 0, 0) moves to (0, 0, -1). An axis too short to normalize leaves
// the object alone.
void GameObject::rotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
  if (glm::length(axis) < 1e-6f) return;
  const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

void GameObject::lookAt(glm::vec3 target, glm::vec3 up) {
  glm::vec3 dir = target - position();
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  // Within about 2.6 degrees of up or its opposite the sideways axis is nearly undefined, so Z
  // replaces up, as when looking straight down with the default up.
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.999f) up = {0, 0, 1};
  // Forward is +Z.
  setRotation(glm::quatLookAtLH(dir, up));
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  // Tested before any link changes, so a throw leaves the tree as it was; a cycle would make the
  // walks up the parents endless.
  if (parent && parent->isDescendantOf(*this)) throw CheckedError("cannot parent " + name_ + " below itself");
  // The old state and world pose must be read here, while the old parent is still linked.
  const bool wasActive = activeInHierarchy();
  const glm::vec3 wp = position();
  const glm::quat wr = rotation();
  const glm::vec3 ws = lossyScale();
  if (parent_)
    std::erase(parent_->children_, this);
  else
    scene_->removeRoot(*this);
  parent_ = parent;
  if (parent_)
    parent_->children_.push_back(this);
  else
    scene_->addRoot(*this);
  scene_->hierarchyChanged();
  poseChanged();
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
    // World scale 6 under a parent scale of 2 becomes local 3; on an axis where the parent is 0
    // the world value is kept, avoiding a division by zero.
    localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                            ps.z != 0 ? ws.z / ps.z : ws.z);
    poseChanged();
  }
  if (scene_->begun() && wasActive != activeInHierarchy() && active_) propagateActive(wasActive);
}

int GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots();
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

GameObject* GameObject::findDescendant(std::string_view name) const {
  for (GameObject* c : children_) {
    if (c->name_ == name) return c;
    if (GameObject* f = c->findDescendant(name)) return f;
  }
  return nullptr;
}

bool GameObject::isDescendantOf(const GameObject& other) const {
  for (const GameObject* o = parent_; o; o = o->parent_)
    if (o == &other) return true;
  return false;
}

// Owner and list entry are set before the activation notice, so the behaviour is already in place
// when the scene hears of it.
Behaviour& GameObject::attach(std::unique_ptr<Behaviour> behaviour) {
  behaviour->object_ = this;
  Behaviour& ref = *behaviour;
  components_.push_back(std::move(behaviour));
  scene_->hierarchyChanged();
  if (scene_->begun() && activeInHierarchy()) scene_->objectActivated(ref);
  return ref;
}

void GameObject::destroy() {
  if (destroyPending_) return;
  destroyPending_ = true;
  scene_->hierarchyChanged();
  scene_->markDestroyPending();
}

}  // namespace lw
