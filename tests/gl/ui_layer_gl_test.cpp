// The retained UI layer against drawing the UI straight onto the frame:
// two painters draw the same frames of a scene whose UI changes, one each
// way, and the pixels are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/frame_painter.hpp"
#include "engine/render/gl_context.hpp"
#include "engine/render/renderable.hpp"
#include "engine/render/screenshot.hpp"
#include "engine/ui.hpp"
#include "tests/test_support.hpp"

namespace {

lw::GameObject& element(lw::Scene& s, const char* name, lw::GameObject& parent, glm::vec2 pos, glm::vec2 size) {
  auto& o = s.create(name, &parent);
  auto& r = o.add<lw::UiRect>();
  r.anchoredPosition = pos;
  r.size = size;
  return o;
}

// A menu-like canvas: backdrop, rounded panel, a label, a picture and a
// half-transparent button; with3D adds a camera and a box behind it.
void buildScene(lw::Scene& s, bool with3D, bool backdrop) {
  s.system<lw::Environment>().clearColor = {0.2f, 0.3f, 0.4f};
  if (with3D) {
    auto& box = s.create("Box");
    box.setPosition({0, 0, 5});
    auto& m = box.add<lw::MeshRenderer>();
    m.size = {2, 2, 2};
    m.material.color = {0.8f, 0.3f, 0.2f, 1};
    s.create("Camera").add<lw::Camera>();
  }
  auto& canvas = s.create("Canvas");
  canvas.add<lw::UiCanvas>();
  if (backdrop) {
    auto& back = element(s, "Back", canvas, {0, 0}, {1920, 1080});
    back.get<lw::UiRect>()->stretch = true;
    back.add<lw::UiImage>().colour = {0.1f, 0.2f, 0.5f, 1.f};
  }
  auto& panel = element(s, "Panel", canvas, {-300, 0}, {700, 600});
  auto& pi = panel.add<lw::UiImage>();
  pi.colour = {0.05f, 0.1f, 0.3f, 0.85f};
  pi.cornerRadius = 40.f;
  auto& label = element(s, "Label", panel, {0, 150}, {600, 120});
  auto& t = label.add<lw::UiText>();
  t.text = "SCORE 100";
  t.fontSize = 80.f;
  t.colour = {1, 1, 1, 1};
  auto& star = element(s, "Star", canvas, {500, 200}, {300, 300});
  star.add<lw::UiImage>().picture = "star";
  auto& button = element(s, "Button", canvas, {500, -300}, {500, 160});
  auto& bi = button.add<lw::UiImage>();
  bi.colour = {1.f, 0.6f, 0.1f, 0.6f};
  bi.cornerRadius = 30.f;
}

// Frame i's change to the UI (none on most frames).
void change(lw::Scene& s, int i) {
  switch (i) {
    case 3:
      s.find("Canvas/Panel/Label")->get<lw::UiText>()->text = "SCORE 250";
      break;
    case 5:
      s.find("Canvas/Star")->get<lw::UiRect>()->anchoredPosition.x += 37.f;
      break;
    case 7:
      s.find("Canvas/Button")->get<lw::UiImage>()->colour = {0.3f, 0.8f, 0.2f, 0.9f};
      break;
    case 9:
      s.find("Canvas/Panel/Label")->setActive(false);
      break;
    default:
      break;
  }
}

int worstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// Pixels with a channel more than `by` apart.
std::size_t pixelsApart(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int by) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4)
    for (std::size_t k = 0; k < 3; ++k)
      if (std::abs(a[i + k] - b[i + k]) > by) {
        ++n;
        break;
      }
  return n;
}

TEST(UiLayerGl, RetainedFramesMatchDrawingDirectly) {
  struct Case {
    const char* name;
    bool with3D, backdrop;
    int allowed;  // largest channel difference
  };
  for (const Case& c : {Case{"2D screen", false, true, 0}, Case{"over the 3D view", true, false, 3},
                        Case{"a panel hiding the 3D view", true, true, 0}}) {
    SCOPED_TRACE(c.name);
    test::SceneFixture f;
    f.start([c](lw::Scene& s) { buildScene(s, c.with3D, c.backdrop); });
    lw::GlContext gl;
    lw::GlContextOptions o;
    o.hidden = true;
    o.vsync = false;
    o.width = 320;
    o.height = 180;
    if (!gl.open(o)) GTEST_SKIP() << "no OpenGL 3.3 context here: " << gl.error();
    lw::FramePainter retained, direct;
    ASSERT_TRUE(retained.init(f.rt));
    ASSERT_TRUE(direct.init(f.rt));
    direct.setRetainedUi(false);
    for (int i = 0; i < 14; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      change(*f.scene, i);
      f.frames(1);
      // The last frames come at a smaller window size.
      const bool resized = i >= 11;
      const int w = resized ? 240 : 320, h = resized ? 150 : 180;
      retained.paint(f.rt, w, h);
      const auto kept = lw::readFramebuffer(w, h);
      const long long redrawn = retained.ui().layerRedrawnPixels();
      direct.paint(f.rt, w, h);
      const auto drawn = lw::readFramebuffer(w, h);
      ASSERT_EQ(kept.size(), drawn.size());
      if (c.with3D) {
        // Under an opaque panel over the whole window the 3D pass is left out.
        EXPECT_GT(direct.renderer().stats().drawCalls, 0);
        EXPECT_EQ(retained.renderer().stats().drawCalls == 0, c.backdrop);
      }
      if (!resized) {
        EXPECT_LE(worstDifference(kept, drawn), c.allowed);
      } else {
        // The hidden window stays 320x180, and Mesa keeps its rows top-down:
        // a smaller picture in it sits 30 rows lower there than in a layer of
        // its own size, and edges on half pixels can round the other way (a
        // few rows of them here).
        EXPECT_LT(pixelsApart(kept, drawn, c.allowed + 2), kept.size() / 4 / 20);
      }
      // Something of the UI is on screen: not only the background.
      if (i == 0) {
        EXPECT_GT(worstDifference(drawn, std::vector<std::uint8_t>(drawn.size(), 0)), 100);
      }
      if (i == 0 || i == 11) {
        EXPECT_EQ(redrawn, static_cast<long long>(w) * h) << "a new size is drawn whole";
      } else if (i == 3 || i == 5 || i == 7 || i == 9) {
        EXPECT_GT(redrawn, 0);
        EXPECT_LT(redrawn, static_cast<long long>(w) * h / 2) << "a local change redraws a part";
      } else if (i == 4 || i == 8 || i == 10 || i == 13) {
        // (A picture moved or drawn at a new size is cached on its second
        // frame, which changes its triangles once more.)
        EXPECT_EQ(redrawn, 0) << "an unchanged frame draws nothing again";
      }
    }
    retained.shutdown();
    direct.shutdown();
  }
}

}  // namespace
