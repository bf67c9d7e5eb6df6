#pragma once
// What a view needs of the scene, worked out without a GL context: the
// static chunks inside the view frustum (whose far plane may stand at the
// fog's end) in the order they are drawn, which chunks a shadow map covers,
// where the sky differs from plain fog and where moving casters' shadows can
// fall on screen.
#include <array>
#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/batching.hpp"

namespace lw {

// The six planes of a view-projection matrix (OpenGL clip space), facing in.
struct Frustum {
  std::array<glm::vec4, 6> planes;
  explicit Frustum(const glm::mat4& viewProj);
  bool sphere(glm::vec3 centre, float radius) const;
  // An axis-aligned box: false only when it lies wholly outside one plane.
  bool box(glm::vec3 lo, glm::vec3 hi) const;
};

struct ChunkView {
  glm::mat4 viewProj{1.f};  // its far plane bounds what is drawn
  glm::vec3 eye{0.f};
};

// Whether a box, grown by `margin`, meets `rect` (x0, y0, x1, y1 in map
// coordinates, 0..1) of a shadow map whose light view-projection is
// `mapViewProj`.
bool boxInMap(const glm::mat4& mapViewProj, glm::vec3 lo, glm::vec3 hi, glm::vec4 rect, float margin);

// The sky seen from `eye`: the screen as `cols` x `rows` cells (NDC, two
// triangles each) where some view ray rises above `fogUp` (the height of a
// unit ray); cells whose rays all stay below it are left out.
std::vector<glm::vec2> skyCells(const glm::mat4& invViewProj, glm::vec3 eye, float fogUp, int cols, int rows);

// Distance from `p` to the box (0 inside).
float boxDistance(glm::vec3 p, glm::vec3 lo, glm::vec3 hi);

// Far versions leave out parts smaller than StaticBatcher::kFarDetail; a
// chunk switches to its far version where such a part would be this wide on
// screen, at most.
constexpr float kFarDetailPixels = 0.75f;
// Fraction of the switch distance by which a chunk must pass it before it
// switches again, so that it does not flicker about it.
constexpr float kFarBand = 0.05f;

// Where far versions take over for a view of `fieldOfView` (vertical,
// degrees) on `viewportHeight` pixels.
float farSwitchDistance(float fieldOfView, int viewportHeight);
// Whether a chunk `distance` away is drawn from its far version, given
// whether it was last frame.
bool drawFar(bool wasFar, float distance, float switchDistance);

// The chunks `view` shows: near to far, those drawn late after the rest.
std::vector<std::size_t> visibleChunks(const std::vector<StaticBatch>& chunks, const ChunkView& view);
// The shadow-casting chunks inside a light's view.
std::vector<std::size_t> shadowChunks(const std::vector<StaticBatch>& chunks, const glm::mat4& lightViewProj);

}  // namespace lw
