/*
 * Builds road paint as flat geometry appended to the caller's mesh, keeping nothing between calls.
 * Shapes are set out from a direction and its crosswise axis, while words are drawn on a canvas
 * whose frame is laid down on the road. Small lifts keep the paint from flickering against the
 * surface beneath.
 */
#include "scenes/kit/road_markings.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math.hpp"
#include "engine/render/mesh_pen.hpp"
#include "engine/render/meshes.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/route.hpp"

namespace kit {

void roadWord(lw::MeshData& m, glm::vec3 at, glm::vec3 dir, const std::string& word, float capHeight) {
  // Yawing to -dir turns the text's face to the driver; the quarter turn about x then lays it
  // down, so its top points along dir and it looks up.
  const glm::mat4 frame = glm::rotate(
      glm::rotate(glm::translate(glm::mat4(1.f), at + kUp * 0.02f), glm::radians(yawDegrees(-dir)), kUp), -lw::kPi * 0.5f,
      glm::vec3(1, 0, 0));
  lw::MeshCanvas canvas(m, frame);
  // A UI font's capitals are 0.7 of its size, and so are the canvas's.
  canvas.text({0.f, 0.f}, capHeight / 0.7f, lw::rgba(245, 245, 240), word, true);
}

void roadArrow(lw::MeshData& m, glm::vec3 at, glm::vec3 dir, int turn, glm::vec3 colour) {
  const glm::vec3 r = rightOf(dir);
  const float lift = 0.026f;
  groundStrip(m, at - dir * 1.2f, dir, 2.4f, 0.3f, colour, lift);
  if (turn == 0) {
    triangle(m, at + dir * 1.2f + kUp * lift, at - r * 0.6f + kUp * lift, at + r * 0.6f + kUp * lift, kUp, colour);
    return;
  }
  const glm::vec3 side = r * static_cast<float>(turn);
  groundStrip(m, at + side * 0.45f, side, 0.9f, 0.3f, colour, lift);
  const glm::vec3 tip = at + side * 1.5f + kUp * lift;
  triangle(m, tip, at + side * 0.85f + dir * 0.55f + kUp * lift, at + side * 0.85f - dir * 0.55f + kUp * lift, kUp, colour);
}

void laneStopLine(lw::MeshData& m, const RoutePose& p, float lane) {
  // The lane is twice `lane` wide and 0.3 m of that is left free: a middle 2 m out gives a 3.7 m
  // line.
  lw::mesh::append(m, lw::mesh::stopLine(p.position + kUp * 0.005f, p.heading, lane * 2.f - 0.3f, 0.45f));
}

void zigZag(lw::MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, float width, glm::vec3 colour) {
  for (auto [p0, p1] : {std::pair{a, b}, std::pair{b, c}}) {
    // Each leg needs some length on the ground: with p0 equal to p1 the cross product is zero and
    // normalize gives NaN.
    const glm::vec3 side = glm::normalize(glm::cross(p1 - p0, kUp)) * (width * 0.5f);
    lw::mesh::appendQuad(m, p0 - side, p1 - side, p1 + side, p0 + side, kUp, colour);
  }
}

void chequeredLine(lw::MeshData& m, glm::vec3 centre, glm::vec3 along, float width, float depth, int cells,
                   glm::vec3 dark, glm::vec3 light) {
  const glm::vec3 r = rightOf(along);
  const float cell = width / static_cast<float>(cells);
  for (int i = 0; i < cells; ++i)
    for (int row = 0; row < 2; ++row) {
      // The middle of cell i: width 8 and 4 cells give -3, -1, 1 and 3.
      const float o = -width * 0.5f + width * (static_cast<float>(i) + 0.5f) / static_cast<float>(cells);
      groundStrip(m, centre + r * o + along * (depth * 0.25f * (row == 0 ? -1.f : 1.f)), along, depth * 0.5f, cell,
                  (i + row) % 2 == 0 ? dark : light);
    }
}

}  // namespace kit
