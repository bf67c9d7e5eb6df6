/*
 * Turns one level's data into scene objects: trigger volumes that carry the rules, and the signs,
 * paint, people and arch that show them. `build` first makes the fixed scenery, then walks the
 * volumes in route order; `volume` makes each box and `dress` picks its component and its matching
 * scenery helper. Results the scene needs later (finish, signal checkpoint, arrows) gather in
 * `out_`, which `build` returns. Positions mostly come from `at(s, x)`: distance `s` along the
 * route and sideways offset `x`, where 0 is the middle of the road and a negative value is the
 * side opposite the driven lane.
 */
#include "scenes/school/level_builder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "engine/animator.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/meshes.hpp"
#include "engine/waypoint_follower.hpp"
#include "props/lookatcamera.hpp"
#include "props/rotate.hpp"
#include "props/rotate_around2.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/props.hpp"
#include "scenes/kit/road_markings.hpp"
#include "scenes/kit/signs.hpp"
#include "scenes/kit/walkers.hpp"
#include "school/rule_zones.hpp"

namespace {

using kit::kUp;
using kit::rightOf;
using kit::yawDegrees;
using lw::MeshData;
using Kind = SchoolVolumeKind;

const glm::vec3 kPickUpGreen{0.2f, 0.85f, 0.4f};

// A frame whose picture faces look along `normal`, upright.
glm::mat4 uprightFrame(glm::vec3 at, glm::vec3 normal) {
  // The frame is a pure rotation only for a horizontal `normal` of length 1; a tilted one would
  // skew the picture. With y up, a normal of (0, 0, 1) gives right = (1, 0, 0), the unturned
  // frame.
  const glm::vec3 right = glm::cross(kUp, normal);
  glm::mat4 f(1.f);
  f[0] = glm::vec4(right, 0.f);
  f[1] = glm::vec4(kUp, 0.f);
  f[2] = glm::vec4(normal, 0.f);
  f[3] = glm::vec4(at, 1.f);
  return f;
}

// A picture on both faces of a thin plate standing on the origin's frame.
MeshData twoFaced(const std::string& picture, float size, glm::vec3 normal) {
  // Negating the normal also flips the frame's right vector, so the back picture reads the right
  // way round and not mirrored.
  MeshData m;
  kit::pictureFace(m, uprightFrame({0, 0, 0}, normal), picture, size);
  kit::pictureFace(m, uprightFrame({0, 0, 0}, -normal), picture, size);
  return m;
}

}  // namespace

// Picks the one sign that stands for the lesson, first match wins. Speed limits come before
// everything, then the rule volumes, then a forbidden road; turn cues are tried late because a
// lesson about another rule can contain turns as well. A level with none of these gets the
// checkpoint sign.
std::string schoolLessonPicture(const SchoolLevel& l) {
  if (!l.limitSigns.empty() && l.hasSignal) return "sign_traffic_light";
  if (!l.limitSigns.empty()) return "sign_limit48";
  // The `break` in `default` leaves only the switch, so the search goes on to the next volume; the
  // earliest listed rule decides, whatever its kind.
  for (const SchoolVolume& z : l.volumes) switch (z.kind) {
      case Kind::Signal: return "sign_traffic_light";
      case Kind::Stop: return "sign_zebra";
      case Kind::YieldSlow: return "sign_give_way";
      case Kind::UTurn: return "sign_uturn";
      default: break;
    }
  for (const SchoolVolume& z : l.offRoute)
    if (z.kind == Kind::NoEntry) return "sign_no_entry";
  for (const SchoolVolume& z : l.volumes)
    if (z.kind == Kind::TurnCue) return z.right ? "sign_turn_right" : "sign_turn_left";
  return "sign_checkpoint";
}

// Fills `out_` as it goes. Everything is created under `root`, so switching `root` on or off takes
// the whole level with it.
SchoolLevelObjects SchoolLevelBuilder::build(lw::GameObject& root) {
  auto& scenery = c_.s.create("scenery", &root);
  lessonBoard(scenery);
  limitSigns(scenery);
  // Next free number for each tag, shared by route and off-route volumes so their names don't
  // clash: after two route volumes of one tag, [0] and [1], an off-route one becomes [2].
  std::map<std::string, int> counts;
  // The keeper's volumes in route order; the signal's checkpoint where the
  // route reaches it.
  std::vector<const SchoolVolume*> order;
  for (const SchoolVolume& z : l_.volumes) order.push_back(&z);
  // The binary search needs `volumes` sorted by rising `from`. With volumes at 10, 40 and 80, a
  // signal checkpoint at 40 goes after the equal one, before 80.
  if (l_.hasSignal)
    order.insert(std::upper_bound(order.begin(), order.end(), l_.signalCheckpoint.from,
                                  [](float s, const SchoolVolume* z) { return s < z->from; }),
                 &l_.signalCheckpoint);
  for (const SchoolVolume* z : order) {
    // The finish builds its own parent object and volume, so it skips the numbering and `dress`.
    // Should a level list several, the last is the one returned.
    if (z->kind == Kind::Finish) {
      out_.finish = &finish(*z, root, scenery);
      continue;
    }
    // The count moves on for the signal's checkpoint too, although its name shows no number. The
    // test for level 9 must agree with the scene's own, which stores that level's checkpoint in a
    // separate manager field.
    const int index = counts[z->tag]++;
    const std::string name = z->kind == Kind::SignalCheckpoint ? (n_ == 9 ? "signal_CP0" : "signal_CP")
                                                               : fmt::format("{}[{}]", z->tag, index);
    auto& v = volume(*z, root, name);
    dress(*z, v, scenery, index);
    // Starts switched off, and its gate and pick-up are its children, so they stay hidden with it
    // until it is switched on.
    if (z->kind == Kind::SignalCheckpoint) {
      v.setActive(false);
      out_.signalCheckpoint = &v;
    }
  }
  for (const SchoolVolume& z : l_.offRoute) {
    auto& v = volume(z, root, fmt::format("{}[{}]", z.tag, counts[z.tag]++));
    dress(z, v, scenery, 0);
  }
  return out_;
}

// The box gets no rotation, so `size` is read along the world's axes: `size.x` along x and
// `size.y` along z, not along and across the road.
lw::GameObject& SchoolLevelBuilder::volume(const SchoolVolume& z, lw::GameObject& parent, const std::string& name) {
  auto& o = c_.s.create(name, &parent);
  o.setTag(z.tag);
  o.setPosition(z.centre + glm::vec3(0, kSchoolVolumeY, 0));
  o.add<lw::BoxCollider>(glm::vec3(z.size.x, kSchoolVolumeHeight, z.size.y)).isTrigger = true;
  return o;
}

// Rule components go on the volume `v`, signs and paint under `scenery`. Whatever hangs on `v`
// disappears with it when the volume is switched off; the scenery stays.
void SchoolLevelBuilder::dress(const SchoolVolume& z, lw::GameObject& v, lw::GameObject& scenery, int index) {
  switch (z.kind) {
    case Kind::Checkpoint:
    case Kind::SignalCheckpoint:
      v.add<CheckpointD_p>();
      checkpointMarker(z, v);
      break;
    case Kind::TurnCue: turnScenery(z, scenery); break;
    case Kind::Indicator: {
      // The cast gives both branches the common base type, so `zone` refers to the added component
      // itself whichever side was chosen.
      IndicatorZone& zone = z.right ? static_cast<IndicatorZone&>(v.add<RightIndicatord_p>()) : v.add<LeftIndicator_dP>();
      zone.indicatorOnImage = c_.indicatorOnImage;
      zone.indicatorOffImage = c_.indicatorOffImage;
      MeshData m;
      kit::roadArrow(m, at(z.from + 1.5f, c_.lane()).position, z.heading, z.right ? 1 : -1);
      kit::worldMesh(c_.s, "indicatorArrow", scenery, std::move(m));
      break;
    }
    case Kind::Signal: signalScenery(z, scenery); break;
    case Kind::Stop: stopZone(z, v, scenery, index); break;
    case Kind::YieldSlow: yieldScenery(z, scenery, false); break;
    case Kind::YieldWait: {
      auto& y = v.add<YieldTrigger>();
      // The yield zone's fields share the indicator zones' names but take the yield images: on for
      // having waited, off for leaving too soon.
      y.indicatorOnImage = c_.yieldOnImage;
      y.indicatorOffImage = c_.yieldOffImage;
      yieldScenery(z, scenery, true);
      break;
    }
    case Kind::UTurn: uTurnScenery(z, scenery); break;
    case Kind::NoEntry: noEntryScenery(z, scenery); break;
    case Kind::RunRedLight:  // the signal itself says it
    case Kind::Finish: break;
  }
}

void SchoolLevelBuilder::stopLine(MeshData& m, float s) { kit::laneStopLine(m, at(s, c_.lane()), c_.lane()); }

// A gate over the road and a green pick-up spinning above the lane; both go
// with the checkpoint once passed.
void SchoolLevelBuilder::checkpointMarker(const SchoolVolume& z, lw::GameObject& v) {
  const RoutePose p = at(z.at, 0.f);
  kit::checkpointGate(c_.s, v, p.position, p.heading, c_.hw() + 0.6f);
  // Its own z axis stands up, so `rotate` spins it about the vertical.
  MeshData coin;
  // The disc runs from -0.07 to 0.07 about its own origin, so it spins in place. The -90 degree
  // turn about x below stands it on edge.
  kit::cylinder(coin, {0.f, -0.07f, 0.f}, 1.1f, 0.14f, kPickUpGreen);
  auto& pickUp = kit::meshObject(c_.s, "pickUp", &v, std::move(coin), false, kPickUpGreen * 0.5f);
  pickUp.setPosition(at(z.at, c_.lane()).position + glm::vec3(0, 2.2f, 0));
  pickUp.setRotation(glm::angleAxis(glm::radians(-90.f), glm::vec3(1, 0, 0)));
  pickUp.add<rotate>().rotationSpeed = 120.f;
}

void SchoolLevelBuilder::turnScenery(const SchoolVolume& z, lw::GameObject& scenery) {
  MeshData m;
  // Drawing and collision are collected apart: a sign post adds to both, road paint only to the
  // mesh, so the car drives over the arrow but hits the post.
  kit::SolidBoxes solid;
  const glm::vec3 d = z.heading;
  kit::signPost(m, solid, onPavement(z.to + 1.f), -d, z.right ? "sign_turn_right" : "sign_turn_left");
  kit::roadArrow(m, at(z.to + 4.f, c_.lane()).position, d, z.right ? 1 : -1);
  kit::worldMesh(c_.s, "turnSigns", scenery, std::move(m));
  kit::solidObject(c_.s, "solids", scenery, solid);
}

void SchoolLevelBuilder::signalScenery(const SchoolVolume& z, lw::GameObject& scenery) {
  MeshData m;
  kit::SolidBoxes solid;
  kit::signPost(m, solid, onPavement(z.from - 12.f), -z.heading, "sign_traffic_light");
  stopLine(m, z.at);
  kit::roadWord(m, at(z.at - 3.f, c_.lane()).position, z.heading, "STOP", 1.f);
  kit::worldMesh(c_.s, "signalSigns", scenery, std::move(m));
  kit::solidObject(c_.s, "solids", scenery, solid);
}

// The zebra ahead of the zone, its stop line and the people who cross once
// the car has waited.
void SchoolLevelBuilder::stopZone(const SchoolVolume& z, lw::GameObject& v, lw::GameObject& scenery, int index) {
  auto& zone = v.add<StayTriggerd_p>();
  const glm::vec3 d = z.heading, r = rightOf(d);
  const glm::vec3 c = at(z.at, 0.f).position;
  auto& walkers = c_.s.create(fmt::format("Cross_passengers[{}]", index), &scenery);
  // The colours and the `i - 1` spacing below are laid out for three walkers, at -0.8, 0 and 0.8
  // along the road; another `kWalkers` needs both changed.
  const glm::vec3 shirts[kWalkers] = {{0.85f, 0.3f, 0.25f}, {0.25f, 0.55f, 0.85f}, {0.95f, 0.75f, 0.2f}};
  for (int i = 0; i < kWalkers; ++i) {
    const float along = 0.8f * static_cast<float>(i - 1);
    const glm::vec3 lift{0.f, 0.08f, 0.f};
    // From the pavement on the driver's right to the far one.
    const glm::vec3 from = c + d * along + r * (c_.hw() + 0.7f) + lift;
    // Start, kerb and end lie on one straight line across the road. With a half width of 4 the
    // walker goes from 4.7 on the right past 4.4 on the left to 5.4, clear of the road.
    const glm::vec3 kerb = c + d * along - r * (c_.hw() + 0.4f) + lift;
    const glm::vec3 onto = c + d * along - r * (c_.hw() + 1.4f) + lift;
    const kit::WalkerLook look{shirts[i], i == 2 ? 1.3f : 1.74f - 0.06f * static_cast<float>(i)};
    auto& w = kit::addWalker(c_.s, fmt::format("walker[{}]", i), walkers, from, yawDegrees(-r), look, 1.8f);
    // The follower is added switched off so the walker stands at the kerb; the zone is handed the
    // walker on the next line.
    kit::followPath(w, {kerb, onto}, kWalkSpeed).setEnabled(false);
    zone.Cross_passengers.push_back(&w);
  }
  MeshData m;
  kit::SolidBoxes solid;
  // Raised by 0.01 so the stripes don't flicker against the road surface, and 0.8 narrower than
  // the road, which leaves 0.4 bare at each edge.
  lw::mesh::append(m, lw::mesh::zebraCrossing(c + kUp * 0.01f, d, c_.hw() * 2.f - 0.8f));
  stopLine(m, z.to + 0.2f);
  kit::roadWord(m, at(z.from + 1.5f, c_.lane()).position, d, "STOP", 1.f);
  kit::signPost(m, solid, onPavement(z.from - 4.f), -d, "sign_zebra");
  // The second sign is for oncoming traffic: on the other side of the road, beyond the crossing,
  // and facing along `d` instead of against it.
  kit::signPost(m, solid, at(z.at + 4.f, -(c_.hw() + 1.2f)).position + glm::vec3(0, 0.15f, 0), d, "sign_zebra");
  kit::worldMesh(c_.s, "crossing", scenery, std::move(m));
  kit::solidObject(c_.s, "solids", scenery, solid);
}

// The give-way sign on the approach; at the line, dashes across the lane and
// a triangle pointing at the driver.
void SchoolLevelBuilder::yieldScenery(const SchoolVolume& z, lw::GameObject& scenery, bool line) {
  MeshData m;
  kit::SolidBoxes solid;
  const glm::vec3 d = z.heading, r = rightOf(d);
  if (!line) {
    kit::signPost(m, solid, onPavement(z.from - 2.f), -d, "sign_give_way", 1.f);
  } else {
    const RoutePose p = at(z.to, c_.lane());
    // Five dashes, at -1.6, -0.8, 0, 0.8 and 1.6. The bound of 1.61 keeps the last one when the
    // repeated float additions land slightly above 1.6.
    for (float x = -1.6f; x <= 1.61f; x += 0.8f)
      kit::groundStrip(m, p.position + r * x + d * 0.2f, r, 0.45f, 0.3f, kit::kPaintWhite, 0.02f);
    const glm::vec3 t = at(z.to - 3.f, c_.lane()).position + kUp * 0.02f;
    kit::triangle(m, t - d * 1.2f, t + d * 1.2f - r * 0.75f, t + d * 1.2f + r * 0.75f, kUp, kit::kPaintWhite);
    kit::signPost(m, solid, onPavement(z.to + 0.5f), -d, "sign_give_way", 0.8f);
  }
  kit::worldMesh(c_.s, line ? "giveWayLine" : "giveWaySign", scenery, std::move(m));
  kit::solidObject(c_.s, "solids", scenery, solid);
}

// The sign on the way in; the arrows say where to go before the turn and after.
void SchoolLevelBuilder::uTurnScenery(const SchoolVolume& z, lw::GameObject& scenery) {
  // Sign and arrows are measured from the junction, not from the zone. For a junction at 100 the
  // sign and the forward arrow are at 82 and the way back at 118.
  const float sj = route_.distanceTo(z.junction);
  MeshData m;
  kit::SolidBoxes solid;
  kit::signPost(m, solid, onPavement(sj - 18.f), -z.heading, "sign_uturn");
  kit::worldMesh(c_.s, "uTurnSign", scenery, std::move(m));
  kit::solidObject(c_.s, "solids", scenery, solid);
  // arrow[0]: the way back, shown once the turn is made; arrow[1]: on to the junction.
  MeshData back, ahead;
  // The heading is read from the route beyond the junction, since the car then drives a different
  // way from `z.heading`.
  kit::roadArrow(back, at(sj + 18.f, c_.lane()).position, at(sj + 18.f, 0.f).heading, 0);
  kit::roadArrow(ahead, at(sj - 18.f, c_.lane()).position, z.heading, -1);
  auto& a0 = kit::worldMesh(c_.s, "arrow[0]", scenery, std::move(back), false, {0.5f, 0.45f, 0.1f});
  auto& a1 = kit::worldMesh(c_.s, "arrow[1]", scenery, std::move(ahead), false, {0.5f, 0.45f, 0.1f});
  a0.setActive(false);
  // The order is part of the result: the scene passes this list to the manager as it is, hidden
  // arrow first.
  out_.arrows = {&a0, &a1};
}

void SchoolLevelBuilder::noEntryScenery(const SchoolVolume& z, lw::GameObject& scenery) {
  const glm::vec3 d = z.heading, r = rightOf(d);
  // The closed road is not on the route, so its mouth is found from the junction's centre, going
  // along `d` past the edge of the crossing road.
  const glm::vec3 mouth = route_.point(z.junction) + d * (c_.hw() + 1.5f) + glm::vec3(0, 0.15f, 0);
  MeshData m;
  kit::SolidBoxes solid;
  for (float side : {1.f, -1.f}) kit::signPost(m, solid, mouth + r * (side * (c_.hw() + 1.2f)), -d, "sign_no_entry", 1.f);
  kit::worldMesh(c_.s, "noEntrySigns", scenery, std::move(m));
  kit::solidObject(c_.s, "solids", scenery, solid);
}

// The finish object: its volume, the line across the road and the arch a
// little past it with a trophy turning on top. The bay the car ends in is
// painted by the kerb beyond.
lw::GameObject& SchoolLevelBuilder::finish(const SchoolVolume& z, lw::GameObject& root, lw::GameObject& scenery) {
  // Volume, arch and trophy hang under `f` and follow its active state; the painted bay belongs to
  // the scenery and doesn't.
  auto& f = c_.s.create(fmt::format("finishPoint[{}]", n_), &root);
  f.setPosition(z.centre);
  volume(z, f, "Finish");
  MeshData m;
  kit::SolidBoxes solid;
  const RoutePose line = at(z.at, 0.f);
  const RoutePose arch = at(z.at + 2.f, 0.f);
  kit::finishArch(m, arch.position, arch.heading, c_.hw() + 0.7f, &solid);
  kit::chequeredLine(m, line.position, line.heading, c_.hw() * 2.f - 0.8f, 1.52f, 10, {0.08f, 0.08f, 0.09f}, kit::kPaintWhite);
  kit::worldMesh(c_.s, "finishArch", f, std::move(m));
  kit::solidObject(c_.s, "solids", f, solid);
  // Modelled around the origin and moved afterwards, so it turns about its own middle and not
  // about the world's.
  auto& trophy = kit::meshObject(c_.s, "trophy", &f, twoFaced("trophy", 1.4f, line.heading), false, {0.4f, 0.35f, 0.1f});
  trophy.setPosition(arch.position + glm::vec3(0, 6.4f, 0));
  trophy.add<rotateAround2>().y = 1.5f;

  // The same `dropPose` sets the level's drop position and the finish camera's aim in the scene,
  // so paint, car and view agree.
  MeshData bay = lw::mesh::parkingBay(l_.dropPose.position + kUp * 0.02f, l_.dropPose.heading, 2.8f, 6.f);
  kit::worldMesh(c_.s, "finishBay", scenery, std::move(bay));
  return f;
}

void SchoolLevelBuilder::limitSigns(lw::GameObject& scenery) {
  if (l_.limitSigns.empty()) return;
  MeshData m;
  kit::SolidBoxes solid;
  for (float s : l_.limitSigns) {
    kit::signPost(m, solid, onPavement(s), -at(s, 0.f).heading, "sign_limit48", 1.f);
    // The painted number is left out where it would fall in or within 2 of a junction; its sign
    // still stands. A sign at 60 has its number at 65.
    if (!c_.roads.inJunction(at(s + 5.f, 0.f).position, 2.f))
      kit::roadWord(m, at(s + 5.f, c_.lane()).position, at(s + 5.f, 0.f).heading, "48", 2.f);
  }
  kit::worldMesh(c_.s, "limitSigns", scenery, std::move(m));
  kit::solidObject(c_.s, "solids", scenery, solid);
}

// A board by the start showing the lesson's sign; it turns to the camera.
void SchoolLevelBuilder::lessonBoard(lw::GameObject& scenery) {
  const glm::vec3 base = at(4.f, -(c_.hw() + 1.3f)).position + glm::vec3(0, 0.15f, 0);
  MeshData post;
  kit::cylinder(post, base, 0.12f, 2.6f, {0.3f, 0.32f, 0.35f});
  kit::worldMesh(c_.s, "lessonPost", scenery, std::move(post));
  // The face is a separate object from the post because it alone turns. Its picture looks along
  // +z, and without a camera it simply keeps that direction.
  MeshData face;
  kit::pictureFace(face, uprightFrame({0, 0, 0}, {0, 0, 1}), schoolLessonPicture(l_), 1.3f);
  kit::signBack(face, uprightFrame({0, 0, 0}, {0, 0, 1}), schoolLessonPicture(l_), 1.3f);
  auto& board = kit::meshObject(c_.s, "lessonBoard", &scenery, std::move(face), false);
  board.setPosition(base + glm::vec3(0, 3.2f, 0));
  if (c_.camera) board.add<lookatcamera>().cameraobject = c_.camera;
}
