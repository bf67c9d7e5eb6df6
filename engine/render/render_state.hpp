#pragma once
// What the renderer keeps per scene, as a scene system: the poses of moving
// objects at the last two fixed steps (drawn blended by how far the frame is
// into the next step) and the static batches.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>

#include "engine/render/batching.hpp"
#include "engine/scene.hpp"

namespace lw {

class RenderSceneState : public SceneSystem {
 public:
  // A move longer than this within one step is a teleport: not blended.
  static constexpr float kTeleportDistance = 8.f;

  explicit RenderSceneState(Scene& scene);

  // Where `o` is drawn: blended between its poses at the last two fixed
  // steps. An object seen for the first time, or while game time stands
  // still, is drawn where it is.
  glm::mat4 drawMatrix(const GameObject& o);
  // How far the frame is into the next fixed step, 0..1.
  float alpha() const;
  // Forgets objects that were not drawn since the last call.
  void endDraw();

  StaticBatcher& statics() { return statics_; }
  // Unique for each scene this process runs.
  std::uint64_t serial() const { return serial_; }

  void fixedStep() override;
  void update() override;
  void objectDestroyed(GameObject& o) override;

  std::size_t trackedCount() const { return tracked_.size(); }

 private:
  struct Pose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};
  };
  struct Track {
    Pose previous, current;
    bool used = true;
  };
  static Pose poseOf(const GameObject& o);
  static glm::mat4 matrixOf(const Pose& p);

  Scene* scene_;
  std::uint64_t serial_;
  std::unordered_map<const GameObject*, Track> tracked_;
  StaticBatcher statics_;
  double accumulator_ = 0.0;
  int stepsSinceUpdate_ = 0;
};

}  // namespace lw
