/*
 * Builds a flat square mesh centred on the object's origin, 8 by 8 tiles of two triangles, and
 * adds it as a collider.
 */
#include "engine/vehicle/ground.hpp"

#include "engine/physics/collider.hpp"

namespace lw {

void addGroundCollider(GameObject& object, float size) {
  // A grid of tiles keeps each triangle small.
  constexpr int kTiles = 8;
  const float step = size / kTiles, h = size * 0.5f;
  std::vector<glm::vec3> v;
  std::vector<std::uint32_t> idx;
  for (int z = 0; z <= kTiles; ++z)
    for (int x = 0; x <= kTiles; ++x) v.push_back({-h + step * static_cast<float>(x), 0.f, -h + step * static_cast<float>(z)});
  for (int z = 0; z < kTiles; ++z)
    for (int x = 0; x < kTiles; ++x) {
      const auto a = static_cast<std::uint32_t>(z * (kTiles + 1) + x), b = a + 1,
                 c = a + static_cast<std::uint32_t>(kTiles + 1), d = c + 1;
      // Both triangles wind so that their normals point up. The first tile has a = 0, b = 1, c =
      // 9, d = 10.
      idx.insert(idx.end(), {a, c, b, b, c, d});
    }
  object.add<MeshCollider>(std::move(v), std::move(idx));
}

}  // namespace lw
