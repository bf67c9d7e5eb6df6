/*
 * Works out what needs drawing, with geometric tests that err towards too much. The chunk lists
 * for the camera and for the shadow map both go through the box test of Frustum. The functions
 * keep no state between calls; drawFar() is handed its previous answer by the caller.
 */
#include "engine/render/culling.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lw {

Frustum::Frustum(const glm::mat4& viewProj) {
  const glm::mat4 m = glm::transpose(viewProj);
  // Clip space holds a point when x, y and z lie within -w..w. So x >= -w becomes the plane of row
  // 3 plus row 0, its normal pointing inwards; unit normals then let sphere() compare with a
  // radius.
  planes = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
  for (auto& p : planes) p /= glm::length(glm::vec3(p));
}

bool Frustum::sphere(glm::vec3 centre, float radius) const {
  for (const auto& p : planes)
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
  return true;
}

bool Frustum::box(glm::vec3 lo, glm::vec3 hi) const {
  for (const auto& p : planes) {
    // The corner furthest along the plane's normal.
    const glm::vec3 far(p.x >= 0.f ? hi.x : lo.x, p.y >= 0.f ? hi.y : lo.y, p.z >= 0.f ? hi.z : lo.z);
    // If even this corner is behind the plane, the whole box is. A box just outside a frustum
    // corner can still pass, which costs a draw but loses nothing.
    if (glm::dot(glm::vec3(p), far) + p.w < 0.f) return false;
  }
  return true;
}

bool boxInMap(const glm::mat4& mapViewProj, glm::vec3 lo, glm::vec3 hi, glm::vec4 rect, float margin) {
  lo -= margin;
  hi += margin;
  glm::vec2 a(1e30f), b(-1e30f);
  for (int c = 0; c < 8; ++c) {
    const glm::vec3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
    const glm::vec4 p = mapViewProj * glm::vec4(corner, 1.f);
    // The corners bound the image of the box as long as w is positive at each of them, as in an
    // orthographic map.
    const glm::vec2 uv = glm::vec2(p) / p.w * 0.5f + 0.5f;
    a = glm::min(a, uv);
    b = glm::max(b, uv);
  }
  return a.x < rect.z && b.x > rect.x && a.y < rect.w && b.y > rect.y;
}

std::vector<glm::vec2> skyCells(const glm::mat4& invViewProj, glm::vec3 eye, float fogUp, int cols, int rows) {
  auto ndc = [&](int i, int j) {
    return glm::vec2(-1.f + 2.f * static_cast<float>(i) / static_cast<float>(cols),
                     -1.f + 2.f * static_cast<float>(j) / static_cast<float>(rows));
  };
  // The view ray through each grid point, as the sky shader makes it.
  std::vector<glm::vec3> rays;
  rays.reserve(static_cast<std::size_t>((cols + 1) * (rows + 1)));
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i) {
      const glm::vec4 far = invViewProj * glm::vec4(ndc(i, j), 1.f, 1.f);
      rays.push_back(glm::normalize(glm::vec3(far) / far.w - eye));
    }
  auto ray = [&](int i, int j) { return rays[static_cast<std::size_t>(j * (cols + 1) + i)]; };
  std::vector<glm::vec2> out;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      const glm::vec3 a = ray(i, j), b = ray(i + 1, j), c = ray(i + 1, j + 1), d = ray(i, j + 1);
      // No ray inside the cell is further from a corner than the diagonals
      // are long, and a ray's height changes no faster than its angle.
      const float reach = std::max(std::acos(std::clamp(glm::dot(a, c), -1.f, 1.f)),
                                   std::acos(std::clamp(glm::dot(b, d), -1.f, 1.f)));
      // A highest corner of 0.05 with a reach of 0.1 gets to 0.15 at most: the cell is dropped for
      // a fogUp of 0.2 and kept for 0.12.
      if (std::max({a.y, b.y, c.y, d.y}) + reach < fogUp) continue;
      const glm::vec2 p0 = ndc(i, j), p1 = ndc(i + 1, j), p2 = ndc(i + 1, j + 1), p3 = ndc(i, j + 1);
      out.insert(out.end(), {p0, p1, p2, p0, p2, p3});
    }
  return out;
}

float boxDistance(glm::vec3 p, glm::vec3 lo, glm::vec3 hi) {
  return glm::length(glm::max(glm::max(lo - p, p - hi), glm::vec3(0.f)));
}

float farSwitchDistance(float fieldOfView, int viewportHeight) {
  // At 90 degrees and 720 pixels this is 360, so a detail of 0.2 at distance d covers 72 / d
  // pixels. The clamp keeps the tangent finite and above zero.
  const float pixelsPerRadian =
      0.5f * static_cast<float>(viewportHeight) / std::tan(glm::radians(std::clamp(fieldOfView, 1.f, 170.f)) * 0.5f);
  return StaticBatcher::kFarDetail * pixelsPerRadian / kFarDetailPixels;
}

bool drawFar(bool wasFar, float distance, float switchDistance) {
  // Two thresholds prevent flicker at the border: with a band of 0.1 and a switch at 100, near
  // turns far beyond 110 and far turns near again at 90.
  return distance > switchDistance * (wasFar ? 1.f - kFarBand : 1.f + kFarBand);
}

std::vector<std::size_t> visibleChunks(const std::vector<StaticBatch>& chunks, const ChunkView& view) {
  const Frustum frustum(view.viewProj);
  std::vector<std::pair<float, std::size_t>> order;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const StaticBatch& c = chunks[i];
    if (!c.triangleCount || !frustum.box(c.boundsMin, c.boundsMax)) continue;
    const float dist = boxDistance(view.eye, c.boundsMin, c.boundsMax);
    // Puts large chunks behind the rest. Floats near 1e9 are 64 apart, so distances among large
    // chunks count only roughly; equal ones go by index.
    order.push_back({c.large ? 1e9f + dist : dist, i});
  }
  std::sort(order.begin(), order.end());
  std::vector<std::size_t> out;
  out.reserve(order.size());
  for (const auto& [d, i] : order) out.push_back(i);
  return out;
}

std::vector<std::size_t> shadowChunks(const std::vector<StaticBatch>& chunks, const glm::mat4& lightViewProj) {
  const Frustum frustum(lightViewProj);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const StaticBatch& c = chunks[i];
    // Unlike the camera's list, this one is not sorted and keeps the order of the chunks.
    if (c.castShadows && c.triangleCount && frustum.box(c.boundsMin, c.boundsMax)) out.push_back(i);
  }
  return out;
}

}  // namespace lw
