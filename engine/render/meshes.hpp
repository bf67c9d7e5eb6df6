#pragma once
// Procedural geometry as MeshData: primitives for the MeshRenderer shapes and
// builders for road surfaces and their markings. Every triangle winds so that
// cross(b - a, c - a) points out of the surface, the way its normals point.
// Ground-level builders work on the XZ plane at the height of the points
// given; markings sit a little above the surface they are drawn on.
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/renderable.hpp"

namespace lw::mesh {

// Primitives, centred on the origin, vertex colour `color`.
MeshData box(glm::vec3 size, glm::vec3 color = glm::vec3(1.f));
// Along Y.
MeshData cylinder(float diameter, float height, int segments = 16, glm::vec3 color = glm::vec3(1.f));
MeshData sphere(float diameter, int segments = 16, int rings = 10, glm::vec3 color = glm::vec3(1.f));
// Along Y; height includes both caps (a height below the diameter gives a sphere).
MeshData capsule(float diameter, float height, int segments = 16, glm::vec3 color = glm::vec3(1.f));
// Facing +Y: width along X, length along Z.
MeshData plane(float width, float length, glm::vec3 color = glm::vec3(1.f));
// Round shapes of MeshRenderers are this many sides round: low-poly.
constexpr int kShapeSegments = 12;
// A MeshRenderer's shape at its size (Custom gives an empty mesh).
MeshData forShape(MeshShape shape, glm::vec3 size);

// Places vertices: positions by a transform, normals by its inverse
// transpose; a mirroring transform turns the winding round.
struct Placement {
  explicit Placement(const glm::mat4& transform);
  glm::vec3 position(glm::vec3 p) const { return glm::vec3(m * glm::vec4(p, 1.f)); }
  glm::vec3 normal(glm::vec3 n) const;
  glm::mat4 m;
  glm::mat3 normalMat;
  bool mirrored;
};

// Appends `src` moved by `transform` (normals by its inverse transpose, so
// mirroring transforms keep the winding right), vertex colours times `tint`.
void append(MeshData& dst, const MeshData& src, const glm::mat4& transform = glm::mat4(1.f),
            glm::vec3 tint = glm::vec3(1.f));
// A flat quad; the corners go round in either order, it faces `normal`.
void appendQuad(MeshData& dst, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 normal,
                glm::vec3 color);
// Marks the triangles added to `m` since `fromIndex` (its index count then)
// as drawn only near, or only far, in static batches.
void markNearOnly(MeshData& m, std::size_t fromIndex);
void markFarOnly(MeshData& m, std::size_t fromIndex);
// The indices of the near version: all but the far-only triangles.
std::vector<std::uint32_t> nearIndices(const MeshData& m);
// Axis-aligned bounds of the vertices (both zero for an empty mesh).
void bounds(const MeshData& m, glm::vec3& min, glm::vec3& max);

// Height of markings above the surface they lie on.
constexpr float kMarkingLift = 0.02f;

struct RoadStyle {
  float width = 7.f;  // asphalt, kerb to kerb
  int lanes = 2;
  // Lines between lanes are dashed, the edge lines solid.
  bool edgeLines = true;
  bool laneLines = true;
  float lineWidth = 0.15f;
  float edgeInset = 0.3f;  // edge line distance from the kerb
  float dashLength = 3.f;
  float gapLength = 3.f;
  float kerbWidth = 0.25f;  // 0: no kerbs
  float kerbHeight = 0.15f;
  float sidewalkWidth = 2.f;  // beyond the kerb, at kerb height; 0: none
  glm::vec3 asphalt{0.23f, 0.24f, 0.26f};
  glm::vec3 marking{0.93f, 0.93f, 0.9f};
  glm::vec3 kerb{0.62f, 0.62f, 0.6f};
  glm::vec3 sidewalk{0.72f, 0.71f, 0.68f};
};

// A road along a centreline of two or more points (joins are mitred), with
// kerbs, sidewalks, edge lines and dashed lane lines.
MeshData road(const std::vector<glm::vec3>& centreline, const RoadStyle& style = {});

// A strip of `width` centred `lateral` metres to the right of the line, lifted
// `lift` above it, from arc length `from` to `to` (clamped to the line).
void appendLineStrip(MeshData& dst, const std::vector<glm::vec3>& line, float lateral, float width, float from,
                     float to, float lift, glm::vec3 color);

struct ZebraStyle {
  float depth = 3.f;  // along the road
  float stripeWidth = 0.5f;
  float gap = 0.5f;
  glm::vec3 color{0.95f, 0.95f, 0.92f};
};

// Stripes across a road of `roadWidth`, centred on `centre`; `roadDirection`
// is the way traffic runs.
MeshData zebraCrossing(glm::vec3 centre, glm::vec3 roadDirection, float roadWidth, const ZebraStyle& style = {});

// A solid line across the road, `length` wide across it, `thickness` along it.
MeshData stopLine(glm::vec3 centre, glm::vec3 roadDirection, float length, float thickness = 0.4f,
                  glm::vec3 color = glm::vec3(0.95f, 0.95f, 0.92f));

// One parking bay: lines on both sides and at the far end, open at the
// entry. `heading` is the way a car faces once parked in it (towards the
// closed end).
MeshData parkingBay(glm::vec3 centre, glm::vec3 heading, float width, float length, float lineWidth = 0.12f,
                    glm::vec3 color = glm::vec3(0.95f, 0.95f, 0.92f));

// `count` bays side by side along `rowDirection` starting at `firstCentre`,
// sharing their side lines.
MeshData parkingRow(glm::vec3 firstCentre, glm::vec3 rowDirection, glm::vec3 heading, int count, float width,
                    float length, float lineWidth = 0.12f, glm::vec3 color = glm::vec3(0.95f, 0.95f, 0.92f));

}  // namespace lw::mesh
