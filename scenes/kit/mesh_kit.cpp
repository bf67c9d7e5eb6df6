/*
 * Makes small meshes and appends them to larger ones, with the colour stored in the vertices.
 * Boxes and cylinders are unit meshes, built once on first use and stretched by a matrix, while
 * slabs and ground shapes are written as quads at their final size. Cone and icosahedron faces go
 * through `triangle`, which settles the winding, so their corners can come in either order.
 */
#include "scenes/kit/mesh_kit.hpp"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/math.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/models.hpp"

namespace kit {

namespace {

using lw::kTwoPi;

// A cone along +Y, unit diameter and height, base closed, at the origin.
MeshData coneMesh(int segments) {
  // Each segment adds one side and one base triangle. `p0 + p1` points straight out from the axis,
  // which is enough to tell outside from inside although the true side normal also tilts upwards.
  MeshData m;
  const glm::vec3 top{0.f, 1.f, 0.f};
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 p0{std::cos(a0) * 0.5f, 0.f, std::sin(a0) * 0.5f}, p1{std::cos(a1) * 0.5f, 0.f, std::sin(a1) * 0.5f};
    triangle(m, p0, p1, top, p0 + p1, glm::vec3(1.f));
    triangle(m, glm::vec3(0.f), p0, p1, -kUp, glm::vec3(1.f));
  }
  return m;
}

// Twenty flat faces round the origin, unit diameter.
MeshData icosahedron() {
  // The twelve corners are (0, ±1, ±g) and its cyclic shifts, with g the golden ratio; this puts
  // neighbouring corners exactly 2 apart.
  const float g = (1.f + std::sqrt(5.f)) * 0.5f;
  std::vector<glm::vec3> v;
  for (float a : {-1.f, 1.f})
    for (float b : {-g, g}) v.insert(v.end(), {{0, a, b}, {a, b, 0}, {b, 0, a}});
  MeshData m;
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t j = i + 1; j < v.size(); ++j)
      for (std::size_t k = j + 1; k < v.size(); ++k) {
        // Three corners make a face when every pair is 2 apart. The next distance is 2g, about
        // 3.24, so the tolerance only absorbs rounding. Since i < j < k, each of the twenty faces
        // is found once.
        auto edge = [&](std::size_t x, std::size_t y) { return std::abs(glm::distance(v[x], v[y]) - 2.f) < 1e-3f; };
        if (!edge(i, j) || !edge(j, k) || !edge(i, k)) continue;
        // Every corner is about 1.902 from the origin, so r is about 0.263 and brings it to radius
        // 0.5.
        const float r = 0.5f / glm::length(v[i]);
        triangle(m, v[i] * r, v[j] * r, v[k] * r, v[i] + v[j] + v[k], glm::vec3(1.f));
      }
  return m;
}

// The side of a cylinder without its caps, unit size along Y.
MeshData tube(int segments) {
  MeshData m;
  // Runs one step past the last side, repeating the first pair of vertices to close the seam: 4
  // sides take 10 vertices. Neighbouring sides share radial normals, so the light blends round the
  // tube.
  for (int i = 0; i <= segments; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 n{std::cos(a), 0.f, std::sin(a)};
    m.vertices.push_back({n * 0.5f - glm::vec3(0, 0.5f, 0), n, glm::vec3(1.f)});
    m.vertices.push_back({n * 0.5f + glm::vec3(0, 0.5f, 0), n, glm::vec3(1.f)});
  }
  for (int i = 0; i < segments; ++i) {
    // Even indices are the bottom ring and odd ones the top, so side i uses 2i to 2i + 3, wound to
    // face outwards.
    const auto b = static_cast<std::uint32_t>(2 * i);
    m.indices.insert(m.indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
  }
  return m;
}

Units makeUnits() {
  Units u;
  u.box = lw::mesh::box(glm::vec3(1.f));
  u.cyl8 = lw::mesh::cylinder(1.f, 1.f, 8);
  u.cyl16 = lw::mesh::cylinder(1.f, 1.f, 16);
  u.sphere = lw::mesh::sphere(1.f, 12, 8);
  u.ball = faceted(lw::mesh::sphere(1.f, 6, 4));
  u.trunk = tube(4);
  u.pole = tube(6);
  u.crown = icosahedron();
  u.cone = coneMesh(6);
  u.smallCone = coneMesh(5);
  // The order must match `lw::PartMesh`, which indexes this array. The cylinder is made here with
  // 6 sides; the others are the model parts' own meshes.
  u.carParts = {lw::partMesh(lw::PartMesh::Box), lw::mesh::cylinder(1.f, 1.f, 6), lw::partMesh(lw::PartMesh::Sphere),
                lw::partMesh(lw::PartMesh::Cabin), lw::partMesh(lw::PartMesh::CabinGlass)};
  return u;
}

}  // namespace

const Units& units() {
  // Built on the first call, and only once even if threads race to it; the reference stays valid
  // until the program ends.
  static const Units u = makeUnits();
  return u;
}

glm::mat4 placed(glm::vec3 p, float yaw, glm::vec3 scale) {
  // Applied right to left: scale, turn, move. With scale 2, a yaw of 90 degrees and p = (5, 0, 0),
  // the point (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then (5, 0, -2).
  return glm::scale(glm::rotate(glm::translate(glm::mat4(1.f), p), yaw, kUp), scale);
}

// The clamp keeps brightening in range: 0.8 times 1.5 stops at 1.
glm::vec3 shade(glm::vec3 c, float k) { return glm::clamp(c * k, 0.f, 1.f); }

MeshData faceted(const MeshData& src) {
  MeshData out;
  // Writing the test as `i + 2 < size` skips an incomplete last triple and also holds for an empty
  // mesh, where `size - 2` would wrap round.
  for (std::size_t i = 0; i + 2 < src.indices.size(); i += 3) {
    const auto& a = src.vertices[src.indices[i]];
    const auto& b = src.vertices[src.indices[i + 1]];
    const auto& c = src.vertices[src.indices[i + 2]];
    glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    const float len = glm::length(n);
    // A triangle without area has no normal, and dividing by its length would give NaNs.
    if (len < 1e-9f) continue;
    n /= len;
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.push_back({a.position, n, a.color});
    out.vertices.push_back({b.position, n, b.color});
    out.vertices.push_back({c.position, n, c.color});
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2});
  }
  return out;
}

void triangle(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward, glm::vec3 colour) {
  glm::vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  if (len < 1e-9f) return;
  n /= len;
  // Swapping b and c reverses the winding, and n is negated to match. For a = (0, 0, 0), b = (1,
  // 0, 0), c = (0, 0, 1) the cross product points down, so an upward `outward` triggers the swap.
  if (glm::dot(n, outward) < 0.f) {
    std::swap(b, c);
    n = -n;
  }
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  m.vertices.push_back({a, n, colour});
  m.vertices.push_back({b, n, colour});
  m.vertices.push_back({c, n, colour});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

void box(MeshData& m, glm::vec3 centre, glm::vec3 size, glm::vec3 colour, const glm::mat4& frame) {
  lw::mesh::append(m, units().box, glm::scale(glm::translate(frame, centre), size), colour);
}

void cylinder(MeshData& m, glm::vec3 base, float diameter, float height, glm::vec3 colour, const glm::mat4& frame) {
  // The unit cylinder is centred on its origin, so it is raised by half its height to stand on
  // `base`.
  lw::mesh::append(m, units().cyl16,
                   glm::scale(glm::translate(frame, base + glm::vec3(0, height * 0.5f, 0)), {diameter, height, diameter}),
                   colour);
}

void slab(MeshData& m, glm::vec2 lo, glm::vec2 hi, float y0, float y1, glm::vec3 top, glm::vec3 side) {
  // Drops blocks thinner than 0.1 mm and also those whose `lo` and `hi` are reversed.
  if (hi.x - lo.x < 1e-4f || hi.y - lo.y < 1e-4f) return;
  const glm::vec3 a{lo.x, y1, lo.y}, b{hi.x, y1, lo.y}, c{hi.x, y1, hi.y}, d{lo.x, y1, hi.y};
  lw::mesh::appendQuad(m, a, b, c, d, kUp, top);
  const glm::vec3 dy{0.f, y0 - y1, 0.f};
  lw::mesh::appendQuad(m, a, b, b + dy, a + dy, {0, 0, -1}, side);
  lw::mesh::appendQuad(m, d, c, c + dy, d + dy, {0, 0, 1}, side);
  lw::mesh::appendQuad(m, a, d, d + dy, a + dy, {-1, 0, 0}, side);
  lw::mesh::appendQuad(m, b, c, c + dy, b + dy, {1, 0, 0}, side);
}

void groundQuad(MeshData& m, glm::vec2 lo, glm::vec2 hi, float y, glm::vec3 colour) {
  lw::mesh::appendQuad(m, {lo.x, y, lo.y}, {hi.x, y, lo.y}, {hi.x, y, hi.y}, {lo.x, y, hi.y}, kUp, colour);
}

void groundStrip(MeshData& m, glm::vec3 centre, glm::vec3 along, float length, float width, glm::vec3 colour, float lift) {
  // `along` must be horizontal and of unit length, or the strip's length and width both scale with
  // it. The lift keeps the strip from flickering against the ground below.
  const glm::vec3 right{along.z, 0.f, -along.x};
  const glm::vec3 a = along * (length * 0.5f), b = right * (width * 0.5f), c = centre + kUp * lift;
  lw::mesh::appendQuad(m, c - a - b, c + a - b, c + a + b, c - a + b, kUp, colour);
}

}  // namespace kit
