#include "engine/render/batching.hpp"

#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/meshes.hpp"

namespace lw {

namespace {

// FNV-1a over raw bytes.
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <class T>
  void add(const T& v) {
    bytes(&v, sizeof v);
  }
};

glm::mat4 rendererMatrix(const MeshRenderer& r) {
  return glm::translate(r.gameObject().worldMatrix(), r.offset);
}

}  // namespace

bool StaticBatcher::batchable(const MeshRenderer& r) {
  if (!r.isStatic || r.material.color.a < 0.999f) return false;
  if (r.shape == MeshShape::Custom) return r.mesh && !r.mesh->indices.empty();
  return true;
}

const MeshData& StaticBatcher::shapeMesh(MeshShape shape, glm::vec3 size) {
  const auto key = std::make_tuple(static_cast<int>(shape), size.x, size.y, size.z);
  auto it = shapes_.find(key);
  if (it == shapes_.end()) it = shapes_.emplace(key, mesh::forShape(shape, size)).first;
  return it->second;
}

bool StaticBatcher::update(const Scene& scene) {
  std::vector<const MeshRenderer*> live;
  Hasher h;
  for (const MeshRenderer* r : scene.findComponents<MeshRenderer>()) {
    if (!batchable(*r) || !r->isActiveAndEnabled()) continue;
    live.push_back(r);
    h.add(r);
    h.add(r->shape);
    h.add(r->size);
    h.add(r->offset);
    h.add(r->material.color);
    h.add(r->material.emissive);
    h.add(r->material.unlit);
    h.add(r->castShadows);
    h.add(r->mesh.get());
    if (r->mesh) h.add(r->mesh->revision);
    h.add(r->gameObject().worldMatrix());
  }
  if (built_ && h.h == signature_) return false;
  signature_ = h.h;
  built_ = true;
  ++generation_;
  rendererCount_ = live.size();
  batches_.clear();

  // One batch per ground cell and shadow flag, and one per shadow flag for
  // the large meshes.
  std::map<std::tuple<bool, bool, int, int>, std::size_t> index;
  for (const MeshRenderer* r : live) {
    const glm::mat4 m = rendererMatrix(*r);
    const MeshData& src = r->shape == MeshShape::Custom ? *r->mesh : shapeMesh(r->shape, r->size);
    if (src.vertices.empty()) continue;
    glm::vec3 lo, hi;
    mesh::bounds(src, lo, hi);
    const glm::vec3 centre(m * glm::vec4((lo + hi) * 0.5f, 1.f));
    float reach = 0.f;
    for (int c = 0; c < 8; ++c) {
      const glm::vec3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
      reach = std::max(reach, glm::distance(centre, glm::vec3(m * glm::vec4(corner, 1.f))));
    }
    const bool large = reach * 2.f > kCellSize;
    const auto key = std::make_tuple(r->castShadows, large,
                                     large ? 0 : static_cast<int>(std::floor(centre.x / kCellSize)),
                                     large ? 0 : static_cast<int>(std::floor(centre.z / kCellSize)));
    auto it = index.find(key);
    if (it == index.end()) {
      it = index.emplace(key, batches_.size()).first;
      batches_.emplace_back();
      batches_.back().castShadows = r->castShadows;
      batches_.back().large = large;
    }
    StaticBatch& b = batches_[it->second];
    const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(m)));
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.f;
    const glm::vec3 tint(r->material.color);
    const auto base = static_cast<std::uint32_t>(b.vertices.size());
    for (const MeshVertex& v : src.vertices) {
      BatchVertex out;
      out.position = glm::vec3(m * glm::vec4(v.position, 1.f));
      glm::vec3 n = normalMat * v.normal;
      const float len = glm::length(n);
      out.normal = len > 1e-12f ? n / len : v.normal;
      const glm::vec3 c = v.color * tint;
      // Unlit: all of the colour is emission and none of it takes light.
      out.color = r->material.unlit ? glm::vec3(0.f) : c;
      out.emissive = r->material.unlit ? c : r->material.emissive;
      if (b.vertices.empty() && b.indices.empty()) b.boundsMin = b.boundsMax = out.position;
      b.boundsMin = glm::min(b.boundsMin, out.position);
      b.boundsMax = glm::max(b.boundsMax, out.position);
      b.vertices.push_back(out);
    }
    for (std::size_t i = 0; i + 2 < src.indices.size(); i += 3) {
      const std::uint32_t a = base + src.indices[i], bb = base + src.indices[i + 1], c = base + src.indices[i + 2];
      if (mirrored)
        b.indices.insert(b.indices.end(), {a, c, bb});
      else
        b.indices.insert(b.indices.end(), {a, bb, c});
    }
  }
  return true;
}

}  // namespace lw
