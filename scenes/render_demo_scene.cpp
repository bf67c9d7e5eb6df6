// A small street corner for looking at the renderer: a road cross with
// markings, a zebra with a walker, kerbs, a car park, buildings, trees,
// street lamps and three cars.
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/render_demo_scene.hpp"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "engine/animator.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/figure.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "kit/walker.hpp"

namespace {

// Road surfaces lie 2 cm above the grass plane at 0; at equal height the two would flicker through
// each other.
constexpr float kRoadY = 0.02f;
constexpr float kRoadWidth = 7.f;
constexpr float kSidewalk = 2.5f;
constexpr float kKerb = 0.25f;
constexpr float kKerbHeight = 0.15f;
// Distance from the crossing's centre to where the arms start.
constexpr float kArmStart = kRoadWidth * 0.5f + kKerb + kSidewalk;

// Flat ground-level geometry: static, and casting no shadow (nothing lies
// under it), which spares the shadow pass the biggest triangles.
lw::MeshRenderer& groundMesh(lw::Scene& s, const std::string& name, lw::MeshData data, lw::GameObject* parent) {
  // The two flags are the ones described above: static, and no shadow.
  return lw::addMesh(s.create(name, parent), std::move(data), true, false);
}

// One wall: a grid of wall and window rectangles side by side in one plane,
// so a facade is a single layer to draw. `corner` is its bottom-left seen
// from outside, `along` runs to its right.
void facade(lw::MeshData& m, glm::vec3 corner, glm::vec3 along, float width, float height, glm::vec3 normal,
            glm::vec3 wall, glm::vec3 glass) {
  const glm::vec3 up{0, 1, 0};
  auto rect = [&](float u0, float u1, float v0, float v1, glm::vec3 c) {
    // Drops empty strips, so the callers below need not test whether anything is left to fill.
    if (u1 - u0 < 1e-3f || v1 - v0 < 1e-3f) return;
    lw::mesh::appendQuad(m, corner + along * u0 + up * v0, corner + along * u1 + up * v0, corner + along * u1 + up * v1,
                         corner + along * u0 + up * v1, normal, c);
  };
  // Bays are at least 2.4 wide, as many as fit: a wall 10 wide gets 4 bays of 2.5. A wall narrower
  // than 2.4 still gets one, which keeps the division below from being by zero.
  const int bays = std::max(1, static_cast<int>(width / 2.4f));
  const float bay = width / static_cast<float>(bays);
  // The window takes 62 percent of its bay, and the rest is split evenly on both sides: 1.55 of
  // 2.5 leaves 0.475 each.
  const float win = bay * 0.62f;
  float y = 0.f;
  // One turn for each whole storey of 3 m: 1 m of wall, 1.3 m with windows, 0.7 m of wall. The
  // small slack keeps rounding from losing the top storey when the height is a multiple of 3.
  for (; y + 3.f <= height + 1e-3f; y += 3.f) {
    rect(0, width, y, y + 1.f, wall);
    for (int i = 0; i < bays; ++i) {
      const float u = bay * static_cast<float>(i);
      rect(u, u + (bay - win) * 0.5f, y + 1.f, y + 2.3f, wall);
      rect(u + (bay - win) * 0.5f, u + (bay + win) * 0.5f, y + 1.f, y + 2.3f, glass);
      rect(u + (bay + win) * 0.5f, u + bay, y + 1.f, y + 2.3f, wall);
    }
    rect(0, width, y + 2.3f, y + 3.f, wall);
  }
  // Plain wall for what is left over the last whole storey: a height of 7 has two storeys and a
  // strip from 6 to 7. At 9 nothing is left and rect() drops it.
  rect(0, width, y, height, wall);
}

// Walls, roof, rim and door all go into one mesh, so a building is a single object to draw. The
// mesh is built about the middle of its footprint with the ground at 0, and `base` then places it.
void building(lw::Scene& s, lw::GameObject* parent, glm::vec3 base, glm::vec3 size, glm::vec3 color) {
  const glm::vec3 glass{0.2f, 0.27f, 0.36f};
  lw::MeshData m;
  const float hx = size.x * 0.5f, hz = size.z * 0.5f;
  // Front, back, right and left. Each call starts at the corner that is bottom-left from outside
  // that wall, so `along` changes direction from wall to wall.
  facade(m, {-hx, 0, hz}, {1, 0, 0}, size.x, size.y, {0, 0, 1}, color, glass);
  facade(m, {hx, 0, -hz}, {-1, 0, 0}, size.x, size.y, {0, 0, -1}, color, glass);
  facade(m, {hx, 0, hz}, {0, 0, -1}, size.z, size.y, {1, 0, 0}, color, glass);
  facade(m, {-hx, 0, -hz}, {0, 0, 1}, size.z, size.y, {-1, 0, 0}, color, glass);
  lw::mesh::appendQuad(m, {-hx, size.y, -hz}, {hx, size.y, -hz}, {hx, size.y, hz}, {-hx, size.y, hz}, {0, 1, 0},
                       color * 0.55f);
  // A rim round the roof and a door on the street side.
  glm::mat4 rim = glm::translate(glm::mat4(1.f), {0, size.y + 0.15f, 0});
  // Sides 0 and 1 are the +Z and -Z edges, 2 and 3 the +X and -X ones. Each strip is centred 0.05
  // outside its wall and is 0.1 thick, so it stands on the outer face. The extra 0.2 in length
  // closes the corners.
  for (int side = 0; side < 4; ++side) {
    const bool alongX = side < 2;
    const float sgn = side % 2 == 0 ? 1.f : -1.f;
    const glm::vec3 at = alongX ? glm::vec3(0, 0, sgn * (hz + 0.05f)) : glm::vec3(sgn * (hx + 0.05f), 0, 0);
    const glm::vec3 dims = alongX ? glm::vec3(size.x + 0.2f, 0.3f, 0.1f) : glm::vec3(0.1f, 0.3f, size.z + 0.2f);
    lw::mesh::append(m, lw::mesh::box(dims, color * 0.7f), glm::translate(rim, at));
  }
  // The door is 0.06 thick and centred 0.03 outside the front wall, so its back meets the wall and
  // it does not flicker against it. It marks local +Z as the street side, which is what a caller
  // turns towards the road.
  lw::mesh::append(m, lw::mesh::box({1.4f, 2.2f, 0.06f}, color * 0.4f), glm::translate(glm::mat4(1.f), {0, 1.1f, hz + 0.03f}));
  auto& o = s.create("Building", parent);
  o.setLocalPosition(base);
  lw::addMesh(o, std::move(m));
}

// Sizes and offsets all grow with `scale`, so the parts keep meeting. At scale 1 the trunk ends at
// 2.2 and the crown begins at 1.8, which hides the joint; the second ball is set off centre to
// break the round outline.
void tree(lw::Scene& s, lw::GameObject* parent, glm::vec3 pos, float scale) {
  auto& o = s.create("Tree", parent);
  o.setLocalPosition(pos);
  kit::shapeObject(s, "Trunk", lw::MeshShape::Cylinder, {0, 1.1f * scale, 0}, {0.28f * scale, 2.2f * scale, 0.28f * scale},
        {0.42f, 0.3f, 0.2f}, &o);
  kit::shapeObject(s, "Crown", lw::MeshShape::Sphere, {0, 3.1f * scale, 0}, glm::vec3(2.6f * scale), {0.27f, 0.5f, 0.22f}, &o);
  kit::shapeObject(s, "Top", lw::MeshShape::Sphere, {0.2f * scale, 4.1f * scale, 0.1f * scale}, glm::vec3(1.7f * scale),
        {0.32f, 0.56f, 0.25f}, &o);
}

// `towardsRoad` is 1 or -1 and picks the side of the pole, along local X, on which the arm, head
// and bulb hang.
void streetLamp(lw::Scene& s, lw::GameObject* parent, glm::vec3 pos, float towardsRoad) {
  auto& o = s.create("StreetLamp", parent);
  o.setLocalPosition(pos);
  const glm::vec3 metal{0.34f, 0.36f, 0.38f};
  kit::shapeObject(s, "Pole", lw::MeshShape::Cylinder, {0, 2.6f, 0}, {0.14f, 5.2f, 0.14f}, metal, &o);
  kit::shapeObject(s, "Arm", lw::MeshShape::Box, {towardsRoad * 0.6f, 5.15f, 0}, {1.3f, 0.1f, 0.12f}, metal, &o);
  kit::shapeObject(s, "Head", lw::MeshShape::Box, {towardsRoad * 1.15f, 5.08f, 0}, {0.5f, 0.14f, 0.26f}, metal * 0.8f, &o);
  auto& bulb = kit::shapeObject(s, "Bulb", lw::MeshShape::Sphere, {towardsRoad * 1.15f, 4.98f, 0}, glm::vec3(0.22f),
                     {1.f, 0.92f, 0.7f}, &o);
  // The bulb only looks lit through its own material; no light source is added here.
  bulb.material.emissive = {0.9f, 0.8f, 0.5f};
  bulb.castShadows = false;
}

void cone(lw::Scene& s, lw::GameObject* parent, glm::vec3 pos) {
  auto& o = s.create("Cone", parent);
  o.setLocalPosition(pos);
  kit::shapeObject(s, "Base", lw::MeshShape::Box, {0, 0.02f, 0}, {0.36f, 0.04f, 0.36f}, {0.9f, 0.35f, 0.05f}, &o);
  kit::shapeObject(s, "Body", lw::MeshShape::Cylinder, {0, 0.3f, 0}, {0.2f, 0.56f, 0.2f}, {0.95f, 0.4f, 0.06f}, &o);
  // Slightly wider than the body, 0.215 against 0.2, so the white band shows instead of sharing
  // the body's surface.
  kit::shapeObject(s, "Band", lw::MeshShape::Cylinder, {0, 0.36f, 0}, {0.215f, 0.1f, 0.215f}, {0.95f, 0.95f, 0.95f}, &o);
}

lw::VehicleSpec specAt(std::size_t i) {
  try {
    const auto specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
    // Wraps round, so with two vehicles in the file index 2 gives the first again and the demo
    // still has its three cars.
    if (!specs.empty()) return specs[i % specs.size()];
  } catch (const std::exception&) {
    // Drawn with the built-in look.
  }
  // Also reached when the file loads but holds no vehicles.
  return lw::VehicleSpec{};
}

lw::VehicleController& car(lw::Scene& s, const std::string& name, const lw::VehicleSpec& spec, glm::vec3 groundPos,
                           float yaw) {
  auto& o = s.create(name);
  // The car's origin is the middle of its body box, so it is lifted by half the body's height,
  // plus 5 cm to start clear of the ground. A body 1.4 high on the road starts at 0.02 + 0.7 +
  // 0.05 = 0.77.
  o.setPosition(groundPos + glm::vec3(0, spec.body.y * 0.5f + 0.05f, 0));
  o.setLocalEuler({0.f, yaw, 0.f});
  auto& rb = o.add<lw::Rigidbody>();
  rb.mass = spec.mass;
  o.add<lw::BoxCollider>(spec.body);
  auto& v = o.add<lw::VehicleController>();
  v.spec = spec;
  return v;
}

void buildRenderDemo(lw::Scene& s) {
  auto& env = s.system<lw::Environment>();
  // Points downwards, the way the light travels rather than towards the sun.
  env.sunDirection = glm::normalize(glm::vec3(0.55f, -0.62f, -0.56f));
  env.sunColor = {1.f, 0.93f, 0.82f};
  env.sunIntensity = 1.05f;
  env.ambient = {0.52f, 0.55f, 0.63f};
  env.skyTop = {0.27f, 0.5f, 0.85f};
  env.skyHorizon = {0.8f, 0.86f, 0.93f};
  // Close to the horizon's colour, so distant ground fades into the sky. The fog's end at 280 is
  // nearer than the camera's far plane at 400, which hides the cut there.
  env.fogColor = {0.76f, 0.83f, 0.9f};
  env.fogStart = 50.f;
  env.fogEnd = 280.f;

  auto& world = s.create("World");
  auto& ground = kit::shapeObject(s, "Ground", lw::MeshShape::Plane, {0, 0, 0}, {700.f, 0.f, 700.f}, {0.38f, 0.56f, 0.3f}, &world);
  ground.castShadows = false;
  auto& groundBody = ground.gameObject().add<lw::BoxCollider>(glm::vec3(700.f, 1.f, 700.f));
  // The box is 1 thick, so this centre puts its top at the road's height, not the grass's. Cars
  // and anything else that collides stand on the road surface.
  groundBody.center = {0.f, kRoadY - 0.5f, 0.f};

  // The road cross: four arms and the square where they meet.
  lw::mesh::RoadStyle road;
  // The remaining style fields keep their defaults. The asphalt and sidewalk colours are read back
  // below, so that the junction matches the arms.
  road.width = kRoadWidth;
  road.kerbWidth = kKerb;
  road.kerbHeight = kKerbHeight;
  road.sidewalkWidth = kSidewalk;
  const float len = 160.f;
  groundMesh(s, "RoadNorth", lw::mesh::road({{0, kRoadY, kArmStart}, {0, kRoadY, len}}, road), &world);
  groundMesh(s, "RoadSouth", lw::mesh::road({{0, kRoadY, -kArmStart}, {0, kRoadY, -len}}, road), &world);
  groundMesh(s, "RoadEast", lw::mesh::road({{kArmStart, kRoadY, 0}, {len, kRoadY, 0}}, road), &world);
  groundMesh(s, "RoadWest", lw::mesh::road({{-kArmStart, kRoadY, 0}, {-len, kRoadY, 0}}, road), &world);
  // The arms start 3.5 + 0.25 + 2.5 = 6.25 from the centre, so a square 12.5 wide fills the gap
  // between them at the same height.
  kit::shapeObject(s, "Junction", lw::MeshShape::Plane, {0, kRoadY, 0}, {2.f * kArmStart, 0.f, 2.f * kArmStart}, road.asphalt,
        &world)
      .castShadows = false;
  // The middle of the sidewalk and kerb strip: 3.5 + 1.375 = 4.875. A block 2.75 wide there runs
  // from 3.5 to 6.25, which joins the sidewalks of two arms round each corner.
  const float corner = kRoadWidth * 0.5f + (kKerb + kSidewalk) * 0.5f;
  for (float sx : {-1.f, 1.f})
    for (float sz : {-1.f, 1.f})
      kit::shapeObject(s, "Corner", lw::MeshShape::Box, {sx * corner, kRoadY + kKerbHeight * 0.5f, sz * corner},
            {kKerb + kSidewalk, kKerbHeight, kKerb + kSidewalk}, road.sidewalk, &world);

  // Markings at the junction.
  groundMesh(s, "Zebra", lw::mesh::zebraCrossing({0, kRoadY, kArmStart + 2.f}, {0, 0, 1}, kRoadWidth), &world);
  groundMesh(s, "ZebraSouth", lw::mesh::zebraCrossing({0, kRoadY, -kArmStart - 2.f}, {0, 0, 1}, kRoadWidth), &world);
  // Each line is centred a quarter of the road's width off the middle, so it covers one lane.
  // North and south sit 4.3 out to leave room for the zebra; east and west have none and sit 1
  // out.
  groundMesh(s, "StopNorth", lw::mesh::stopLine({-kRoadWidth * 0.25f, kRoadY, kArmStart + 4.3f}, {0, 0, 1}, 3.2f), &world);
  groundMesh(s, "StopSouth", lw::mesh::stopLine({kRoadWidth * 0.25f, kRoadY, -kArmStart - 4.3f}, {0, 0, 1}, 3.2f), &world);
  groundMesh(s, "StopEast", lw::mesh::stopLine({kArmStart + 1.f, kRoadY, kRoadWidth * 0.25f}, {1, 0, 0}, 3.2f), &world);
  groundMesh(s, "StopWest", lw::mesh::stopLine({-kArmStart - 1.f, kRoadY, -kRoadWidth * 0.25f}, {1, 0, 0}, 3.2f), &world);

  // A car park beside the north arm.
  const glm::vec3 lot{15.5f, kRoadY, 19.f};
  kit::shapeObject(s, "CarPark", lw::MeshShape::Plane, lot, {13.f, 0.f, 14.f}, {0.3f, 0.31f, 0.33f}, &world).castShadows = false;
  // Two rows back to back, with the same offset from the lot's middle and opposite depth
  // directions.
  groundMesh(s, "Bays", lw::mesh::parkingRow(lot + glm::vec3(-4.f, 0.f, 3.2f), {1, 0, 0}, {0, 0, 1}, 4, 2.6f, 5.f),
             &world);
  groundMesh(s, "BaysBack", lw::mesh::parkingRow(lot + glm::vec3(-4.f, 0.f, -3.2f), {1, 0, 0}, {0, 0, -1}, 4, 2.6f, 5.f),
             &world);

  // Buildings at the corners.
  struct B {
    glm::vec3 pos, size, color;
  };
  const B blocks[] = {
      {{-16.f, 0, 14.f}, {10.f, 9.f, 8.f}, {0.86f, 0.8f, 0.7f}},   {{-16.f, 0, 28.f}, {10.f, 15.f, 9.f}, {0.72f, 0.5f, 0.42f}},
      {{-15.f, 0, 42.f}, {9.f, 7.f, 10.f}, {0.9f, 0.88f, 0.82f}},   {{-16.f, 0, -16.f}, {11.f, 18.f, 10.f}, {0.64f, 0.68f, 0.74f}},
      {{-14.f, 0, -32.f}, {8.f, 10.f, 9.f}, {0.88f, 0.76f, 0.56f}}, {{16.f, 0, -15.f}, {10.f, 12.f, 9.f}, {0.78f, 0.62f, 0.5f}},
      {{17.f, 0, -31.f}, {12.f, 22.f, 11.f}, {0.82f, 0.84f, 0.86f}}, {{15.f, 0, 38.f}, {9.f, 11.f, 9.f}, {0.66f, 0.56f, 0.6f}},
      {{-38.f, 0, -14.f}, {14.f, 26.f, 12.f}, {0.7f, 0.73f, 0.77f}}, {{40.f, 0, -18.f}, {12.f, 16.f, 12.f}, {0.85f, 0.8f, 0.7f}},
      {{-8.f, 0, -70.f}, {14.f, 30.f, 14.f}, {0.75f, 0.76f, 0.8f}},  {{14.f, 0, -60.f}, {12.f, 14.f, 10.f}, {0.8f, 0.68f, 0.55f}},
  };
  for (const B& b : blocks) {
    // Street side towards the nearer road.
    auto& o = s.create("Block", &world);
    o.setLocalPosition(b.pos);
    if (std::abs(b.pos.x) > std::abs(b.pos.z) && std::abs(b.pos.z) < 25.f)
      o.setLocalEuler({0.f, b.pos.z > 0 ? 0.f : 180.f, 0.f});
    else
      o.setLocalEuler({0.f, b.pos.x > 0 ? -90.f : 90.f, 0.f});
    // The block already carries position and turn, so the building goes in at its origin.
    building(s, &o, {0, 0, 0}, b.size, b.color);
  }

  // Trees and lamps along the sidewalks.
  const float walk = kRoadWidth * 0.5f + kKerb + kSidewalk * 0.65f;
  int n = 0;
  // `n` only varies the sizes, in cycles of three and two, so that neighbouring trees differ.
  for (float z = kArmStart + 6.f; z < 90.f; z += 11.f, ++n) {
    tree(s, &world, {-walk, kRoadY + kKerbHeight, z}, 0.9f + 0.15f * static_cast<float>(n % 3));
    // Nothing is planted on this side up to z = 30, because the car park lies there, from z = 12
    // to 26.
    if (z > 30.f) tree(s, &world, {walk, kRoadY + kKerbHeight, z + 4.f}, 1.f);
    tree(s, &world, {walk, kRoadY + kKerbHeight, -z - 3.f}, 0.95f + 0.1f * static_cast<float>(n % 2));
  }
  // Lamps stand on the +X side of the north arm and the -X side of the south arm, each with its
  // arm reaching back over the road.
  for (float z = kArmStart + 3.f; z < 120.f; z += 22.f) {
    streetLamp(s, &world, {kRoadWidth * 0.5f + kKerb + 0.4f, kRoadY + kKerbHeight, z}, -1.f);
    streetLamp(s, &world, {-kRoadWidth * 0.5f - kKerb - 0.4f, kRoadY + kKerbHeight, -z}, 1.f);
  }
  // The western row is shifted by 5 and stands on the other side of the road, so the two arms do
  // not mirror each other.
  for (float x = kArmStart + 10.f; x < 120.f; x += 14.f) {
    tree(s, &world, {x, kRoadY + kKerbHeight, -walk}, 1.05f);
    tree(s, &world, {-x - 5.f, kRoadY + kKerbHeight, walk}, 0.95f);
  }

  // Boxes and cones by the car park.
  const glm::vec3 crate{0.62f, 0.45f, 0.26f};
  kit::shapeObject(s, "Crate", lw::MeshShape::Box, {9.6f, kRoadY + 0.5f, 9.2f}, glm::vec3(1.f), crate, &world);
  kit::shapeObject(s, "Crate", lw::MeshShape::Box, {10.7f, kRoadY + 0.4f, 9.5f}, glm::vec3(0.8f), crate * 0.9f, &world);
  // Stands on the first crate: that one's top is 1 above the road, and 1.35 less half of 0.7 is 1
  // as well. Moving or resizing either needs the other changed.
  kit::shapeObject(s, "Crate", lw::MeshShape::Box, {9.9f, kRoadY + 1.35f, 9.3f}, glm::vec3(0.7f), crate * 1.1f, &world);
  for (int i = 0; i < 4; ++i) cone(s, &world, {9.3f + 1.4f * static_cast<float>(i), kRoadY, 11.6f});

  // Cars: one waiting at the zebra, one coming the other way, one parked
  // (the one the keys drive).
  auto& waiting = car(s, "CarWaiting", specAt(0), {-kRoadWidth * 0.25f, kRoadY, kArmStart + 8.2f}, 180.f);
  // The car stands 3.9 behind the north stop line, in the same lane and turned towards the
  // junction.
  waiting.setEngineRunning(true);
  waiting.setIndicator(lw::Indicator::Left);
  waiting.setCommand({0.f, 0.f, 1.f, false});
  // Faces the other way in the opposite lane, 9.7 short of the south stop line, with the same
  // command as the waiting car.
  auto& oncoming = car(s, "CarOncoming", specAt(1), {kRoadWidth * 0.25f, kRoadY, -kArmStart - 14.f}, 0.f);
  oncoming.setEngineRunning(true);
  oncoming.setCommand({0.f, 0.f, 1.f, false});
  // The offset of -1.4 is one bay width, 2.6, along from the row's origin at -4.
  auto& parked = car(s, "CarParked", specAt(2), lot + glm::vec3(-1.4f, 0.f, 3.4f), 0.f);
  parked.readsPlayerInput = true;

  // People: one crossing on the zebra, one standing by the lamp.
  auto& walker = s.create("Walker");
  // On the centre line of the north zebra and turned to walk along +X, across the road.
  walker.setLocalPosition({-3.f, kRoadY, kArmStart + 2.f});
  walker.setLocalEuler({0.f, 90.f, 0.f});
  walker.add<lw::Figure>();
  walker.add<lw::Animator>().applyRootMotion = true;
  // To and fro between x = -3.6 and 3.6.
  auto& w = walker.add<Walker>();
  // The path begins `startAlong` behind the starting place: -3 - 0.6 = -3.6, and 7.2 further is
  // 3.6. Position, distance and this offset have to change together, or the walk no longer ends
  // just past both road edges at 3.5.
  w.speed = 1.3f;
  w.distance = 7.2f;
  w.startAlong = 0.6f;
  w.toAndFro = true;
  w.walkOnStart = true;
  auto& stander = s.create("Bystander");
  // Beside the first lamp of the north arm, which has the same z, and turned towards the road and
  // the junction.
  stander.setLocalPosition({walk - 0.4f, kRoadY + kKerbHeight, kArmStart + 3.f});
  stander.setLocalEuler({0.f, -120.f, 0.f});
  auto& fig = stander.add<lw::Figure>();
  fig.shirt = {0.78f, 0.3f, 0.28f};
  fig.trousers = {0.25f, 0.28f, 0.4f};
  fig.hair = {0.55f, 0.38f, 0.2f};
  fig.height = 1.68f;
  stander.add<lw::Animator>();

  auto& cam = s.create("Camera");
  // Above the north arm, looking back along it to the zebra, with the waiting car between.
  cam.setPosition({3.4f, 3.3f, kArmStart + 20.f});
  cam.lookAt({-1.6f, 0.6f, kArmStart + 1.f});
  auto& c = cam.add<lw::Camera>();
  c.fieldOfView = 55.f;
  c.farClip = 400.f;
}

}  // namespace

void registerRenderDemoScene(lw::SceneRegistry& registry, int buildIndex) {
  registry.add("RenderDemo", buildIndex, buildRenderDemo);
}
