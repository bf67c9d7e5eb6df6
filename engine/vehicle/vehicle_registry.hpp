#pragma once
// The cars of a scene that are active and enabled, in scene order. A car
// joins when it is enabled and leaves when it is disabled or destroyed, so
// whoever draws or hears the cars never searches the scene for them.
#include <cstdint>
#include <vector>

#include "engine/scene.hpp"

namespace lw {

class VehicleController;

class VehicleRegistry : public SceneSystem {
 public:
  explicit VehicleRegistry(Scene& scene) : scene_(&scene) {}

  // The live cars of `scene`; none when no car was ever enabled there.
  static const std::vector<VehicleController*>& liveIn(Scene& scene);
  // Sorted again only after cars came or went or the hierarchy changed.
  const std::vector<VehicleController*>& live();

  void join(VehicleController& v);
  void leave(VehicleController& v);

 private:
  Scene* scene_;
  std::vector<VehicleController*> members_;  // enabled ones, as they came
  std::vector<VehicleController*> live_;
  std::uint64_t sortedAt_ = 0;  // hierarchy version of live_
  bool dirty_ = true;
};

}  // namespace lw
