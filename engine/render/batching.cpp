/*
 * Merges static renderers into chunk batches in two stages. update() finds out what changed, and
 * build() plans: it gives each triangle a chunk and records bounds and counts, but only references
 * to the triangles. fill() then reads the source meshes through those references and writes
 * world-space vertices. Renderers that release their meshes sit in groups that are built once and
 * carried over between updates; the others form one group that is rebuilt whole when its hash
 * changes. releaseVertices() and releaseMeshes() come last, since filling needs the source meshes.
 */
#include "engine/render/batching.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <tuple>
#include <utility>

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
    // Hashes the bytes as they lie in memory, so T must hold no padding. Pointers count by
    // address, and 0 and -0 differ, which costs no more than a needless rebuild.
    bytes(&v, sizeof v);
  }
};

glm::mat4 rendererMatrix(const MeshRenderer& r) {
  return glm::translate(r.gameObject().worldMatrix(), r.offset);
}

// Where a triangle goes: shadow flag, drawn late, cell.
using ChunkKey = std::tuple<bool, bool, int, int>;
// The cell of triangles wider than a cell.
constexpr int kWideCell = INT_MIN;
// A normal a little past square to the sun counts as lit: the shaders'
// packed normals may tip it over.
constexpr float kSunlitSlack = 0.01f;

// Rounds down instead of towards zero, so the cells beside the origin are not merged: -10 gives
// cell -1 and 10 gives cell 0.
int cellOf(float v) { return static_cast<int>(std::floor(v / StaticBatcher::kCellSize)); }

}  // namespace

bool StaticBatcher::batchable(const MeshRenderer& r) {
  if (!r.isStatic || r.material.color.a < 0.999f) return false;
  // A custom renderer whose mesh releaseMeshes() has dropped must still pass, or update() would
  // take it for removed and throw away its group's batches.
  if (r.shape == MeshShape::Custom) return (r.mesh && !r.mesh->indices.empty()) || (!r.mesh && r.releaseMesh);
  return true;
}

const MeshData& StaticBatcher::shapeMesh(MeshShape shape, glm::vec3 size) {
  const auto key = std::make_tuple(static_cast<int>(shape), size.x, size.y, size.z);
  auto it = shapes_.find(key);
  // Map nodes do not move when others are added, so the pointers build() keeps into this cache
  // stay good until fill() reads them.
  if (it == shapes_.end()) it = shapes_.emplace(key, mesh::forShape(shape, size)).first;
  return it->second;
}

void StaticBatcher::releaseVertices(std::size_t i) {
  if (i >= batches_.size()) return;
  std::vector<BatchVertex>().swap(batches_[i].vertices);
  std::vector<std::uint32_t>().swap(batches_[i].indices);
  released_ = true;
}

bool StaticBatcher::update(Scene& scene, glm::vec3 sunDirection, bool fillAll) {
  std::vector<MeshRenderer*> live, pending;
  std::set<const MeshRenderer*> keptLive;
  Hasher h;
  h.add(sunDirection);
  for (MeshRenderer* r : scene.findComponents<MeshRenderer>()) {
    if (!batchable(*r) || !r->isActiveAndEnabled()) continue;
    // These stay out of the hash, so moving or recolouring one rebuilds nothing. A custom one that
    // has no mesh and is in no kept group leaves nothing to build from and is passed over.
    if (r->releaseMesh) {
      if (keptMembers_.count(r))
        keptLive.insert(r);
      else if (r->mesh || r->shape != MeshShape::Custom)
        pending.push_back(r);
      continue;
    }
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
  bool changed = false;
  // A kept group goes with any of its renderers: there is nothing left to
  // rebuild the others from.
  for (auto g = kept_.begin(); g != kept_.end();) {
    const bool whole = std::all_of(g->members.begin(), g->members.end(),
                                   [&](const MeshRenderer* m) { return keptLive.count(m) > 0; });
    if (whole) {
      ++g;
      continue;
    }
    for (const MeshRenderer* m : g->members) keptMembers_.erase(m);
    g = kept_.erase(g);
    changed = true;
  }
  const bool rebuild = !built_ || h.h != signature_;
  if (!changed && !rebuild && pending.empty()) return false;

  // The batches that stay move to the front, in group order; then the new
  // groups are planned behind them.
  std::vector<StaticBatch> kept;
  // Batches of dropped groups stay behind in the old vector and are freed with it. If the group at
  // [0, 3) was dropped, the one at [3, 5) becomes [0, 2).
  for (Group& g : kept_) {
    const std::size_t begin = kept.size();
    for (std::size_t i = g.begin; i < g.end; ++i) kept.push_back(std::move(batches_[i]));
    g.begin = begin;
    g.end = kept.size();
  }
  if (!rebuild) {
    const std::size_t begin = kept.size();
    for (std::size_t i = statics_.begin; i < statics_.end; ++i) kept.push_back(std::move(batches_[i]));
    statics_.begin = begin;
    statics_.end = kept.size();
  }
  batches_ = std::move(kept);
  if (!pending.empty()) {
    kept_.push_back(build(pending, sunDirection, true));
    keptMembers_.insert(pending.begin(), pending.end());
  }
  if (rebuild) {
    signature_ = h.h;
    built_ = true;
    statics_ = build(live, sunDirection, false);
  }
  released_ = false;
  ++generation_;
  rendererCount_ = live.size() + keptMembers_.size();
  if (fillAll)
    for (std::size_t i = 0; i < batches_.size(); ++i)
      if (batches_[i].vertices.empty()) fill(i);
  return true;
}

StaticBatcher::Group StaticBatcher::build(const std::vector<MeshRenderer*>& renderers, glm::vec3 sunDirection,
                                          bool releases) {
  Group g;
  g.members = renderers;
  g.releases = releases;
  g.begin = batches_.size();
  // Every triangle is given its chunk, sunlit ones first; the chunks are
  // filled from that list on demand.
  const glm::vec3 toSun = -glm::normalize(sunDirection);
  std::map<ChunkKey, std::uint32_t> index;
  // Per chunk, its triangles in the order they are filled (see StaticBatch).
  std::vector<std::array<std::vector<TriangleRef>, 6>> order;
  std::vector<glm::vec3> world;
  std::vector<bool> litVertex;
  for (MeshRenderer* r : renderers) {
    const MeshData& src = r->shape == MeshShape::Custom ? *r->mesh : shapeMesh(r->shape, r->size);
    if (src.vertices.empty()) continue;
    const mesh::Placement place(rendererMatrix(*r));
    world.resize(src.vertices.size());
    litVertex.resize(src.vertices.size());
    glm::vec3 lo = place.position(src.vertices.front().position), hi = lo;
    for (std::size_t i = 0; i < src.vertices.size(); ++i) {
      world[i] = place.position(src.vertices[i].position);
      litVertex[i] = glm::dot(place.normal(src.vertices[i].normal), toSun) > -kSunlitSlack;
      lo = glm::min(lo, world[i]);
      hi = glm::max(hi, world[i]);
    }
    // What each triangle is drawn for: 0 both versions, 1 near, 2 far.
    std::vector<std::uint8_t> kind(src.indices.size() / 3, 0);
    // Ranges count indices, not triangles: [6, 12) marks triangles 2 and 3. Where both lists cover
    // a triangle, far-only wins because it is written last.
    for (auto [ranges, k] : {std::pair{&src.nearOnly, 1}, std::pair{&src.farOnly, 2}})
      for (const auto& [a, b] : *ranges)
        for (std::size_t t = a / 3; t < b / 3 && t < kind.size(); ++t) kind[t] = static_cast<std::uint8_t>(k);
    // A renderer spanning 50 to 100 fits and goes whole into cell 1, that of its centre 75, though
    // it starts in cell 0. Chunks may thus reach past their cell, so culling has to use their
    // bounds.
    const bool fits = hi.x - lo.x <= kCellSize && hi.z - lo.z <= kCellSize;
    const glm::vec3 centre = (lo + hi) * 0.5f;
    const auto source = static_cast<std::uint32_t>(g.sources.size());
    g.sources.push_back({r, &src, place});
    ChunkKey lastKey{};
    std::uint32_t chunk = UINT32_MAX;
    for (std::size_t t = 0; t + 2 < src.indices.size(); t += 3) {
      const std::uint32_t* tri = &src.indices[t];
      const glm::vec3 a = world[tri[0]], b = world[tri[1]], c = world[tri[2]];
      const glm::vec3 tlo = glm::min(a, glm::min(b, c)), thi = glm::max(a, glm::max(b, c));
      const bool wide = thi.x - tlo.x > kCellSize || thi.z - tlo.z > kCellSize;
      // Mirroring reverses the winding, so the sign is turned back to get the normal of the front
      // face.
      const glm::vec3 face = glm::cross(b - a, c - a) * (place.mirrored ? -1.f : 1.f);
      // The face vector is not normalised, hence the length on the right; slopes up to about 26
      // degrees pass. A triangle without area compares 0 > 0 and is not ground.
      const bool ground = thi.y <= kGroundLayerHeight && face.y > 0.9f * glm::length(face);
      const glm::vec3 at = fits ? centre : (a + b + c) / 3.f;
      const int cx = wide && !fits ? kWideCell : cellOf(at.x), cz = wide && !fits ? kWideCell : cellOf(at.z);
      // The ground layer lies under everything near it: it casts no shadow
      // anything could show, and stays out of the shadow map.
      const bool casts = r->castShadows && !ground;
      const ChunkKey key{casts, wide || ground, cx, cz};
      if (chunk == UINT32_MAX || key != lastKey) {
        auto [it, added] = index.try_emplace(key, static_cast<std::uint32_t>(g.triangles.size()));
        if (added) {
          StaticBatch& nb = batches_.emplace_back();
          nb.castShadows = casts;
          nb.large = wide || ground;
          // Starting from the first triangle keeps the default zero bounds from pulling the origin
          // into the box.
          nb.boundsMin = tlo;
          nb.boundsMax = thi;
          nb.sunDirection = sunDirection;
          nb.serial = ++serial_;
          g.triangles.emplace_back();
          order.emplace_back();
        }
        lastKey = key;
        chunk = it->second;
      }
      StaticBatch& batch = batches_[g.begin + chunk];
      batch.boundsMin = glm::min(batch.boundsMin, tlo);
      batch.boundsMax = glm::max(batch.boundsMax, thi);
      ++batch.triangleCount;
      const bool lit = litVertex[tri[0]] || litVertex[tri[1]] || litVertex[tri[2]];
      const int k = kind[t / 3];
      if (lit) ++batch.sunlitTriangles;
      if (k == 1) ++(lit ? batch.nearOnlySunlit : batch.nearOnlyDark);
      if (k == 2) ++(lit ? batch.farOnlySunlit : batch.farOnlyDark);
      // Sunlit: far-only, both, near-only; turned: near-only, both, far-only.
      static constexpr int kSlot[2][3] = {{4, 3, 5}, {1, 2, 0}};
      // With 2 far-only, 5 shared and 3 near-only sunlit triangles, near draws 8 from triangle 2
      // and far draws 7 from triangle 0, so the sunlit part of either version is a single run.
      order[chunk][static_cast<std::size_t>(kSlot[lit ? 1 : 0][k])].push_back({source, static_cast<std::uint32_t>(t)});
    }
  }
  for (std::size_t i = 0; i < g.triangles.size(); ++i)
    for (const auto& part : order[i]) g.triangles[i].insert(g.triangles[i].end(), part.begin(), part.end());
  g.end = batches_.size();
  return g;
}

StaticBatcher::Group* StaticBatcher::groupOf(std::size_t batch) {
  if (batch >= statics_.begin && batch < statics_.end) return &statics_;
  for (Group& g : kept_)
    if (batch >= g.begin && batch < g.end) return &g;
  return nullptr;
}

void StaticBatcher::fill(std::size_t i) {
  Group* g = groupOf(i);
  // The plan is gone once the whole group was filled, so carried-over batches with released
  // vertices are left alone when update() fills all.
  if (!g || g->triangles.empty()) return;
  StaticBatch& b = batches_[i];
  const std::vector<TriangleRef>& triangles = g->triangles[i - g->begin];
  b.vertices.clear();
  b.indices.clear();
  b.indices.reserve(triangles.size() * 3);
  // Source vertex to batch vertex, valid while its stamp is this fill's
  // and source's.
  ++fillSerial_;
  for (const TriangleRef& ref : triangles) {
    const Source& s = g->sources[ref.source];
    const MeshData& src = *s.mesh;
    if (remapStamp_.size() < src.vertices.size()) {
      remapStamp_.resize(src.vertices.size(), 0);
      remapSlot_.resize(src.vertices.size());
    }
    // Fill 3 and source 2 give 3 in the upper half and 2 in the lower, so old entries go stale
    // without clearing. The serial is at least 1 here, so zeros from resize() match nothing. A
    // source that returns in a later part may find its stamps overwritten by another; its vertices
    // are then added again, which costs only size.
    const std::uint64_t stamp = (fillSerial_ << 32) | ref.source;
    const Material& mat = s.renderer->material;
    const glm::vec3 tint(mat.color);
    std::uint32_t out[3];
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t v = src.indices[ref.first + k];
      if (remapStamp_[v] == stamp) {
        out[k] = remapSlot_[v];
        continue;
      }
      const MeshVertex& sv = src.vertices[v];
      const glm::vec3 c = sv.color * tint;
      // Unlit: all of the colour is emission and none of it takes light.
      b.vertices.push_back({s.place.position(sv.position), s.place.normal(sv.normal), mat.unlit ? glm::vec3(0.f) : c,
                            mat.unlit ? c : mat.emissive});
      remapStamp_[v] = stamp;
      remapSlot_[v] = out[k] = static_cast<std::uint32_t>(b.vertices.size() - 1);
    }
    // A mirrored placement reverses the winding of the moved corners; swapping the last two
    // restores the front face.
    if (s.place.mirrored)
      b.indices.insert(b.indices.end(), {out[0], out[2], out[1]});
    else
      b.indices.insert(b.indices.end(), {out[0], out[1], out[2]});
  }
  // Once every batch of the group was filled its plan is no longer needed.
  if (++g->filled >= g->end - g->begin) {
    std::vector<std::vector<TriangleRef>>().swap(g->triangles);
    if (!g->releases) std::vector<Source>().swap(g->sources);
  }
}

void StaticBatcher::releaseMeshes() {
  for (Group& g : kept_) {
    // Triangles left mean fill() still has to read the meshes; empty sources mean they were
    // dropped before.
    if (!g.triangles.empty() || g.sources.empty()) continue;
    for (MeshRenderer* m : g.members) m->mesh.reset();
    std::vector<Source>().swap(g.sources);
  }
  std::vector<std::uint64_t>().swap(remapStamp_);
  std::vector<std::uint32_t>().swap(remapSlot_);
}

}  // namespace lw
