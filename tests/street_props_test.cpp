// Far versions of the street furniture and greenery: what they leave out and
// what stands in for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/renderable.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/signs.hpp"
#include "scenes/kit/street_props.hpp"

namespace {

using lw::MeshData;

bool inRanges(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, std::size_t index) {
  return std::any_of(ranges.begin(), ranges.end(), [&](auto r) { return index >= r.first && index < r.second; });
}

// The triangles (as corner positions) one version draws.
std::vector<glm::vec3> version(const MeshData& m, bool far) {
  std::vector<glm::vec3> corners;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    if (inRanges(far ? m.nearOnly : m.farOnly, i)) continue;
    for (std::size_t k = 0; k < 3; ++k) corners.push_back(m.vertices[m.indices[i + k]].position);
  }
  return corners;
}

// How far the points reach along `u`.
float extent(const std::vector<glm::vec3>& points, glm::vec3 u) {
  float h = -1e30f;
  for (glm::vec3 p : points) h = std::max(h, glm::dot(p, u));
  return h;
}

std::vector<glm::vec3> directions(int count) {
  std::vector<glm::vec3> out;
  const float golden = 2.39996323f;
  for (int i = 0; i < count; ++i) {
    const float z = 1.f - 2.f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const float r = std::sqrt(1.f - z * z), a = golden * static_cast<float>(i);
    out.push_back({r * std::cos(a), z, r * std::sin(a)});
  }
  return out;
}

}  // namespace

// Seen from any side, far versions reach as far as the near ones, give or
// take the detail they may leave out, and draw fewer triangles.
TEST(StreetPropsFar, KeepTheOutlineAndDrawLess) {
  struct Case {
    std::string name;
    std::function<void(MeshData&)> build;
    float slack;  // metres the outline may move
    // Directions from lower down are not compared: a tree's trunk or a
    // bench's legs go far away, and with them how far down it reaches.
    float lowest = -1.f;
  };
  std::vector<Case> cases = {
      // Furniture moves by less than half the detail kept far away: under
      // the seat the legs go and the bin is a box.
      {"bench", [](MeshData& m) { kit::benchAt(m, {3, 0, -2}, 0.6f, false); }, 0.08f, -0.2f},
      {"bench and bin", [](MeshData& m) { kit::benchAt(m, {3, 0, -2}, 0.6f, true); }, 0.08f, -0.2f},
      {"lamp",
       [](MeshData& m) {
         MeshData glow;
         kit::lampAt(m, glow, {-4, 0.15f, 7}, glm::normalize(glm::vec3(1, 0, 1)));
       },
       0.08f},
      {"sign post", [](MeshData& m) { kit::signPost(m, {2, 0.15f, 1}, {0, 0, 1}, "sign_zebra"); }, 0.08f},
  };
  std::vector<Case> trees;  // broad-leaved and firs, in both details
  for (std::uint64_t seed = 1; seed <= 12; ++seed)
    for (bool low : {false, true})
      trees.push_back({"tree " + std::to_string(seed) + (low ? " low" : ""),
                       [seed, low](MeshData& m) {
                         kit::Rng rng(seed);
                         kit::treeAt(m, {10, 0, 5}, 1.2f, rng, low);
                       },
                       // A fir's trunk and cones turned to one cone.
                       0.16f * 4.1f, -0.5f});
  for (const std::vector<Case>* list : {&cases, &trees})
    for (const Case& c : *list) {
      SCOPED_TRACE(c.name);
      MeshData m;
      c.build(m);
      const auto near = version(m, false), far = version(m, true);
      ASSERT_FALSE(far.empty());
      EXPECT_LT(far.size(), near.size());
      float worst = 0.f;
      for (glm::vec3 u : directions(400))
        if (u.y >= c.lowest) worst = std::max(worst, std::abs(extent(far, u) - extent(near, u)));
      EXPECT_LE(worst, c.slack);
    }
}
