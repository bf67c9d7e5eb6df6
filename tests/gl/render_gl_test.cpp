// Tests that need an OpenGL context (Mesa's software renderer headless).
// The driver keeps allocations past exit, so these run without leak checks.
#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/gl_renderer.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/renderable.hpp"
#include "engine/ui.hpp"
#include "engine/render/screenshot.hpp"
#include "tests/test_support.hpp"

namespace {

// With a GL context: draws a small scene and reads pixels back.
struct GlFixture : ::testing::Test {
  test::SceneFixture f;
  lw::OffscreenRenderer r;
  void SetUp() override {
    f.start([](lw::Scene& s) {
      auto& env = s.system<lw::Environment>();
      env.skyTop = env.skyHorizon = env.fogColor = {0.f, 0.f, 1.f};
      auto& box = s.create("Box");
      box.setPosition({0, 0, 5});
      auto& m = box.add<lw::MeshRenderer>();
      m.size = {2, 2, 2};
      m.material.color = {1, 0, 0, 1};
      m.material.unlit = true;
      auto& cam = s.create("Camera");
      cam.add<lw::Camera>();
    });
    if (!r.open(f.rt, 64, 48)) GTEST_SKIP() << "no OpenGL 3.3 context here: " << r.error();
  }
  std::array<int, 3> pixel(const std::vector<std::uint8_t>& px, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4;
    return {px[i], px[i + 1], px[i + 2]};
  }
};

TEST_F(GlFixture, DrawsTheCameraViewAtEveryQuality) {
  for (int q : {0, 1, 2}) {
    f.rt.device().setQualityLevel(q);
    f.frames(2);
    r.draw(f.rt);
    const auto px = lw::readFramebuffer(64, 48);
    const auto centre = pixel(px, 32, 24);
    EXPECT_GT(centre[0], 200) << "quality " << q;
    EXPECT_LT(centre[2], 60) << "quality " << q;
    const auto corner = pixel(px, 2, 45);
    EXPECT_GT(corner[2], 150) << "sky at quality " << q;
    EXPECT_LT(corner[0], 60) << "sky at quality " << q;
  }
}

TEST_F(GlFixture, CapturesToAFile) {
  test::TempDir dir;
  const std::string file = (dir.path / "frame.png").string();
  ASSERT_TRUE(r.capture(f.rt, file));
  int w = 0, h = 0, n = 0;
  ASSERT_TRUE(stbi_info(file.c_str(), &w, &h, &n));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
}

// Pictures that stay put are drawn once into a texture and from then on from
// it: the picture must look the same either way.
TEST(GlPictures, ACachedPictureLooksAsDrawn) {
  test::SceneFixture f;
  f.start([](lw::Scene& s) {
    s.system<lw::Environment>().clearColor = {0.2f, 0.3f, 0.4f};
    auto& canvas = s.create("Canvas");
    canvas.add<lw::UiCanvas>();
    // Canvas units: 120 pixels high stand for 1080.
    for (const auto& [name, pos, alpha] : {std::tuple{"trophy", glm::vec2(-360, 0), 1.f},
                                           std::tuple{"music_on", glm::vec2(400, 90), 0.6f}}) {
      auto& o = s.create(name, &canvas);
      auto& r = o.add<lw::UiRect>();
      r.anchoredPosition = pos;
      r.size = {633.f, 633.f};
      auto& img = o.add<lw::UiImage>();
      img.picture = name;
      img.colour.a = alpha;
    }
  });
  lw::OffscreenRenderer r;
  if (!r.open(f.rt, 200, 120)) GTEST_SKIP() << "no OpenGL 3.3 context here: " << r.error();
  f.frames(1);
  r.draw(f.rt);
  const auto drawn = lw::readFramebuffer(200, 120);
  for (int i = 0; i < 3; ++i) r.draw(f.rt);
  const auto cached = lw::readFramebuffer(200, 120);
  ASSERT_EQ(drawn.size(), cached.size());
  int worst = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) worst = std::max(worst, std::abs(drawn[i] - cached[i]));
  EXPECT_LE(worst, 2) << "texture rounding only";
  // Something was drawn, and it is not the background.
  int picture = 0;
  for (std::size_t i = 0; i < drawn.size(); i += 4)
    if (std::abs(drawn[i] - 51) + std::abs(drawn[i + 1] - 77) + std::abs(drawn[i + 2] - 102) > 30) ++picture;
  EXPECT_GT(picture, 1000);
}

// When the camera goes to another cell the static shadow map is drawn anew
// over several frames while the old one is used: the map it ends with must
// be the one drawn in a single go, there and on the way back.
TEST(GlShadows, ASpreadRedrawEndsWithTheMapOfOneRedraw) {
  test::SceneFixture f;
  lw::GameObject* cam = nullptr;
  f.start([&](lw::Scene& s) {
    auto& ground = s.create("Ground");
    auto& g = ground.add<lw::MeshRenderer>();
    g.shape = lw::MeshShape::Plane;
    g.size = {300, 0, 300};
    g.isStatic = true;
    // Casters with many more triangles than a frame draws of them.
    for (int i = 0; i < 12; ++i) {
      auto& o = s.create("Ball");
      o.setPosition({static_cast<float>(i % 4) * 9.f - 12.f, 1.5f, static_cast<float>(i / 4) * 9.f - 6.f});
      lw::addMesh(o, lw::mesh::sphere(3.f, 40, 24));
    }
    cam = &s.create("Camera");
    cam->setPosition({0, 6, -30});
    cam->add<lw::Camera>();
  });
  lw::OffscreenRenderer context;
  if (!context.open(f.rt, 64, 48)) GTEST_SKIP() << "no OpenGL 3.3 context here: " << context.error();
  lw::GlRenderer spread, single;
  ASSERT_TRUE(spread.init()) << spread.error();
  ASSERT_TRUE(single.init()) << single.error();
  spread.setQualityOverride(1);
  single.setQualityOverride(1);
  f.frames(2);
  spread.render(*f.scene, 64, 48);
  ASSERT_EQ(spread.stats().staticShadowRedraws, 1);
  const std::vector<std::uint16_t> before = spread.readShadowMap();
  ASSERT_FALSE(before.empty());

  cam->setPosition({20, 6, -10});
  f.frames(3);
  int frames = 0;
  for (; frames < 50 && spread.stats().staticShadowRedraws < 2; ++frames) {
    spread.render(*f.scene, 64, 48);
    if (spread.stats().staticShadowRedraws < 2) {
      EXPECT_EQ(spread.readShadowMap(), before) << "the old map serves until the new one is whole";
    }
  }
  EXPECT_GT(frames, 1) << "drawn over several frames";
  ASSERT_EQ(spread.stats().staticShadowRedraws, 2);
  const std::vector<std::uint16_t> after = spread.readShadowMap();
  EXPECT_NE(after, before);

  // And back: the first cell's map again, drawn into the buffer that held it.
  cam->setPosition({0, 6, -30});
  f.frames(3);
  for (frames = 0; frames < 50 && spread.stats().staticShadowRedraws < 3; ++frames) spread.render(*f.scene, 64, 48);
  ASSERT_EQ(spread.stats().staticShadowRedraws, 3);
  EXPECT_TRUE(spread.readShadowMap() == before) << "the way back ends with the first map";

  // The second cell drawn in one go by a renderer of its own (last: it
  // builds the scene's batches again for itself).
  cam->setPosition({20, 6, -10});
  f.frames(3);
  single.render(*f.scene, 64, 48);
  ASSERT_EQ(single.stats().staticShadowRedraws, 1);
  EXPECT_TRUE(single.readShadowMap() == after) << "same depths as one redraw";
  spread.shutdown();
  single.shutdown();
}

// Moving casters made of the shared part meshes go into the shadow map in
// one draw; others one by one. Either way a shadow looks the same.
TEST(GlShadows, MovingCastersShadeAlikeBatchedOrNot) {
  auto frame = [](bool shared) {
    test::SceneFixture f;
    f.start([&](lw::Scene& s) {
      auto& ground = s.create("Ground");
      auto& g = ground.add<lw::MeshRenderer>();
      g.shape = lw::MeshShape::Plane;
      g.size = {60, 0, 60};
      g.isStatic = true;
      for (float x : {-2.5f, 2.5f}) {
        auto& o = s.create("Crate");
        o.setPosition({x, 1.5f, 6});
        auto& r = o.add<lw::MeshRenderer>();
        if (shared) {
          r.size = {1.5f, 1.5f, 1.5f};
        } else {
          r.shape = lw::MeshShape::Custom;
          r.mesh = std::make_shared<lw::MeshData>(lw::mesh::box({1.5f, 1.5f, 1.5f}));
        }
      }
      auto& cam = s.create("Camera");
      cam.setPosition({0, 5, -2});
      cam.setRotation(glm::quat(glm::vec3(0.6f, 0.f, 0.f)));
      cam.add<lw::Camera>();
    });
    lw::OffscreenRenderer context;
    if (!context.open(f.rt, 96, 64)) return std::vector<std::uint8_t>{};
    lw::GlRenderer r;
    if (!r.init()) return std::vector<std::uint8_t>{};
    r.setQualityOverride(2);
    f.frames(2);
    r.render(*f.scene, 96, 64);
    auto px = lw::readFramebuffer(96, 64);
    r.shutdown();
    return px;
  };
  const auto batched = frame(true), alone = frame(false);
  if (batched.empty() || alone.empty()) GTEST_SKIP() << "no OpenGL 3.3 context here";
  ASSERT_EQ(batched.size(), alone.size());
  int worst = 0, dark = 0;
  for (std::size_t i = 0; i < batched.size(); ++i) worst = std::max(worst, std::abs(batched[i] - alone[i]));
  EXPECT_LE(worst, 2) << "rounding only";
  // The ground under the crates is in shadow: darker than the lit ground.
  int lit = 0;
  for (std::size_t i = 0; i < batched.size(); i += 4) lit = std::max(lit, static_cast<int>(batched[i + 1]));
  for (std::size_t i = 0; i < batched.size(); i += 4) dark += batched[i + 1] < lit * 3 / 4;
  EXPECT_GT(dark, 20);
}

// Moving casters are drawn over the static scene's depths in the shadow
// map; wherever they go, and once they are gone, the static depths under
// them come back exactly, and a frame where nothing moved draws nothing.
TEST(GlShadows, MovingCastersLeaveTheStaticDepthsAsTheyFoundThem) {
  struct Stage {
    test::SceneFixture f;
    lw::GameObject* crate = nullptr;
    lw::MeshRenderer* crateMesh = nullptr;
    lw::OffscreenRenderer context;
    lw::GlRenderer r;
    bool open() {
      f.start([&](lw::Scene& s) {
        auto& ground = s.create("Ground");
        auto& g = ground.add<lw::MeshRenderer>();
        g.shape = lw::MeshShape::Plane;
        g.size = {80, 0, 80};
        g.isStatic = true;
        auto& wall = s.create("Wall");
        wall.setPosition({3, 1, 10});
        lw::addMesh(wall, lw::mesh::box({4.f, 2.f, 1.f}));
        crate = &s.create("Crate");
        crate->setPosition({-2, 1, 6});
        crateMesh = &crate->add<lw::MeshRenderer>();
        crateMesh->size = {1.5f, 1.5f, 1.5f};
        auto& cam = s.create("Camera");
        cam.setPosition({0, 5, -2});
        cam.setRotation(glm::quat(glm::vec3(0.6f, 0.f, 0.f)));
        cam.add<lw::Camera>();
      });
      if (!context.open(f.rt, 96, 64) || !r.init()) return false;
      r.setQualityOverride(2);
      return true;
    }
    void frame() {
      f.frames(2);
      r.render(*f.scene, 96, 64);
    }
  };
  std::vector<std::uint16_t> staticOnly;
  {
    Stage bare;
    if (!bare.open()) GTEST_SKIP() << "no OpenGL 3.3 context here";
    bare.crateMesh->castShadows = false;
    bare.frame();
    staticOnly = bare.r.readShadowMap();
    bare.r.shutdown();
  }
  ASSERT_FALSE(staticOnly.empty());

  Stage st;
  ASSERT_TRUE(st.open());
  st.frame();
  const std::vector<std::uint16_t> first = st.r.readShadowMap();
  const auto firstPicture = lw::readFramebuffer(96, 64);
  EXPECT_NE(first, staticOnly) << "the crate is in the map";
  // Nothing moved: nothing is drawn into the map again.
  st.frame();
  EXPECT_EQ(st.r.stats().shadowDrawCalls, 0);
  EXPECT_EQ(st.r.readShadowMap(), first);
  EXPECT_EQ(lw::readFramebuffer(96, 64), firstPicture);
  // A little way, far across the map, near again and a little way, then
  // gone.
  for (glm::vec3 at : {glm::vec3(-1.8f, 1, 6.1f), glm::vec3(9, 1, 14), glm::vec3(-1, 1, 7), glm::vec3(-0.9f, 1, 7.2f)}) {
    st.crate->setPosition(at);
    st.frame();
    EXPECT_NE(st.r.readShadowMap(), staticOnly);
  }
  st.crateMesh->castShadows = false;
  st.frame();
  EXPECT_EQ(st.r.stats().staticShadowRedraws, 1) << "the static scene was drawn once";
  EXPECT_TRUE(st.r.readShadowMap() == staticOnly) << "the static depths are back";
  st.r.shutdown();
}

}  // namespace
