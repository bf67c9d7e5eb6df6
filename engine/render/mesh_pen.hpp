#pragma once
// A vector canvas that writes triangles into a mesh: pictures and lettering
// laid on a flat face, such as the plate of a road sign or a word painted on
// the road. Canvas (x, y) is a point of the face as seen from in front of it
// (x to the right, y down), in the frame's units; the face looks along the
// frame's +z. Each shape lies a little in front of the one before, so later
// shapes cover earlier ones. A mesh has no blending: shapes less than half
// opaque are left out, the others drawn opaque. Text is drawn in strokes.
#include <glm/glm.hpp>

#include "engine/render/renderable.hpp"
#include "engine/render/vector_pen.hpp"

namespace lw {

class MeshCanvas final : public VectorCanvas {
 public:
  // How far in front of the frame's origin the first shape lies, and how
  // much further each next one does.
  static constexpr float kFirstLayer = 0.02f;
  static constexpr float kLayerStep = 0.004f;

  MeshCanvas(MeshData& mesh, const glm::mat4& frame);

  void disc(glm::vec2 centre, float radius, PenColour c) override;
  void ring(glm::vec2 centre, float radius, PenColour c, float thickness) override;
  void box(glm::vec2 min, glm::vec2 max, PenColour c, float rounding) override;
  void frame(glm::vec2 min, glm::vec2 max, PenColour c, float rounding, float thickness) override;
  void fill(const PenPoints& pts, PenColour c) override;
  void fan(const PenPoints& pts, glm::vec2 centre, PenColour c) override;
  void band(const PenPoints& outer, const PenPoints& inner, PenColour c) override;
  void stroke(const PenPoints& pts, PenColour c, float thickness, bool closed, bool roundJoins) override;
  void text(glm::vec2 centre, float size, PenColour c, std::string_view s, bool bold) override;

  // The depth the next shape goes in front of the frame.
  float depth() const { return depth_; }

 private:
  bool begin(PenColour c);
  void next() { depth_ += kLayerStep; }
  glm::vec3 at(glm::vec2 p) const;
  void tri(glm::vec2 a, glm::vec2 b, glm::vec2 c);
  void polygon(const PenPoints& pts);
  void round(glm::vec2 centre, float radius);
  void strip(const PenPoints& outer, const PenPoints& inner);
  void line(const PenPoints& pts, float thickness, bool closed, bool roundJoins);

  MeshData& m_;
  glm::mat4 frame_;
  glm::vec3 normal_;
  glm::vec3 colour_{1.f};
  float depth_ = kFirstLayer;
};

}  // namespace lw
