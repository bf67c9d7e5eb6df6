/*
 * Draws road signs into meshes as a grey back plate and a picture face sharing one frame, on a
 * post. signPost and signBoard each build that frame, then call signBack and pictureFace with the
 * same size so that the two line up. signPost also adds near and far versions of its post and,
 * when asked, solid boxes.
 */
#include "scenes/kit/signs.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/mesh_pen.hpp"
#include "engine/render/pictures.hpp"
#include "engine/render/sign_art.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/route.hpp"

namespace kit {

namespace {

const glm::vec3 kPostGrey{0.55f, 0.57f, 0.6f};
constexpr lw::PenColour kBackGrey = lw::rgba(158, 161, 168);

// Shapes the back plate to match the face. A picture not listed gets a round one, so a new sign of
// another shape needs a line here.
lw::signs::Outline outlineOf(const std::string& picture) {
  if (picture == "sign_zebra" || picture == "sign_school_bus") return lw::signs::Outline::Square;
  if (picture == "sign_speed_bump" || picture == "sign_traffic_light") return lw::signs::Outline::Triangle;
  if (picture == "sign_stop") return lw::signs::Outline::Octagon;
  if (picture == "sign_give_way") return lw::signs::Outline::PointDown;
  return lw::signs::Outline::Round;
}

}  // namespace

void pictureFace(lw::MeshData& m, const glm::mat4& frame, const std::string& picture, float size) {
  const float aspect = lw::pictureAspect(picture);
  // A picture without a positive aspect gets no face, which also keeps the division below from
  // being by zero.
  if (aspect <= 0.f) return;
  const glm::vec2 half = glm::vec2(size, size / aspect) * 0.5f;
  lw::MeshCanvas canvas(m, frame);
  lw::drawPicture(canvas, picture, -half, half);
}

void signBack(lw::MeshData& m, const glm::mat4& frame, const std::string& picture, float size) {
  // The half turn about the upright makes the plate look along -z, away from the face.
  lw::MeshCanvas canvas(m, glm::rotate(frame, lw::kPi, kUp));
  lw::signs::plate(lw::Pen(canvas, glm::vec2(-size * 0.5f), size), outlineOf(picture), kBackGrey);
}

void signPost(lw::MeshData& m, glm::vec3 base, glm::vec3 facing, const std::string& picture, float size, float height,
              SolidBoxes* solids) {
  // Far away the post has four sides.
  const float tall = height + size * 0.3f;
  // Each mark covers the indices added since `from`, so it is taken again before the far post. The
  // plate and face come after both marks and stay visible near and far.
  std::size_t from = m.indices.size();
  cylinder(m, base, 0.09f, tall, kPostGrey);
  lw::mesh::markNearOnly(m, from);
  from = m.indices.size();
  lw::mesh::append(m, units().trunk, placed(base + glm::vec3(0, tall * 0.5f, 0), 0.f, {0.09f, tall, 0.09f}), kPostGrey);
  lw::mesh::markFarOnly(m, from);
  if (solids) {
    const float yaw = glm::radians(yawDegrees(facing));
    solids->box(base + glm::vec3(0, (height + size * 0.3f) * 0.5f, 0), {0.2f, height + size * 0.3f, 0.2f}, yaw);
    solids->box(base + glm::vec3(0, height, 0), {size, size, 0.2f}, yaw);
  }
  const glm::mat4 frame = placed(base + glm::vec3(0, height, 0), glm::radians(yawDegrees(facing))) *
                          glm::translate(glm::mat4(1.f), glm::vec3(0, 0, 0.06f));
  signBack(m, frame, picture, size);
  pictureFace(m, frame, picture, size);
}

lw::MeshData signBoard(const std::string& picture, float size, float postHeight, float faceHeight) {
  lw::MeshData m;
  cylinder(m, glm::vec3(0.f), 0.08f, postHeight, kPostGrey);
  const glm::mat4 frame = glm::translate(glm::mat4(1.f), glm::vec3(0, faceHeight, 0.05f));
  signBack(m, frame, picture, size);
  pictureFace(m, frame, picture, size);
  return m;
}

}  // namespace kit
