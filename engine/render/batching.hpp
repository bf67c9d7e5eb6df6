#pragma once
// Static MeshRenderers merged into a few world-space buffers. Material colour
// and emission are baked into the vertices, so one batch draws many
// materials. The batches are rebuilt only when the statics change.
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/render/renderable.hpp"

namespace lw {

// The renderer's vertex: MeshVertex plus emission.
struct BatchVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec3 color;
  glm::vec3 emissive;
};

struct StaticBatch {
  std::vector<BatchVertex> vertices;
  std::vector<std::uint32_t> indices;
  bool castShadows = true;
  // Holds meshes wider than a cell (ground, long roads): drawn after the
  // rest, so what stands on them hides them before they are shaded.
  bool large = false;
  glm::vec3 boundsMin{0.f}, boundsMax{0.f};
};

class StaticBatcher {
 public:
  // Side of the ground cells batches are split into, so far ones can be
  // culled; meshes wider than a cell go into batches of their own.
  static constexpr float kCellSize = 64.f;

  // Whether a renderer goes into a batch: static, opaque, with geometry.
  static bool batchable(const MeshRenderer& r);

  // Rebuilds the batches when any batchable renderer was added, removed,
  // switched on or off, moved or changed. Returns whether it rebuilt.
  bool update(const Scene& scene);
  const std::vector<StaticBatch>& batches() const { return batches_; }
  // Bumped on every rebuild.
  std::uint64_t generation() const { return generation_; }
  std::size_t rendererCount() const { return rendererCount_; }

 private:
  const MeshData& shapeMesh(MeshShape shape, glm::vec3 size);

  std::uint64_t signature_ = 0;
  bool built_ = false;
  std::uint64_t generation_ = 0;
  std::size_t rendererCount_ = 0;
  std::vector<StaticBatch> batches_;
  std::map<std::tuple<int, float, float, float>, MeshData> shapes_;
};

}  // namespace lw
