/*
 * Keeps the set of joined cars and, from it, a cached list sorted by place in the hierarchy.
 * Joining and leaving only mark the cache stale; the sorting waits until somebody asks for the
 * list. The list is handed out by reference, so a later join, leave or rebuild can change what a
 * caller still holds.
 */
#include "engine/vehicle/vehicle_registry.hpp"

#include <algorithm>
#include <utility>

#include "engine/vehicle/vehicle_controller.hpp"

namespace lw {

namespace {

// Place of a car in scene order: sibling indices from its root down, then
// the controller's place among its object's components.
std::vector<int> sceneOrderKey(const VehicleController& v) {
  // Gathered from the object up to its root and then reversed, so that comparing keys starts at
  // the root. Sibling index 1 under root 0, with the controller at component 2, gives {0, 1, 2}.
  std::vector<int> key;
  const GameObject& o = v.gameObject();
  for (const GameObject* at = &o; at; at = at->parent()) key.push_back(at->siblingIndex());
  std::reverse(key.begin(), key.end());
  const auto& cs = o.components();
  const auto it = std::find_if(cs.begin(), cs.end(), [&](const auto& c) { return c.get() == &v; });
  key.push_back(static_cast<int>(it - cs.begin()));
  return key;
}

}  // namespace

const std::vector<VehicleController*>& VehicleRegistry::liveIn(Scene& scene) {
  // Only looks the registry up, so asking about a scene without one does not create it.
  if (VehicleRegistry* r = scene.findSystem<VehicleRegistry>()) return r->live();
  static const std::vector<VehicleController*> none;
  return none;
}

const std::vector<VehicleController*>& VehicleRegistry::live() {
  if (!dirty_ && sortedAt_ == scene_->hierarchyVersion()) return live_;
  std::vector<std::pair<std::vector<int>, VehicleController*>> keyed;
  keyed.reserve(members_.size());
  for (VehicleController* v : members_)
    if (v->isActiveAndEnabled()) keyed.emplace_back(sceneOrderKey(*v), v);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  live_.clear();
  for (const auto& [key, v] : keyed) live_.push_back(v);
  sortedAt_ = scene_->hierarchyVersion();
  dirty_ = false;
  return live_;
}

void VehicleRegistry::join(VehicleController& v) {
  if (std::find(members_.begin(), members_.end(), &v) == members_.end()) members_.push_back(&v);
  dirty_ = true;
}

void VehicleRegistry::leave(VehicleController& v) {
  std::erase(members_, &v);
  // Taken out of the cached list at once, not at the next rebuild, so no pointer to a destroyed
  // car stays in it.
  std::erase(live_, &v);
  dirty_ = true;
}

}  // namespace lw
