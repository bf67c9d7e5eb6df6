#pragma once
// Static MeshRenderers merged into world-space chunks of the ground grid, so
// the renderer can cull what is out of view. Material colour and emission are
// baked into the vertices, so one chunk draws many materials. The chunks are
// rebuilt only when the statics change; those of renderers that release
// their meshes are built once and kept.
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "engine/render/meshes.hpp"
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
  bool castShadows = true;  // in the shadow map (never the ground layer)
  // Drawn after the rest, so what stands on it hides it before it is
  // shaded: the ground layer (flat, facing up, at ground level) and
  // triangles wider than a cell.
  bool large = false;
  // Of the vertices, world space; kept when the vertices are released.
  glm::vec3 boundsMin{0.f}, boundsMax{0.f};
  std::size_t triangleCount = 0;
  // The first ones face the sun at some corner; the rest are turned from it
  // at every corner, so no shadow can fall on them. Holds for this sun.
  std::size_t sunlitTriangles = 0;
  glm::vec3 sunDirection{0.f, -1.f, 0.f};
  // Near and far versions share the vertices and the bounds. Far, the
  // triangles the meshes mark near-only (fine detail) are left out and those
  // they mark far-only (stand-ins) come in. Triangles go: sunlit far-only, sunlit for both, sunlit
  // near-only, turned near-only, turned for both, turned far-only.
  std::size_t farOnlySunlit = 0, farOnlyDark = 0;
  std::size_t nearOnlySunlit = 0, nearOnlyDark = 0;
  struct Span {
    std::size_t first = 0, count = 0;  // triangles
  };
  Span sunlit(bool far) const {
    return far ? Span{0, sunlitTriangles - nearOnlySunlit} : Span{farOnlySunlit, sunlitTriangles - farOnlySunlit};
  }
  Span turned(bool far) const {
    return far ? Span{sunlitTriangles + nearOnlyDark, triangleCount - sunlitTriangles - nearOnlyDark}
               : Span{sunlitTriangles, triangleCount - sunlitTriangles - farOnlyDark};
  }
  // The near version, sunlit or not: one run.
  Span nearAll() const { return {farOnlySunlit, triangleCount - farOnlySunlit - farOnlyDark}; }
  // Unique to this build of the batch: a kept batch keeps its serial.
  std::uint64_t serial = 0;
};

class StaticBatcher {
 public:
  // Side of the ground cells the statics are split into. A renderer that
  // fits in a cell goes whole into the cell of its centre; a wider one is
  // split triangle by triangle, and its triangles wider than a cell share
  // one chunk.
  static constexpr float kCellSize = 64.f;
  // The size of the detail far versions leave out: it is smaller than this
  // (or, for a part of something larger, hidden or in fog at that distance).
  static constexpr float kFarDetail = 0.2f;
  // Faces up to this high that face up belong to the ground layer.
  static constexpr float kGroundLayerHeight = 0.25f;

  // Whether a renderer is drawn from the batches: static, opaque, with
  // geometry (or with its mesh released into a batch).
  static bool batchable(const MeshRenderer& r);

  // Brings the batches up to date with the scene; `sunDirection` points
  // towards the ground. The statics are rebuilt when any of them was added,
  // removed, switched on or off, moved or changed, or the sun turned.
  // Renderers that release their meshes are batched once, in a group of
  // their own; a group goes when one of its renderers is switched off or
  // removed. Returns whether any batch changed. Without `fillAll` a new
  // batch has its flags, bounds and counts but no vertices until fill(i),
  // which must come before the scene changes.
  bool update(Scene& scene, glm::vec3 sunDirection = glm::vec3(0.f, -1.f, 0.f), bool fillAll = true);
  void fill(std::size_t i);
  // Frees the vertices and indices of batch `i` once they are on the GPU;
  // its flags, bounds and triangle count stay.
  void releaseVertices(std::size_t i);
  // Drops the meshes of renderers that release them once every batch of
  // their group has been filled.
  void releaseMeshes();
  const std::vector<StaticBatch>& batches() const { return batches_; }
  bool released() const { return released_; }
  // Makes the next update rebuild the statics that keep their meshes.
  void invalidate() { built_ = false; }
  // Bumped whenever a batch changed.
  std::uint64_t generation() const { return generation_; }
  std::size_t rendererCount() const { return rendererCount_; }

 private:
  const MeshData& shapeMesh(MeshShape shape, glm::vec3 size);

  struct Source {
    MeshRenderer* renderer;
    const MeshData* mesh;
    mesh::Placement place;
  };
  struct TriangleRef {
    std::uint32_t source;
    std::uint32_t first;  // index of its first corner in the source's indices
  };
  // Renderers batched together, and their batches: [begin, end) of batches_.
  struct Group {
    std::vector<MeshRenderer*> members;
    std::size_t begin = 0, end = 0;
    // How the triangles were placed, until every batch is filled.
    std::vector<Source> sources;
    std::vector<std::vector<TriangleRef>> triangles;  // per batch, sunlit first
    std::size_t filled = 0;
    bool releases = false;
  };
  // Plans `renderers` into new batches at the end of batches_.
  Group build(const std::vector<MeshRenderer*>& renderers, glm::vec3 sunDirection, bool releases);
  Group* groupOf(std::size_t batch);

  std::uint64_t signature_ = 0;
  bool built_ = false;
  bool released_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t serial_ = 0;
  std::size_t rendererCount_ = 0;
  std::vector<StaticBatch> batches_;
  std::vector<Group> kept_;  // of renderers that release their meshes
  Group statics_;
  std::set<const MeshRenderer*> keptMembers_;
  std::map<std::tuple<int, float, float, float>, MeshData> shapes_;
  std::uint64_t fillSerial_ = 0;
  std::vector<std::uint64_t> remapStamp_;
  std::vector<std::uint32_t> remapSlot_;
};

}  // namespace lw
