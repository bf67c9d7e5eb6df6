/*
 * Builds the meshes that mark a level's zone, each in its own local frame, for the caller to
 * place. Solid parts come from box() and cylinder(), while lettering and pictures are drawn on a
 * MeshCanvas laid over them. Only gantry() also reports collision boxes, and only when given a
 * list.
 */
#include "scenes/kit/boards.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math.hpp"
#include "engine/render/mesh_pen.hpp"
#include "engine/render/pictures.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/route.hpp"

namespace kit {

namespace {

const glm::vec3 kPostGrey{0.55f, 0.57f, 0.6f};
const glm::vec3 kGold{0.95f, 0.72f, 0.16f};
const glm::vec3 kBlack{0.08f, 0.08f, 0.09f};
constexpr lw::PenColour kBoardBlue = lw::rgba(0, 88, 168);
constexpr lw::PenColour kWhiteInk = lw::rgba(245, 245, 240);
constexpr lw::PenColour kGoldInk = lw::rgba(242, 184, 41);
constexpr lw::PenColour kBlackInk = lw::rgba(28, 28, 32);
constexpr lw::PenColour kTickGreen = lw::rgba(52, 199, 89);

// Places a frame at `at` with its local +z turned towards d.
glm::mat4 facing(glm::vec3 at, glm::vec3 d) { return placed(at, glm::radians(yawDegrees(d))); }

}  // namespace

lw::MeshData levelBoard(int number, const std::string& picture, glm::vec3 along, float height) {
  lw::MeshData m;
  // One slab and face per direction. The slabs span 0.04 to 0.12 from the middle, so they do not
  // touch each other.
  for (float way : {1.f, -1.f}) {
    const glm::mat4 f = facing(glm::vec3(0.f, height, 0.f), along * way);
    box(m, {0.f, 0.f, 0.08f}, {4.4f, 1.7f, 0.08f}, {0.08f, 0.2f, 0.45f}, f);
    // Lays the canvas on the slab's front, at 0.08 plus half its 0.08 thickness.
    lw::MeshCanvas face(m, glm::translate(f, glm::vec3(0, 0, 0.12f)));
    face.box({-2.1f, -0.75f}, {2.1f, 0.75f}, kBoardBlue, 0.12f);
    face.text({-1.05f, 0.f}, 1.1f / 0.7f, kWhiteInk, std::to_string(number), true);
    if (!picture.empty()) {
      // The picture is 1.25 square, centred 0.9 to the right; the gold disc below fills nearly the
      // same space.
      lw::drawPicture(face, picture, {0.9f - 0.625f, -0.625f}, {0.9f + 0.625f, 0.625f});
    } else {
      face.disc({0.9f, 0.f}, 0.62f, kGoldInk);
      face.text({0.9f, 0.f}, 0.4f / 0.7f, kBlackInk, "ALL", true);
    }
  }
  return m;
}

lw::MeshData gantry(glm::vec3 across, float halfRoad, float height, SolidBoxes* solids) {
  lw::MeshData m;
  for (float side : {-1.f, 1.f}) {
    // across must be of unit length: with halfRoad 5 the posts stand 6.2 from the middle.
    const glm::vec3 foot = across * (side * (halfRoad + 1.2f)) + glm::vec3(0, 0.15f, 0);
    cylinder(m, foot, 0.28f, height + 1.1f, kPostGrey);
    if (solids) solids->box(foot + glm::vec3(0, (height + 1.1f) * 0.5f, 0), {0.32f, height + 1.1f, 0.32f});
  }
  // The box is long in z, which facing() turns along across. It spans height + 0.9 to height +
  // 1.2, just under the post tops at height + 1.25.
  box(m, glm::vec3(0.f), {0.22f, 0.3f, 2.f * (halfRoad + 1.2f)}, kPostGrey, facing(glm::vec3(0.f, height + 1.05f, 0.f), across));
  return m;
}

lw::MeshData padlockMesh() {
  lw::MeshData m;
  box(m, {0.f, 0.f, 0.f}, {1.3f, 1.05f, 0.5f}, kGold);
  // Reaches 0.02 beyond the body's front at z 0.25, so it is not buried in the gold.
  box(m, {0.f, 0.f, 0.26f}, {0.18f, 0.35f, 0.02f}, kBlack);
  // The uprights start at 0.5, slightly inside the body, whose top is at 0.525, so no gap shows.
  box(m, {-0.42f, 0.8f, 0.f}, {0.18f, 0.6f, 0.18f}, kPostGrey);
  box(m, {0.42f, 0.8f, 0.f}, {0.18f, 0.6f, 0.18f}, kPostGrey);
  // 1.02 wide, to end flush with the outer faces of the uprights.
  box(m, {0.f, 1.1f, 0.f}, {1.02f, 0.18f, 0.18f}, kPostGrey);
  return m;
}

lw::MeshData tickMesh() {
  lw::MeshData m;
  lw::MeshCanvas front(m, glm::mat4(1.f));
  lw::drawPicture(front, "tick", glm::vec2(-0.8f), glm::vec2(0.8f));
  // Half a turn about the vertical makes this canvas face -z.
  lw::MeshCanvas back(m, glm::rotate(glm::mat4(1.f), lw::kPi, kUp));
  back.disc({0.f, 0.f}, 0.77f, kTickGreen);
  return m;
}

lw::MeshData padRing(float size, glm::vec3 colour) {
  lw::MeshData m;
  const float h = size * 0.5f, w = 0.35f;
  // The half-width inset puts the outer edge at exactly size / 2.
  groundStrip(m, {0.f, 0.f, h - w * 0.5f}, {1, 0, 0}, size, w, colour, 0.03f);
  groundStrip(m, {0.f, 0.f, -h + w * 0.5f}, {1, 0, 0}, size, w, colour, 0.03f);
  // Shortened by both strip widths so the corners are not covered twice: for size 4 the sides are
  // 3.3 long.
  groundStrip(m, {h - w * 0.5f, 0.f, 0.f}, {0, 0, 1}, size - 2.f * w, w, colour, 0.03f);
  groundStrip(m, {-h + w * 0.5f, 0.f, 0.f}, {0, 0, 1}, size - 2.f * w, w, colour, 0.03f);
  return m;
}

}  // namespace kit
