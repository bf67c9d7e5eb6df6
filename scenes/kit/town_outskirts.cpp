// Beyond the blocks: cars parked along the kerbs, and the trees, barriers,
// fields and woods round the town.
#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/math.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/models.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/street_props.hpp"
#include "scenes/kit/town_palette.hpp"
#include "scenes/kit/town_plan.hpp"

namespace kit {

using namespace palette;

// Cars against the kerb, facing the way the traffic beside them goes.
void Town::parking() {
  const std::array<glm::vec3, 4> bodies = {
      {{1.68f, 1.40f, 3.8f}, {1.72f, 1.45f, 4.4f}, {1.72f, 1.72f, 4.6f}, {1.7f, 1.3f, 4.2f}}};
  const float hw = spec_.halfRoad();
  for (const ParkingSpec& p : spec_.parking) {
    Rng rng(p.seed * 2654435761u + 11u);
    const bool ns = p.road.northSouth;
    const float line = (ns ? spec_.ns : spec_.ew)[static_cast<std::size_t>(p.road.index)].at;
    // Lateral to the right of the road's direction (see onRoad).
    const float lateralSign = ns ? p.side : -p.side;
    const float heading = lateralSign > 0.f ? 1.f : -1.f;  // right of travel: drive on the right
    float s = p.from;
    while (true) {
      const glm::vec3 body = rng.pick(bodies);
      if (s + body.z > p.to) break;
      const float centreS = s + body.z * 0.5f;
      s += body.z + rng.range(1.f, 2.2f);
      if (rng.chance(0.18f)) continue;
      const float lateral = lateralSign * (hw - 0.12f - body.x * 0.5f);
      lw::VehicleLook look;
      look.body = body;
      look.color = rng.pick(kCarPaints);
      look.groundY = lw::restGroundY(body, 0.31f);
      look.wheels = lw::derivedWheels(body, 0.31f, 0.f, 0.f);
      const glm::vec3 dir = roadDir(ns) * heading;
      const glm::vec3 ground = onRoad(ns, line, centreS, lateral);
      const glm::mat4 world = glm::rotate(glm::translate(glm::mat4(1.f), ground - glm::vec3(0, look.groundY, 0)), std::atan2(dir.x, dir.z), kUp);
      parkedCar(m_.cars, look, world);
      // Solid from the kerb to a little short of the lane's centre line, so
      // the lane stays open to a car driving down it.
      const float kerb = hw - 0.12f, inner = std::max(kerb - body.x, spec_.width * 0.25f + 1.1f);
      const glm::vec3 mid = onRoad(ns, line, centreS, lateralSign * (kerb + inner) * 0.5f, body.y * 0.5f);
      const glm::vec3 size = ns ? glm::vec3(kerb - inner, body.y, body.z - 0.2f) : glm::vec3(body.z - 0.2f, body.y, kerb - inner);
      props_.box(mid, size);
    }
  }
}

// Trees along the town's edge, barriers at the ends of the roads, a fence
// and a grassy bank closing the town in, then fields, woods and meadows.
void Town::outskirts() {
  const float e = spec_.extent, strip = spec_.strip();
  Rng rng(0x70776eu);
  auto onAnyRoad = [&](glm::vec2 p, float margin) {
    for (const Line& l : spec_.ns)
      if (std::abs(p.x - l.at) < strip + margin && std::abs(p.y) < e + margin) return true;
    for (const Line& l : spec_.ew)
      if (std::abs(p.y - l.at) < strip + margin && std::abs(p.x) < e + margin) return true;
    return false;
  };
  // Between the outer roads' building lines and the town's edge.
  const float inner = std::max(std::abs(spec_.ns.front().at), std::abs(spec_.ns.back().at)) + spec_.setback();
  for (float t = -e; t <= e; t += 9.f)
    for (int side = 0; side < 4; ++side) {
      const float across = (side % 2 == 0 ? 1.f : -1.f) * (e - 3.f);
      const glm::vec2 p = side < 2 ? glm::vec2(t + rng.range(-2.f, 2.f), across) : glm::vec2(across, t + rng.range(-2.f, 2.f));
      if (onAnyRoad(p, 2.f) || rng.chance(0.15f)) continue;
      tree({p.x, 0.f, p.y}, rng.range(0.9f, 1.25f), rng);
    }
  for (float x = -e + 5.f; x < e - 5.f; x += 11.f)
    for (float z = -e + 5.f; z < e - 5.f; z += 11.f) {
      const glm::vec2 p{x + rng.range(-3.f, 3.f), z + rng.range(-3.f, 3.f)};
      if (std::max(std::abs(p.x), std::abs(p.y)) < inner || std::max(std::abs(p.x), std::abs(p.y)) > e - 7.f ||
          onAnyRoad(p, 3.f) || !rng.chance(0.2f))
        continue;
      tree({p.x, 0.f, p.y}, rng.range(0.9f, 1.2f), rng);
    }
  const float hw = spec_.halfRoad();
  for (int dir = 0; dir < 2; ++dir) {
    const bool ns = dir == 0;
    for (const Line& l : ns ? spec_.ns : spec_.ew)
      for (float end : {-1.f, 1.f}) {
        // Low enough to stay under a follow camera just beyond it.
        const float s = end * (e - 1.f), boardY = 0.4f;
        box(m_.furniture, onRoad(ns, l.at, s, 0.f, boardY),
              ns ? glm::vec3(hw * 2.f, 0.3f, 0.12f) : glm::vec3(0.12f, 0.3f, hw * 2.f), glm::vec3(0.96f));
        // Red bands on both faces of the board.
        const glm::vec3 along = ns ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, -1), face = roadDir(ns);
        for (float f : {-1.f, 1.f})
          for (int k = 0; k < 8; k += 2) {
            const glm::vec3 c = onRoad(ns, l.at, s, -hw + hw * 2.f * (static_cast<float>(k) + 0.5f) / 8.f, boardY) +
                                face * (f * 0.065f);
            const glm::vec3 a = along * (hw / 8.f), up{0, 0.15f, 0};
            lw::mesh::appendQuad(m_.furniture, c - a - up, c + a - up, c + a + up, c - a + up, face * f,
                                 {0.85f, 0.15f, 0.12f});
          }
        for (float side : {-1.f, 1.f})
          box(m_.furniture, onRoad(ns, l.at, s, side * (hw - 0.1f), 0.27f), {0.14f, 0.54f, 0.14f}, kFrame);
        // Solid from the board out to the fence, so nothing wedges between.
        const float from = e - 1.1f, depth = fenceLine() - from;
        roadEnds_.box(onRoad(ns, l.at, end * (from + depth * 0.5f), 0.f, kWallHeight * 0.5f),
                   ns ? glm::vec3(hw * 2.f, kWallHeight, depth) : glm::vec3(depth, kWallHeight, hw * 2.f));
      }
  }
  fence();
  bank();
  // Parcels in rings beyond the edge.
  const std::array<std::array<glm::vec3, 2>, 4> crops = {{{{{0.88f, 0.78f, 0.45f}, {0.82f, 0.71f, 0.4f}}},
                                                          {{{0.52f, 0.7f, 0.32f}, {0.46f, 0.63f, 0.29f}}},
                                                          {{{0.6f, 0.47f, 0.33f}, {0.54f, 0.42f, 0.3f}}},
                                                          {{{0.93f, 0.84f, 0.32f}, {0.87f, 0.77f, 0.28f}}}}};
  const float parcel = 40.f, start = fenceLine() + kBankDepth + 2.f;
  const int rings = 2;
  const int per = static_cast<int>(std::ceil(start / parcel)) + rings;
  for (int i = -per; i < per; ++i)
    for (int j = -per; j < per; ++j) {
      const glm::vec2 lo{static_cast<float>(i) * parcel, static_cast<float>(j) * parcel}, hi = lo + parcel;
      const float near = std::max(std::min(std::abs(lo.x), std::abs(hi.x)) * (lo.x * hi.x > 0.f ? 1.f : 0.f),
                                  std::min(std::abs(lo.y), std::abs(hi.y)) * (lo.y * hi.y > 0.f ? 1.f : 0.f));
      if (near < start) continue;
      const float roll = rng.unit();
      if (roll < 0.45f) {
        const auto& crop = crops[static_cast<std::size_t>(rng.below(4))];
        const bool alongX = rng.chance(0.5f);
        const int stripes = 10;
        for (int k = 0; k < stripes; ++k) {
          const float t0 = 2.f + (parcel - 4.f) * static_cast<float>(k) / stripes;
          const float t1 = 2.f + (parcel - 4.f) * static_cast<float>(k + 1) / stripes;
          const glm::vec2 a = alongX ? glm::vec2(lo.x + 2.f, lo.y + t0) : glm::vec2(lo.x + t0, lo.y + 2.f);
          const glm::vec2 b = alongX ? glm::vec2(hi.x - 2.f, lo.y + t1) : glm::vec2(lo.x + t1, hi.y - 2.f);
          groundQuad(m_.yards, a, b, kYardLift, crop[static_cast<std::size_t>(k % 2)]);
        }
      } else if (roll < 0.8f) {
        // Woods: broad crowns close together, seen from afar.
        for (float x = lo.x + 7.f; x < hi.x; x += 13.f)
          for (float z = lo.y + 7.f; z < hi.y; z += 13.f)
            if (rng.chance(0.9f)) woodsClump(m_.trees, {x + rng.range(-3.f, 3.f), 0.f, z + rng.range(-3.f, 3.f)}, rng);
      } else {
        for (int k = 0; k < 3; ++k)
          treeAt(m_.trees, {rng.range(lo.x + 3.f, hi.x - 3.f), 0.f, rng.range(lo.y + 3.f, hi.y - 3.f)},
                 rng.range(1.f, 1.3f), rng, true);
      }
    }
}

// A post-and-rail fence on the town's edge, and behind it the walls that
// hold a car in, deep enough that no speed carries one through.
void Town::fence() {
  const float f = fenceLine(), span = 3.f;
  const int posts = static_cast<int>(std::ceil(2.f * f / span));
  const float step = 2.f * f / static_cast<float>(posts);
  for (int side = 0; side < 4; ++side) {
    const bool alongX = side < 2;
    const float across = side % 2 == 0 ? f : -f;
    auto at = [&](float t, float y) { return alongX ? glm::vec3(t, y, across) : glm::vec3(across, y, t); };
    for (int i = 0; i < posts; ++i)
      box(m_.furniture, at(-f + step * static_cast<float>(i), 0.75f), {0.2f, 1.5f, 0.2f}, shade(kWood, 0.8f));
    for (float y : {0.55f, 1.2f})
      box(m_.furniture, at(0.f, y), alongX ? glm::vec3(2.f * f, 0.14f, 0.08f) : glm::vec3(0.08f, 0.14f, 2.f * f), kWood);
  }
  const float d = kWallDepth, len = 2.f * (f + d);
  edgeWalls_.push_back({"EdgeWall", {0.f, 0.f, f + d * 0.5f}, {len, kWallHeight, d}});
  edgeWalls_.push_back({"EdgeWall", {0.f, 0.f, -f - d * 0.5f}, {len, kWallHeight, d}});
  edgeWalls_.push_back({"EdgeWall", {f + d * 0.5f, 0.f, 0.f}, {d, kWallHeight, 2.f * f}});
  edgeWalls_.push_back({"EdgeWall", {-f - d * 0.5f, 0.f, 0.f}, {d, kWallHeight, 2.f * f}});
}

// Rings of ground round the fence, rising to an uneven grassy crest and down
// again to the fields, faceted like the rest of the town.
void Town::bank() {
  const float f = fenceLine();
  // Distance from the fence and the crest's share of the height, ring by ring.
  const std::array<glm::vec2, 5> rings = {{{0.6f, 0.f}, {7.f, 0.45f}, {15.f, 1.f}, {24.f, 0.55f}, {kBankDepth, 0.f}}};
  constexpr int kPerSide = 24;
  constexpr int kLoop = 4 * kPerSide;
  Rng rng(0xba4cu);
  std::array<float, kLoop> crest{};
  for (float& h : crest) h = rng.range(4.5f, 8.5f);
  // A point on ring r's square, k steps round from the (-x, -z) corner.
  auto point = [&](std::size_t r, int k) {
    const float half = f + rings[r].x;
    const int side = (k % kLoop) / kPerSide;
    const float t = -half + 2.f * half * static_cast<float>(k % kPerSide) / kPerSide;
    glm::vec3 p;
    switch (side) {
      case 0: p = {t, 0.f, -half}; break;
      case 1: p = {half, 0.f, t}; break;
      case 2: p = {-t, 0.f, half}; break;
      default: p = {-half, 0.f, -t}; break;
    }
    p.y = rings[r].y * crest[static_cast<std::size_t>(k % kLoop)];
    return p;
  };
  auto face = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, float tone) {
    glm::vec3 n = glm::cross(b - a, c - a);
    if (n.y < 0.f) {
      std::swap(b, c);
      n = -n;
    }
    const float lit = 0.9f + 0.1f * glm::normalize(n).y;
    triangle(m_.yards, a, b, c, n, glm::clamp(shade(spec_.grass, tone * lit), 0.f, 1.f));
  };
  for (std::size_t r = 0; r + 1 < rings.size(); ++r)
    for (int k = 0; k < kLoop; ++k) {
      const glm::vec3 a = point(r, k), b = point(r, k + 1), c = point(r + 1, k + 1), d = point(r + 1, k);
      const float tone = 0.86f + 0.05f * static_cast<float>((k + static_cast<int>(r)) % 3);
      face(a, b, c, tone);
      face(a, c, d, tone * 0.97f);
    }
  // Bushes on the crest.
  for (int k = 0; k < kLoop; ++k)
    if (rng.chance(0.55f)) {
      const glm::vec3 p = glm::mix(point(2, k), point(2, k + 1), rng.range(0.2f, 0.8f));
      lw::mesh::append(m_.trees, units().crown, placed(p + glm::vec3(0, 0.6f, 0), rng.range(0.f, 3.f), glm::vec3(3.2f, 2.4f, 3.2f)),
                       shade(rng.pick(kLeaves), rng.range(0.8f, 0.95f)));
    }
}

}  // namespace kit
