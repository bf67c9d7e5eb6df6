/*
 * Turns one level description into scene objects under a root: the start pose, an optional ramp,
 * trigger markers, obstacles, the bay and two hidden reward shows. The mesh functions just fill
 * geometry, while the functions that create objects add tags, colliders and placement. Marker,
 * ramp and bay geometry is computed in world coordinates, but obstacle geometry is made around its
 * own origin and placed by its object. A level that is not in play gets a start, a bay volume and
 * empty reward objects, so the caller still receives every pointer.
 */
#include "scenes/parking/parking_two_builder.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/math.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/renderable.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "props/firework_show.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/road_markings.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/street_props.hpp"
#include "scenes/kit/town_palette.hpp"

namespace {

using kit::kUp;
using lw::MeshData;

// Trigger volumes reach this far above their floor, so flat paint is still met by a car's body.
constexpr float kVolumeHeight = 3.f;
using kit::palette::kConcrete;
using kit::palette::kConeOrange;
const glm::vec3 kDeck{0.47f, 0.48f, 0.5f};
const glm::vec3 kBlack{0.1f, 0.1f, 0.1f};

// Level points are flat: their y is the world's z, and the height comes from the level's ground.
glm::vec3 ground(const ParkingTwoLevel& l, glm::vec2 p) { return {p.x, l.groundAt(p), p.y}; }
// Headings are stored in degrees; the matrix helpers here take radians.
float yaw(const ParkingTwoArea& a) { return glm::radians(a.heading); }
// The frame of an area standing on `base`: +z along its heading.
glm::mat4 frameOf(const ParkingTwoArea& a, glm::vec3 base) { return kit::placed(base, yaw(a)); }

// A trigger volume over an area, its floor at `floorY`.
lw::GameObject& volume(lw::Scene& s, const std::string& name, lw::GameObject& parent, const std::string& tag,
                       const ParkingTwoArea& a, float floorY) {
  // An area's size.x is its width and size.y its length along the heading, hence x and z of the
  // box. The box is centred on the object, so the object is raised by half the height: a floor at
  // 1.2 puts the centre at 2.7 and the volume from 1.2 to 4.2.
  auto& o = s.create(name, &parent);
  o.setTag(tag);
  o.setPosition(glm::vec3(a.at.x, floorY + kVolumeHeight * 0.5f, a.at.y));
  o.setRotation(kit::facing(a.along()));
  o.add<lw::BoxCollider>(glm::vec3(a.size.x, kVolumeHeight, a.size.y)).isTrigger = true;
  return o;
}

// Red and white dashes along a painted line.
MeshData lineMesh(const ParkingTwoArea& a, float y) {
  // The dash count is rounded down and the dashes are then stretched to fill the line exactly: a
  // length of 3.5 gives 3 dashes of about 1.17. A line shorter than 1 still gets one dash, which
  // also keeps the division from being by zero.
  MeshData m;
  const float len = a.size.y;
  const int dashes = std::max(1, static_cast<int>(len / 1.f));
  const float step = len / static_cast<float>(dashes);
  for (int i = 0; i < dashes; ++i) {
    const glm::vec3 c = a.point(-len * 0.5f + step * (static_cast<float>(i) + 0.5f), 0.f) + kUp * y;
    kit::groundStrip(m, c, a.along(), step, a.size.x, i % 2 ? kit::kPaintWhite : kit::palette::kHazardRed, 0.02f);
  }
  return m;
}

// Cones on a yellow hatched strip, along the longer side of the area.
MeshData conesMesh(const ParkingTwoArea& a, float y) {
  MeshData m;
  // The cones follow whichever side is longer, so an area may be wide or long without changing its
  // heading.
  const bool alongLength = a.size.y >= a.size.x;
  const float span = alongLength ? a.size.y : a.size.x;
  // At least two cones, since the spacing below divides by cones - 1. A span of 5 gives 4 + 1 = 5
  // cones.
  const int cones = std::max(2, static_cast<int>(span / 1.2f) + 1);
  kit::box(m, glm::vec3(0.f, 0.012f, 0.f), glm::vec3(a.size.x, 0.012f, a.size.y), kit::palette::kHazardYellow, frameOf(a, glm::vec3(a.at.x, y, a.at.y)));
  for (int i = 0; i < cones; ++i) {
    // The first and last cone stand 0.3 inside the ends: for a span of 5 they run from -2.2 to
    // 2.2, 1.1 apart.
    const float t = -span * 0.5f + 0.3f + (span - 0.6f) * static_cast<float>(i) / static_cast<float>(cones - 1);
    const glm::vec3 base = (alongLength ? a.point(t, 0.f) : a.point(0.f, t)) + kUp * y;
    kit::box(m, base + kUp * 0.03f, glm::vec3(0.42f, 0.06f, 0.42f), kBlack);
    lw::mesh::append(m, kit::units().cone, kit::placed(base + kUp * 0.06f, 0.f, glm::vec3(0.32f, 0.72f, 0.32f)), kConeOrange);
    kit::box(m, base + kUp * 0.42f, glm::vec3(0.21f, 0.1f, 0.21f), kit::kPaintWhite);
  }
  return m;
}

// Red and white kerb stones, a hand high.
MeshData kerbMesh(const ParkingTwoArea& a, float y) {
  // Unlike the line's dashes, the stones are laid out in the area's own frame and the frame turns
  // them into place, so only the x and z roles swap when the area is wider than long.
  MeshData m;
  const bool alongLength = a.size.y >= a.size.x;
  const float span = alongLength ? a.size.y : a.size.x, depth = alongLength ? a.size.x : a.size.y;
  const int stones = std::max(1, static_cast<int>(span / 0.9f));
  // Stones are fitted like the dashes: a span of 4 gives 4 steps of 1.0, each stone 0.96 long,
  // leaving a 0.04 joint. The 0.16 high box centred at 0.08 rests on the ground.
  const float step = span / static_cast<float>(stones);
  const glm::mat4 frame = frameOf(a, glm::vec3(a.at.x, y, a.at.y));
  for (int i = 0; i < stones; ++i) {
    const float t = -span * 0.5f + step * (static_cast<float>(i) + 0.5f);
    const glm::vec3 c = alongLength ? glm::vec3(0.f, 0.08f, t) : glm::vec3(t, 0.08f, 0.f);
    const glm::vec3 size = alongLength ? glm::vec3(depth, 0.16f, step - 0.04f) : glm::vec3(step - 0.04f, 0.16f, depth);
    kit::box(m, c, size, i % 2 ? kit::kPaintWhite : kit::palette::kHazardRed, frame);
  }
  return m;
}

// Makes a trigger tagged "onetimefail" and hangs the visible mesh below it. The look has no
// collider of its own here, so touching is judged by the area's box and not by the separate cones
// or stones.
void marker(lw::Scene& s, lw::GameObject& parent, const ParkingTwoLevel& l, const ParkingTwoMarkerSpec& spec, int k) {
  const float y = l.groundAt(spec.area.at);
  auto& o = volume(s, fmt::format("marker[{}]", k), parent, "onetimefail", spec.area, y);
  MeshData m = spec.kind == ParkingTwoMarker::Line    ? lineMesh(spec.area, y)
               : spec.kind == ParkingTwoMarker::Cones ? conesMesh(spec.area, y)
                                                      : kerbMesh(spec.area, y);
  kit::worldMesh(s, "look", o, std::move(m));
}

// Builds around the origin with the foot at y = 0 and the length along z, because `obstacle` sets
// the position and heading on the object. Adding world coordinates here would move the mesh twice.
// `k` matters for cars alone, where it picks the paint.
MeshData obstacleMesh(const ParkingTwoObstacleSpec& o, int k) {
  MeshData m;
  const ParkingTwoArea& a = o.area;
  switch (o.kind) {
    case ParkingTwoObstacle::Barrel:
      kit::cylinder(m, glm::vec3(0.f), a.size.x, o.height, kConeOrange);
      // The bands are 0.02 larger than the body so they stand proud of it instead of sharing its
      // surface, which would flicker.
      kit::cylinder(m, kUp * (o.height * 0.35f), a.size.x + 0.02f, 0.14f, kit::kPaintWhite);
      kit::cylinder(m, kUp * (o.height * 0.65f), a.size.x + 0.02f, 0.14f, kit::kPaintWhite);
      break;
    case ParkingTwoObstacle::Bollard:
      kit::cylinder(m, glm::vec3(0.f), a.size.x, o.height, kit::palette::kHazardYellow);
      kit::cylinder(m, kUp * (o.height * 0.7f), a.size.x + 0.02f, 0.12f, kBlack);
      break;
    case ParkingTwoObstacle::Barrier: {
      // Two end posts, each centred 0.1 inside the barrier's width, carry a striped board at 72%
      // of the height.
      for (float side : {-0.5f, 0.5f}) kit::box(m, glm::vec3(side * (a.size.x - 0.2f), o.height * 0.5f, 0.f), glm::vec3(0.16f, o.height, a.size.y), kConcrete);
      // A width of 2 gives 4 bands of 0.5; the minimum of two keeps both colours on a narrow
      // barrier.
      const int bands = std::max(2, static_cast<int>(a.size.x / 0.5f));
      const float step = a.size.x / static_cast<float>(bands);
      for (int i = 0; i < bands; ++i)
        kit::box(m, glm::vec3(-a.size.x * 0.5f + step * (static_cast<float>(i) + 0.5f), o.height * 0.72f, 0.f),
                 glm::vec3(step, 0.3f, 0.12f), i % 2 ? kit::kPaintWhite : kit::palette::kHazardRed);
      break;
    }
    case ParkingTwoObstacle::Car: {
      // Parked cars are all one size: each paint's car is made once a run.
      constexpr std::size_t kPaints = std::size(kit::palette::kCarPaints);
      // Kept across calls and levels. That works because the mesh depends on the paint and the
      // fixed car size alone, never on this obstacle's own area; anything specific to one obstacle
      // must stay out of it.
      static std::array<MeshData, kPaints> made;
      MeshData& car = made[static_cast<std::size_t>(k) % kPaints];
      if (car.vertices.empty()) {
        lw::VehicleLook look;
        look.body = glm::vec3(parkingTwoObstacleSize(o.kind).x, 1.45f, parkingTwoObstacleSize(o.kind).y);
        look.color = kit::palette::kCarPaints[static_cast<std::size_t>(k) % kPaints];
        look.groundY = lw::restGroundY(look.body, 0.31f);
        look.wheels = lw::derivedWheels(look.body, 0.31f, 0.f, 0.f);
        // Shifts the car up by -groundY so that the ground level in its own frame lands on y = 0,
        // like the other obstacles' feet.
        kit::parkedCar(car, look, glm::translate(glm::mat4(1.f), glm::vec3(0.f, -look.groundY, 0.f)));
      }
      // A copy, so the cached mesh stays whole for the next car of the same paint.
      m = car;
      break;
    }
    case ParkingTwoObstacle::Wall:
      kit::box(m, kUp * (o.height * 0.5f), glm::vec3(a.size.x, o.height, a.size.y), kConcrete);
      // The coping lies on top of the wall, from the height to 0.08 above it, and overhangs by
      // 0.03 on each side. The collider stops at the plain height.
      kit::box(m, kUp * (o.height + 0.04f), glm::vec3(a.size.x + 0.06f, 0.08f, a.size.y + 0.06f), kit::shade(kConcrete, 0.8f));
      kit::box(m, kUp * 0.35f, glm::vec3(a.size.x + 0.02f, 0.3f, a.size.y + 0.02f), kit::palette::kHazardYellow);
      break;
  }
  return m;
}

// The switch covers the five kinds; the last return serves a value outside them.
const char* obstacleName(ParkingTwoObstacle kind) {
  switch (kind) {
    case ParkingTwoObstacle::Barrel: return "barrel";
    case ParkingTwoObstacle::Barrier: return "barrier";
    case ParkingTwoObstacle::Bollard: return "bollard";
    case ParkingTwoObstacle::Car: return "parkedCar";
    case ParkingTwoObstacle::Wall: return "wall";
  }
  return "obstacle";
}

// Creates an object tagged "levelfail" whose box is not made a trigger, unlike the markers. The
// mesh and the box share the object's transform, so both turn with the heading.
void obstacle(lw::Scene& s, lw::GameObject& parent, const ParkingTwoLevel& l, const ParkingTwoObstacleSpec& spec, int k) {
  auto& o = s.create(fmt::format("{}[{}]", obstacleName(spec.kind), k), &parent);
  o.setTag("levelfail");
  o.setPosition(ground(l, spec.area.at));
  o.setRotation(kit::facing(spec.area.along()));
  // A car's height is fixed and must match the body height used in `obstacleMesh`; the spec's own
  // height is ignored for cars.
  const float h = spec.kind == ParkingTwoObstacle::Car ? 1.45f : spec.height;
  // The object's origin is on the ground, so the box is lifted by half its height to stand on it.
  o.add<lw::BoxCollider>(glm::vec3(spec.area.size.x, h, spec.area.size.y)).center = kUp * (h * 0.5f);
  lw::addMesh(o, obstacleMesh(spec, k), true, true);
}

// The slope and the deck, drivable, with yellow edges.
void ramp(lw::Scene& s, lw::GameObject& parent, const ParkingTwoRamp& r) {
  // The slab and the deck block each go into both the drawn mesh and the solid boxes, with the
  // same frame and size, so what is seen is what is driven on. Change them in pairs. The yellow
  // edges are drawn only.
  auto& o = s.create("ramp", &parent);
  MeshData m;
  kit::SolidBoxes solid;
  const ParkingTwoArea& a = r.area;
  // `slope` is the horizontal length and `run` the length of the surface: a slope of 4 with a rise
  // of 3 gives a run of 5 and a pitch of about 37 degrees.
  const float pitch = std::atan2(r.rise, r.slope), run = std::hypot(r.slope, r.rise), thick = 0.3f;
  // Midpoint of the driving surface, half way along the slope and half way up the rise.
  const glm::vec3 top = a.point(-a.size.y * 0.5f + r.slope * 0.5f, 0.f) + kUp * (r.rise * 0.5f);
  // The negative angle about x lifts the +z end, so the ramp climbs along its heading.
  const glm::mat4 slope = glm::rotate(kit::placed(top, yaw(a)), -pitch, glm::vec3(1.f, 0.f, 0.f));
  const glm::vec3 slab(a.size.x, thick, run);
  // The slab hangs below the frame's origin by half its thickness. Its top face therefore runs
  // from height 0 at the near end to the full rise at the deck, without a step.
  kit::box(m, glm::vec3(0.f, -thick * 0.5f, 0.f), slab, kConcrete, slope);
  solid.box(slope, glm::vec3(0.f, -thick * 0.5f, 0.f), slab);
  for (float side : {-0.5f, 0.5f})
    kit::box(m, glm::vec3(side * (a.size.x - 0.2f), 0.005f, 0.f), glm::vec3(0.2f, 0.02f, run), kit::palette::kHazardYellow, slope);
  const ParkingTwoArea deck = r.deck();
  const glm::mat4 deckFrame = frameOf(deck, glm::vec3(deck.at.x, 0.f, deck.at.y));
  const glm::vec3 block(deck.size.x, r.rise, deck.size.y);
  // The deck is a full block from y = 0 up to the rise, not a thin plate.
  kit::box(m, kUp * (r.rise * 0.5f), block, kDeck, deckFrame);
  solid.box(deckFrame, kUp * (r.rise * 0.5f), block);
  for (float side : {-0.5f, 0.5f})
    kit::box(m, glm::vec3(side * (deck.size.x - 0.2f), r.rise + 0.01f, 0.f), glm::vec3(0.2f, 0.02f, deck.size.y), kit::palette::kHazardYellow, deckFrame);
  kit::worldMesh(s, "look", o, std::move(m));
  kit::solidObject(s, "solids", o, solid);
}

// The bay's lines, a big P at its mouth and the "complet" volume at its far end.
lw::GameObject& bay(lw::Scene& s, lw::GameObject& parent, const ParkingTwoLevel& l) {
  // Returns the trigger volume, not the "bay" object that holds it and the painted lines.
  auto& o = s.create("bay", &parent);
  const ParkingTwoArea& b = l.bay;
  // The paint floats 0.03 above the bay's surface so the two do not flicker, and it follows the
  // bay's height when that is raised. The volume below starts at the surface itself.
  const glm::vec3 lift = kUp * (l.bayHeight + 0.03f);
  MeshData lines = lw::mesh::parkingBay(glm::vec3(b.at.x, 0.f, b.at.y) + lift, b.along(), b.size.x, b.size.y, 0.2f, kit::palette::kHazardYellow);
  // The mouth is the near end, half the length back along the heading; the letter is centred 1.6
  // inside it.
  kit::roadWord(lines, b.point(-b.size.y * 0.5f + 1.6f, 0.f) + lift, b.along(), "P", 1.6f);
  kit::worldMesh(s, "lines", o, std::move(lines));
  return volume(s, "complet", o, "complet", l.bayVolume(), l.bayHeight);
}

// Directions spread evenly over a ball.
std::vector<glm::vec3> ballDirections(int n) {
  // A golden-angle spiral: heights go down in equal steps while each point turns about 137.5
  // degrees from the last, so no two line up.
  std::vector<glm::vec3> out;
  const float golden = lw::kPi * (3.f - std::sqrt(5.f));
  for (int i = 0; i < n; ++i) {
    // The half step keeps the points off the poles. For n = 22 the heights run from about 0.955 to
    // -0.955, so `r` stays above zero.
    const float y = 1.f - 2.f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    const float r = std::sqrt(1.f - y * y), a = golden * static_cast<float>(i);
    out.push_back({std::cos(a) * r, y, std::sin(a) * r});
  }
  return out;
}

// Builds five shells, each with a rocket and a burst mesh that start hidden, and registers them
// with the `FireworkShow` on the parent object. The parent is inactive too.
lw::GameObject& fireworks(lw::Scene& s, lw::GameObject& parent, const ParkingTwoLevel& l, int n) {
  // Beyond the bay's far end, so that they rise before the driver's eyes.
  auto& o = s.create(fmt::format("firwork[{}]", n), &parent);
  const glm::vec3 beyond = l.bay.point(l.bay.size.y * 0.5f + 8.f, 0.f);
  // Only the position is set, so the rocket and burst meshes keep the world's axes whatever way
  // the bay faces.
  o.setPosition(glm::vec3(beyond.x, l.bayHeight, beyond.z));
  auto& show = o.add<FireworkShow>();
  const glm::vec3 colours[] = {{1.f, 0.2f, 0.15f}, {1.f, 0.8f, 0.2f}, {0.25f, 1.f, 0.35f}, {0.3f, 0.55f, 1.f}, {1.f, 0.35f, 0.9f}};
  const glm::vec3 tops[] = {{-3.f, 7.f, 2.f}, {3.5f, 9.f, -1.f}, {0.f, 10.5f, 3.f}, {-4.f, 8.5f, -3.f}, {4.f, 6.5f, 3.5f}};
  // One set of directions serves all five bursts, which differ in colour.
  const std::vector<glm::vec3> dirs = ballDirections(22);
  for (int k = 0; k < 5; ++k) {
    FireworkShow::Shell shell;
    shell.top = tops[k];
    // The shells get delays of 0, 0.32, 0.64, 0.96 and 1.28.
    shell.delay = 0.32f * static_cast<float>(k);
    shell.glow = colours[k];
    MeshData rocket;
    kit::box(rocket, glm::vec3(0.f), glm::vec3(0.18f, 0.5f, 0.18f), glm::vec3(1.f, 0.95f, 0.8f));
    kit::box(rocket, glm::vec3(0.f, -0.55f, 0.f), glm::vec3(0.08f, 0.6f, 0.08f), colours[k]);
    auto& r = kit::meshObject(s, fmt::format("rocket[{}]", k), &o, std::move(rocket), false, glm::vec3(1.f, 0.8f, 0.5f), false);
    r.setActive(false);
    shell.rocket = &r;
    MeshData streaks;
    for (const glm::vec3& d : dirs) {
      // Turns the streak's z axis onto the direction and moves it 0.72 outwards. Being 0.5 long it
      // spans 0.47 to 0.97, and the pale tip at 0.72 + 0.27 = 0.99 closes the unit radius.
      const glm::mat4 along = glm::translate(glm::mat4(1.f), d * 0.72f) * glm::toMat4(glm::rotation(glm::vec3(0.f, 0.f, 1.f), d));
      // Thin at unit radius: the burst is drawn scaled up to its spread.
      kit::box(streaks, glm::vec3(0.f), glm::vec3(0.012f, 0.012f, 0.5f), colours[k], along);
      kit::box(streaks, glm::vec3(0.f, 0.f, 0.27f), glm::vec3(0.035f), glm::vec3(1.f, 1.f, 0.9f), along);
    }
    auto& burst = kit::meshObject(s, fmt::format("burst[{}]", k), &o, std::move(streaks), false, colours[k], false);
    burst.setActive(false);
    // The shell takes the burst's renderer but the rocket's object, so `require` needs the mesh to
    // have been added first.
    shell.burst = &burst.require<lw::MeshRenderer>();
    show.shells.push_back(shell);
  }
  o.setActive(false);
  return o;
}

// Balloons on strings round the bay and handfuls of confetti, all rising.
lw::GameObject& celebration(lw::Scene& s, lw::GameObject& parent, const ParkingTwoLevel& l, int n) {
  // Builds six balloons and ten handfuls of confetti as children and lists them in the `FloatUp`
  // on the parent. Their places are offsets from the bay's ground point, where the parent stands.
  auto& o = s.create(fmt::format("paplution[{}]", n), &parent);
  o.setPosition(ground(l, l.bay.at));
  auto& floats = o.add<FloatUp>();
  const glm::vec3 colours[] = {{0.95f, 0.2f, 0.2f}, {0.2f, 0.5f, 0.95f}, {0.98f, 0.85f, 0.15f},
                               {0.3f, 0.85f, 0.35f}, {0.9f, 0.35f, 0.85f}, {1.f, 0.55f, 0.1f}};
  // Half the bay's width plus 0.6, which puts the balloons just outside the side lines.
  const float w = l.bay.size.x * 0.5f + 0.6f, len = l.bay.size.y * 0.5f;
  const glm::vec3 d = l.bay.along(), r = l.bay.right();
  for (int k = 0; k < 6; ++k) {
    MeshData m;
    lw::mesh::append(m, kit::units().sphere, kit::placed(glm::vec3(0.f, 1.1f, 0.f), 0.f, glm::vec3(0.62f, 0.78f, 0.62f)), colours[k]);
    kit::box(m, glm::vec3(0.f, 0.35f, 0.f), glm::vec3(0.02f, 0.7f, 0.02f), glm::vec3(0.9f));
    auto& b = kit::meshObject(s, fmt::format("balloon[{}]", k), &o, std::move(m), false, colours[k] * 0.25f, false);
    // Odd balloons go to the right and even ones to the left. The integer k / 2 yields 0, 1 or 2,
    // so the pairs stand at the near end, the middle and the far end of the bay.
    const float side = k % 2 ? 1.f : -1.f, along = -len + 2.f * len * static_cast<float>(k / 2) / 2.f;
    floats.pieces.push_back({&b, r * (side * w) + d * along + kUp * 0.5f, 0.9f + 0.12f * static_cast<float>(k), 0.25f, 40.f,
                             static_cast<float>(k)});
  }
  for (int k = 0; k < 10; ++k) {
    MeshData m;
    for (int i = 0; i < 6; ++i) {
      const float a = static_cast<float>(i * 7 + k) * 0.9f;
      // With `i` running over six values, each handful shows all six colours, and `k` shifts which
      // one comes first.
      kit::box(m, glm::vec3(std::cos(a) * 0.7f, 0.2f * static_cast<float>(i % 3), std::sin(a) * 0.7f), glm::vec3(0.16f, 0.02f, 0.1f),
               colours[static_cast<std::size_t>(i + k) % 6], kit::placed(glm::vec3(0.f), a));
    }
    auto& c = kit::meshObject(s, fmt::format("confetti[{}]", k), &o, std::move(m), false, glm::vec3(0.25f), false);
    const float a = static_cast<float>(k) * lw::kTwoPi / 10.f;
    floats.pieces.push_back({&c, glm::vec3(std::cos(a) * w, 2.f + 0.3f * static_cast<float>(k % 4), std::sin(a) * len), 0.6f,
                             0.5f, 160.f, a});
  }
  o.setActive(false);
  return o;
}

}  // namespace

// The returned pointers are all set on both paths, so a caller can list levels by index without
// checking which one is in play. The root's own visibility is left to the caller.
ParkingTwoLevelObjects buildParkingTwoLevel(lw::Scene& s, const ParkingTwoLevel& level, int n, lw::GameObject& root,
                                            bool inPlay) {
  ParkingTwoLevelObjects out;
  auto& start = s.create(fmt::format("StartPos[{}]", n), &root);
  // The start pose is raised above the ground by the shared lift and faces along the start area's
  // heading.
  start.setPosition(ground(level, level.start.at) + kUp * kParkingTwoStartLift);
  start.setRotation(kit::facing(level.start.along()));
  out.start = &start;
  if (!inPlay) {
    // Never shown in this scene: its place in each list, its bay volume, no scenery.
    out.bay = &volume(s, "complet", s.create("bay", &root), "complet", level.bayVolume(), level.bayHeight);
    out.firwork = &s.create(fmt::format("firwork[{}]", n), &root);
    out.firwork->setActive(false);
    out.paplution = &s.create(fmt::format("paplution[{}]", n), &root);
    out.paplution->setActive(false);
    return out;
  }
  if (level.hasRamp) ramp(s, root, level.ramp);
  // The bay after the markers: the "complet" volume is listed last.
  auto& markers = s.create("markers", &root);
  for (std::size_t k = 0; k < level.markers.size(); ++k) marker(s, markers, level, level.markers[k], static_cast<int>(k));
  // `k` counts through the whole obstacle list and not per kind, so names such as barrel[3] may
  // skip numbers. It also chooses the paint, so reordering the list recolours parked cars.
  auto& obstacles = s.create("obstacles", &root);
  for (std::size_t k = 0; k < level.obstacles.size(); ++k)
    obstacle(s, obstacles, level, level.obstacles[k], static_cast<int>(k));
  out.bay = &bay(s, root, level);
  out.firwork = &fireworks(s, root, level, n);
  out.paplution = &celebration(s, root, level, n);
  return out;
}
