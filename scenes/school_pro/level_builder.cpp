/*
 * Turns one level's list of zones into scene objects. build fills a driving set with the route's
 * chevrons and a tagged trigger volume per zone, switches it off and goes on to the demo set. zone
 * picks the scenery method by the zone's tag; such a method usually gathers fixed geometry in one
 * MeshData and its collision boxes in one SolidBoxes, then hangs both under the volume, while
 * parts that move or light up become objects of their own. Positions come from at, which takes a
 * distance along the route and a sideways offset from the road's centre, positive on the driving
 * lane's side.
 */
#include "scenes/school_pro/level_builder.hpp"

#include <algorithm>
#include <map>

#include "engine/animator.hpp"
#include "engine/math.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/pictures.hpp"
#include "engine/waypoint_follower.hpp"
#include "props/traffic_signal.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/props.hpp"
#include "scenes/kit/road_markings.hpp"
#include "scenes/kit/signs.hpp"
#include "scenes/kit/walkers.hpp"
#include "school_pro/road_blocker_prop.hpp"

namespace {

using kit::kUp;
using kit::rightOf;
using kit::yawDegrees;
using lw::MeshData;

const glm::vec3 kYellowPaint{0.98f, 0.8f, 0.1f};
const glm::vec3 kGuide{0.15f, 0.75f, 1.f};

// The trigger volume of a zone, at its centre a little above the road.
lw::GameObject& volume(lw::Scene& s, const std::string& name, const std::string& tag, glm::vec3 centre, glm::vec2 size,
                       lw::GameObject& parent) {
  auto& o = s.create(name, &parent);
  o.setTag(tag);
  o.setPosition(centre + glm::vec3(0, kSchoolProZoneY, 0));
  // No rotation is set, so the box keeps its parent's axes: size.x spans x and size.y spans z,
  // whichever way the route runs there.
  o.add<lw::BoxCollider>(glm::vec3(size.x, kSchoolProZoneHeight, size.y)).isTrigger = true;
  return o;
}

}  // namespace

void LevelBuilder::build(lw::GameObject& root) {
  auto& drive = c_.s.create("drivingSet", &root);
  auto& scenery = c_.s.create("routeGuide", &drive);
  guide(scenery);
  std::map<std::string, int> counts;
  // A tag seen for the first time counts from 0, so the zones stopSign, zebraCrossing, stopSign
  // are named stopSign[0], zebraCrossing[0] and stopSign[1].
  for (const SchoolProZone& z : l_.zones) zone(z, drive, counts[z.tag]++);
  // The demo set gets root as its parent, not drive, so switching drive off leaves it alone.
  drive.setActive(false);
  demo(root);
}

// Chevrons along the lane show the way.
void LevelBuilder::guide(lw::GameObject& holder) {
  MeshData m;
  // Marks start 8 along the route, come every 7 and stop 6 short of its end: a route of 30 gets
  // them at 8, 15 and 22, since 29 is past the limit of 24.
  for (float s = 8.f; s < l_.length - 6.f; s += 7.f) {
    // The junction test uses the road's centre while the mark itself is painted in the lane.
    if (c_.roads.inJunction(at(s, 0.f).position, 1.f)) continue;
    const RoutePose p = at(s, c_.lane());
    const glm::vec3 r = rightOf(p.heading);
    for (float side : {-1.f, 1.f}) {
      // Both arms share the tip a, 0.55 ahead of the point; each tail b lies 0.15 behind it and
      // 0.9 to one side, so the V points along the route.
      const glm::vec3 a = p.position + p.heading * 0.55f, b = p.position - p.heading * 0.15f + r * side * 0.9f;
      // The arm's direction turned a quarter turn on the ground gives half its width, so an arm is
      // 0.26 wide. Because the turn follows the arm itself, the quad's corners run the same way
      // round for both sides.
      const glm::vec3 across = glm::normalize(glm::vec3(-(b - a).z, 0.f, (b - a).x)) * 0.13f;
      lw::mesh::appendQuad(m, a - across + kUp * 0.024f, b - across + kUp * 0.024f, b + across + kUp * 0.024f,
                           a + across + kUp * 0.024f, kUp, kGuide);
    }
  }
  kit::worldMesh(c_.s, "chevrons", holder, std::move(m), true, kGuide * 0.35f, false);
}

// Returns the zone's volume. The finish is handled apart because its arch hangs under drive, so
// switching that volume off leaves the arch standing; the other zones' scenery goes with their
// volume. A tag that no branch matches still gets its bare volume.
lw::GameObject& LevelBuilder::zone(const SchoolProZone& z, lw::GameObject& drive, int index) {
  const std::string name = z.tag + "[" + std::to_string(index) + "]";
  const std::string& tag = z.tag;
  if (tag == "finish") {
    finishScenery(z, drive);
    return volume(c_.s, name, tag, z.centre, z.size, drive);
  }
  auto& v = volume(c_.s, name, tag, z.centre, z.size, drive);
  // These three share one builder, which looks at the tag again to choose the sign and the arrow.
  if (tag == "rightTurn" || tag == "leftTurn" || tag == "uTurn")
    turn(z, v);
  else if (tag == "stopSign")
    stop(z, v);
  else if (tag == "trafficLights")
    lights(z, v);
  else if (tag == "speedLimit")
    speedLimit(z, v);
  else if (tag == "zebraCrossing")
    zebra(z, v);
  else if (tag == "speedBump")
    bump(z, v);
  else if (tag == "schoolWait")
    school(z, v);
  else if (tag == "roadBloker")
    blocker(z, v);
  else if (tag == "checkPoint")
    checkpoint(z, v);
  else if (tag == "noUturn")
    noUTurn(z, v);
  else if (tag == "test")
    testMark(z, v);
  return v;
}

void LevelBuilder::stopLine(MeshData& m, float s) { kit::laneStopLine(m, at(s, c_.lane()), c_.lane()); }

void LevelBuilder::turn(const SchoolProZone& z, lw::GameObject& v) {
  MeshData m;
  kit::SolidBoxes solid;
  // The sign and arrows are measured back from the junction, not from the zone's ends: with the
  // junction at 100 the sign stands at 85 and the arrows lie at 80 and 68. The sign is turned to
  // -d to face the oncoming car.
  const float sj = route_.distanceTo(z.junction);
  const glm::vec3 d = route_.wayInto(z.junction);
  const char* sign = z.tag == "rightTurn" ? "sign_turn_right" : z.tag == "leftTurn" ? "sign_turn_left" : "sign_uturn";
  kit::signPost(m, solid, onPavement(sj - 15.f), -d, sign);
  // Only a right turn gives 1; left turns and U-turns both use the arrow for -1.
  const int way = z.tag == "rightTurn" ? 1 : -1;
  kit::roadArrow(m, at(sj - 20.f, c_.lane()).position, d, way);
  kit::roadArrow(m, at(sj - 32.f, c_.lane()).position, d, way);
  kit::worldMesh(c_.s, "signs", v, std::move(m));
  kit::solidObject(c_.s, "solids", v, solid);
}

void LevelBuilder::stop(const SchoolProZone& z, lw::GameObject& v) {
  const glm::vec3 d = z.heading;
  // Child 0: the hand sign over the stop line, laid flat once the car has stood.
  const glm::vec3 base = at(z.to - 0.6f, c_.hw() + 0.9f).position + glm::vec3(0, 0.15f, 0);
  // Kept apart from the merged mesh so that it can be turned on its own, and created before the
  // other objects so that it stays the first child.
  auto& model = kit::meshObject(c_.s, "stopModel", &v, kit::signBoard("sign_stop", 0.62f, 1.5f, 1.75f), false);
  model.setPosition(base);
  model.setRotation(kit::facing(-d));

  MeshData m;
  kit::SolidBoxes solid;
  // This second sign is fixed, 0.4 past the line, and merged with the road paint, so it stays up
  // when the hand sign is laid down.
  kit::signPost(m, solid, onPavement(z.to + 0.4f), -d, "sign_stop", 0.95f);
  stopLine(m, z.to);
  kit::roadWord(m, at(z.to - 3.f, c_.lane()).position, d, "STOP", 1.6f);
  kit::worldMesh(c_.s, "signs", v, std::move(m));
  kit::solidObject(c_.s, "solids", v, solid);
}

void LevelBuilder::lights(const SchoolProZone& z, lw::GameObject& v) {
  const glm::vec3 d = z.heading;
  const glm::vec3 foot = at(z.to + 0.3f, c_.hw() + 0.8f).position + glm::vec3(0, 0.15f, 0);
  MeshData m;
  kit::SolidBoxes solid;
  // The length passed is the distance from the post to the middle of the lane, so the arm reaches
  // over the car's path: with a half width of 4 and a lane offset of 2 it is 4 + 0.8 - 2 = 2.8.
  // The returned heads tell signalLamps below where the lamps belong.
  const kit::SignalHeads heads = kit::trafficSignal(m, foot, d, c_.hw() + 0.8f - c_.lane(), &solid);
  kit::signPost(m, solid, onPavement(z.from - 16.f), -d, "sign_traffic_light");
  stopLine(m, z.to);
  kit::worldMesh(c_.s, "signal", v, std::move(m));

  auto& sig = v.add<trafficSignal>();
  // Index k has to mean the same lamp in the names, in signalLamps and in lampColour: 0 red, 1
  // yellow, 2 green. All three start dark.
  lw::GameObject* lit[3];
  const char* names[3] = {"redLight", "yellowLight", "greenLight"};
  for (int k = 0; k < 3; ++k) {
    lit[k] = &kit::worldMesh(c_.s, names[k], v, kit::signalLamps(heads, k), false, kit::lampColour(k) * 1.6f, false);
    lit[k]->setActive(false);
  }
  sig.redLight = lit[0];
  sig.yellowLight = lit[1];
  sig.greenLight = lit[2];
  // The HUD has one display, shared by the signals of all levels, so two signals running at once
  // would both drive it.
  sig.redLightUi = &c_.uiRed;
  sig.yellowLightUi = &c_.uiYellow;
  sig.greenLightUi = &c_.uiGreen;
  kit::solidObject(c_.s, "solids", v, solid);
}

void LevelBuilder::speedLimit(const SchoolProZone& z, lw::GameObject& v) {
  // The cast drops any fraction, and the sign and the painted number both use the result, so they
  // agree: 40.5 shows as 40 on both.
  const int limit = static_cast<int>(c_.rules.speedLimitKmh);
  MeshData m;
  kit::SolidBoxes solid;
  // The two signs stand half a unit inside the ends of the zone. A zone from 50 to 110 has them at
  // 50.5 and 109.5, with the number painted at 54.
  kit::signPost(m, solid, onPavement(z.from + 0.5f), -z.heading, lw::speedLimitPicture(limit), 1.f);
  kit::signPost(m, solid, onPavement(z.to - 0.5f), -z.heading, "sign_end_limits", 0.9f);
  const RoutePose p = at(z.from + 4.f, c_.lane());
  kit::roadWord(m, p.position, p.heading, std::to_string(limit), 2.0f);
  kit::worldMesh(c_.s, "signs", v, std::move(m));
  kit::solidObject(c_.s, "solids", v, solid);
}

void LevelBuilder::zebra(const SchoolProZone& z, lw::GameObject& v) {
  const glm::vec3 d = z.heading, r = rightOf(d);
  // Offset 0 is the road's centre; the stripes are centred there and the walkers' paths mirror
  // each other about it.
  const glm::vec3 c = at(z.at, 0.f).position;
  // Child 0: a "wait" board by the kerb, laid flat once the walkers are over.
  auto& model = kit::meshObject(c_.s, "zebraModel", &v, kit::signBoard("sign_zebra", 0.62f, 1.4f, 1.7f), false);
  model.setPosition(c - d * 2.6f + r * (c_.hw() + 0.7f) + glm::vec3(0, 0.15f, 0));
  model.setRotation(kit::facing(-d));

  // Child 1: the walkers, two from each pavement.
  auto& walkers = c_.s.create("walkers", &v);
  // The list and the placing below fit four walkers. A fifth would need its own colour and would
  // start in walker 2's place, since i = 4 gives the same side and offset.
  const glm::vec3 shirts[kWalkers] = {{0.85f, 0.3f, 0.25f}, {0.25f, 0.55f, 0.85f}, {0.95f, 0.75f, 0.2f}, {0.4f, 0.7f, 0.35f}};
  const float reach = c_.hw() + 1.6f;
  for (int i = 0; i < kWalkers; ++i) {
    // Walkers 0 and 1 start on the lane's side, 2 and 3 opposite; within a pair the offsets of
    // -0.7 and 0.7 keep them on separate tracks. With a half width of 4, reach is 5.6, so walker 2
    // goes from 5.6 on the far side to 5.6 on the lane's side.
    const float side = i < 2 ? 1.f : -1.f;
    const float offset = (i % 2 == 0 ? -0.7f : 0.7f);
    const glm::vec3 from = c + d * offset + r * (side * reach) + glm::vec3(0, 0.08f, 0);
    const glm::vec3 to = c + d * offset - r * (side * reach) + glm::vec3(0, 0.08f, 0);
    const kit::WalkerLook look{shirts[i], i == 3 ? 1.25f : 1.72f - 0.06f * static_cast<float>(i)};
    auto& w = kit::addWalker(c_.s, "walker[" + std::to_string(i) + "]", walkers, from, yawDegrees(to - from), look, 1.5f);
    // The second waypoint leads 2.5 further from the road, so nobody stops at the kerb. The last
    // argument runs 0.78, 0.86, 0.94, 0.78 to vary the walkers, and the follower stays disabled so
    // that they wait until it is switched on.
    kit::followPath(w, {to, to + r * (-side * 2.5f)}, 0.78f + 0.08f * static_cast<float>(i % 3)).setEnabled(false);
  }

  MeshData m;
  kit::SolidBoxes solid;
  // Taking 0.8 off the road's width leaves 0.4 bare at each kerb.
  lw::mesh::append(m, lw::mesh::zebraCrossing(c + kUp * 0.01f, d, c_.hw() * 2.f - 0.8f));
  stopLine(m, z.at - 2.8f);
  kit::signPost(m, solid, onPavement(z.at - 8.f), -d, "sign_zebra");
  // Faces the other way, on the opposite pavement and past the crossing, for traffic coming
  // towards the car. onPavement covers only the lane's side, so the position is worked out here.
  kit::signPost(m, solid, at(z.at + 4.f, -(c_.hw() + 1.2f)).position + glm::vec3(0, 0.15f, 0), d, "sign_zebra");
  kit::worldMesh(c_.s, "crossing", v, std::move(m));
  kit::solidObject(c_.s, "solids", v, solid);
}

void LevelBuilder::bump(const SchoolProZone& z, lw::GameObject& v) {
  MeshData m;
  kit::SolidBoxes solid;
  const RoutePose p = at(z.at, 0.f);
  // The bump ends 0.2 short of each kerb.
  kit::speedBump(m, p.position, p.heading, c_.hw() * 2.f - 0.4f);
  kit::signPost(m, solid, onPavement(z.at - 14.f), -p.heading, "sign_speed_bump");
  kit::worldMesh(c_.s, "bump", v, std::move(m));
  kit::solidObject(c_.s, "solids", v, solid);
}

void LevelBuilder::school(const SchoolProZone& z, lw::GameObject& v) {
  MeshData m;
  kit::SolidBoxes solid;
  kit::signPost(m, solid, onPavement(z.from - 4.f), -z.heading, "sign_school_bus", 1.f);
  const RoutePose p = at(z.at, c_.hw() + 1.6f);
  kit::busShelter(m, kit::placed(p.position + glm::vec3(0, 0.15f, 0), glm::radians(yawDegrees(p.heading))), &solid);
  // Yellow zig-zags along the kerb keep the stop clear.
  for (float t = z.from; t + 2.f <= z.to; t += 2.f) {
    // Each pass paints one tooth 2 long, from near the kerb 0.6 further into the road and back;
    // its last point is the next one's first, so the line is unbroken. Only whole teeth are
    // painted: a zone from 10 to 15 gets them at 10 and 12 and leaves the last 1 bare.
    const glm::vec3 lift = kUp * 0.026f;
    kit::zigZag(m, at(t, c_.hw() - 0.45f).position + lift, at(t + 1.f, c_.hw() - 1.05f).position + lift,
                at(t + 2.f, c_.hw() - 0.45f).position + lift, 0.14f, kYellowPaint);
  }
  kit::worldMesh(c_.s, "schoolStop", v, std::move(m));
  kit::solidObject(c_.s, "solids", v, solid);
}

void LevelBuilder::blocker(const SchoolProZone& z, lw::GameObject& v) {
  auto& anim = v.add<lw::Animator>();
  anim.setEnabled(false);
  // Its arm and bus are linked further down, once those objects exist.
  auto& prop = v.add<RoadBlockerProp>();
  const glm::vec3 d = z.heading, r = rightOf(d);
  const float barrierS = z.to + 0.6f;
  const glm::vec3 post = at(barrierS, c_.hw() + 0.5f).position;
  kit::SolidBoxes solid;
  MeshData m = kit::barrierPost(post, &solid);
  stopLine(m, barrierS - 0.8f);
  kit::worldMesh(c_.s, "barrierPost", v, std::move(m));

  // The arm reaches from the post across the lane; it lifts about the
  // road's direction.
  auto& armObj = kit::meshObject(c_.s, "barrierArm", &v, kit::barrierArm(c_.hw() + 0.5f + 0.2f), false);
  armObj.setPosition(post + glm::vec3(0, 1.05f, 0));
  // Local +x points across the lane, towards the road's centre.
  armObj.setRotation(glm::angleAxis(glm::radians(yawDegrees(d) + 180.f), kUp));
  prop.arm = &armObj;

  // The school bus waits ahead at its stop, then drives on and turns off
  // right at the next junction.
  auto& bus = kit::meshObject(c_.s, "schoolBus", &v, kit::schoolBusMesh(), false);
  const RoutePose stand = at(barrierS + 9.f, c_.lane() + 0.4f);
  bus.setPosition(stand.position);
  bus.setRotation(kit::facing(d));
  // If no junction is found ahead, a point 60 further on stands in, so the bus still has a path to
  // follow.
  const glm::vec3 junction = c_.roads.junctionAhead(stand.position, d, 6.f, c_.lane() + 1.f).value_or(stand.position + d * 60.f);
  // Where the bus's lane meets the near lane of the road to the right: with a lane offset of 2,
  // that is 2 to the right of the junction's centre and 2 short of it.
  const glm::vec3 corner = glm::vec3(junction.x, 0.f, junction.z) + r * c_.lane() - d * c_.lane();
  // The corner itself is not a waypoint. The bus heads for 4 before it, then 3 beyond it on the
  // side road, and so cuts across the bend before running on to 45.
  auto& follow = kit::followPath(bus, {corner - d * 4.f, corner + r * 3.f, corner + r * 45.f}, 6.f);
  follow.rotationSpeed = 60.f;
  follow.setEnabled(false);
  prop.bus = &follow;
  kit::solidObject(c_.s, "solids", v, solid);
}

void LevelBuilder::checkpoint(const SchoolProZone& z, lw::GameObject& v) {
  const RoutePose p = at(z.at, 0.f);
  kit::checkpointGate(c_.s, v, p.position, p.heading, c_.hw() + 0.6f);
}

// The arch stands a little past the line, clear of the orbiting camera.
void LevelBuilder::finishScenery(const SchoolProZone& z, lw::GameObject& drive) {
  MeshData m;
  kit::SolidBoxes solid;
  const RoutePose line = at(z.at, 0.f);
  // Held to the route's length: on a route of 100, a finish at 95 puts the arch at 100 instead of
  // 102. The chequered line stays at the zone's own position but takes the arch's heading, so the
  // two are parallel.
  const RoutePose p = at(std::min(z.at + 7.f, l_.length), 0.f);
  kit::finishArch(m, p.position, p.heading, c_.hw() + 0.7f, &solid);
  kit::chequeredLine(m, line.position, p.heading, c_.hw() * 2.f - 0.8f, 1.52f, 10, {0.08f, 0.08f, 0.09f},
                     kit::kPaintWhite);
  kit::worldMesh(c_.s, "finishArch", drive, std::move(m));
  kit::solidObject(c_.s, "solids", drive, solid);
}

void LevelBuilder::noUTurn(const SchoolProZone& z, lw::GameObject& v) {
  MeshData m;
  kit::SolidBoxes solid;
  // The distance counts back from the zone's own position, while turn measures from the junction;
  // here the junction gives only the direction.
  kit::signPost(m, solid, onPavement(z.at - 15.f), -route_.wayInto(z.junction), "sign_no_uturn");
  kit::worldMesh(c_.s, "signs", v, std::move(m));
  kit::solidObject(c_.s, "solids", v, solid);
}

// The test starts at a line across the lane.
void LevelBuilder::testMark(const SchoolProZone& z, lw::GameObject& v) {
  MeshData m;
  const RoutePose p = at(z.at, c_.lane());
  kit::roadWord(m, at(z.at - 4.f, c_.lane()).position, p.heading, "TEST", 1.5f);
  // The lane's offset is half its width, so twice that less 0.3 leaves 0.15 free on either side.
  // This is all paint, hence no collision boxes.
  kit::groundStrip(m, p.position, p.heading, 0.5f, c_.lane() * 2.f - 0.3f, kit::kPaintWhite);
  kit::worldMesh(c_.s, "testLine", v, std::move(m));
}
