/*
 * Appends street furniture, greenery and parked cars to shared meshes by placing scaled unit
 * shapes. Some small pieces are marked near-only, and some get a coarser far-only replacement. A
 * mark applies from a remembered index count onwards, so parts must be appended and marked group
 * by group. Trees and clumps take their variety from the caller's Rng, so adding or moving a draw
 * changes whatever is drawn from it afterwards.
 */
#include "scenes/kit/street_props.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/math.hpp"
#include "engine/render/meshes.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/town_palette.hpp"

namespace kit {

using namespace palette;

namespace {
const glm::vec3 kBin{0.22f, 0.42f, 0.3f};
}  // namespace

// About three in ten are firs. A fir uses four draws; a leafy tree takes one more for its tilt
// and, unless lowDetail, another for the second crown, so switching lowDetail shifts the sequence
// for what follows.
void treeAt(MeshData& m, glm::vec3 base, float scale, Rng& rng, bool lowDetail) {
  const glm::vec3 leaf = shade(rng.pick(kLeaves), rng.range(0.92f, 1.08f));
  const float turn = rng.range(0.f, lw::kTwoPi);
  // Far away the trunk goes (what shows of it under the leaves is thinner
  // than a pixel there) and a fir's two cones become one.
  std::size_t from = m.indices.size();
  if (rng.chance(0.3f)) {  // a fir
    lw::mesh::append(m, units().trunk, placed(base + glm::vec3(0, 0.6f * scale, 0), turn, glm::vec3(0.3f, 1.2f, 0.3f) * scale),
                     kTrunk);
    const MeshData& c = lowDetail ? units().smallCone : units().cone;
    const glm::vec3 fir = shade(leaf, 0.8f);
    // Only the trunk has been added so far, so in low detail the single cone stays visible at
    // every distance.
    if (lowDetail) lw::mesh::markNearOnly(m, from);
    lw::mesh::append(m, c, placed(base + glm::vec3(0, 0.9f * scale, 0), turn, glm::vec3(2.8f, 3.2f, 2.8f) * scale), fir);
    if (!lowDetail) {
      lw::mesh::append(m, c, placed(base + glm::vec3(0, 2.6f * scale, 0), turn + 0.4f, glm::vec3(2.f, 2.8f, 2.f) * scale),
                       shade(fir, 1.08f));
      lw::mesh::markNearOnly(m, from);
      // The far cone keeps the height of the pair: 0.9 + 4.5 and 2.6 + 2.8 both reach 5.4 at scale
      // 1.
      from = m.indices.size();
      lw::mesh::append(m, units().smallCone,
                       placed(base + glm::vec3(0, 0.9f * scale, 0), turn, glm::vec3(2.8f, 4.5f, 2.8f) * scale),
                       shade(fir, 1.04f));
      lw::mesh::markFarOnly(m, from);
    }
    return;
  }
  lw::mesh::append(m, units().trunk, placed(base + glm::vec3(0, 1.2f * scale, 0), turn, glm::vec3(0.34f, 2.4f, 0.34f) * scale),
                   kTrunk);
  lw::mesh::markNearOnly(m, from);
  const glm::mat4 tilt = glm::rotate(glm::mat4(1.f), rng.range(-0.4f, 0.4f), glm::vec3(1, 0, 0));
  auto crown = [&](const glm::mat4& at, glm::vec3 colour) { lw::mesh::append(m, units().crown, at, colour); };
  crown(placed(base + glm::vec3(0, 3.2f * scale, 0), turn, glm::vec3(3.4f, 3.1f, 3.4f) * scale) * tilt, leaf);
  if (!lowDetail && rng.chance(0.4f))
    crown(placed(base + glm::vec3(0.4f * scale, 4.4f * scale, 0.2f * scale), turn + 0.7f, glm::vec3(2.2f, 2.f, 2.2f) * scale),
          shade(leaf, 1.1f));
}

// Parts are set in a frame with the back rest at -z, so the bench faces +z turned by yaw.
void benchAt(MeshData& m, glm::vec3 base, float yaw, bool bin) {
  const glm::mat4 f = glm::rotate(glm::translate(glm::mat4(1.f), base), yaw, kUp);
  auto part = [&](const MeshData& unit, glm::vec3 p, glm::vec3 s, glm::vec3 c) {
    lw::mesh::append(m, unit, f * placed(p, 0.f, s), c);
  };
  part(units().box, {0, 0.45f, 0}, {1.7f, 0.08f, 0.46f}, kWood);
  part(units().box, {0, 0.78f, -0.22f}, {1.7f, 0.36f, 0.06f}, kWood);
  // Far away the legs go (thinner than the detail kept there) and the bin
  // is a box.
  std::size_t from = m.indices.size();
  for (float s : {-1.f, 1.f}) part(units().box, {s * 0.7f, 0.22f, -0.02f}, {0.08f, 0.44f, 0.46f}, kMetal);
  if (bin) part(units().cyl8, {1.4f, 0.4f, 0}, {0.45f, 0.8f, 0.45f}, kBin);
  lw::mesh::markNearOnly(m, from);
  // The seat and back were added before `from` and stay unmarked, so a bench without a bin needs
  // nothing more for the far view.
  if (!bin) return;
  from = m.indices.size();
  part(units().box, {1.4f, 0.4f, 0}, {0.42f, 0.8f, 0.42f}, kBin);
  lw::mesh::markFarOnly(m, from);
}

void lampAt(MeshData& body, MeshData& glow, glm::vec3 base, glm::vec3 towardsRoad) {
  const float yaw = std::atan2(towardsRoad.x, towardsRoad.z);
  const glm::mat4 f = glm::rotate(glm::translate(glm::mat4(1.f), base), yaw, kUp);
  // Far away the pole has four sides and the arm and head are one bar.
  std::size_t from = body.indices.size();
  lw::mesh::append(body, units().pole, f * placed({0, 2.9f, 0}, 0.f, {0.16f, 5.8f, 0.16f}), kMetal);
  lw::mesh::append(body, units().box, f * placed({0, 5.75f, 0.7f}, 0.f, {0.1f, 0.1f, 1.5f}), kMetal);
  lw::mesh::append(body, units().box, f * placed({0, 5.72f, 1.45f}, 0.f, {0.32f, 0.16f, 0.7f}), shade(kMetal, 0.8f));
  lw::mesh::markNearOnly(body, from);
  from = body.indices.size();
  lw::mesh::append(body, units().trunk, f * placed({0, 2.9f, 0}, 0.f, {0.16f, 5.8f, 0.16f}), kMetal);
  // Centred at 0.9 and 1.8 long, the bar ends at 1.8, just where the head does: 1.45 + 0.35.
  lw::mesh::append(body, units().box, f * placed({0, 5.73f, 0.9f}, 0.f, {0.2f, 0.14f, 1.8f}), shade(kMetal, 0.85f));
  lw::mesh::markFarOnly(body, from);
  // The head's underside is at 5.72 - 0.08 = 5.64; the glowing face hangs 5 mm below it so the two
  // do not share a plane.
  const glm::vec3 c = glm::vec3(f * glm::vec4(0, 5.635f, 1.45f, 1.f));
  // A w of 0 leaves out the translation. a and b are half diagonals of a 0.24 by 0.56 m rectangle,
  // and the corner order below goes round its edge.
  const glm::vec3 a = glm::vec3(f * glm::vec4(0.12f, 0.f, 0.28f, 0.f)), b = glm::vec3(f * glm::vec4(-0.12f, 0.f, 0.28f, 0.f));
  lw::mesh::appendQuad(glow, c - a, c - b, c + a, c + b, -kUp, kLampLight);
}

void woodsClump(MeshData& m, glm::vec3 p, Rng& rng) {
  const float w = rng.range(8.f, 11.f), h = rng.range(6.f, 8.f);
  lw::mesh::append(m, units().trunk, placed(p + glm::vec3(0, 1.5f, 0), 0.f, {0.6f, 3.f, 0.6f}), kTrunk);
  const glm::mat4 tilt = glm::rotate(glm::mat4(1.f), rng.range(-0.5f, 0.5f), glm::vec3(1, 0, 0));
  // The crown's middle rises with h so that its foot stays about 2 m up, overlapping the 3 m
  // trunk: h = 6 puts the middle at 5.
  lw::mesh::append(m, units().crown, placed(p + glm::vec3(0, 2.f + h * 0.5f, 0), rng.range(0.f, lw::kPi), {w, h, w * 0.9f}) * tilt,
                   shade(rng.pick(kLeaves), rng.range(0.85f, 1.f)));
}

void fountainAt(MeshData& m, glm::vec3 p) {
  lw::mesh::append(m, units().cyl16, placed(p + glm::vec3(0, 0.3f, 0), 0.f, {7.f, 0.6f, 7.f}), kStone);
  lw::mesh::append(m, units().cyl16, placed(p + glm::vec3(0, 0.56f, 0), 0.f, {6.3f, 0.06f, 6.3f}), kWater);
  lw::mesh::append(m, units().cyl8, placed(p + glm::vec3(0, 1.2f, 0), 0.f, {0.6f, 1.8f, 0.6f}), kStone);
  lw::mesh::append(m, units().cyl16, placed(p + glm::vec3(0, 2.1f, 0), 0.f, {2.2f, 0.3f, 2.2f}), kStone);
  lw::mesh::append(m, units().cone, placed(p + glm::vec3(0, 2.2f, 0), 0.f, {0.7f, 1.3f, 0.7f}), {0.7f, 0.86f, 0.98f});
}

void parkedCar(MeshData& m, const lw::VehicleLook& look, const glm::mat4& world) {
  // A box's determinant is its volume: 0.1 by 0.1 by 0.05 m gives 0.0005, so it is skipped. abs
  // allows for mirrored parts, whose determinant is negative.
  for (const lw::ModelPart& part : lw::vehicleParts(look)) {
    // The indicators are too small to see on a parked car.
    if (part.mesh == lw::PartMesh::Box && std::abs(glm::determinant(glm::mat3(part.local))) < 1e-3f) continue;
    const std::size_t from = m.indices.size();
    // carParts is indexed by the enum's value, so its order must follow PartMesh.
    lw::mesh::append(m, units().carParts[static_cast<std::size_t>(part.mesh)], world * part.local, part.color);
    // Lamps, bumpers, hubs: parts under 0.4 m across their middle side are
    // left out far away.
    glm::vec3 e(glm::length(glm::vec3(part.local[0])), glm::length(glm::vec3(part.local[1])),
                glm::length(glm::vec3(part.local[2])));
    // The median of the three sizes: 1.8, 0.2 and 0.3 give max(0.2, min(1.8, 0.3)) = 0.3, so such
    // a part is near-only however long it is.
    const float middle = std::max(std::min(e.x, e.y), std::min(std::max(e.x, e.y), e.z));
    if (middle < 0.4f) lw::mesh::markNearOnly(m, from);
  }
}

}  // namespace kit
