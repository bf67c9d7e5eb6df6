/*
 * Turns checked course data into scene objects: the roads, hurdles, pick-ups, props and bay of a
 * level, and the start segments with their hurdle previews. For each segment a SegmentBuilder
 * makes all six hurdle types at one site and leaves them hidden, so that one can be shown by
 * switching it on. Objects needed later are handed back as pointers in the result structs, whose
 * lists follow segment or hurdle order. Most positions are worked out in world space from
 * ParkingSegment::at, while parts that move or spin are built in their own object's frame.
 */
#include "scenes/parking/level_builder.hpp"

#include <fmt/format.h>

#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/meshes.hpp"
#include "parking/pickups.hpp"
#include "props/knock_wobble.hpp"
#include "props/lookatcamera.hpp"
#include "props/platform_slide.hpp"
#include "props/water_channel.hpp"
#include "props/rotate.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "engine/math.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/props.hpp"
#include "scenes/kit/road_markings.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/signs.hpp"
#include "scenes/kit/town_palette.hpp"

namespace {

using kit::kUp;
using kit::rightOf;
using lw::MeshData;
using Hurdle = ParkingHurdle;

constexpr float kHw = kParkingRoadHalf;
constexpr float kVolumeHeight = 3.f;
const glm::vec3& kYellow = kit::palette::kHazardYellow;
const glm::vec3& kRed = kit::palette::kHazardRed;
const glm::vec3& kConcrete = kit::palette::kConcrete;
const glm::vec3 kSteel{0.5f, 0.53f, 0.56f};
const glm::vec3 kWaterBlue{0.2f, 0.45f, 0.7f};
const glm::vec3 kCoin{1.f, 0.8f, 0.15f};

// The three start surfaces: asphalt, red paving and concrete, each with its
// own line colour.
struct Surface {
  glm::vec3 ground, lines;
};
// Start segments pick an entry by their number; the roads of levels always use the first.
const Surface kStartSurfaces[kParkingStartSegments] = {
    {{0.19f, 0.2f, 0.22f}, {0.96f, 0.96f, 0.94f}},
    {{0.55f, 0.27f, 0.22f}, {0.98f, 0.85f, 0.2f}},
    {{0.62f, 0.62f, 0.6f}, {0.2f, 0.45f, 0.85f}}};

// A trigger volume tagged `tag`, `size` across, up and along the road, on
// the ground at `at`.
lw::GameObject& volume(lw::Scene& s, const std::string& name, lw::GameObject& parent, const std::string& tag,
                       glm::vec3 at, glm::vec3 heading, glm::vec2 size) {
  // The box is centred on its object, so the object is lifted by half the height to put the
  // volume's foot on the ground. With a height of 3 its middle sits 1.5 m above `at`.
  auto& o = s.create(name, &parent);
  o.setTag(tag);
  o.setPosition(at + kUp * (kVolumeHeight * 0.5f));
  o.setRotation(kit::facing(heading));
  o.add<lw::BoxCollider>(glm::vec3(size.x, kVolumeHeight, size.y)).isTrigger = true;
  return o;
}

// A box in the frame of a road at `at` running along `d`: `size` across, up
// and along.
void roadBox(MeshData& m, glm::vec3 at, glm::vec3 d, glm::vec3 size, glm::vec3 colour) {
  // `at` is the middle of the box, so callers lift it by half its height to stand it on the
  // ground. The yaw atan2(x, z) is 0 for a road along +z and 90 degrees for one along +x.
  kit::box(m, glm::vec3(0.f), size, colour, kit::placed(at, std::atan2(d.x, d.z)));
}
void roadSolid(kit::SolidBoxes& solid, glm::vec3 at, glm::vec3 d, glm::vec3 size) {
  // Same centre, size and yaw convention as roadBox, so passing both the same values makes the
  // solid match what is drawn.
  solid.box(at, size, std::atan2(d.x, d.z));
}

// The road of a segment, reaching a half width past both ends so that
// corners close.
MeshData roadMesh(const ParkingSegment& seg, const Surface& look, bool arrow) {
  // The slab is 2 * kHw = 8 m longer than the segment, 4 m past each end, which fills the outer
  // square where two roads meet at a right angle. The painted lines keep to the segment's own
  // length.
  MeshData m;
  const glm::vec3 d = seg.heading;
  const glm::vec3 mid = seg.at(seg.length * 0.5f, 0.f);
  roadBox(m, mid + kUp * 0.006f, d, glm::vec3(2.f * kHw, 0.012f, seg.length + 2.f * kHw), look.ground);
  for (float side : {-1.f, 1.f})
    kit::groundStrip(m, seg.at(seg.length * 0.5f, side * (kHw - 0.35f)), d, seg.length, 0.18f, look.lines, 0.016f);
  // Dashes are 2 m long, one every 5 m, and must end before the segment does. On a 32 m segment
  // they start at 3, 8, 13, 18, 23 and 28; the next, at 33, would not fit.
  for (float t = 3.f; t + 2.f < seg.length; t += 5.f)
    kit::groundStrip(m, seg.at(t + 1.f, 0.f), d, 2.f, 0.14f, look.lines, 0.016f);
  if (arrow) kit::roadArrow(m, seg.at(4.f, 0.f) + kUp * 0.01f, d, 0, look.lines);
  return m;
}

// Builds the hurdles of one segment. All six share the same site, kParkingHurdleAt along the road,
// and therefore overlap; they are alternatives and not meant to be shown together. The builder
// keeps references to the context and the parent object, so it must not outlive them.
class SegmentBuilder {
 public:
  SegmentBuilder(ParkingBuildContext& c, const ParkingSegment& seg, lw::GameObject& hurdles)
      : c_(c), hurdles_(hurdles), d_(seg.heading), r_(rightOf(seg.heading)),
        site_(seg.at(kParkingHurdleAt, 0.f)) {}

  // The hurdle of type `type`; `links` when it is the level's working one.
  // The gates go into `doors`.
  lw::GameObject& hurdle(Hurdle type, ParkingHurdleLinks* links, std::vector<lw::GameObject*>& doors) {
    // The index in the name is the enum value. Only the barrier, the lift and the platform take
    // links; a null pointer there asks for the version that is just for show.
    auto& h = c_.s.create(fmt::format("hurdle[{}]", static_cast<int>(type)), &hurdles_);
    switch (type) {
      case Hurdle::Pull: towBarrier(h, links); break;
      case Hurdle::CarUp: carLift(h, links); break;
      case Hurdle::Slibox: slidingPlatform(h, links); break;
      // Each call for the gates adds one door, so over a whole level the list ends up with one per
      // segment, in segment order.
      case Hurdle::Door: doors.push_back(&gates(h)); break;
      case Hurdle::OneTimeFail: markers(h); break;
      case Hurdle::LevelFail: barrels(h); break;
    }
    // Hidden last, once every part is in place beneath it.
    h.setActive(false);
    return h;
  }

 private:
  // Measured from the hurdle site, not from the segment's start: negative `along` is the side the
  // car comes from, and positive `lateral` is to its right.
  glm::vec3 at(float along, float lateral) const { return site_ + d_ * along + r_ * lateral; }

  // A booth by the kerb and a red and white arm across the road. The working
  // one is closed, with its volume in front; it lifts when the car waits at it.
  void towBarrier(lw::GameObject& h, ParkingHurdleLinks* links) {
    MeshData booth;
    kit::SolidBoxes solid;
    // The booth stands 0.8 m outside the road's right edge, clear of the lane.
    const glm::vec3 post = at(0.f, kHw + 0.8f);
    roadBox(booth, post + kUp * 1.2f, d_, glm::vec3(1.2f, 2.4f, 1.6f), {0.9f, 0.9f, 0.86f});
    roadBox(booth, post + kUp * 2.5f, d_, glm::vec3(1.5f, 0.2f, 1.9f), kRed);
    roadSolid(solid, post + kUp * 1.2f, d_, glm::vec3(1.2f, 2.4f, 1.6f));
    kit::worldMesh(c_.s, "booth", h, std::move(booth));
    kit::solidObject(c_.s, "solids", h, solid);
    // The upright arm is built before the branch because both versions use it: at once for show,
    // or hidden until the working barrier lifts. Its five pieces reach from 1.1 to 5.1 m.
    MeshData raised;
    for (int k = 0; k < 5; ++k)
      roadBox(raised, at(0.f, kHw - 0.1f) + kUp * (1.5f + 0.8f * static_cast<float>(k)), d_, glm::vec3(0.16f, 0.8f, 0.16f),
              k % 2 ? kit::kPaintWhite : kRed);
    if (!links) {
      kit::worldMesh(c_.s, "openArm", h, std::move(raised));
      return;
    }
    auto& closed = c_.s.create("pultriger", &h);
    MeshData arm;
    kit::SolidBoxes armSolid;
    // Eight 1 m pieces centred from 3.5 down to -3.5 cover the full 8 m of road in alternating
    // colours.
    for (int k = 0; k < 8; ++k)
      roadBox(arm, at(0.f, kHw - 0.5f - static_cast<float>(k)) + kUp * 1.1f, d_, glm::vec3(1.f, 0.16f, 0.16f),
              k % 2 ? kit::kPaintWhite : kRed);
    // The solid stands from the ground to 1.5 m, much taller than the drawn arm, so a low car
    // cannot slip beneath it.
    roadSolid(armSolid, at(0.f, 0.f) + kUp * 0.75f, d_, glm::vec3(2.f * kHw, 1.5f, 0.5f));
    kit::worldMesh(c_.s, "arm", closed, std::move(arm));
    kit::solidObject(c_.s, "solids", closed, armSolid);
    // Centred 3 m before the arm and 4 m long, the volume covers -5 to -1 along the road. The
    // arm's solid starts at -0.25, so a car held by it is already inside the volume.
    volume(c_.s, "pullVolume", closed, "pull", at(-3.f, 0.f), d_, {2.f * kHw - 0.6f, 4.f});
    auto& lifted = c_.s.create("pull", &h);
    kit::worldMesh(c_.s, "arm", lifted, std::move(raised));
    MeshData lamp;
    kit::box(lamp, post + kUp * 2.85f, glm::vec3(0.35f), {0.15f, 0.95f, 0.3f});
    kit::worldMesh(c_.s, "greenLamp", lifted, std::move(lamp), true, {0.1f, 0.8f, 0.25f});
    // Closed and lifted are sibling objects, one shown and one hidden. Switching both swaps arm,
    // solid and volume in one go, and the green lamp comes on with the lifted one.
    lifted.setActive(false);
    links->pull = &lifted;
    links->pultriger = &closed;
  }

  // A yellow lift plate between four posts. The working one holds the car
  // while its arms come up round it; the others stand with their arms high.
  void carLift(lw::GameObject& h, ParkingHurdleLinks* links) {
    MeshData lift;
    kit::SolidBoxes solid;
    roadBox(lift, site_ + kUp * 0.02f, d_, glm::vec3(3.2f, 0.04f, 5.4f), kYellow);
    // Five stripes across the plate at -2, -1, 0, 1 and 2; the bound of 2.01 leaves room for
    // rounding on the last.
    for (float t = -2.f; t <= 2.01f; t += 1.f) kit::groundStrip(lift, at(t, 0.f), r_, 3.f, 0.12f, {0.1f, 0.1f, 0.1f}, 0.045f);
    // Posts at 2.6 m either side leave 5.2 - 0.35 = 4.85 m between them to drive through. Each has
    // a solid of the same size.
    for (float side : {-1.f, 1.f})
      for (float along : {-2.6f, 2.6f}) {
        roadBox(lift, at(along, side * 2.6f) + kUp * 1.6f, d_, glm::vec3(0.35f, 3.2f, 0.35f), kSteel);
        roadSolid(solid, at(along, side * 2.6f) + kUp * 1.6f, d_, glm::vec3(0.35f, 3.2f, 0.35f));
      }
    // Four bars forming a square frame round the car at the given height. Their length of 5.5 m is
    // the 5.2 m between post centres plus one bar's thickness, so the corners close.
    const auto arms = [&](float height) {
      MeshData m;
      for (float along : {-2.6f, 2.6f}) roadBox(m, at(along, 0.f) + kUp * height, d_, glm::vec3(5.5f, 0.18f, 0.3f), kSteel);
      for (float side : {-1.f, 1.f}) roadBox(m, at(0.f, side * 2.6f) + kUp * height, d_, glm::vec3(0.3f, 0.18f, 5.5f), kYellow);
      return m;
    };
    kit::worldMesh(c_.s, "lift", h, std::move(lift));
    kit::solidObject(c_.s, "solids", h, solid);
    if (!links) {
      // At 3.1 m the arms sit near the top of the 3.2 m posts, well over a passing car, and no
      // volume is made.
      kit::worldMesh(c_.s, "arms", h, arms(3.1f));
      return;
    }
    // Smaller than the 3.2 by 5.4 m plate: its ends lie 1.2 m in from the plate's, so touching the
    // plate's edge is not enough to set it off.
    volume(c_.s, "liftVolume", h, "carup", site_, d_, {2.6f, 3.f});
    auto& picker = c_.s.create("picker", &h);
    kit::worldMesh(c_.s, "arms", picker, arms(1.7f));
    MeshData lamps;
    for (float side : {-1.f, 1.f}) kit::box(lamps, at(0.f, side * 2.6f) + kUp * 3.3f, glm::vec3(0.3f), {1.f, 0.6f, 0.1f});
    kit::worldMesh(c_.s, "amberLamps", picker, std::move(lamps), true, {0.9f, 0.5f, 0.05f});
    // The raised arms and amber lamps share this object, which starts hidden and is handed back
    // through the links.
    picker.setActive(false);
    links->picker = &picker;
  }

  // A water channel across the road between concrete banks. The working
  // one has a platform at the near bank that carries the car over; the
  // others have a fixed bridge.
  void slidingPlatform(lw::GameObject& h, ParkingHurdleLinks* links) {
    MeshData gap;
    kit::SolidBoxes solid;
    const float half = kParkingGapLength * 0.5f;
    // The water is 14 m wide, 3 m past the road on each side, and the end walls stand just beyond
    // it at 7.2 m.
    roadBox(gap, site_ + kUp * 0.03f, d_, glm::vec3(2.f * kHw + 6.f, 0.02f, kParkingGapLength), kWaterBlue);
    for (float end : {-half, half}) roadBox(gap, at(end, 0.f) + kUp * 0.06f, d_, glm::vec3(2.f * kHw + 6.f, 0.12f, 0.5f), kConcrete);
    // Walls at the channel's ends keep cars from driving round it.
    for (float side : {-1.f, 1.f}) {
      roadBox(gap, at(0.f, side * (kHw + 3.2f)) + kUp * 0.6f, d_, glm::vec3(0.4f, 1.2f, kParkingGapLength + 0.5f), kConcrete);
      roadSolid(solid, at(0.f, side * (kHw + 3.2f)) + kUp * 0.6f, d_, glm::vec3(0.4f, 1.2f, kParkingGapLength + 0.5f));
    }
    kit::worldMesh(c_.s, "channel", h, std::move(gap));
    // Off the deck a car is fished out onto a bank. Not a zone of the level.
    auto& water = volume(c_.s, "water", h, "Untagged", site_, d_, {2.f * (kHw + 3.f), kParkingGapLength});
    water.require<lw::BoxCollider>().listed = false;
    auto& channel = water.add<WaterChannel>();
    channel.nearBank = at(-half - 3.5f, 0.f);
    channel.farBank = at(half + 3.5f, 0.f);
    channel.across = d_;
    // Half the size given to the water volume above; the two must change together.
    channel.waterHalf = {kHw + 3.f, half};
    if (!links) {
      MeshData bridge;
      roadBox(bridge, site_ + kUp * 0.07f, d_, glm::vec3(4.2f, 0.1f, kParkingGapLength + 0.6f), {0.55f, 0.38f, 0.22f});
      for (float side : {-1.f, 1.f}) {
        roadBox(bridge, at(0.f, side * 2.2f) + kUp * 0.6f, d_, glm::vec3(0.12f, 0.9f, kParkingGapLength), {0.45f, 0.3f, 0.18f});
        // The rails go into the same solid as the channel walls, so solidObject may only be called
        // after this loop. That is why each branch makes its own call.
        roadSolid(solid, at(0.f, side * 2.2f) + kUp * 0.6f, d_, glm::vec3(0.12f, 0.9f, kParkingGapLength));
      }
      kit::worldMesh(c_.s, "bridge", h, std::move(bridge));
      kit::solidObject(c_.s, "solids", h, solid);
      channel.deck = &water;  // the bridge runs through the middle
      // Slightly larger than the drawn bridge, 2.3 m against 2.1 m to each side, so a car at the
      // very edge still counts as on the deck.
      channel.deckHalf = {2.3f, half + 0.5f};
      return;
    }
    kit::solidObject(c_.s, "solids", h, solid);
    // The platform's own frame runs along the road, so it carries its
    // volume and rails as it goes.
    auto& raft = c_.s.create("cube2", &h);
    // Half its own length in from the channel's near edge, so the raft starts flush with the near
    // bank.
    raft.setPosition(at(-half + kParkingRaftLength * 0.5f, 0.f));
    raft.setRotation(kit::facing(d_));
    MeshData deck;
    kit::box(deck, kUp * 0.07f, glm::vec3(4.2f, 0.1f, kParkingRaftLength), kSteel);
    for (float side : {-1.f, 1.f}) kit::box(deck, glm::vec3(side * 2.1f, 0.16f, 0.f), glm::vec3(0.14f, 0.1f, kParkingRaftLength), kYellow);
    kit::meshObject(c_.s, "deck", &raft, std::move(deck), false);
    auto& zone = c_.s.create("raftVolume", &raft);
    zone.setTag("slibox");
    zone.setLocalPosition(kUp * (kVolumeHeight * 0.5f));
    // Narrower than the 4.2 m deck and only 2.2 m long, so it marks the middle of the raft and not
    // its edges.
    zone.add<lw::BoxCollider>(glm::vec3(2.4f, kVolumeHeight, 2.2f)).isTrigger = true;
    auto& animator = raft.add<lw::Animator>();
    auto& slide = raft.add<PlatformSlide>();
    // The slide gets the raft's own animator and the name of the parameter to use. The same
    // animator goes out as links->slid, so whoever sets the parameter must use this exact name.
    slide.animator = &animator;
    slide.param = "slider";
    // The raft's centre goes from -half + raft / 2 to half - raft / 2, which is the gap's length
    // less the raft's. Any other offset would leave a step of water at the far bank or push the
    // raft into it.
    slide.offset = d_ * (kParkingGapLength - kParkingRaftLength);
    slide.seconds = 8.f;
    // The deck is the raft itself, so the dry area moves along with it during the crossing.
    channel.deck = &raft;
    channel.platform = &slide;
    channel.deckHalf = {2.3f, kParkingRaftLength * 0.5f + 0.4f};
    links->cube2 = &raft;
    links->slid = &animator;
  }

  // A pair of gates across the road; driving into them opens (hides) them.
  lw::GameObject& gates(lw::GameObject& h) {
    MeshData frame;
    kit::SolidBoxes posts;
    for (float side : {-1.f, 1.f}) {
      roadBox(frame, at(0.f, side * (kHw + 0.3f)) + kUp * 1.3f, d_, glm::vec3(0.4f, 2.6f, 0.4f), kSteel);
      roadSolid(posts, at(0.f, side * (kHw + 0.3f)) + kUp * 1.3f, d_, glm::vec3(0.4f, 2.6f, 0.4f));
    }
    roadBox(frame, at(0.f, 0.f) + kUp * 2.7f, d_, glm::vec3(2.f * kHw + 1.f, 0.3f, 0.4f), kSteel);
    kit::worldMesh(c_.s, "gateFrame", h, std::move(frame));
    kit::solidObject(c_.s, "solids", h, posts);
    // The leaves and their solid are children of this volume, so hiding the one object clears the
    // way while frame and posts stay. The volume reaches from -3.2 to 0.2 along the road, and a
    // car enters it before it meets the leaves at -0.15.
    auto& door = volume(c_.s, "door", h, "door", at(-1.5f, 0.f), d_, {2.f * kHw - 0.4f, 3.4f});
    MeshData leaves;
    kit::SolidBoxes leafSolid;
    for (float side : {-1.f, 1.f}) {
      roadBox(leaves, at(0.f, side * kHw * 0.5f) + kUp * 1.1f, d_, glm::vec3(kHw - 0.1f, 2.f, 0.12f), {0.2f, 0.45f, 0.3f});
      // Four slats on each leaf, at 0.5, 1.4, 2.3 and 3.2 m from the middle, set slightly towards
      // the oncoming car so that they stand out from the panel.
      for (float x = 0.5f; x < kHw; x += 0.9f)
        roadBox(leaves, at(-0.08f, side * x) + kUp * 1.1f, d_, glm::vec3(0.08f, 1.9f, 0.06f), {0.85f, 0.85f, 0.8f});
    }
    roadSolid(leafSolid, at(0.f, 0.f) + kUp * 1.1f, d_, glm::vec3(2.f * kHw, 2.f, 0.3f));
    kit::worldMesh(c_.s, "leaves", door, std::move(leaves));
    kit::solidObject(c_.s, "solids", door, leafSolid);
    return door;
  }

  // Two hatched markers with cones, one on each lane in turn: a slalom.
  void markers(lw::GameObject& h) {
    MeshData cones;
    int k = 0;
    // The first marker covers -3.7 to -0.3 across the road and the second 0.3 to 3.7, 6 m further
    // on. Either one leaves the other lane free.
    for (const auto& [along, lateral] : {std::pair{-3.f, -2.f}, std::pair{3.f, 2.f}}) {
      const glm::vec3 c = at(along, lateral);
      auto& marker = kit::shapeObject(c_.s, fmt::format("marker[{}]", k++), lw::MeshShape::Box, c + kUp * 0.03f,
                                      glm::vec3(3.4f, 0.04f, 3.f), glm::vec3(1.f), &h, false);
      marker.material = c_.markerLook;
      lw::GameObject& o = marker.gameObject();
      o.setTag("onetimefail");
      o.setRotation(kit::facing(d_));
      auto& box = o.add<lw::BoxCollider>(glm::vec3(3.4f, kVolumeHeight, 3.f));
      box.isTrigger = true;
      // The marker's origin is near the ground, so the box is moved up by half its height to stand
      // on it.
      box.center = kUp * (kVolumeHeight * 0.5f);
      // A cone at each corner of the marker. All eight go into one mesh and get no solid boxes;
      // the trigger volume is what detects a car.
      for (float x : {-1.7f, 1.7f})
        for (float z : {-1.5f, 1.5f}) {
          const glm::vec3 base = c + r_ * x + d_ * z;
          kit::box(cones, base + kUp * 0.03f, glm::vec3(0.4f, 0.06f, 0.4f), {0.1f, 0.1f, 0.1f});
          lw::mesh::append(cones, kit::units().cone, kit::placed(base + kUp * 0.06f, 0.f, glm::vec3(0.3f, 0.7f, 0.3f)),
                             {1.f, 0.45f, 0.05f});
          kit::box(cones, base + kUp * 0.42f, glm::vec3(0.2f, 0.1f, 0.2f), kit::kPaintWhite);
        }
    }
    kit::worldMesh(c_.s, "cones", h, std::move(cones));
  }

  // Orange and white barrels across part of the road, each a strike to hit.
  void barrels(lw::GameObject& h) {
    int k = 0;
    // Three barrels on the left, then three on the right 5 m later. They stand 0.9 m apart and are
    // 0.8 m wide, so no car fits between them, but the first row leaves the road open from -0.6 m
    // to the right edge.
    for (const auto& [along, lateral] : {std::pair{-2.5f, -2.8f}, std::pair{-2.5f, -1.9f}, std::pair{-2.5f, -1.f},
                                         std::pair{2.5f, 1.f}, std::pair{2.5f, 1.9f}, std::pair{2.5f, 2.8f}}) {
      auto& o = c_.s.create(fmt::format("barrel[{}]", k++), &h);
      o.setTag("levelfail");
      o.setPosition(at(along, lateral));
      MeshData m;
      kit::cylinder(m, glm::vec3(0.f), 0.8f, 1.f, {0.95f, 0.42f, 0.08f});
      kit::cylinder(m, kUp * 0.35f, 0.82f, 0.14f, kit::kPaintWhite);
      kit::cylinder(m, kUp * 0.65f, 0.82f, 0.14f, kit::kPaintWhite);
      lw::addMesh(o, std::move(m), true, true);
      // Left as an ordinary collider and not a trigger, so the tag sits on something a car really
      // bumps into. The origin is at the barrel's foot, hence the raised centre.
      o.add<lw::BoxCollider>(glm::vec3(0.8f, 1.f, 0.8f)).center = kUp * 0.5f;
    }
  }

  ParkingBuildContext& c_;
  lw::GameObject& hurdles_;
  // Forward and right along the road, and the hurdle site on the ground; at() combines the three.
  glm::vec3 d_, r_, site_;
};

// A reward coin spinning over the lane; the volume goes once driven through.
void rewardCoin(lw::Scene& s, lw::GameObject& parent, const ParkingSegment& seg, int reward) {
  // The reward number is part of the tag, and the caller only comes here for 1 to 3. The coin
  // grows with it as well: the size passed is 1.1 for reward 1 and 1.5 for reward 3.
  const std::string tag = fmt::format("revard{}", reward);
  auto& v = volume(s, tag, parent, tag, seg.at(kParkingRewardAt, 0.f), seg.heading, {3.f, 2.5f});
  MeshData coin;
  kit::cylinder(coin, {0.f, -0.08f, 0.f}, 0.9f + 0.2f * static_cast<float>(reward), 0.16f, kCoin);
  auto& c = kit::meshObject(s, "coin", &v, std::move(coin), false, kCoin * 0.35f);
  c.setLocalPosition(kUp * 0.4f);
  // The disc is made lying flat and centred on its origin; a quarter turn about x stands it on
  // edge, facing along the road.
  c.setLocalRotation(glm::angleAxis(glm::radians(-90.f), glm::vec3(1, 0, 0)));
  c.add<rotate>().rotationSpeed = 140.f;
}

// A cash pick-up: a green ring and core over the lane that go when driven
// through, leaving a glow.
void chakpoint(lw::Scene& s, lw::GameObject& parent, const ParkingSegment& seg, int k) {
  auto& root = s.create(fmt::format("Chakpoint[{}]", k), &parent);
  root.setPosition(seg.at(kParkingPickUpAt, 0.f) + kUp * 1.2f);
  root.setRotation(kit::facing(seg.heading));
  MeshData ring, core, glow;
  // Twelve blocks, one every 30 degrees, on a circle of radius 1.1 m standing upright across the
  // lane.
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * lw::kTwoPi / 12.f;
    kit::box(ring, glm::vec3(std::cos(a), std::sin(a), 0.f) * 1.1f, glm::vec3(0.32f, 0.32f, 0.12f), {0.2f, 0.85f, 0.4f});
  }
  kit::box(core, glm::vec3(0.f), glm::vec3(0.5f, 0.5f, 0.1f), {0.95f, 0.95f, 0.3f});
  // The root is 1.2 m up, so -1.15 puts this disc 5 cm above the road.
  kit::cylinder(glow, {0.f, -1.15f, 0.f}, 2.6f, 0.04f, {0.3f, 1.f, 0.5f});
  auto& outer = kit::meshObject(s, "outer", &root, std::move(ring), false, {0.1f, 0.4f, 0.15f});
  auto& inner = kit::meshObject(s, "inner", &root, std::move(core), false, {0.4f, 0.4f, 0.1f});
  inner.add<rotate>().rotationSpeed = 90.f;
  // A child of the root and not of the ring, core or trigger, so it can stay on when those are
  // switched off.
  auto& effect = kit::meshObject(s, "ectiveeffect", &root, std::move(glow), false, {0.2f, 0.8f, 0.35f}, false);
  effect.setActive(false);
  auto& trigger = s.create("triger", &root);
  trigger.setTag("Chakpoint");
  trigger.add<lw::BoxCollider>(glm::vec3(2.6f, 2.6f, 1.5f)).isTrigger = true;
  auto& pick = trigger.add<Chakpoint>();
  pick.outer = &outer;
  pick.inner = &inner;
  pick.ectiveeffect = &effect;
  pick.triger = &trigger;
}

// A sign on a spring by the kerb that rocks when hit, with a warning sign
// popping up over it.
void popp(ParkingBuildContext& c, lw::GameObject& parent, const ParkingSegment& seg, int k) {
  lw::Scene& s = c.s;
  auto& o = s.create(fmt::format("Popp[{}]", k), &parent);
  // 2.8 m right of the centre line, still on the road, so a car drifting to the kerb hits it.
  o.setPosition(seg.at(kParkingPoppAt, kHw - 1.2f));
  // Turned against the driving direction, so the board faces the oncoming driver.
  o.setRotation(kit::facing(-seg.heading));
  MeshData base;
  kit::cylinder(base, glm::vec3(0.f), 0.6f, 0.12f, {0.15f, 0.15f, 0.15f});
  kit::meshObject(s, "base", &o, std::move(base), false);
  MeshData board;
  kit::cylinder(board, glm::vec3(0.f), 0.1f, 1.3f, kSteel);
  kit::box(board, kUp * 1.6f, glm::vec3(0.9f, 0.6f, 0.06f), {0.95f, 0.7f, 0.1f});
  kit::roadArrow(board, kUp * 1.6f, glm::vec3(0, 0, 1), 0, {0.1f, 0.1f, 0.1f});
  // Separate from the base, so the board can rock while the foot stays still.
  auto& body = kit::meshObject(s, "spring", &o, std::move(board), false);
  auto& box = o.add<lw::BoxCollider>(glm::vec3(0.9f, 1.9f, 0.5f));
  box.center = kUp * 0.95f;
  auto& animator = o.add<lw::Animator>();
  // Starts switched off; the wobble component below holds a pointer to it.
  animator.setEnabled(false);
  auto& wobble = o.add<KnockWobble>();
  wobble.animator = &animator;
  wobble.body = &body;
  auto& pop = o.add<Popp>();
  auto& sound = s.create("wrongway", &o).add<lw::SoundSource>();
  sound.clip = "buzzer";
  pop.wrongway = &sound;
  MeshData warn;
  kit::pictureFace(warn, glm::mat4(1.f), "sign_no_entry", 1.2f);
  auto& img = kit::meshObject(s, "wrongimg", &o, std::move(warn), false, {0.3f, 0.1f, 0.1f});
  img.setLocalPosition(kUp * 3.f);
  // Without a camera in the context the sign simply keeps the facing of its post.
  if (c.camera) img.add<lookatcamera>().cameraobject = c.camera;
  img.setActive(false);
  pop.wrongimg = &img;
}

}  // namespace

// The titles follow the order of ParkingHurdle, so a new type needs its title at the same index. A
// number out of range gives an empty string, not null.
const char* parkingHurdleTitle(int type) {
  static const char* kTitles[kParkingHurdleTypes] = {"TOW BARRIER", "CAR LIFT", "PLATFORM", "GATES", "CONES", "BARRELS"};
  return type >= 0 && type < kParkingHurdleTypes ? kTitles[type] : "";
}

namespace {

// A level the scene does not play keeps its place in every per-level list,
// with the same objects and volumes, but no scenery: it is never shown.
ParkingLevelObjects levelOutOfPlay(ParkingBuildContext& c, const ParkingLevel& level, int n, lw::GameObject& root) {
  // Fills the roads, finish, particals and endcam, but leaves the doors and hurdle links as they
  // are by default. Code that goes through all levels must allow for that.
  ParkingLevelObjects out;
  for (std::size_t j = 0; j < level.segments.size(); ++j) {
    auto& segment = c.s.create(fmt::format("LevelRoad[{}]", j), &root);
    c.s.create("road", &segment);
    auto& hurdles = c.s.create("hurdles", &segment);
    for (int t = 0; t < kParkingHurdleTypes; ++t) c.s.create(fmt::format("hurdle[{}]", t), &hurdles).setActive(false);
    // Same starting state as in a level in play: only the last segment is shown.
    segment.setActive(j + 1 == level.segments.size());
    out.roads.push_back(&segment);
  }
  auto& finish = c.s.create(fmt::format("Finishpoint[{}]", n), &root);
  volume(c.s, "complet", finish, "complet", level.bay, level.bayHeading, {2.6f, 3.4f});
  finish.setActive(false);
  out.finish = &finish;
  out.particals = &c.s.create(fmt::format("particals[{}]", n), &root);
  auto& endcam = c.s.create(fmt::format("endcam[{}]", n), &root);
  endcam.add<lw::Camera>().farClip = 500.f;
  endcam.setActive(false);
  out.endcam = &endcam;
  return out;
}

}  // namespace

ParkingLevelObjects buildParkingLevel(ParkingBuildContext& c, const ParkingLevel& level, int n, lw::GameObject& root,
                                      bool inPlay) {
  if (!inPlay) return levelOutOfPlay(c, level, n, root);
  ParkingLevelObjects out;
  // These count through the whole level and not per segment, so the numbers in the names do not
  // repeat.
  int pickUps = 0, props = 0;
  // Needs at least one segment, or the subtraction wraps round; the course reader insists on three
  // or more.
  const std::size_t last = level.segments.size() - 1;
  for (std::size_t j = 0; j < level.segments.size(); ++j) {
    const ParkingSegment& seg = level.segments[j];
    auto& segment = c.s.create(fmt::format("LevelRoad[{}]", j), &root);
    kit::worldMesh(c.s, "road", segment, roadMesh(seg, kStartSurfaces[0], true));
    auto& hurdles = c.s.create("hurdles", &segment);
    SegmentBuilder b(c, seg, hurdles);
    const bool working = static_cast<int>(j) == level.hurdleSegment;
    for (int t = 0; t < kParkingHurdleTypes; ++t) {
      const auto type = static_cast<Hurdle>(t);
      // These three types have a working version. The links hold one set of pointers per level, so
      // only the hurdle segment may fill them; with hurdleSegment 2, passing them for segment 3
      // too would overwrite the right ones.
      const bool single = type == Hurdle::Pull || type == Hurdle::CarUp || type == Hurdle::Slibox;
      b.hurdle(type, single && working ? &out.hurdles : nullptr, out.doors);
    }
    if (seg.chakpoint) chakpoint(c.s, segment, seg, pickUps++);
    if (seg.popp) popp(c, segment, seg, props++);
    if (seg.reward > 0) rewardCoin(c.s, segment, seg, seg.reward);
    // The last segment is there from the start; the others come as laid.
    segment.setActive(j == last);
    out.roads.push_back(&segment);
  }

  // The bay: its lines, a big P, bollards at the far end and the volume.
  const glm::vec3 bay = level.bay, d = level.bayHeading, r = rightOf(d);
  auto& finish = c.s.create(fmt::format("Finishpoint[{}]", n), &root);
  MeshData lines = lw::mesh::parkingBay(bay + kUp * 0.03f, d, 3.2f, 6.f, 0.2f, kYellow);
  kit::roadWord(lines, bay - d * 4.5f + kUp * 0.02f, d, "P", 2.2f);
  kit::SolidBoxes solid;
  // Three bollards 3.6 m past the bay's centre. The centre is 5 m short of the segment's end, so
  // they stand 1.4 m before it and well beyond the volume, which reaches 1.7 m.
  for (float x : {-1.2f, 0.f, 1.2f}) {
    kit::cylinder(lines, bay + d * 3.6f + r * x, 0.25f, 0.9f, kYellow);
    solid.box(bay + d * 3.6f + r * x + kUp * 0.45f, glm::vec3(0.3f, 0.9f, 0.3f));
  }
  kit::worldMesh(c.s, "bay", finish, std::move(lines));
  kit::solidObject(c.s, "solids", finish, solid);
  volume(c.s, "complet", finish, "complet", bay, d, {2.6f, 3.4f});
  // The lines, bollards and volume stay hidden together until the finish is switched on.
  finish.setActive(false);
  out.finish = &finish;

  // Sparkles turning over the bay until the level is done.
  auto& sparkle = c.s.create(fmt::format("particals[{}]", n), &root);
  sparkle.setPosition(bay + kUp * 4.5f);
  MeshData stars;
  // Eight boxes, one every 45 degrees at 2.2 m, alternating in height and colour. They are placed
  // round the object's own origin, so turning the object swings them in a circle.
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * lw::kTwoPi / 8.f;
    kit::box(stars, glm::vec3(std::cos(a) * 2.2f, 0.3f * static_cast<float>(i % 2), std::sin(a) * 2.2f), glm::vec3(0.35f),
             i % 2 ? kYellow : glm::vec3(0.3f, 0.9f, 1.f));
  }
  kit::meshObject(c.s, "stars", &sparkle, std::move(stars), false, {0.5f, 0.5f, 0.3f}, false);
  sparkle.add<rotate>().rotationSpeed = 60.f;
  out.particals = &sparkle;

  // The end view: beside and behind the bay, looking into it.
  auto& endcam = c.s.create(fmt::format("endcam[{}]", n), &root);
  endcam.add<lw::Camera>().farClip = 500.f;
  endcam.setPosition(bay - d * 9.f + r * 5.f + kUp * 4.5f);
  // Comes after setPosition, since the aim depends on where the camera stands.
  endcam.lookAt(bay + kUp * 0.8f);
  endcam.setActive(false);
  out.endcam = &endcam;
  return out;
}

ParkingStartObjects buildParkingStart(ParkingBuildContext& c, const ParkingSegment& seg, int k, lw::GameObject& parent) {
  ParkingStartObjects out;
  // The remainder keeps the index inside the table, so numbers past the last surface start again
  // from the first.
  const Surface& look = kStartSurfaces[k % kParkingStartSegments];
  auto& segment = c.s.create(fmt::format("Startpoint[{}]", k), &parent);
  kit::worldMesh(c.s, "road", segment, roadMesh(seg, look, false));
  auto& hurdles = c.s.create("hurdles", &segment);
  // Each preview paints the hurdle's name on the road, read from above.
  for (int t = 0; t < kParkingHurdleTypes; ++t) {
    auto& h = c.s.create(fmt::format("hurdle[{}]", t), &hurdles);
    MeshData m;
    // All the words share one spot, so only one preview should be shown at a time. On a 26 m
    // segment the word is at 14.3 m and the arrow at 20.8 m.
    kit::roadWord(m, seg.at(seg.length * 0.55f, 0.f), seg.heading, parkingHurdleTitle(t), 1.4f);
    kit::roadArrow(m, seg.at(seg.length * 0.8f, 0.f), seg.heading, 0, look.lines);
    kit::worldMesh(c.s, "word", h, std::move(m));
    h.setActive(false);
    // Added in type order, so the index in this list is the ParkingHurdle value.
    out.hurdles.push_back(&h);
  }
  out.segment = &segment;
  return out;
}
