/*
 * Builds street furniture by appending coloured boxes, cylinders and spheres to a caller's mesh or
 * to a new one. Pieces with a direction are modelled in a local frame and turned by `facing`, and
 * the obstacles among them add simpler boxes to an optional `SolidBoxes`, where null means drawing
 * only. A signal is built in two steps: its housing with dim lamps first, then a bright mesh per
 * colour on the frames it returned.
 */
#include "scenes/kit/props.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <utility>

#include "engine/math.hpp"
#include "engine/render/meshes.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/signs.hpp"

namespace kit {

namespace {

const glm::vec3 kWhite{0.96f, 0.96f, 0.94f};
const glm::vec3 kBlack{0.08f, 0.08f, 0.09f};
const glm::vec3 kRed{0.82f, 0.1f, 0.12f};
const glm::vec3 kYellow{0.98f, 0.8f, 0.1f};
const glm::vec3 kPostGrey{0.55f, 0.57f, 0.6f};
const glm::vec3 kHousing{0.12f, 0.13f, 0.15f};
const glm::vec3 kGateGreen{0.15f, 0.7f, 0.35f};

// `yawDegrees` gives degrees while `placed` takes radians. Parts put on the local +Z side end up
// looking along `d`.
glm::mat4 facing(glm::vec3 at, glm::vec3 d) { return placed(at, glm::radians(yawDegrees(d))); }

void lamp(lw::MeshData& m, const glm::mat4& head, glm::vec3 at, float size, glm::vec3 colour) {
  lw::mesh::append(m, units().sphere, glm::scale(glm::translate(head, at), glm::vec3(size)), colour);
}

}  // namespace

lw::MeshData schoolBusMesh() {
  lw::MeshData m;
  box(m, {0.f, 1.55f, 0.f}, {2.5f, 2.3f, 10.f}, kYellow);
  // Each overlay is slightly bigger than the body, since faces in the same plane would flicker:
  // 2.52 against 2.5 leaves 1 cm on each side.
  box(m, {0.f, 0.42f, 0.f}, {2.52f, 0.3f, 10.02f}, kBlack);
  box(m, {0.f, 2.05f, 0.f}, {2.54f, 0.7f, 8.6f}, {0.16f, 0.22f, 0.32f});
  box(m, {0.f, 1.9f, 5.0f}, {2.3f, 1.0f, 0.04f}, {0.16f, 0.22f, 0.32f});
  box(m, {0.f, 1.25f, 5.02f}, {1.6f, 0.3f, 0.02f}, kBlack);
  for (float z : {-3.3f, 3.3f})
    for (float x : {-1.2f, 1.2f}) {
      // The unit cylinder stands along Y, so a quarter turn about Z lays it along the axle. With
      // diameter 1 and its centre at 0.5, the wheel just touches y = 0.
      const glm::mat4 w = glm::rotate(glm::translate(glm::mat4(1.f), {x, 0.5f, z}), lw::kPi * 0.5f, glm::vec3(0, 0, 1));
      lw::mesh::append(m, units().cyl16, glm::scale(w, {1.f, 0.35f, 1.f}), kBlack);
    }
  // The stop arm on the driver's side, and red lamps front and back.
  box(m, {-1.45f, 1.6f, 3.6f}, {0.4f, 0.4f, 0.05f}, kRed);
  for (float z : {-5.02f, 5.02f})
    for (float x : {-0.9f, 0.9f}) box(m, {x, 2.55f, z}, {0.3f, 0.2f, 0.04f}, {1.f, 0.2f, 0.1f});
  return m;
}

// 0 is red, 1 yellow and any other value green.
glm::vec3 lampColour(int k) {
  return k == 0 ? glm::vec3(1.f, 0.12f, 0.08f) : k == 1 ? glm::vec3(1.f, 0.72f, 0.05f) : glm::vec3(0.1f, 1.f, 0.35f);
}

SignalHeads trafficSignal(lw::MeshData& m, glm::vec3 foot, glm::vec3 d, float armOut, SolidBoxes* solids) {
  const glm::vec3 r = rightOf(d);
  cylinder(m, foot, 0.18f, 5.6f, kPostGrey);
  // Only the post is solid, so cars can pass under the arm.
  if (solids) solids->box(foot + glm::vec3(0, 2.8f, 0), {0.4f, 5.6f, 0.4f});
  // The arm reaches out against `r`, and its box is centred, so it sits half way: an `armOut` of 4
  // puts its middle 2 m from the post and the overhead head at 4 m.
  const glm::vec3 armMid = foot + glm::vec3(0, 5.4f, 0) - r * (armOut * 0.5f);
  box(m, glm::vec3(0.f), {armOut, 0.14f, 0.14f}, kPostGrey, facing(armMid, d));
  SignalHeads h;
  // Both heads are turned to `-d`, towards traffic driving along `d`. This one is 1.45 high round
  // y = 4.6, so its top at 5.325 meets the arm's underside at 5.33.
  h.overhead = facing(foot + glm::vec3(0, 4.6f, 0) - r * armOut, -d);
  box(m, glm::vec3(0.f), {0.5f, 1.45f, 0.36f}, kHousing, h.overhead);
  box(m, {0.f, 0.78f, 0.05f}, {0.62f, 0.08f, 0.5f}, kHousing, h.overhead);
  // Lamps sit at 0.44, 0 and -0.44 for red, yellow and green, at 18% of their colour so that they
  // look unlit.
  for (int k = 0; k < 3; ++k)
    lamp(m, h.overhead, {0.f, 0.44f - 0.44f * static_cast<float>(k), 0.17f}, 0.3f, lampColour(k) * 0.18f);
  h.onPost = facing(foot + glm::vec3(0, 2.4f, 0) + d * -0.12f, -d);
  box(m, glm::vec3(0.f), {0.36f, 1.0f, 0.26f}, kHousing, h.onPost);
  for (int k = 0; k < 3; ++k)
    lamp(m, h.onPost, {0.f, 0.3f - 0.3f * static_cast<float>(k), 0.12f}, 0.22f, lampColour(k) * 0.18f);
  return h;
}

lw::MeshData signalLamps(const SignalHeads& heads, int k) {
  lw::MeshData m;
  // A little larger and further forward than the dim lamp, so it covers it: its front reaches
  // 0.345 against 0.32. The heights must match those in `trafficSignal`, and k must be 0 to 2 to
  // stay on the housing.
  lamp(m, heads.overhead, {0.f, 0.44f - 0.44f * static_cast<float>(k), 0.19f}, 0.31f, lampColour(k));
  lamp(m, heads.onPost, {0.f, 0.3f - 0.3f * static_cast<float>(k), 0.135f}, 0.23f, lampColour(k));
  return m;
}

lw::MeshData barrierPost(glm::vec3 post, SolidBoxes* solids) {
  lw::MeshData m;
  // As wide as the red cap and as high as its top, 1.3 m.
  if (solids) solids->box(post + glm::vec3(0, 0.65f, 0), {0.45f, 1.3f, 0.45f});
  box(m, post + glm::vec3(0, 0.6f, 0), {0.35f, 1.2f, 0.35f}, {0.85f, 0.85f, 0.82f});
  box(m, post + glm::vec3(0, 1.25f, 0), {0.45f, 0.1f, 0.45f}, kRed);
  return m;
}

lw::MeshData barrierArm(float length) {
  lw::MeshData m;
  const int bands = 7;
  // The arm runs from x = 0 to `length`, so turning it about its origin swings it from one end.
  // Seven is odd, so both ends are red; at 3.5 m each band is 0.5 m and the first is centred at
  // 0.25.
  for (int i = 0; i < bands; ++i)
    box(m, {length * (static_cast<float>(i) + 0.5f) / bands, 0.f, 0.f}, {length / bands, 0.16f, 0.1f},
        i % 2 == 0 ? kRed : kWhite);
  return m;
}

void busShelter(lw::MeshData& m, const glm::mat4& f, SolidBoxes* solids) {
  // One block fills the whole shelter, bench and standing room included. The pane and posts are on
  // local +X, leaving -X open.
  if (solids) solids->box(f, {0.2f, 1.2f, 0.f}, {1.4f, 2.4f, 3.4f});
  box(m, {0.f, 2.3f, 0.f}, {1.4f, 0.12f, 3.4f}, {0.2f, 0.45f, 0.7f}, f);
  for (float zz : {-1.5f, 1.5f}) box(m, {0.55f, 1.15f, zz}, {0.1f, 2.3f, 0.1f}, kPostGrey, f);
  box(m, {0.6f, 1.3f, 0.f}, {0.04f, 1.6f, 2.9f}, {0.7f, 0.85f, 0.95f}, f);
  box(m, {0.2f, 0.5f, 0.f}, {0.4f, 0.08f, 2.4f}, {0.5f, 0.32f, 0.2f}, f);
}

void speedBump(lw::MeshData& m, glm::vec3 centre, glm::vec3 heading, float across) {
  const glm::vec3 r = rightOf(heading);
  const int stripes = 8;
  for (int i = 0; i < stripes; ++i) {
    // Centre of stripe i, measured from the middle: 4 m across gives stripes of 0.5 m, the first
    // at -1.75. The bump is only drawn; it adds nothing to collide with.
    const float o = -across * 0.5f + across * (static_cast<float>(i) + 0.5f) / stripes;
    box(m, glm::vec3(0.f), {across / stripes, 0.08f, 0.7f}, i % 2 == 0 ? kYellow : kBlack,
        facing(centre + r * o + glm::vec3(0, 0.04f, 0), heading));
  }
}

void gate(lw::MeshData& m, glm::vec3 centre, glm::vec3 heading, float half, const std::string& picture,
          SolidBoxes* solids) {
  const glm::vec3 r = rightOf(heading);
  for (float side : {-1.f, 1.f}) {
    cylinder(m, centre + r * (side * half), 0.3f, 4.6f, kGateGreen);
    if (solids) solids->box(centre + r * (side * half) + glm::vec3(0, 2.3f, 0), {0.34f, 4.6f, 0.34f});
  }
  box(m, glm::vec3(0.f), {half * 2.f, 0.7f, 0.25f}, kGateGreen, facing(centre + glm::vec3(0, 4.5f, 0), heading));
  // The beam is 0.25 deep, so 0.14 back from its middle puts the picture 1.5 cm clear of the face
  // that approaching drivers see.
  pictureFace(m, facing(centre + glm::vec3(0, 4.5f, 0) - heading * 0.14f, -heading), picture, 1.1f);
  // The strip stops 0.6 m short of each post's centre, so `half` has to be more than 0.6.
  groundStrip(m, centre, heading, 0.6f, half * 2.f - 1.2f, {0.2f, 0.9f, 0.4f});
}

void checkpointGate(lw::Scene& s, lw::GameObject& parent, glm::vec3 centre, glm::vec3 heading, float half) {
  lw::MeshData m;
  SolidBoxes solid;
  gate(m, centre, heading, half, "sign_checkpoint", &solid);
  // Mesh and collider are both in world coordinates and under the same parent, so moving the
  // parent moves them together.
  worldMesh(s, "gate", parent, std::move(m), false, {0.02f, 0.12f, 0.05f});
  solidObject(s, "solids", parent, solid);
}

void finishArch(lw::MeshData& m, glm::vec3 centre, glm::vec3 heading, float half, SolidBoxes* solids) {
  const glm::vec3 r = rightOf(heading);
  for (float side : {-1.f, 1.f}) {
    cylinder(m, centre + r * (side * half), 0.35f, 5.2f, kWhite);
    if (solids) solids->box(centre + r * (side * half) + glm::vec3(0, 2.6f, 0), {0.4f, 5.2f, 0.4f});
  }
  const glm::mat4 banner = facing(centre + glm::vec3(0, 5.f, 0), heading);
  const int cells = 16;
  // Two rows of 0.44 m cells meet at the banner's middle. With `half` = 4 each cell is 0.5 m wide
  // and the first is centred at -3.75; adding `row` to `i` shifts the second row by one cell,
  // which makes the chequer.
  for (int i = 0; i < cells; ++i)
    for (int row = 0; row < 2; ++row)
      box(m, {-half + half * 2.f * (static_cast<float>(i) + 0.5f) / cells, 0.22f - 0.44f * static_cast<float>(row), 0.f},
          {half * 2.f / cells, 0.44f, 0.2f}, (i + row) % 2 == 0 ? kBlack : kWhite, banner);
}

}  // namespace kit
