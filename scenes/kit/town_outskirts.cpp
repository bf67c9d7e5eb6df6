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
    }
  }
}

// Trees along the town's edge, barriers at the ends of the roads, then
// fields, woods and meadows round it.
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
      treeAt(m_.trees, {p.x, 0.f, p.y}, rng.range(0.9f, 1.25f), rng);
    }
  for (float x = -e + 5.f; x < e - 5.f; x += 11.f)
    for (float z = -e + 5.f; z < e - 5.f; z += 11.f) {
      const glm::vec2 p{x + rng.range(-3.f, 3.f), z + rng.range(-3.f, 3.f)};
      if (std::max(std::abs(p.x), std::abs(p.y)) < inner || std::max(std::abs(p.x), std::abs(p.y)) > e - 7.f ||
          onAnyRoad(p, 3.f) || !rng.chance(0.2f))
        continue;
      treeAt(m_.trees, {p.x, 0.f, p.y}, rng.range(0.9f, 1.2f), rng);
    }
  const float hw = spec_.halfRoad();
  for (int dir = 0; dir < 2; ++dir) {
    const bool ns = dir == 0;
    for (const Line& l : ns ? spec_.ns : spec_.ew)
      for (float end : {-1.f, 1.f}) {
        const float s = end * (e - 1.f);
        box(m_.furniture, onRoad(ns, l.at, s, 0.f, 1.f),
              ns ? glm::vec3(hw * 2.f, 0.3f, 0.12f) : glm::vec3(0.12f, 0.3f, hw * 2.f), glm::vec3(0.96f));
        // Red bands on both faces of the board.
        const glm::vec3 along = ns ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, -1), face = roadDir(ns);
        for (float f : {-1.f, 1.f})
          for (int k = 0; k < 8; k += 2) {
            const glm::vec3 c = onRoad(ns, l.at, s, -hw + hw * 2.f * (static_cast<float>(k) + 0.5f) / 8.f, 1.f) +
                                face * (f * 0.065f);
            const glm::vec3 a = along * (hw / 8.f), up{0, 0.15f, 0};
            lw::mesh::appendQuad(m_.furniture, c - a - up, c + a - up, c + a + up, c - a + up, face * f,
                                 {0.85f, 0.15f, 0.12f});
          }
        for (float side : {-1.f, 1.f})
          box(m_.furniture, onRoad(ns, l.at, s, side * (hw - 0.1f), 0.6f), {0.14f, 1.2f, 0.14f}, kFrame);
      }
  }
  // Parcels in rings beyond the edge.
  const std::array<std::array<glm::vec3, 2>, 4> crops = {{{{{0.88f, 0.78f, 0.45f}, {0.82f, 0.71f, 0.4f}}},
                                                          {{{0.52f, 0.7f, 0.32f}, {0.46f, 0.63f, 0.29f}}},
                                                          {{{0.6f, 0.47f, 0.33f}, {0.54f, 0.42f, 0.3f}}},
                                                          {{{0.93f, 0.84f, 0.32f}, {0.87f, 0.77f, 0.28f}}}}};
  const float parcel = 40.f, start = e + 10.f;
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

}  // namespace kit
