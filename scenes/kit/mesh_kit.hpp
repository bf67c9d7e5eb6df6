#pragma once
// The low-poly geometry every course builds from: unit meshes made once,
// placing, and the few shapes the town, the signs and the props all use.
// Triangles wind so that cross(b - a, c - a) points the way their normals do.
#include <array>
#include <glm/glm.hpp>

#include "engine/render/renderable.hpp"

namespace kit {

using lw::MeshData;

inline const glm::vec3 kUp{0.f, 1.f, 0.f};

// Unit meshes (1 m across and tall, centred on the origin).
struct Units {
  MeshData box, cyl8, cyl16, sphere, ball;
  MeshData trunk, pole;        // open tubes, 4 and 6 sides
  MeshData crown;              // twenty faces
  MeshData cone, smallCone;    // 6 and 5 sides, base at y = 0
  std::array<MeshData, 5> carParts;  // by lw::PartMesh
};
const Units& units();

// Moved to `p`, turned `yaw` radians about +Y, then scaled.
glm::mat4 placed(glm::vec3 p, float yaw = 0.f, glm::vec3 scale = glm::vec3(1.f));
glm::vec3 shade(glm::vec3 c, float k);

// Every triangle with its own vertices and face normal: the faceted look.
MeshData faceted(const MeshData& src);
// A flat triangle facing `outward`.
void triangle(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward, glm::vec3 colour);
// A box of `size` centred on `centre` in `frame`.
void box(MeshData& m, glm::vec3 centre, glm::vec3 size, glm::vec3 colour, const glm::mat4& frame = glm::mat4(1.f));
// An upright cylinder standing on `base` in `frame`.
void cylinder(MeshData& m, glm::vec3 base, float diameter, float height, glm::vec3 colour,
              const glm::mat4& frame = glm::mat4(1.f));
// An axis-aligned block with a top and four sides but no bottom.
void slab(MeshData& m, glm::vec2 lo, glm::vec2 hi, float y0, float y1, glm::vec3 top, glm::vec3 side);
// An axis-aligned rectangle on the ground (x, z) at height y, facing up.
void groundQuad(MeshData& m, glm::vec2 lo, glm::vec2 hi, float y, glm::vec3 colour);
// A strip on the ground `length` along `along` and `width` across it,
// `lift` above `centre`.
void groundStrip(MeshData& m, glm::vec3 centre, glm::vec3 along, float length, float width, glm::vec3 colour,
                 float lift = 0.025f);

}  // namespace kit
