/*
 * Generates meshes for simple solids, roads and painted ground markings, and merges meshes into
 * one another. Road parts start from a centreline, whose mitred side vectors and running lengths
 * place bands and strips beside it. Triangles of generated shapes pass through tri, which winds
 * them by their vertex normals, so a right normal matters more than the order of corners. Index
 * ranges marked as near or far only are kept in ascending order and move along when a mesh is
 * appended.
 */
#include "engine/render/meshes.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/math.hpp"

namespace lw::mesh {

namespace {

const glm::vec3 kUp{0.f, 1.f, 0.f};

std::uint32_t vertex(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec3 c) {
  m.vertices.push_back({p, n, c});
  return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A triangle wound to agree with its vertices' normals.
void tri(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const auto& va = m.vertices[a];
  const auto& vb = m.vertices[b];
  const auto& vc = m.vertices[c];
  const glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
  const glm::vec3 n = va.normal + vb.normal + vc.normal;
  // The summed normals decide which side is the front. A triangle of no area gives 0 here and is
  // still added.
  if (glm::dot(face, n) < 0.f) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// Adds [a, b) to ascending ranges, joining it to the last one it touches.
void addRange(std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, std::uint32_t a, std::uint32_t b) {
  if (a >= b) return;
  // Only an exact touch joins: [0, 6) followed by [6, 12) becomes [0, 12), while [9, 12) would
  // start a new range. Ranges must therefore arrive in ascending order.
  if (!ranges.empty() && ranges.back().second == a)
    ranges.back().second = b;
  else
    ranges.emplace_back(a, b);
}

// The corners must follow the outline, in either direction, since the quad is split along a to c.
void quadIdx(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  tri(m, a, b, c);
  tri(m, a, c, d);
}

// Right of a heading on the ground (forward +Z, right +X).
glm::vec3 rightOf(glm::vec3 dir) {
  glm::vec3 d{dir.x, 0.f, dir.z};
  const float len = glm::length(d);
  // A vertical or zero direction has no heading and counts as +Z, which gives +X as its right.
  d = len > 1e-6f ? d / len : glm::vec3(0, 0, 1);
  return glm::cross(kUp, d);
}

glm::vec3 flatDir(glm::vec3 dir) {
  glm::vec3 d{dir.x, 0.f, dir.z};
  const float len = glm::length(d);
  return len > 1e-6f ? d / len : glm::vec3(0, 0, 1);
}

// Side vectors at each point of a polyline, mitred so offsets keep their width.
std::vector<glm::vec3> mitredSides(const std::vector<glm::vec3>& pts) {
  // Needs at least two points, as the first side is taken from pts[1] - pts[0].
  const std::size_t n = pts.size();
  std::vector<glm::vec3> sides(n);
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 s0 = i > 0 ? rightOf(pts[i] - pts[i - 1]) : rightOf(pts[1] - pts[0]);
    const glm::vec3 s1 = i + 1 < n ? rightOf(pts[i + 1] - pts[i]) : s0;
    glm::vec3 m = s0 + s1;
    // When the line doubles back the two sides cancel out, and the incoming one is used.
    if (glm::length(m) < 1e-4f) m = s0;
    m = glm::normalize(m);
    // Lengthens the side so that offsets keep their distance from both segments. At a right angle
    // the dot product is 0.71 and the side becomes 1.41 long; the floor of 0.25 limits it to 4 on
    // hairpins.
    sides[i] = m / std::max(glm::dot(m, s0), 0.25f);
  }
  return sides;
}

// Distances include height, start at 0 and never fall, so the last one is the length of the whole
// line.
std::vector<float> arcLengths(const std::vector<glm::vec3>& pts) {
  std::vector<float> s(pts.size(), 0.f);
  for (std::size_t i = 1; i < pts.size(); ++i) s[i] = s[i - 1] + glm::length(pts[i] - pts[i - 1]);
  return s;
}

// A band along the line between two points of the cross-section, each given as
// (lateral offset, height). `nl`, `nu`: the normal as side and up parts.
void ribbon(MeshData& m, const std::vector<glm::vec3>& pts, const std::vector<glm::vec3>& sides, glm::vec2 a,
            glm::vec2 b, float nl, float nu, glm::vec3 color) {
  std::uint32_t prevA = 0, prevB = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The side is normalized first because a mitred one can be longer than 1 and would tilt a
    // slanted normal at corners.
    const glm::vec3 n = glm::normalize(glm::normalize(sides[i]) * nl + kUp * nu);
    const std::uint32_t ia = vertex(m, pts[i] + sides[i] * a.x + kUp * a.y, n, color);
    const std::uint32_t ib = vertex(m, pts[i] + sides[i] * b.x + kUp * b.y, n, color);
    // Each point adds a pair of vertices, joined to the pair before it; n points give 2(n - 1)
    // triangles. Vertices are not shared between bands, so the edges between them stay sharp in
    // the lighting.
    if (i > 0) quadIdx(m, prevA, prevB, ib, ia);
    prevA = ia;
    prevB = ib;
  }
}

// A rectangle on the ground: centre, two half extents along unit axes.
void groundRect(MeshData& m, glm::vec3 c, glm::vec3 u, float hu, glm::vec3 v, float hv, glm::vec3 color) {
  appendQuad(m, c - u * hu - v * hv, c + u * hu - v * hv, c + u * hu + v * hv, c - u * hu + v * hv, kUp, color);
}

}  // namespace

// Adds four vertices of its own with one normal, so the face is shaded flat even next to other
// faces.
void appendQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 normal,
                glm::vec3 color) {
  const std::uint32_t ia = vertex(m, a, normal, color);
  const std::uint32_t ib = vertex(m, b, normal, color);
  const std::uint32_t ic = vertex(m, c, normal, color);
  const std::uint32_t id = vertex(m, d, normal, color);
  quadIdx(m, ia, ib, ic, id);
}

MeshData box(glm::vec3 size, glm::vec3 color) {
  MeshData m;
  m.vertices.reserve(24);
  m.indices.reserve(36);
  const glm::vec3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sgn : {-1.f, 1.f}) {
      glm::vec3 n(0.f);
      n[axis] = sgn;
      // The other two axes span the face: for axis 1 (y) they are 2 and 0. Six faces of four
      // vertices and two triangles fill the 24 and 36 reserved above.
      const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
      glm::vec3 u(0.f), v(0.f);
      u[ua] = h[ua];
      v[va] = h[va];
      const glm::vec3 c = n * h[axis];
      appendQuad(m, c - u - v, c + u - v, c + u + v, c - u + v, n, color);
    }
  }
  return m;
}

MeshData cylinder(float diameter, float height, int segments, glm::vec3 color) {
  MeshData m;
  segments = std::max(segments, 3);
  const float r = diameter * 0.5f, hh = height * 0.5f;
  // The first column is repeated at the end, so the last side quad needs no wrap. Column i has its
  // bottom vertex at 2i and its top one at 2i + 1.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 n{std::cos(a), 0.f, std::sin(a)};
    vertex(m, n * r + glm::vec3(0, -hh, 0), n, color);
    vertex(m, n * r + glm::vec3(0, hh, 0), n, color);
  }
  for (int i = 0; i < segments; ++i) {
    const auto b = static_cast<std::uint32_t>(2 * i);
    quadIdx(m, b, b + 2, b + 3, b + 1);
  }
  // The caps get vertices of their own, since the wall's normals point sideways and would shade
  // them round.
  for (float sgn : {-1.f, 1.f}) {
    const glm::vec3 n{0.f, sgn, 0.f};
    const std::uint32_t centre = vertex(m, n * hh, n, color);
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i < segments; ++i) {
      const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
      vertex(m, glm::vec3(std::cos(a) * r, sgn * hh, std::sin(a) * r), n, color);
    }
    for (int i = 0; i < segments; ++i)
      tri(m, centre, first + static_cast<std::uint32_t>(i), first + static_cast<std::uint32_t>((i + 1) % segments));
  }
  return m;
}

namespace {
// Rows of a sphere from the top pole to the bottom; rows above the equator
// are raised by `halfBody`, the rest lowered (a capsule when it is > 0).
MeshData roundBody(float radius, float halfBody, int segments, int rings, glm::vec3 color) {
  MeshData m;
  segments = std::max(segments, 3);
  // Made even, and at least 2, so that one row falls exactly on the equator: 5 becomes 4 and 1
  // becomes 2.
  rings = std::max(rings / 2, 1) * 2;
  std::vector<std::pair<float, float>> rows;  // polar angle, vertical offset
  for (int i = 0; i <= rings; ++i) {
    const float phi = kPi * static_cast<float>(i) / static_cast<float>(rings);
    // The equator is written twice in a capsule, at the top and the bottom of the straight wall. A
    // sphere has one such row, as a second would only add quads of no height.
    if (i == rings / 2 && halfBody > 0.f) {
      rows.push_back({phi, halfBody});
      rows.push_back({phi, -halfBody});
    } else {
      rows.push_back({phi, i < rings / 2 ? halfBody : -halfBody});
    }
  }
  const auto cols = static_cast<std::uint32_t>(segments + 1);
  for (auto [phi, off] : rows) {
    for (int j = 0; j <= segments; ++j) {
      const float theta = 2.f * kPi * static_cast<float>(j) / static_cast<float>(segments);
      // The unit direction serves as the normal and, scaled by the radius, as the position before
      // the row is moved up or down.
      const glm::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      vertex(m, n * radius + glm::vec3(0, off, 0), n, color);
    }
  }
  for (std::uint32_t r = 0; r + 1 < rows.size(); ++r) {
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
      // Here a and b lie on this row, d and c below them on the next. In the first row a and b are
      // both the pole, in the last c and d are, so one triangle is enough there.
      const std::uint32_t a = r * cols + j, b = a + 1, c = a + cols + 1, d = a + cols;
      // Skip the slivers at the poles.
      if (r == 0)
        tri(m, a, c, d);
      else if (r + 2 == rows.size())
        tri(m, a, b, d);
      else
        quadIdx(m, a, b, c, d);
    }
  }
  return m;
}
}  // namespace

MeshData sphere(float diameter, int segments, int rings, glm::vec3 color) {
  return roundBody(diameter * 0.5f, 0.f, segments, rings, color);
}

MeshData capsule(float diameter, float height, int segments, glm::vec3 color) {
  const float r = diameter * 0.5f;
  // The height includes both round ends: diameter 0.5 and height 2 leave 0.75 of wall on each side
  // of the middle. A height no greater than the diameter gives a plain sphere.
  return roundBody(r, std::max(0.f, height * 0.5f - r), segments, 10, color);
}

MeshData plane(float width, float length, glm::vec3 color) {
  MeshData m;
  const float hw = width * 0.5f, hl = length * 0.5f;
  appendQuad(m, {-hw, 0, -hl}, {hw, 0, -hl}, {hw, 0, hl}, {-hw, 0, hl}, kUp, color);
  return m;
}

// Each shape reads only some parts of size: round ones take x as the diameter and ignore z, a
// sphere also ignores y, and a plane uses x and z. A custom shape has nothing to build from and
// gives an empty mesh.
MeshData forShape(MeshShape shape, glm::vec3 size) {
  switch (shape) {
    case MeshShape::Box:
      return box(size);
    case MeshShape::Cylinder:
      return cylinder(size.x, size.y, kShapeSegments);
    case MeshShape::Sphere:
      return sphere(size.x, kShapeSegments, 8);
    case MeshShape::Capsule:
      return capsule(size.x, size.y, kShapeSegments);
    case MeshShape::Plane:
      return plane(size.x, size.z);
    case MeshShape::Custom:
      break;
  }
  return {};
}

// Normals go through the inverse transpose so that they stay perpendicular under uneven scaling;
// the transform must be invertible for that. A negative determinant means it mirrors.
Placement::Placement(const glm::mat4& transform)
    : m(transform),
      normalMat(glm::transpose(glm::inverse(glm::mat3(transform)))),
      mirrored(glm::determinant(glm::mat3(transform)) < 0.f) {}

glm::vec3 Placement::normal(glm::vec3 n) const {
  const glm::vec3 out = normalMat * n;
  const float len = glm::length(out);
  // If the transformed normal all but vanishes, the original is kept rather than dividing by
  // almost nothing.
  return len > 1e-12f ? out / len : n;
}

void append(MeshData& dst, const MeshData& src, const glm::mat4& transform, glm::vec3 tint) {
  const Placement place(transform);
  const auto base = static_cast<std::uint32_t>(dst.vertices.size());
  // Room grows geometrically: meshes are built from many small appends.
  auto room = [](auto& v, std::size_t more) {
    // With 90 of 100 places used and 20 more to come, this reserves 200, not 110, so the next
    // small appends don't move the data again.
    if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, v.capacity() * 2));
  };
  room(dst.vertices, src.vertices.size());
  for (const MeshVertex& v : src.vertices)
    dst.vertices.push_back({place.position(v.position), place.normal(v.normal), v.color * tint});
  room(dst.indices, src.indices.size());
  for (std::size_t i = 0; i + 2 < src.indices.size(); i += 3) {
    const std::uint32_t a = base + src.indices[i], b = base + src.indices[i + 1], c = base + src.indices[i + 2];
    // Mirroring turns triangles inside out; swapping two corners turns them back.
    if (place.mirrored)
      dst.indices.insert(dst.indices.end(), {a, c, b});
    else
      dst.indices.insert(dst.indices.end(), {a, b, c});
  }
  // The source indices are in place by now, so subtracting their count finds where they begin.
  // This holds when they form whole triangles. The source ranges are shifted by that start and may
  // join the last range of dst.
  const auto first = static_cast<std::uint32_t>(dst.indices.size() - src.indices.size());
  for (auto [ranges, from] : {std::pair{&dst.nearOnly, &src.nearOnly}, std::pair{&dst.farOnly, &src.farOnly}})
    for (const auto& [a, b] : *from) addRange(*ranges, first + a, first + b);
  ++dst.revision;
}

// Marks what was added since fromIndex, so note the index count before adding the detail and call
// this right after. If nothing was added, nothing is marked.
void markNearOnly(MeshData& m, std::size_t fromIndex) {
  addRange(m.nearOnly, static_cast<std::uint32_t>(fromIndex), static_cast<std::uint32_t>(m.indices.size()));
}

void markFarOnly(MeshData& m, std::size_t fromIndex) {
  addRange(m.farOnly, static_cast<std::uint32_t>(fromIndex), static_cast<std::uint32_t>(m.indices.size()));
}

// Copies everything outside the far-only ranges. With 12 indices and a range [3, 6) it takes [0,
// 3) and then [6, 12). Near-only parts are kept.
std::vector<std::uint32_t> nearIndices(const MeshData& m) {
  std::vector<std::uint32_t> out;
  out.reserve(m.indices.size());
  std::uint32_t from = 0;
  for (const auto& [a, b] : m.farOnly) {
    out.insert(out.end(), m.indices.begin() + std::min<std::size_t>(from, m.indices.size()),
               m.indices.begin() + std::min<std::size_t>(std::max(a, from), m.indices.size()));
    // Never steps back, so overlapping ranges do not bring skipped indices in again; the limits
    // above stop a range from reading past the end.
    from = std::max(from, b);
  }
  if (from < m.indices.size()) out.insert(out.end(), m.indices.begin() + from, m.indices.end());
  return out;
}

void bounds(const MeshData& m, glm::vec3& min, glm::vec3& max) {
  // An empty mesh gives a box of no size at the origin.
  if (m.vertices.empty()) {
    min = max = glm::vec3(0.f);
    return;
  }
  min = max = m.vertices.front().position;
  for (const MeshVertex& v : m.vertices) {
    min = glm::min(min, v.position);
    max = glm::max(max, v.position);
  }
}

void appendLineStrip(MeshData& dst, const std::vector<glm::vec3>& line, float lateral, float width, float from,
                     float to, float lift, glm::vec3 color) {
  if (line.size() < 2) return;
  const std::vector<float> s = arcLengths(line);
  const std::vector<glm::vec3> sides = mitredSides(line);
  // The distances are cut to the line, and a piece shorter than 1e-4 adds nothing.
  from = std::max(from, 0.f);
  to = std::min(to, s.back());
  if (to - from < 1e-4f) return;
  // Samples: the ends of the strip and every corner of the line between them.
  std::vector<std::pair<glm::vec3, glm::vec3>> samples;  // point, side
  // Finds the segment holding distance t. With lengths 0, 10, 30 and t = 15 it stops at i = 1 with
  // f = 0.25. The search ends at the last segment, so i + 1 stays valid, and the minimum length
  // guards against repeated points.
  auto at = [&](float t) {
    std::size_t i = 0;
    while (i + 2 < line.size() && s[i + 1] < t) ++i;
    const float segLen = std::max(s[i + 1] - s[i], 1e-6f);
    const float f = std::clamp((t - s[i]) / segLen, 0.f, 1.f);
    const glm::vec3 p = glm::mix(line[i], line[i + 1], f);
    // Inside a segment the plain right vector squares off the end of the strip. Exactly on a point
    // the mitred side is used instead, so pieces that meet there share an edge.
    glm::vec3 side = rightOf(line[i + 1] - line[i]);
    if (f <= 0.f) side = sides[i];
    if (f >= 1.f) side = sides[i + 1];
    return std::make_pair(p, side);
  };
  samples.push_back(at(from));
  // Strict comparisons leave out corners that the two end samples already cover.
  for (std::size_t i = 1; i + 1 < line.size(); ++i)
    if (s[i] > from && s[i] < to) samples.push_back({line[i], sides[i]});
  samples.push_back(at(to));
  const float hw = width * 0.5f;
  std::uint32_t pa = 0, pb = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto [p, side] = samples[i];
    const std::uint32_t a = vertex(dst, p + side * (lateral - hw) + kUp * lift, kUp, color);
    const std::uint32_t b = vertex(dst, p + side * (lateral + hw) + kUp * lift, kUp, color);
    if (i > 0) quadIdx(dst, pa, pb, b, a);
    pa = a;
    pb = b;
  }
}

MeshData road(const std::vector<glm::vec3>& centreline, const RoadStyle& st) {
  MeshData m;
  if (centreline.size() < 2) return m;
  const std::vector<glm::vec3> sides = mitredSides(centreline);
  const std::vector<float> s = arcLengths(centreline);
  const float length = s.back();
  const float hw = st.width * 0.5f;
  ribbon(m, centreline, sides, {-hw, 0.f}, {hw, 0.f}, 0.f, 1.f, st.asphalt);

  // Without a kerb the pavement lies level with the road and needs no outer wall.
  const float kh = st.kerbWidth > 0.f ? st.kerbHeight : 0.f;
  for (float sgn : {-1.f, 1.f}) {
    // Tracks how far this side has been built. Width 6, kerb 0.2 and sidewalk 2 move it from 3 to
    // 3.2 and then 5.2.
    float outer = hw;
    if (st.kerbWidth > 0.f) {
      // The kerb's upright face looks back at the road, hence -sgn; the outer wall further down
      // uses sgn to look away from it.
      ribbon(m, centreline, sides, {sgn * hw, 0.f}, {sgn * hw, kh}, -sgn, 0.f, st.kerb);
      ribbon(m, centreline, sides, {sgn * hw, kh}, {sgn * (hw + st.kerbWidth), kh}, 0.f, 1.f, st.kerb);
      outer += st.kerbWidth;
    }
    if (st.sidewalkWidth > 0.f) {
      ribbon(m, centreline, sides, {sgn * outer, kh}, {sgn * (outer + st.sidewalkWidth), kh}, 0.f, 1.f,
             st.sidewalk);
      outer += st.sidewalkWidth;
    }
    if (kh > 0.f) {
      ribbon(m, centreline, sides, {sgn * outer, kh}, {sgn * outer, 0.f}, sgn, 0.f,
             st.sidewalkWidth > 0.f ? st.sidewalk : st.kerb);
      // End caps of the raised part.
      for (std::size_t end : {std::size_t{0}, centreline.size() - 1}) {
        const glm::vec3 p = centreline[end];
        const glm::vec3 side = sides[end];
        // Points out of the road at either end, so the caps face away from the raised part they
        // close.
        const glm::vec3 along = end == 0 ? -flatDir(centreline[1] - centreline[0])
                                         : flatDir(centreline[end] - centreline[end - 1]);
        appendQuad(m, p + side * (sgn * hw), p + side * (sgn * outer), p + side * (sgn * outer) + kUp * kh,
                   p + side * (sgn * hw) + kUp * kh, along, st.kerb);
      }
    }
  }

  const float lw = st.lineWidth;
  // The inset is measured from the road's edge to the near edge of the line, so half the line
  // width is added to find its middle.
  if (st.edgeLines) {
    for (float sgn : {-1.f, 1.f})
      appendLineStrip(m, centreline, sgn * (hw - st.edgeInset - lw * 0.5f), lw, 0.f, length, kMarkingLift,
                      st.marking);
  }
  if (st.laneLines && st.lanes > 1) {
    const float laneW = st.width / static_cast<float>(st.lanes);
    // The minimum keeps the dash loop moving when dash and gap are both 0. With dash 3 and gap 6
    // the dashes start at 3 and 12, half a gap in and then one period apart; the last is cut at
    // the road's end.
    const float period = std::max(st.dashLength + st.gapLength, 0.1f);
    for (int k = 1; k < st.lanes; ++k) {
      // Lines stand between lanes only: three lanes on a width of 9 give -1.5 and 1.5.
      const float lateral = -hw + laneW * static_cast<float>(k);
      for (float t = st.gapLength * 0.5f; t < length; t += period)
        appendLineStrip(m, centreline, lateral, lw, t, std::min(t + st.dashLength, length), kMarkingLift,
                        st.marking);
    }
  }
  m.revision = 1;
  return m;
}

MeshData zebraCrossing(glm::vec3 centre, glm::vec3 roadDirection, float roadWidth, const ZebraStyle& st) {
  MeshData m;
  const glm::vec3 d = flatDir(roadDirection);
  const glm::vec3 r = rightOf(d);
  const float pitch = st.stripeWidth + st.gap;
  // The last stripe needs no gap after it, so one gap is added to the width before dividing. Road
  // 7, stripe 0.5 and gap 0.5 give 7 stripes, 6.5 wide in all. One stripe is drawn even on a
  // narrower road.
  const int count = std::max(1, static_cast<int>((roadWidth + st.gap) / pitch));
  const float total = static_cast<float>(count) * st.stripeWidth + static_cast<float>(count - 1) * st.gap;
  const glm::vec3 c = centre + kUp * kMarkingLift;
  for (int i = 0; i < count; ++i) {
    // Centres the group on the road: in that example the stripes run from -3 to 3.
    const float lateral = -total * 0.5f + static_cast<float>(i) * pitch + st.stripeWidth * 0.5f;
    groundRect(m, c + r * lateral, r, st.stripeWidth * 0.5f, d, st.depth * 0.5f, st.color);
  }
  m.revision = 1;
  return m;
}

// Length runs across the road and thickness along it.
MeshData stopLine(glm::vec3 centre, glm::vec3 roadDirection, float length, float thickness, glm::vec3 color) {
  MeshData m;
  const glm::vec3 d = flatDir(roadDirection);
  groundRect(m, centre + kUp * kMarkingLift, rightOf(d), length * 0.5f, d, thickness * 0.5f, color);
  m.revision = 1;
  return m;
}

MeshData parkingBay(glm::vec3 centre, glm::vec3 heading, float width, float length, float lineWidth,
                    glm::vec3 color) {
  MeshData m;
  const glm::vec3 h = flatDir(heading);
  const glm::vec3 r = rightOf(h);
  const glm::vec3 c = centre + kUp * kMarkingLift;
  const float hl = lineWidth * 0.5f;
  // Side lines are centred on the bay's edges, so bays placed one width apart share a line.
  for (float sgn : {-1.f, 1.f}) groundRect(m, c + r * (sgn * width * 0.5f), r, hl, h, length * 0.5f, color);
  // Closes the end the heading points to and leaves the other open. Its outer edge lies flush with
  // the bay's length, and the extra half line width on each side fills the corners.
  groundRect(m, c + h * (length * 0.5f - hl), r, width * 0.5f + hl, h, hl, color);
  m.revision = 1;
  return m;
}

MeshData parkingRow(glm::vec3 firstCentre, glm::vec3 rowDirection, glm::vec3 heading, int count, float width,
                    float length, float lineWidth, glm::vec3 color) {
  MeshData m;
  if (count <= 0) return m;
  const glm::vec3 h = flatDir(heading);
  const glm::vec3 row = flatDir(rowDirection);
  const glm::vec3 r = rightOf(h);
  const glm::vec3 c = firstCentre + kUp * kMarkingLift;
  const float hl = lineWidth * 0.5f;
  // A row of count bays has count + 1 dividers. Three bays 2.5 wide put them at -1.25, 1.25, 3.75
  // and 6.25 from the first centre.
  for (int i = 0; i <= count; ++i)
    groundRect(m, c + row * (width * (static_cast<float>(i) - 0.5f)), r, hl, h, length * 0.5f, color);
  for (int i = 0; i < count; ++i)
    groundRect(m, c + row * (width * static_cast<float>(i)) + h * (length * 0.5f - hl), r, width * 0.5f + hl, h, hl,
               color);
  m.revision = 1;
  return m;
}

}  // namespace lw::mesh
