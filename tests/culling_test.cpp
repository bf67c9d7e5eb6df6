// What a view needs of the scene, without a GL context: chunk culling and
// order, shadow map coverage, the sky's cells and the moving casters'
// shadows on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <random>
#include <utility>
#include <vector>

#include "engine/render/batching.hpp"
#include "engine/render/culling.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/renderable.hpp"
#include "tests/test_support.hpp"

namespace {

constexpr float kAspect = 16.f / 9.f;

// A camera at `eye` looking along `forward` (+Y up), 60 degrees high.
glm::mat4 viewProj(glm::vec3 eye, glm::vec3 forward, float nearClip = 0.3f, float farClip = 300.f) {
  const glm::mat4 view = glm::lookAtLH(eye, eye + forward, glm::vec3(0, 1, 0));
  return glm::perspectiveLH_NO(glm::radians(60.f), kAspect, nearClip, farClip) * view;
}

lw::StaticBatch chunk(glm::vec3 lo, glm::vec3 hi, bool large = false) {
  lw::StaticBatch c;
  c.boundsMin = lo;
  c.boundsMax = hi;
  c.triangleCount = 1;
  c.large = large;
  return c;
}

TEST(ChunkCulling, DrawsWhatMeetsTheFrustumNearFirstAndTheGroundLast) {
  // The camera at the origin looks along +Z; the far plane (the fog's end)
  // is 300 m away.
  const lw::ChunkView view{viewProj({0, 2, 0}, {0, 0, 1}), {0, 2, 0}};
  const struct {
    const char* what;
    lw::StaticBatch c;
    bool drawn;
  } cases[] = {
      {"ahead", chunk({-5, 0, 40}, {5, 5, 50}), true},
      {"ahead, further", chunk({-5, 0, 100}, {5, 5, 110}), true},
      {"behind", chunk({-5, 0, -50}, {5, 5, -40}), false},
      {"far to the left", chunk({-300, 0, 20}, {-200, 5, 30}), false},
      {"astride the left side", chunk({-60, 0, 20}, {0, 5, 30}), true},
      {"round the eye", chunk({-30, -1, -30}, {30, 1, 30}, true), true},
      {"past the far plane", chunk({-5, 0, 320}, {5, 5, 340}), false},
      {"astride the far plane", chunk({-5, 0, 290}, {5, 5, 340}), true},
      {"high above", chunk({-5, 200, 40}, {5, 210, 50}), false},
  };
  std::vector<lw::StaticBatch> chunks;
  for (const auto& c : cases) chunks.push_back(c.c);
  const std::vector<std::size_t> drawn = lw::visibleChunks(chunks, view);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const bool in = std::find(drawn.begin(), drawn.end(), i) != drawn.end();
    EXPECT_EQ(in, cases[i].drawn) << cases[i].what;
  }
  // Near to far, the ground layer after everything else even though the
  // eye is inside it.
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn.front(), 4u);
  EXPECT_EQ(drawn[1], 0u);
  EXPECT_EQ(drawn[2], 1u);
  EXPECT_EQ(drawn.back(), 5u);
}

TEST(ChunkCulling, ABatchSplitIntoChunksDrawsAllOfItWhenAllIsInView) {
  // A 200 m field of 5 m tiles, batched into cells.
  test::SceneFixture f;
  f.start([](lw::Scene& s) {
    lw::MeshData m;
    for (float x = -100.f; x < 100.f; x += 5.f)
      for (float z = -100.f; z < 100.f; z += 5.f)
        lw::mesh::appendQuad(m, {x, 1, z}, {x + 5, 1, z}, {x + 5, 1, z + 5}, {x, 1, z + 5}, {0, 1, 0}, glm::vec3(1.f));
    lw::addMesh(s.create("Field"), std::move(m));
  });
  lw::StaticBatcher b;
  b.update(*f.scene);
  const std::vector<lw::StaticBatch>& chunks = b.batches();
  ASSERT_GT(chunks.size(), 4u);
  auto drawn = [&](glm::vec3 eye, glm::vec3 forward) {
    std::size_t n = 0;
    for (std::size_t i : lw::visibleChunks(chunks, {viewProj(eye, glm::normalize(forward), 0.3f, 600.f), eye}))
      n += chunks[i].triangleCount;
    return n;
  };
  const std::size_t all = 40 * 40 * 2;
  EXPECT_EQ(drawn({0, 400, 0}, {0, -1, 0.001f}), all) << "from high above";
  const std::size_t corner = drawn({-110, 3, -110}, {-1, 0, -1});
  EXPECT_EQ(corner, 0u) << "looking away from it";
  const std::size_t along = drawn({-110, 3, 0}, {1, 0, 0.2f});
  EXPECT_GT(along, 0u);
  EXPECT_LT(along, all) << "from its edge, what is beside and behind is left out";
}

TEST(ChunkCulling, ShadowPassesTakeCastersInsideTheLightsView) {
  const glm::mat4 light = glm::orthoLH_NO(-20.f, 20.f, -20.f, 20.f, -50.f, 50.f) *
                          glm::lookAtLH(glm::vec3(0.f), glm::vec3(0, -1, 0), glm::vec3(0, 0, 1));
  std::vector<lw::StaticBatch> chunks = {chunk({-5, 0, -5}, {5, 5, 5}), chunk({15, 0, 15}, {30, 5, 30}),
                                         chunk({40, 0, 40}, {50, 5, 50}), chunk({-5, 0, -5}, {5, 5, 5})};
  chunks[3].castShadows = false;
  EXPECT_EQ(lw::shadowChunks(chunks, light), (std::vector<std::size_t>{0, 1}));
  // The same box, by the map's own coordinates.
  EXPECT_TRUE(lw::boxInMap(light, {15, 0, 15}, {30, 5, 30}, {0.f, 0.f, 1.f, 1.f}, 0.f));
  EXPECT_FALSE(lw::boxInMap(light, {40, 0, 40}, {50, 5, 50}, {0.f, 0.f, 1.f, 1.f}, 0.f));
  // Only the middle of the map: the box at the corner misses it, unless
  // grown enough.
  EXPECT_FALSE(lw::boxInMap(light, {15, 0, 15}, {30, 5, 30}, {0.4f, 0.4f, 0.6f, 0.6f}, 0.f));
  EXPECT_TRUE(lw::boxInMap(light, {15, 0, 15}, {30, 5, 30}, {0.4f, 0.4f, 0.6f, 0.6f}, 12.f));
}

// Whether NDC point `p` lies in one of the cells.
bool inCells(const std::vector<glm::vec2>& cells, glm::vec2 p) {
  for (std::size_t i = 0; i + 5 < cells.size(); i += 6) {
    const glm::vec2 lo = glm::min(cells[i], cells[i + 2]), hi = glm::max(cells[i], cells[i + 2]);
    if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y) return true;
  }
  return false;
}

TEST(FarVersions, SwitchPastTheDistanceWithABandEitherSide) {
  const float d = 200.f, band = d * lw::kFarBand;
  // A chunk keeps its version inside the band round the switch distance.
  const struct {
    float distance;
    bool wasFar, far;
  } cases[] = {
      {0.f, false, false},          {0.f, true, false},           {d - band - 1.f, true, false},
      {d - band + 1.f, true, true}, {d, true, true},              {d, false, false},
      {d + band - 1.f, false, false}, {d + band + 1.f, false, true}, {1e6f, false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lw::drawFar(c.wasFar, c.distance, d), c.far) << c.distance << (c.wasFar ? " from far" : " from near");
  // Walking out and back in past the switch, a chunk changes once each way.
  bool far = false;
  int changes = 0;
  for (int step = 0; step <= 400; ++step) {
    const float distance = d + band * 2.f * std::sin(static_cast<float>(step) * 0.05f) + (step % 2 ? 0.3f : -0.3f);
    const bool next = lw::drawFar(far, distance, d);
    changes += next != far;
    far = next;
  }
  EXPECT_LE(changes, 8);  // three crossings each way at most, no flicker
}

TEST(FarVersions, SwitchWhereTheLeftOutDetailIsUnderAPixel) {
  for (const auto& [fov, height] : {std::pair{60.f, 720}, std::pair{38.f, 720}, std::pair{60.f, 1080}}) {
    const float d = lw::farSwitchDistance(fov, height);
    // The detail's width in pixels at the nearest a far version is drawn.
    const float nearest = d * (1.f - lw::kFarBand);
    const float pixels = lw::StaticBatcher::kFarDetail / nearest * 0.5f * static_cast<float>(height) /
                         std::tan(glm::radians(fov) * 0.5f);
    EXPECT_LT(pixels, 1.f) << fov << " " << height;
    EXPECT_GT(pixels, 0.5f) << fov << " " << height;
  }
  // A narrower view or a taller window moves the switch further out.
  EXPECT_GT(lw::farSwitchDistance(38.f, 720), lw::farSwitchDistance(60.f, 720));
  EXPECT_GT(lw::farSwitchDistance(60.f, 1080), lw::farSwitchDistance(60.f, 720));
}

TEST(SkyCells, LeaveOutOnlyWhereEveryRayLooksLowerThanTheFog) {
  const struct {
    const char* view;
    glm::vec3 forward;
    float fogUp;
  } cases[] = {
      {"level, fog below the horizon", {0, 0, 1}, 0.f},
      {"level, fog a little lower", {0, 0, 1}, -1.f / 6.f},
      {"tilted down", {0, -0.6f, 1}, 0.f},
      {"tilted up", {0.3f, 0.5f, 1}, 0.f},
      {"straight down", {0, -1, 0.001f}, 0.f},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> ndc(-1.f, 1.f);
  for (const auto& c : cases) {
    const glm::vec3 eye(3, 2, -4);
    const glm::mat4 inv = glm::inverse(viewProj(eye, glm::normalize(c.forward)));
    const std::vector<glm::vec2> cells = lw::skyCells(inv, eye, c.fogUp, 32, 18);
    ASSERT_EQ(cells.size() % 6, 0u) << c.view;
    // Every pixel whose ray rises above the fog height is in a cell.
    int above = 0;
    for (int k = 0; k < 20000; ++k) {
      const glm::vec2 p(ndc(rng), ndc(rng));
      const glm::vec4 far = inv * glm::vec4(p, 1.f, 1.f);
      const glm::vec3 ray = glm::normalize(glm::vec3(far) / far.w - eye);
      if (ray.y < c.fogUp) continue;
      ++above;
      EXPECT_TRUE(inCells(cells, p)) << c.view << " at " << p.x << ", " << p.y;
    }
    // And the cells are not much more than needed: about a row of them.
    EXPECT_LE(cells.size() / 6, static_cast<std::size_t>(above) * 32 * 18 / 20000 + 2 * 32 + 8) << c.view;
  }
  // Round the zenith the highest ray of a cell is inside it, far from its
  // corners in a coarse grid.
  const glm::vec3 up(0, 2, 0);
  const glm::mat4 toZenith = viewProj(up, glm::normalize(glm::vec3(0.05f, 1, 0.08f)));
  const glm::vec4 z = toZenith * glm::vec4(up + glm::vec3(0, 10, 0), 1.f);
  EXPECT_TRUE(inCells(lw::skyCells(glm::inverse(toZenith), up, std::cos(glm::radians(4.f)), 4, 3), glm::vec2(z) / z.w));

  const glm::vec3 eye(0, 2, 0);
  const glm::mat4 level = glm::inverse(viewProj(eye, {0, 0, 1}));
  EXPECT_EQ(lw::skyCells(level, eye, -2.f, 32, 18).size(), 32u * 18u * 6u) << "no fog: all of the screen";
  EXPECT_TRUE(lw::skyCells(glm::inverse(viewProj(eye, {0, -1, 0.001f})), eye, 0.f, 32, 18).empty())
      << "looking down there is no sky";
}

}  // namespace
