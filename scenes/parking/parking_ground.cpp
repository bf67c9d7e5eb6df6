/*
 * Builds the square lot both as scenery and as solids. `makeGround` walks the four sides with one
 * set of steps, gathering kerbs, fence, bays, parked cars, lamps and trees into a few merged
 * meshes and one set of solid boxes. `buildParkingGround` keeps that result for later loads,
 * copies the meshes into the scene, then sets the road test and the recovery area from the same
 * lot size.
 */
#include "scenes/parking/parking_ground.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/collider.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/models.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/rng.hpp"
#include "scenes/kit/street_props.hpp"
#include "scenes/kit/town_palette.hpp"

namespace {

using kit::kUp;
using lw::MeshData;

const glm::vec3 kLotAsphalt{0.36f, 0.37f, 0.39f};
const glm::vec3 kGrass{0.36f, 0.55f, 0.27f};
const glm::vec3 kFencePost{0.42f, 0.45f, 0.48f};
const glm::vec3 kFenceMesh{0.55f, 0.6f, 0.62f};
constexpr float kGrassBeyond = 70.f;
constexpr float kBayWidth = 2.8f;

// The four sides, each as the way along it and the way into the lot.
struct Side {
  glm::vec3 along, in;
};
// In turn the edges z = -h, x = h, z = h and x = -h. Each vector must stay a unit axis, because
// box sizes are made from their absolute values.
const Side kSides[4] = {{{1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {-1, 0, 0}}, {{-1, 0, 0}, {0, 0, -1}}, {{0, 0, -1}, {1, 0, 0}}};

// The lot's meshes and solids, the same for every scene built on a lot of
// that size.
struct GroundMeshes {
  // Half the lot's width these meshes were made for; 0 means nothing has been made yet.
  float lotHalf = 0.f;
  MeshData earth, paint, kerbs, fence, cars, lamps, glow, trees;
  kit::SolidBoxes solid;
};

GroundMeshes makeGround(float h) {
  GroundMeshes g;
  g.lotHalf = h;
  // A fixed seed gives the same cars and trees on every run. Adding or removing a draw changes
  // everything drawn after it.
  kit::Rng rng(14);
  MeshData& earth = g.earth;
  kit::groundQuad(earth, glm::vec2(-h - kGrassBeyond), glm::vec2(h + kGrassBeyond), 0.f, kGrass);
  // Raised slightly over the grass it overlaps, so the two don't flicker; the bay paint lies
  // higher still, at 0.01.
  kit::groundQuad(earth, glm::vec2(-h), glm::vec2(h), 0.004f, kLotAsphalt);
  MeshData &paint = g.paint, &kerbs = g.kerbs, &fence = g.fence, &cars = g.cars, &lamps = g.lamps, &glow = g.glow,
           &trees = g.trees;
  kit::SolidBoxes& solid = g.solid;
  for (const Side& side : kSides) {
    // The side's edge runs through `edge`; corners are left to the next side.
    const glm::vec3 edge = -side.in * h;
    // Kerb stones along the edge, the fence just inside them.
    kit::box(kerbs, edge + side.in * 0.4f + kUp * 0.08f, glm::abs(side.along) * (2.f * h) + glm::abs(side.in) * 0.8f + kUp * 0.16f,
             kit::palette::kKerbStone);
    const glm::vec3 fenceAt = edge + side.in * 1.2f;
    // The small tolerance keeps the last post when rounding carries t just past the end.
    for (float t = -h + 1.2f; t <= h - 1.2f + 1e-3f; t += 3.f)
      kit::box(fence, fenceAt + side.along * t + kUp * 1.f, glm::vec3(0.12f, 2.f, 0.12f), kFencePost);
    kit::box(fence, fenceAt + kUp * 1.05f, glm::abs(side.along) * (2.f * h - 2.4f) + glm::abs(side.in) * 0.04f + kUp * 1.7f,
             kFenceMesh);
    // Spans the whole side, although the visible mesh stops 1.2 short at each end, so the solids
    // overlap at the corners and leave no gap.
    solid.box(fenceAt + kUp * 1.f, glm::abs(side.along) * (2.f * h) + glm::abs(side.in) * 0.3f + kUp * 2.f);

    // A row of bays facing the fence, some taken.
    const float rowIn = kParkingBayRowIn + 1.2f + kParkingBayDepth * 0.5f;
    // Both ends stay clear so that rows on neighbouring sides don't meet in the corner. The cast
    // rounds down: 100 units of free length give 35 bays, with centres from -47.6 to 47.6.
    const int bays = static_cast<int>((2.f * h - 2.f * (kParkingBayRowIn + kParkingBayDepth + 2.f)) / kBayWidth);
    const float first = -0.5f * kBayWidth * static_cast<float>(bays - 1);
    const glm::vec3 rowStart = edge + side.in * rowIn + side.along * first;
    lw::mesh::append(paint, lw::mesh::parkingRow(rowStart + kUp * 0.01f, side.along, -side.in, bays, kBayWidth,
                                                 kParkingBayDepth));
    for (int b = 0; b < bays; ++b) {
      // An empty bay uses up just this one draw.
      if (!rng.chance(0.45f)) continue;
      const glm::vec3 body{1.75f, rng.range(1.35f, 1.6f), rng.range(3.9f, 4.6f)};
      lw::VehicleLook look;
      look.body = body;
      look.color = rng.pick(kit::palette::kCarPaints);
      look.groundY = lw::restGroundY(body, 0.31f);
      look.wheels = lw::derivedWheels(body, 0.31f, 0.f, 0.f);
      const glm::vec3 at = rowStart + side.along * (kBayWidth * static_cast<float>(b));
      const glm::vec3 faces = rng.chance(0.5f) ? -side.in : side.in;
      // Subtracting `groundY` sets the car's ground level at y = 0. The angle turns +z towards
      // `faces`: (1, 0, 0) gives a quarter turn.
      const glm::mat4 world =
          glm::rotate(glm::translate(glm::mat4(1.f), at - glm::vec3(0, look.groundY, 0)), std::atan2(faces.x, faces.z), kUp);
      kit::parkedCar(cars, look, world);
      // Reaches down to the ground, without the gap under the body, and is 0.2 shorter than the
      // car.
      solid.box(at + kUp * (body.y * 0.5f), glm::vec3(body.x, body.y, body.z - 0.2f), std::atan2(faces.x, faces.z));
    }
    // Lamps between the bays and the open ground, shining inwards.
    const glm::vec3 lampLine = edge + side.in * (kParkingBayRowIn + 1.2f + kParkingBayDepth + 1.2f);
    // With h = 60 the lamps stand at t = -36, -6 and 24; the next, at 54, would pass the limit of
    // 36.
    for (float t = -h + 24.f; t <= h - 24.f + 1e-3f; t += 30.f) {
      const glm::vec3 base = lampLine + side.along * t;
      kit::lampAt(lamps, glow, base, side.in);
      solid.box(base + kUp * 2.f, glm::vec3(0.35f, 4.f, 0.35f));
    }
    // Trees on the grass outside.
    for (float t = -h - 10.f; t <= h + 10.f; t += rng.range(9.f, 14.f))
      kit::treeAt(trees, edge - side.in * rng.range(6.f, 16.f) + side.along * t, rng.range(0.9f, 1.3f), rng, true);
  }
  // A little island with a ticket booth by the start.
  kit::box(kerbs, glm::vec3(-9.f, 0.08f, -h + 16.f), glm::vec3(4.f, 0.16f, 8.f), kit::palette::kKerbStone);
  kit::box(kerbs, glm::vec3(-9.f, 1.3f, -h + 16.f), glm::vec3(2.4f, 2.4f, 3.f), kit::palette::kHouseWalls[2]);
  kit::box(kerbs, glm::vec3(-9.f, 2.6f, -h + 16.f), glm::vec3(3.f, 0.2f, 3.6f), kit::palette::kRoofs[1]);
  // One solid covers the whole island, so a car is stopped at the kerb and not at the booth's
  // wall.
  solid.box(glm::vec3(-9.f, 1.3f, -h + 16.f), glm::vec3(4.f, 2.6f, 8.f));
  return g;
}

}  // namespace

void buildParkingGround(lw::Scene& s, lw::GameObject& parent, const ParkingGroundSpec& spec) {
  const float h = spec.lotHalf;
  // Made once a run: every load of a level stands on the same lot.
  static GroundMeshes made;
  // Only the latest size is kept, so another size replaces it. `lotHalf` must be above 0, as 0
  // matches the unmade state.
  if (made.lotHalf != h) made = makeGround(h);
  const GroundMeshes& g = made;

  auto& ground = s.create("Ground", &parent);
  lw::addGroundCollider(ground, 2.f * (h + kGrassBeyond));
  // Each mesh is handed over as a copy, which leaves the kept one whole for the next load.
  lw::addMesh(ground, MeshData(g.earth), true, false);
  kit::staticMesh(s, parent, "LotPaint", MeshData(g.paint), false);
  kit::staticMesh(s, parent, "Kerbs", MeshData(g.kerbs), true);
  kit::staticMesh(s, parent, "Fence", MeshData(g.fence), true);
  kit::staticMesh(s, parent, "ParkedCars", MeshData(g.cars), true);
  kit::staticMesh(s, parent, "Lamps", MeshData(g.lamps), true);
  kit::staticMesh(s, parent, "LampGlow", MeshData(g.glow), false).material.emissive = {0.85f, 0.78f, 0.55f};
  kit::staticMesh(s, parent, "Trees", MeshData(g.trees), true);
  kit::solidObject(s, "LotSolids", parent, g.solid);

  const float inside = h - 2.f;
  // `inside` is captured by value because the test is kept after this call returns. With h = 60, x
  // = 57.9 counts as road and 58 does not.
  lw::setRoadTest(s, [inside](glm::vec3 p) { return std::abs(p.x) < inside && std::abs(p.z) < inside; });
  auto& area = s.system<kit::RecoveryArea>();
  // Lies 5 beyond the lot's edge, outside the fence.
  area.edge = h + 5.f;
  area.laneSpots = spec.laneSpots;
}
