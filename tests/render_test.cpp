// Renderer pieces that need no GPU: procedural meshes, static batching,
// blending between physics steps, car and figure models, the benchmark line
// and PNG writing. The GL tests at the end skip when no context can be made.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/physics/rigidbody.hpp"
#include "engine/platform/window_app.hpp"
#include "engine/render/batching.hpp"
#include "engine/render/frame_stats.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/models.hpp"
#include "engine/render/render_state.hpp"
#include "engine/render/renderable.hpp"
#include "engine/render/screenshot.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "tests/test_support.hpp"

namespace {

using lw::MeshData;
namespace mesh = lw::mesh;

// Every triangle must wind the way its normals point, or culling eats it.
void expectWellFormed(const MeshData& m, const std::string& what) {
  // A failed ASSERT returns from this helper only, so the caller goes on to its next mesh. These
  // three checks come first because the loops below read three indices at a time and look vertices
  // up without a bounds check.
  ASSERT_FALSE(m.indices.empty()) << what;
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << what;
  int bad = 0;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const auto& a = m.vertices[m.indices[t]];
    const auto& b = m.vertices[m.indices[t + 1]];
    const auto& c = m.vertices[m.indices[t + 2]];
    // The cross product points to the side from which a, b and c run counter-clockwise. Its length
    // is twice the triangle's area, which is why a tiny length marks a sliver.
    const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::length(face) < 1e-9f) continue;  // degenerate slivers carry no winding
    // The three normals are summed so that a curved surface is judged by its average direction. A
    // zero dot product also counts as bad, since such normals lie in the triangle's own plane.
    if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.f) ++bad;
  }
  EXPECT_EQ(bad, 0) << what << ": triangles wound against their normals";
  for (const auto& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-3f) << what;
}

// Returns full extents along the axes, not half extents, so the results can be compared directly
// with the sizes handed to the builders.
glm::vec3 boundsSize(const MeshData& m) {
  glm::vec3 lo, hi;
  mesh::bounds(m, lo, hi);
  return hi - lo;
}

TEST(Meshes, EveryBuilderWindsOutward) {
  // The second leg turns 45 degrees from the first, so the road's joint is checked for winding as
  // well as its straight stretches.
  const std::vector<glm::vec3> bend{{0, 0, 0}, {0, 0, 20}, {15, 0, 35}};
  const std::vector<std::pair<std::string, MeshData>> cases = {
      {"box", mesh::box({1, 2, 3})},
      {"cylinder", mesh::cylinder(1.f, 2.f)},
      {"sphere", mesh::sphere(1.f)},
      {"capsule", mesh::capsule(1.f, 3.f)},
      {"plane", mesh::plane(4.f, 2.f)},
      {"road", mesh::road(bend)},
      {"zebra", mesh::zebraCrossing({0, 0, 0}, {1, 0, 1}, 7.f)},
      {"stop line", mesh::stopLine({0, 0, 0}, {0, 0, 1}, 3.f)},
      {"parking bay", mesh::parkingBay({0, 0, 0}, {1, 0, 0}, 2.5f, 5.f)},
      {"parking row", mesh::parkingRow({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 3, 2.5f, 5.f)},
      {"car cabin", lw::partMesh(lw::PartMesh::Cabin)},
      {"car windows", lw::partMesh(lw::PartMesh::CabinGlass)},
  };
  for (const auto& [name, m] : cases) expectWellFormed(m, name);
}

TEST(Meshes, PrimitivesHaveTheSizeAsked) {
  // `expected` is kept apart from `size` because a shape may not honour the request: a capsule 2
  // wide and 1 high comes out 2 high, as its two round caps alone need that much.
  struct Case {
    lw::MeshShape shape;
    glm::vec3 size, expected;
  };
  const Case cases[] = {
      {lw::MeshShape::Box, {1, 2, 3}, {1, 2, 3}},
      {lw::MeshShape::Cylinder, {0.5f, 4, 0.5f}, {0.5f, 4, 0.5f}},
      {lw::MeshShape::Sphere, glm::vec3(2.f), glm::vec3(2.f)},
      {lw::MeshShape::Capsule, {1, 3, 1}, {1, 3, 1}},  // the caps are inside the height
      {lw::MeshShape::Capsule, {2, 1, 2}, {2, 2, 2}},  // too short: a sphere
      {lw::MeshShape::Plane, {4, 0, 6}, {4, 0, 6}},
  };
  for (const Case& c : cases) {
    const glm::vec3 got = boundsSize(mesh::forShape(c.shape, c.size));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-4f) << static_cast<int>(c.shape) << " axis " << k;
  }
  // Custom has no procedural shape behind it, so the result is an empty mesh and not some default
  // box.
  EXPECT_TRUE(mesh::forShape(lw::MeshShape::Custom, glm::vec3(1.f)).vertices.empty());
}

TEST(Meshes, AppendKeepsWindingUnderMirroring) {
  MeshData m;
  // A negative scale on one axis turns the triangles inside out, so append has to reverse their
  // winding. The uneven scale also stretches normals, and expectWellFormed fails unless they come
  // back to unit length. The last argument tints the vertices, here halving red.
  mesh::append(m, mesh::box({1, 1, 1}), glm::scale(glm::mat4(1.f), {-2.f, 1.f, 1.f}), {0.5f, 1.f, 1.f});
  expectWellFormed(m, "mirrored box");
  EXPECT_NEAR(boundsSize(m).x, 2.f, 1e-5f);
  EXPECT_FLOAT_EQ(m.vertices.front().color.r, 0.5f);
}

struct RoadFixture : ::testing::Test {
  mesh::RoadStyle style;
  // Must equal the y of the points in `straight`, because the tests measure vertex heights from
  // it.
  float surfaceY = 0.5f;
  std::vector<glm::vec3> straight{{0, 0.5f, 0}, {0, 0.5f, 60}};
};

TEST_F(RoadFixture, SurfaceKerbsAndMarkingsSitAtTheirHeights) {
  const MeshData m = mesh::road(straight, style);
  int markings = 0, kerbTops = 0;
  // Each vertex has to lie on one of three levels above the surface: 0, the marking lift or the
  // kerb height. The two counters make sure that the raised levels really occur, since the level
  // check alone would pass on a bare strip of asphalt.
  for (const auto& v : m.vertices) {
    const float y = v.position.y - surfaceY;
    const bool onAsphalt = std::abs(v.position.x) <= style.width * 0.5f + 1e-4f;
    if (std::abs(y - mesh::kMarkingLift) < 1e-5f) {
      ++markings;
      EXPECT_TRUE(onAsphalt) << "marking off the road at x " << v.position.x;
    }
    if (std::abs(y - style.kerbHeight) < 1e-5f) ++kerbTops;
    EXPECT_TRUE(std::abs(y) < 1e-5f || std::abs(y - mesh::kMarkingLift) < 1e-5f || std::abs(y - style.kerbHeight) < 1e-5f)
        << "vertex at height " << y;
  }
  EXPECT_GT(markings, 0);
  EXPECT_GT(kerbTops, 0);
  const glm::vec3 size = boundsSize(m);
  // A kerb and a sidewalk lie on both sides of the asphalt, hence the factor of two.
  EXPECT_NEAR(size.x, style.width + 2.f * (style.kerbWidth + style.sidewalkWidth), 1e-4f);
  EXPECT_NEAR(size.z, 60.f, 1e-4f);
}

TEST_F(RoadFixture, LaneLineIsDashedAndEdgeLinesSolid) {
  // Without kerbs and sidewalks only the asphalt and its markings are left, so the index list can
  // be walked below one quad, or six indices, at a time.
  style.kerbWidth = 0.f;
  style.sidewalkWidth = 0.f;
  const MeshData m = mesh::road(straight, style);
  // Marking quads near the centre are dashes: one per period.
  int centreQuads = 0;
  for (std::size_t t = 0; t < m.indices.size(); t += 6) {
    // One corner is enough to place a quad: the height tells markings from asphalt, and the half
    // metre around x = 0 keeps the edge lines out of the count.
    const glm::vec3 p = m.vertices[m.indices[t]].position;
    if (std::abs(p.y - surfaceY - mesh::kMarkingLift) < 1e-5f && std::abs(p.x) < 0.5f) ++centreQuads;
  }
  EXPECT_EQ(centreQuads, 10);  // 60 m at 3 m dash + 3 m gap
  // The edge lines run the whole length.
  float edgeMin = 1e9f, edgeMax = -1e9f;
  // Looks at the +X edge line only. The limits start out crossed, so if no vertex matched, both
  // checks after the loop would fail.
  for (const auto& v : m.vertices)
    if (std::abs(v.position.y - surfaceY - mesh::kMarkingLift) < 1e-5f && v.position.x > 2.5f) {
      edgeMin = std::min(edgeMin, v.position.z);
      edgeMax = std::max(edgeMax, v.position.z);
    }
  EXPECT_NEAR(edgeMin, 0.f, 1e-4f);
  EXPECT_NEAR(edgeMax, 60.f, 1e-4f);
}

TEST_F(RoadFixture, BendKeepsItsWidth) {
  style.kerbWidth = 0.f;
  style.sidewalkWidth = 0.f;
  style.edgeLines = style.laneLines = false;
  // A right angle at (0, 20) in x and z. With half width h the mitred corner has its inner vertex
  // at (h, 20 - h) and its outer one at (-h, 20 + h), so both lie exactly h from both legs.
  const std::vector<glm::vec3> bend{{0, 0, 0}, {0, 0, 20}, {20, 0, 20}};
  const MeshData m = mesh::road(bend, style);
  // Edge vertices lie half a width from the line of their leg (x = 0 or
  // z = 20); at the corner, mitred, from both.
  const float hw = style.width * 0.5f;
  int corner = 0;
  for (const auto& v : m.vertices) {
    const float d1 = std::abs(v.position.x), d2 = std::abs(v.position.z - 20.f);
    // The extra metre lets a badly placed corner vertex into this branch, where it fails the
    // distance checks. The ends of the road stay out because they are 20 m from the other leg.
    if (d1 < hw + 1.f && d2 < hw + 1.f) {
      ++corner;
      EXPECT_NEAR(d1, hw, 1e-3f);
      EXPECT_NEAR(d2, hw, 1e-3f);
    } else {
      // The nearer leg is the one the vertex belongs to. At the start, for example, d1 is half the
      // width and d2 is 20.
      EXPECT_NEAR(std::min(d1, d2), hw, 1e-3f);
    }
  }
  // One vertex on each side of the road; a joint built from two separate leg ends would give more.
  EXPECT_EQ(corner, 2);
}

TEST(Meshes, ZebraStripesLieAcrossTheRoad) {
  const MeshData m = mesh::zebraCrossing({10, 0, 5}, {1, 0, 0}, 7.f);
  EXPECT_EQ(m.indices.size() / 6, 7u);  // 0.5 m stripes, 0.5 m gaps
  const glm::vec3 size = boundsSize(m);
  EXPECT_NEAR(size.x, 3.f, 1e-4f);  // depth along the road
  // Seven stripes with six gaps between them span 7 * 0.5 + 6 * 0.5 = 6.5 m, so the pattern stays
  // inside the 7 m road and ends in a stripe at both sides.
  EXPECT_LE(size.z, 7.f);
  EXPECT_GT(size.z, 6.f);
}

TEST(Meshes, ParkingBayIsOpenAtTheEntry) {
  const float width = 2.5f, length = 5.f, line = 0.12f;
  const MeshData m = mesh::parkingBay({0, 0, 0}, {0, 0, 1}, width, length, line);
  for (const auto& v : m.vertices) {
    // Near the entry (-Z) only the side lines have points.
    if (v.position.z < -length * 0.5f + 0.5f) {
      // A side line is centred on the bay's edge at 1.25 and reaches in to 1.19, clear of the
      // limit of 1.13. An end line across the entry would have to cross the middle, but only its
      // corners are vertices, so the test watches for points inside the side lines.
      EXPECT_GT(std::abs(v.position.x), width * 0.5f - line) << v.position.z;
    }
  }
  const glm::vec3 size = boundsSize(m);
  // Half a line sticks out on each side, giving 2.5 + 0.12 = 2.62. The end line adds nothing to
  // the length, so it lies within the bay.
  EXPECT_NEAR(size.x, width + line, 1e-4f);
  EXPECT_NEAR(size.z, length, 1e-4f);
}

TEST(Meshes, ParkingRowSharesSideLines) {
  const MeshData one = mesh::parkingBay({0, 0, 0}, {0, 0, 1}, 2.5f, 5.f);
  const MeshData row = mesh::parkingRow({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 4, 2.5f, 5.f);
  // Four bays: five side lines and four end lines, not four whole bays.
  EXPECT_EQ(row.indices.size() / 6, 9u);
  EXPECT_EQ(one.indices.size() / 6, 3u);
  // Neighbouring bays share a line centred on their common edge, so only the outer halves of the
  // first and last lines add to the four widths: 10.12 in all.
  EXPECT_NEAR(boundsSize(row).x, 4 * 2.5f + 0.12f, 1e-4f);
}

// A scene with a few renderers, for the batcher.
struct BatchFixture : ::testing::Test {
  test::SceneFixture f;
  // Both point at components that live in the scene of `f`. They are set in SetUp and let a test
  // change one source and see what the batcher makes of it.
  lw::MeshRenderer* red = nullptr;
  lw::MeshRenderer* blue = nullptr;

  lw::MeshRenderer& add(lw::Scene& s, const char* name, glm::vec3 pos, glm::vec4 color, bool isStatic) {
    auto& o = s.create(name);
    o.setPosition(pos);
    auto& r = o.add<lw::MeshRenderer>();
    r.material.color = color;
    r.isStatic = isStatic;
    return r;
  }
  // Only Red and Blue qualify for batching. Moving is not static and Glass has an alpha of 0.5,
  // and each is there to show that its one difference keeps it out.
  void SetUp() override {
    f.start([this](lw::Scene& s) {
      red = &add(s, "Red", {0, 0, 0}, {1, 0, 0, 1}, true);
      blue = &add(s, "Blue", {3, 0, 0}, {0, 0, 1, 1}, true);
      add(s, "Moving", {6, 0, 0}, {0, 1, 0, 1}, false);
      add(s, "Glass", {9, 0, 0}, {1, 1, 1, 0.5f}, true);
    });
  }
  // Adds up all batches, so the total does not depend on how the batcher divided the renderers.
  std::size_t vertexCount(const lw::StaticBatcher& b) {
    std::size_t n = 0;
    for (const auto& batch : b.batches()) n += batch.vertices.size();
    return n;
  }
};

TEST_F(BatchFixture, MergesOpaqueStaticsWithTheirColoursBaked) {
  lw::StaticBatcher b;
  // The return value tells whether anything was rebuilt, so the first call on a fresh batcher has
  // to report true.
  ASSERT_TRUE(b.update(*f.scene));
  EXPECT_EQ(b.rendererCount(), 2u);
  ASSERT_EQ(b.batches().size(), 1u);
  EXPECT_EQ(vertexCount(b), 48u);  // two boxes; the moving and see-through ones stay out
  int reds = 0, blues = 0;
  for (const auto& v : b.batches()[0].vertices) {
    if (v.color == glm::vec3(1, 0, 0)) ++reds;
    if (v.color == glm::vec3(0, 0, 1)) {
      ++blues;
      // The unit box is centred at x = 3, so its baked vertices lie at 2.5 and 3.5. Vertices left
      // in object space would lie at -0.5 and 0.5.
      EXPECT_NEAR(v.position.x, 3.f, 0.5f + 1e-5f);  // placed in world space
    }
  }
  // A box has 24 vertices, not 8: each of its six faces needs four of its own, because corners
  // that meet there have different normals.
  EXPECT_EQ(reds, 24);
  EXPECT_EQ(blues, 24);
}

TEST_F(BatchFixture, RebuildsOnlyWhenStaticsChange) {
  lw::StaticBatcher b;
  ASSERT_TRUE(b.update(*f.scene));
  EXPECT_FALSE(b.update(*f.scene));
  // The cases run in order on one scene and build on each other: "switched on" undoes "switched
  // off", and "disabled" starts from two renderers again. Reordering them changes the expected
  // counts.
  const struct {
    const char* what;
    std::function<void()> change;
    std::size_t renderers;
  } cases[] = {
      {"moved", [&] { blue->gameObject().setPosition({4, 0, 0}); }, 2},
      {"recoloured", [&] { red->material.color = {1, 1, 0, 1}; }, 2},
      {"switched off", [&] { blue->gameObject().setActive(false); }, 1},
      {"switched on", [&] { blue->gameObject().setActive(true); }, 2},
      {"disabled", [&] { red->setEnabled(false); }, 1},
  };
  for (const auto& c : cases) {
    c.change();
    // Read after the change and before update, which shows that update alone moves the generation
    // on, and by exactly one per rebuild.
    const auto gen = b.generation();
    EXPECT_TRUE(b.update(*f.scene)) << c.what;
    EXPECT_EQ(b.generation(), gen + 1) << c.what;
    EXPECT_EQ(b.rendererCount(), c.renderers) << c.what;
    // The rebuild has to remember the new state, or an unchanged scene would be rebuilt on each
    // call.
    EXPECT_FALSE(b.update(*f.scene)) << c.what << ", then unchanged";
  }
}

TEST_F(BatchFixture, SplitsByShadowsAndSizeAndBakesLight) {
  blue->castShadows = false;
  red->material.unlit = true;
  // The ground is made by the same helper as the lamp and never has castShadows turned off, yet
  // its batch must report no shadows. The batcher decides that itself from the size of the mesh.
  auto& ground = add(*f.scene, "Ground", {0, 0, 0}, {0, 1, 0, 1}, true);
  ground.shape = lw::MeshShape::Plane;
  ground.size = {500, 0, 500};
  auto& lamp = add(*f.scene, "Lamp", {1, 0, 1}, {1, 1, 1, 1}, true);
  lamp.material.emissive = {0.5f, 0.4f, 0.f};
  lw::StaticBatcher b;
  b.update(*f.scene);
  int large = 0, shadowless = 0;
  for (const auto& batch : b.batches()) {
    if (batch.large) {
      ++large;
      EXPECT_EQ(batch.vertices.size(), 4u);  // only the ground plane
      EXPECT_FALSE(batch.castShadows) << "the ground layer stays out of the shadow map";
    }
    if (!batch.castShadows) ++shadowless;
    for (const auto& v : batch.vertices) {
      // Only Red, which is unlit, yields this emission. Its material colour moves into the
      // emissive channel and its base colour becomes black, so scene light has nothing to add to
      // it.
      if (v.emissive == glm::vec3(1, 0, 0)) {
        EXPECT_EQ(v.color, glm::vec3(0.f)) << "unlit takes no light";
      }
    }
  }
  EXPECT_EQ(large, 1);
  EXPECT_EQ(shadowless, 2);  // blue and the ground
  bool lampBaked = false;
  // The comparison is exact, so the lamp's emission has to reach the vertices unscaled and not
  // mixed with its white base colour.
  for (const auto& batch : b.batches())
    for (const auto& v : batch.vertices) lampBaked |= v.emissive == glm::vec3(0.5f, 0.4f, 0.f);
  EXPECT_TRUE(lampBaked);
}

// A triangle as its corners in world centimetres, sorted, so that batches
// can be compared with their sources whatever the order.
using Triangle = std::array<std::array<long, 3>, 3>;
// Rounding to whole centimetres absorbs float noise from placing the mesh: 1.2301 and 1.2299 both
// become 123. Sorting the corners also drops the winding, so triangles that differ only in
// direction compare equal.
Triangle corners(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  Triangle t;
  const glm::vec3 p[3] = {a, b, c};
  for (std::size_t k = 0; k < 3; ++k)
    t[k] = {std::lround(p[k].x * 100.f), std::lround(p[k].y * 100.f), std::lround(p[k].z * 100.f)};
  std::sort(t.begin(), t.end());
  return t;
}
// The list is sorted but keeps duplicates, so a triangle stored twice makes it differ from the
// source just as a lost one does. The offset stands for the object's position, as the mesh itself
// is in object space.
std::vector<Triangle> trianglesOf(const MeshData& m, glm::vec3 offset) {
  std::vector<Triangle> out;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
    out.push_back(corners(m.vertices[m.indices[i]].position + offset, m.vertices[m.indices[i + 1]].position + offset,
                          m.vertices[m.indices[i + 2]].position + offset));
  std::sort(out.begin(), out.end());
  return out;
}
// Batched vertices are already in world space, so no offset is applied here.
std::vector<Triangle> trianglesOf(const lw::StaticBatcher& b) {
  std::vector<Triangle> out;
  for (const auto& batch : b.batches())
    for (std::size_t i = 0; i + 2 < batch.indices.size(); i += 3)
      out.push_back(corners(batch.vertices[batch.indices[i]].position, batch.vertices[batch.indices[i + 1]].position,
                            batch.vertices[batch.indices[i + 2]].position));
  std::sort(out.begin(), out.end());
  return out;
}

// A 200 m square of 5 m tiles a metre off the ground, and one strip wider
// than a cell.
MeshData tiledField() {
  MeshData m;
  // This makes 40 by 40 tiles, or 3200 triangles. Multiples of five are exact in a float, so the
  // loops end cleanly at 100.
  for (float x = -100.f; x < 100.f; x += 5.f)
    for (float z = -100.f; z < 100.f; z += 5.f)
      mesh::appendQuad(m, {x, 1, z}, {x + 5, 1, z}, {x + 5, 1, z + 5}, {x, 1, z + 5}, {0, 1, 0}, glm::vec3(0.5f));
  mesh::appendQuad(m, {-100, 2, -100}, {100, 2, -100}, {100, 2, -95}, {-100, 2, -95}, {0, 1, 0}, glm::vec3(0.7f));
  return m;
}

TEST_F(BatchFixture, SplitsWideMeshesIntoCellsKeepingEveryTriangleOnce) {
  // With both boxes off, the field is the only source of batched triangles and the lists can be
  // compared whole.
  red->gameObject().setActive(false);
  blue->gameObject().setActive(false);
  const MeshData field = tiledField();
  auto& o = f.scene->create("Field");
  o.setPosition({10, 0, 0});
  lw::addMesh(o, field);
  lw::StaticBatcher b;
  b.update(*f.scene);
  EXPECT_EQ(trianglesOf(b), trianglesOf(field, {10, 0, 0}));

  // A tile goes to the cell of its centre; the strip shares a batch of its
  // own, drawn after the rest.
  int wide = 0;
  for (const auto& batch : b.batches()) {
    EXPECT_EQ(batch.indices.size(), batch.triangleCount * 3);
    const glm::vec3 size = batch.boundsMax - batch.boundsMin;
    // A tile belongs to the cell that holds its centre, so it can reach over the cell's border by
    // half its 5 m on each side. That makes one cell plus 5 m the widest an ordinary batch can be.
    if (size.x > lw::StaticBatcher::kCellSize + 5.f) {
      ++wide;
      EXPECT_TRUE(batch.large);
      EXPECT_EQ(batch.triangleCount, 2u);
      continue;
    }
    // Only z is checked, since the condition above has already ruled out a greater x.
    EXPECT_LE(size.z, lw::StaticBatcher::kCellSize + 5.f);
    EXPECT_FALSE(batch.large);
  }
  EXPECT_EQ(wide, 1);
  EXPECT_GE(b.batches().size(), 10u);
}

TEST_F(BatchFixture, RenderersThatFitACellStayWhole) {
  // Astride the line between two cells, the box still goes into one batch.
  blue->gameObject().setPosition({lw::StaticBatcher::kCellSize, 0, 0});
  // Both boxes reach across the same border. Sorting single triangles into cells would tear them
  // apart into two batches, whereas whole renderers give one batch of 2 * 12 triangles.
  red->gameObject().setPosition({lw::StaticBatcher::kCellSize + 0.2f, 0, 0});
  lw::StaticBatcher b;
  b.update(*f.scene);
  ASSERT_EQ(b.batches().size(), 1u);
  EXPECT_EQ(b.batches()[0].triangleCount, 24u);
}

TEST_F(BatchFixture, FacesTurnedFromTheSunComeLast) {
  blue->gameObject().setActive(false);
  // Faces square to the sun count as lit: the shaders' packed normals may
  // tip them over.
  const struct {
    const char* sun;
    glm::vec3 direction;
    std::size_t lit;  // of the box's 12 triangles
  } cases[] = {
      {"overhead", {0, -1, 0}, 10},
      {"from +x", {-1, 0, 0}, 10},
      {"low from -z", {0, -0.2f, 1}, 8},
      {"from below", {0, 1, 0}, 10},
  };
  for (const auto& c : cases) {
    lw::StaticBatcher b;
    b.update(*f.scene, glm::normalize(c.direction));
    ASSERT_EQ(b.batches().size(), 1u) << c.sun;
    const lw::StaticBatch& batch = b.batches()[0];
    EXPECT_EQ(batch.sunlitTriangles, c.lit) << c.sun;
    for (std::size_t t = 0; t < batch.triangleCount; ++t) {
      // One vertex speaks for the triangle because the faces of a box are flat.
      const glm::vec3 n = batch.vertices[batch.indices[t * 3]].normal;
      const bool turned = glm::dot(n, -glm::normalize(c.direction)) < -0.01f;
      // Checks the order as well as the count: lit triangles fill the front of the index list and
      // turned ones the rest, so the lit part can be drawn as a single run.
      EXPECT_EQ(turned, t >= batch.sunlitTriangles) << c.sun << " triangle " << t;
    }
  }
}

TEST_F(BatchFixture, ReleasedMeshesStayBatchedUntilTheirRendererGoes) {
  auto& o = f.scene->create("Town");
  o.setPosition({200, 0, 0});
  lw::MeshRenderer& town = lw::addMesh(o, mesh::box({4, 4, 4}));
  town.releaseMesh = true;
  lw::StaticBatcher b;
  // With false as the last argument, update lays out the batches and their bounds but leaves the
  // geometry to later calls of fill.
  ASSERT_TRUE(b.update(*f.scene, glm::vec3(0, -1, 0), false));
  // Finds the town by its bounds: it spans x from 198 to 202 while the other objects stay below
  // 10. It is looked up again after each step, because update may replace the batches and leave an
  // earlier pointer dangling.
  auto keptBatch = [&]() -> const lw::StaticBatch* {
    for (const auto& batch : b.batches())
      if (batch.boundsMin.x > 150.f) return &batch;
    return nullptr;
  };
  ASSERT_NE(keptBatch(), nullptr);
  // Copied by value so that it can be compared after the next update.
  const std::uint64_t serial = keptBatch()->serial;
  b.releaseMeshes();
  EXPECT_NE(town.mesh, nullptr) << "not before every batch was filled";
  // Releasing is all or nothing here: the mesh is given up only after each batch has been filled,
  // because filling still reads the source.
  for (std::size_t i = 0; i < b.batches().size(); ++i) b.fill(i);
  EXPECT_EQ(keptBatch()->triangleCount, 12u);
  b.releaseMeshes();
  EXPECT_EQ(town.mesh, nullptr);
  EXPECT_TRUE(lw::StaticBatcher::batchable(town)) << "still drawn from its batch";

  // The other statics rebuild around it.
  blue->gameObject().setPosition({4, 0, 0});
  EXPECT_TRUE(b.update(*f.scene, glm::vec3(0, -1, 0), false));
  ASSERT_NE(keptBatch(), nullptr);
  // The same serial means that the batch was carried over and not built again, which would be
  // impossible now that its mesh is gone. Its triangles are there without another call to fill,
  // and the town still counts among the three renderers.
  EXPECT_EQ(keptBatch()->serial, serial);
  EXPECT_EQ(keptBatch()->triangleCount, 12u);
  EXPECT_EQ(b.rendererCount(), 3u);
  EXPECT_FALSE(b.update(*f.scene, glm::vec3(0, -1, 0), false));

  // Switched off it cannot come back: its batch is gone.
  o.setActive(false);
  EXPECT_TRUE(b.update(*f.scene, glm::vec3(0, -1, 0), false));
  EXPECT_EQ(keptBatch(), nullptr);
  o.setActive(true);
  // Switching the town back on leaves nothing to batch, so the scene counts as unchanged and no
  // rebuild takes place.
  EXPECT_FALSE(b.update(*f.scene, glm::vec3(0, -1, 0), false));
  EXPECT_EQ(keptBatch(), nullptr);
}

// A body for both versions, a small knob drawn only near and a stand-in
// drawn only far, in one mesh put together by appends (mirrored once).
MeshData farVersionFixture() {
  MeshData knob, standIn, parts;
  mesh::append(knob, mesh::box({0.1f, 0.1f, 0.1f}));
  // Marks the triangles from the given index to the end of the mesh as it is now, so marking has
  // to follow the append that brought them in.
  mesh::markNearOnly(knob, 0);
  mesh::append(standIn, mesh::box({2, 3, 2}));
  mesh::markFarOnly(standIn, 0);
  mesh::append(parts, knob, glm::translate(glm::mat4(1.f), {0, 1.05f, 0}));
  mesh::append(parts, standIn, glm::translate(glm::mat4(1.f), {0, 1, 0}));
  MeshData m;
  mesh::append(m, mesh::box({2, 2, 2}));
  mesh::append(m, parts, glm::scale(glm::mat4(1.f), {-1, 1, 1}));
  return m;
}

TEST(Meshes, AppendCarriesNearAndFarOnlyRanges) {
  const MeshData m = farVersionFixture();
  // Box, knob, stand-in: 36 indices each.
  ASSERT_EQ(m.indices.size(), 108u);
  // Ranges count indices, not triangles, and leave out their end, so the knob's 12 triangles are
  // 36 up to but not including 72.
  EXPECT_EQ(m.nearOnly, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{36, 72}}));
  EXPECT_EQ(m.farOnly, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{72, 108}}));
  // Marks that meet join up; an empty one adds nothing.
  MeshData two;
  mesh::append(two, mesh::box({1, 1, 1}));
  mesh::markNearOnly(two, 0);
  // Starting at the end gives an empty range, which must not be stored, or it would come between
  // the two real marks.
  mesh::markNearOnly(two, two.indices.size());
  mesh::append(two, mesh::box({1, 1, 1}));
  mesh::markNearOnly(two, 36);
  EXPECT_EQ(two.nearOnly, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 72}}));
}

// A mesh drawn on its own draws its near version.
TEST(Meshes, NearIndicesLeaveOutTheFarOnlyTriangles) {
  const MeshData fixture = farVersionFixture();
  EXPECT_EQ(mesh::nearIndices(fixture), std::vector<std::uint32_t>(fixture.indices.begin(), fixture.indices.begin() + 72));
  MeshData middle;
  mesh::append(middle, mesh::box({1, 1, 1}));
  mesh::append(middle, mesh::box({2, 2, 2}));
  // Marking before the third append puts the far-only box in the middle, so the triangles on both
  // sides of the gap have to be kept in their order.
  mesh::markFarOnly(middle, 36);
  mesh::append(middle, mesh::box({1, 3, 1}));
  std::vector<std::uint32_t> expected(middle.indices.begin(), middle.indices.begin() + 36);
  expected.insert(expected.end(), middle.indices.begin() + 72, middle.indices.end());
  EXPECT_EQ(mesh::nearIndices(middle), expected);
  const MeshData plain = mesh::box({1, 1, 1});
  EXPECT_EQ(mesh::nearIndices(plain), plain.indices);
}

TEST_F(BatchFixture, FarVersionsLeaveOutDetailAndBringInStandIns) {
  red->gameObject().setActive(false);
  blue->gameObject().setActive(false);
  const MeshData m = farVersionFixture();
  auto& o = f.scene->create("Tree");
  o.setPosition({20, 0, 20});
  lw::addMesh(o, m);
  // A slanting sun leaves no box face square to it, so each box has exactly three lit faces and
  // three turned ones.
  const glm::vec3 sun = glm::normalize(glm::vec3(-0.4f, -1.f, -0.3f));
  lw::StaticBatcher b;
  b.update(*f.scene, sun);
  ASSERT_EQ(b.batches().size(), 1u);
  const lw::StaticBatch& batch = b.batches()[0];
  ASSERT_EQ(batch.triangleCount, 36u);
  // Spans count triangles, hence the factor of three when reaching into the index list.
  auto trianglesIn = [&](const std::vector<lw::StaticBatch::Span>& spans) {
    std::vector<Triangle> out;
    for (const auto& span : spans)
      for (std::size_t t = span.first; t < span.first + span.count; ++t) {
        const auto* i = &batch.indices[t * 3];
        out.push_back(corners(batch.vertices[i[0]].position, batch.vertices[i[1]].position,
                              batch.vertices[i[2]].position));
      }
    std::sort(out.begin(), out.end());
    return out;
  };
  // Which of the source's triangles each version holds, placed.
  auto sourceTriangles = [&](std::size_t from, std::size_t to, std::vector<Triangle> out = {}) {
    MeshData part;
    part.vertices = m.vertices;
    part.indices.assign(m.indices.begin() + static_cast<long>(from), m.indices.begin() + static_cast<long>(to));
    const std::vector<Triangle> t = trianglesOf(part, {20, 0, 20});
    out.insert(out.end(), t.begin(), t.end());
    std::sort(out.begin(), out.end());
    return out;
  };
  const struct {
    const char* version;
    bool far;
    std::vector<Triangle> expected;
  } cases[] = {
      {"near: body and knob", false, sourceTriangles(0, 72)},
      {"far: body and stand-in", true, sourceTriangles(72, 108, sourceTriangles(0, 36))},
  };
  for (const auto& c : cases) {
    const lw::StaticBatch::Span lit = batch.sunlit(c.far), turned = batch.turned(c.far);
    EXPECT_EQ(trianglesIn({lit, turned}), c.expected) << c.version;
    // Faces turned from the sun still come apart from the sunlit ones.
    for (const auto& [span, sunlit] : {std::pair{lit, true}, std::pair{turned, false}})
      for (std::size_t t = span.first; t < span.first + span.count; ++t) {
        const glm::vec3 n = batch.vertices[batch.indices[t * 3]].normal;
        EXPECT_EQ(glm::dot(n, -sun) > -0.01f, sunlit) << c.version << " triangle " << t;
      }
  }
  const lw::StaticBatch::Span all = batch.nearAll();
  EXPECT_EQ(trianglesIn({all}), cases[0].expected) << "the near version is one run";
  // Both versions share the bounds, which hold every triangle.
  glm::vec3 lo, hi;
  mesh::bounds(m, lo, hi);
  EXPECT_NEAR(glm::distance(batch.boundsMin, lo + glm::vec3(20, 0, 20)), 0.f, 1e-4f);
  EXPECT_NEAR(glm::distance(batch.boundsMax, hi + glm::vec3(20, 0, 20)), 0.f, 1e-4f);
}

// Moves its object one metre along X each physics step.
class StepMover : public lw::Behaviour {
  LW_BEHAVIOUR(StepMover)
 public:
  float step = 1.f;
  void fixedUpdate() override {
    auto p = gameObject().position();
    p.x += step;
    gameObject().setPosition(p);
  }
};

struct MotionFixture : ::testing::Test {
  test::SceneFixture f;
  lw::GameObject* car = nullptr;
  void SetUp() override {
    f.start([this](lw::Scene& s) {
      car = &s.create("Car");
      car->add<StepMover>();
    });
  }
  // Reads the translation column of the drawn matrix. The call is not a plain getter: it also
  // makes the render state track the car and counts as drawing it.
  float drawnX() { return f.scene->system<lw::RenderSceneState>().drawMatrix(*car)[3].x; }
};

TEST_F(MotionFixture, BlendsBetweenStepsSmoothly) {
  // Half a physics step per frame: the object jumps every other frame, the
  // drawn position advances evenly, one step behind.
  f.rt.frame(0.01f);
  std::vector<float> drawn{drawnX()};
  for (int i = 0; i < 8; ++i) {
    f.rt.frame(0.01f);
    drawn.push_back(drawnX());
  }
  // Starts at the second difference, because blending needs two known positions before it moves
  // evenly. Each frame covers half a step, so the drawn car advances 0.5 m.
  for (std::size_t i = 2; i < drawn.size(); ++i) EXPECT_NEAR(drawn[i] - drawn[i - 1], 0.5f, 1e-3f) << "frame " << i;
  EXPECT_LE(drawn.back(), car->position().x);
  EXPECT_GE(drawn.back(), car->position().x - 1.f - 1e-4f);
}

TEST_F(MotionFixture, TeleportsAndPausesAreNotBlended) {
  f.rt.frame(0.02f);
  // The result is dropped on purpose: the call gives the render state an earlier position, without
  // which there would be nothing to blend from.
  drawnX();
  f.rt.frame(0.01f);
  car->get<StepMover>()->step = 50.f;  // a jump far past the teleport distance
  // Together with the frame before, this passes one 0.02 s step and leaves a quarter of the next.
  // A blend would draw the car 37.5 m short of its place, so the check tells a jump from a blend.
  f.rt.frame(0.015f);
  EXPECT_NEAR(drawnX(), car->position().x, 1e-4f);

  // With time stopped no physics step runs, so the moved car would stay at its old drawn position
  // if the blend still applied.
  f.rt.time().timeScale = 0.f;
  car->setPosition({-3, 0, 0});
  f.rt.frame(0.01f);
  EXPECT_NEAR(drawnX(), -3.f, 1e-5f) << "paused: drawn where it is";
}

TEST_F(MotionFixture, ForgetsDestroyedAndUndrawnObjects) {
  auto& state = f.scene->system<lw::RenderSceneState>();
  state.drawMatrix(*car);
  auto& other = f.scene->create("Other");
  state.drawMatrix(other);
  EXPECT_EQ(state.trackedCount(), 2u);
  car->destroy();
  // Destruction is followed by a frame before the count is read, so that the scene can carry it
  // out.
  f.rt.frame(0.02f);
  EXPECT_EQ(state.trackedCount(), 1u);
  state.endDraw();  // Other was drawn since the last call
  EXPECT_EQ(state.trackedCount(), 1u);
  state.endDraw();  // not drawn since
  EXPECT_EQ(state.trackedCount(), 0u);
}

struct CarModel : ::testing::Test {
  lw::VehicleLook look;
  void SetUp() override { look.wheels = lw::derivedWheels(look.body, 0.31f, 0.f, 0.f); }
  // Emission of the parts whose centre lies on one end and side of the car.
  glm::vec3 glowAt(const std::vector<lw::ModelPart>& parts, float zSign, int xSign = 0) {
    glm::vec3 sum(0.f);
    for (const auto& p : parts) {
      const glm::vec3 c(p.local[3]);
      if (c.z * zSign < look.body.z * 0.45f) continue;
      if (xSign != 0 && c.x * static_cast<float>(xSign) <= 0.f) continue;
      sum += p.emissive;
    }
    return sum;
  }
};

TEST_F(CarModel, BrakeLampsGlowOnlyWhileBraking) {
  for (bool braking : {false, true}) {
    look.braking = braking;
    const glm::vec3 rear = glowAt(lw::vehicleParts(look), -1.f);
    EXPECT_EQ(rear.r > 0.5f, braking) << "braking " << braking;
  }
}

TEST_F(CarModel, IndicatorsBlinkOnTheirSide) {
  struct Case {
    lw::Indicator indicator;
    // `lit` is the phase of the blinking. In its dark phase no lamp may glow, whatever the
    // indicator is set to.
    bool lit, left, right;
  };
  const Case cases[] = {
      {lw::Indicator::Off, true, false, false},   {lw::Indicator::Left, true, true, false},
      {lw::Indicator::Right, true, false, true},  {lw::Indicator::All, true, true, true},
      {lw::Indicator::All, false, false, false},  {lw::Indicator::Left, false, false, false},
  };
  for (const Case& c : cases) {
    look.indicator = c.indicator;
    look.indicatorLit = c.lit;
    const auto parts = lw::vehicleParts(look);
    // Front corners: no other lamp glows there while the engine is off.
    const bool left = glowAt(parts, 1.f, -1).g > 0.1f;
    const bool right = glowAt(parts, 1.f, 1).g > 0.1f;
    EXPECT_EQ(left, c.left) << static_cast<int>(c.indicator) << " lit " << c.lit;
    EXPECT_EQ(right, c.right) << static_cast<int>(c.indicator) << " lit " << c.lit;
  }
}

TEST_F(CarModel, DerivedWheelsSitUnderTheCornersAndSteerAtTheFront) {
  const float r = 0.31f;
  // The wheels are given a spin as well as a steering angle. Spinning turns a wheel about its own
  // axle, so it must not disturb the axle direction checked below.
  const auto wheels = lw::derivedWheels(look.body, r, 30.f, 0.7f);
  int front = 0;
  for (const auto& w : wheels) {
    const glm::vec3 c(w.local[3]);
    EXPECT_LT(std::abs(c.x), look.body.x * 0.5f);
    EXPECT_GT(std::abs(c.z), look.body.z * 0.25f);
    // The centre less the radius is the lowest point of the wheel, which has to touch the ground
    // height that the car rests at.
    EXPECT_NEAR(c.y - r, lw::restGroundY(look.body, r), 1e-5f);
    // The axle (local X) turns with the steering on the front wheels only.
    const glm::vec3 axle = glm::normalize(glm::vec3(w.local[0]));
    if (c.z > 0.f) {
      ++front;
      // An axle turned by 30 degrees has a z part of sin 30 = 0.5. The absolute value leaves the
      // sense of the turn open.
      EXPECT_NEAR(std::abs(axle.z), std::sin(glm::radians(30.f)), 1e-4f);
    } else {
      EXPECT_NEAR(std::abs(axle.z), 0.f, 1e-5f);
    }
  }
  EXPECT_EQ(front, 2);
}

TEST(CarLook, DrawsWhatTheCarKeeps) {
  test::SceneFixture f;
  lw::VehicleController* car = nullptr;
  f.start([&](lw::Scene& s) {
    auto& o = s.create("Car");
    // A kinematic body is not driven by physics forces, so the positions set below are the car's
    // whole motion.
    o.add<lw::Rigidbody>().isKinematic = true;
    car = &o.add<lw::VehicleController>();
  });
  lw::GameObject& o = car->gameObject();
  car->setEngineRunning(true);
  car->setIndicator(lw::Indicator::Right);
  car->setCommand({0.f, 0.5f, 0.f, false});
  for (int i = 0; i < 20; ++i) {
    // Twenty frames of 0.1 m carry the car 2 m forward. There is no throttle, so the wheel spin
    // has to come from this movement.
    o.setPosition(o.position() + glm::vec3(0, 0, 0.1f));
    f.frames(1);
  }
  const lw::VehicleLooks& looks = car->looks();
  // Guards the comparison below: wheels that never turned would match without proving anything.
  ASSERT_GT(std::fabs(looks.wheelSpin), 0.1f);
  const lw::VehicleLook look = lw::vehicleLook(*car, o.worldMatrix());
  EXPECT_TRUE(look.engineRunning);
  EXPECT_EQ(look.indicator, lw::Indicator::Right);
  EXPECT_EQ(look.indicatorLit, looks.indicatorLit);
  EXPECT_FALSE(look.braking);
  // Placed wheels, steered and turned as the car says.
  const auto want = lw::derivedWheels(car->spec.body, car->spec.wheelRadius, looks.steerDegrees, looks.wheelSpin);
  for (std::size_t i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(look.wheels[i].local[c][r], want[i].local[c][r]) << i;
  EXPECT_GT(std::fabs(glm::normalize(glm::vec3(look.wheels[0].local[0])).z), 0.1f) << "front wheel steered";
}

TEST(FigureModel, LegsSwingOppositeWhileWalking) {
  lw::Figure fig;
  EXPECT_EQ(lw::walkSwing(false, 0.25f), 0.f);
  const float swing = lw::walkSwing(true, 0.25f);
  EXPECT_GT(swing, 0.3f);
  EXPECT_LT(lw::walkSwing(true, 0.75f), -0.3f);
  // The shoes are the parts lowest down: one forward, one back.
  std::vector<float> shoeZ;
  for (const auto& p : lw::figureParts(fig, swing))
    if (p.local[3].y < 0.3f) shoeZ.push_back(p.local[3].z);
  ASSERT_EQ(shoeZ.size(), 2u);
  // Opposite signs mean one shoe ahead of the body's centre and one behind. The swing has to
  // outweigh the 0.04 that both shoes sit forward at rest.
  EXPECT_LT(shoeZ[0] * shoeZ[1], 0.f);
  for (const auto& p : lw::figureParts(fig, 0.f)) {
    if (p.local[3].y < 0.3f) {
      EXPECT_NEAR(p.local[3].z, 0.04f, 1e-4f);
    }
  }
}

TEST(BenchStats, PercentilesByNearestRank) {
  std::vector<double> ms;
  // Fed in falling order, so the percentiles come out right only if the function sorts. By nearest
  // rank p50 is the 50th smallest value, not the 50.5 halfway between two.
  for (int i = 100; i >= 1; --i) ms.push_back(i);
  const auto s = lw::summarizeFrameTimes(ms);
  EXPECT_EQ(s.frames, 100);
  EXPECT_DOUBLE_EQ(s.mean, 50.5);
  EXPECT_DOUBLE_EQ(s.p50, 50);
  EXPECT_DOUBLE_EQ(s.p99, 99);
  EXPECT_DOUBLE_EQ(s.max, 100);
  // With one sample each percentile has rank 1, so the rank must be rounded up and never reach 0.
  const auto one = lw::summarizeFrameTimes({7.5});
  EXPECT_DOUBLE_EQ(one.p50, 7.5);
  EXPECT_DOUBLE_EQ(one.p99, 7.5);
  EXPECT_EQ(lw::summarizeFrameTimes({}).frames, 0);
}

TEST(BenchStats, LineFormat) {
  // The mean is 66 / 4 = 16.5. For p50 the rank is 2, giving 12, and for p99 it is 3.96 rounded up
  // to 4, which is the maximum.
  const auto s = lw::summarizeFrameTimes({10, 12, 14, 30});
  EXPECT_EQ(lw::benchLine(s, 245.67, 98.24),
            "frames 4 mean 16.50 p50 12.00 p99 30.00 max 30.00 ms startup 245.7 ms peak-rss 98.2 MB");
  EXPECT_GT(lw::msSinceProcessStart(), 0.0);
  EXPECT_GT(lw::peakRssMb(), 1.0);
}

TEST(Screenshot, PngIsWrittenTopRowFirst) {
  test::TempDir dir;
  const std::string file = (dir.path / "shot.png").string();
  // Two rows, bottom-up as OpenGL reads them: bottom red, top blue.
  std::vector<std::uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  ASSERT_TRUE(lw::writePng(file, 2, 2, px));
  int w = 0, h = 0, n = 0;
  // Asking for four channels fixes the layout at 8 bytes a row, so img[2] is the blue of the first
  // top pixel and img[8] the red of the first pixel below it.
  unsigned char* img = stbi_load(file.c_str(), &w, &h, &n, 4);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(img[2], 255) << "top row is blue";
  EXPECT_EQ(img[8], 255) << "bottom row is red";
  stbi_image_free(img);

  // A 3 by 2 image needs 24 bytes and the buffer holds 16.
  EXPECT_FALSE(lw::writePng(file, 3, 2, px)) << "buffer too small";
  EXPECT_FALSE(lw::writePng(file, 0, 2, {}));
  // The folder does not exist, and writePng reports failure instead of creating it.
  EXPECT_FALSE(lw::writePng((dir.path / "missing" / "x.png").string(), 2, 2, px));
}

TEST(ScreenShake, FadesOutAndEnds) {
  float early = 0.f, late = 0.f;
  // Takes the largest pitch over a stretch of time, since a shake swings through zero and a single
  // sample might catch it there.
  for (float t = 0.01f; t < 0.08f; t += 0.001f) early = std::max(early, std::abs(lw::screenShake(t).pitch));
  for (float t = 0.22f; t < lw::kShakeSeconds; t += 0.001f) late = std::max(late, std::abs(lw::screenShake(t).pitch));
  EXPECT_GT(early, late);
  EXPECT_GT(late, 0.f);
  // Covers a time before the start, the exact end and one well past it. All must give exactly
  // zero, so the end itself no longer belongs to the shake.
  for (float t : {-0.1f, lw::kShakeSeconds, 1.f}) {
    EXPECT_EQ(lw::screenShake(t).pitch, 0.f) << t;
    EXPECT_EQ(lw::screenShake(t).yaw, 0.f) << t;
  }
}

}  // namespace
