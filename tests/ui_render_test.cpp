/*
 * Checks the geometry that UI drawing writes into ImGui draw lists, and the plain layout helpers
 * beside it, without any GL context. The fixtures build on one another: a begun ImGui frame, then
 * a scene with a canvas, then a round map on that canvas. A test's draws go into one foreground
 * list that is not emptied between them, so the checks note the vertex count before a draw and
 * read only what comes after it. Scene positions count up from the bottom-left corner while
 * draw-list positions count down from the top-left, so expected boxes are flipped by hand. The
 * later tests pass plain numbers to the coordinate, font, wrapping, ad timer and banner code and
 * need no frame.
 */
#include "engine/render/ui_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <imgui/imgui.h>

#include "engine/render/imgui_pictures.hpp"
#include "engine/ui_map.hpp"
#include "test_support.hpp"

namespace {

using lw::uidraw::PixelRect;

// An ImGui context with a built font atlas and a frame begun: draw lists
// work, nothing touches GL.
struct ImGuiFrame : ::testing::Test {
  ImGuiContext* ctx = nullptr;

  // The order matters: the display size and the font atlas must be in place before NewFrame, which
  // checks the frame's setup and prepares the default font that text drawing uses.
  void SetUp() override {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // A null name stops ImGui from reading or writing a settings file, so no state passes from one
    // run to the next.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1920.f, 1080.f);
    io.DeltaTime = 1.f / 60.f;
    // The flag tells ImGui that vertex offsets are allowed, so one list may grow past the 65,536
    // vertices that 16-bit indices can reach.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.Fonts->Build();
    ImGui::NewFrame();
  }
  // EndFrame closes the frame without building render data, since nothing will be shown. It has to
  // come before the context is destroyed.
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext(ctx);
  }
  // The foreground list has no window behind it, so its default clip rect is the whole display and
  // no window padding shifts the vertices.
  static ImDrawList* list() { return ImGui::GetForegroundDrawList(); }
};

// ---- Pictures ----

TEST_F(ImGuiFrame, EveryPictureDrawsInsideItsBox) {
  const auto& names = lw::pictureNames();
  // Without this the loop below would pass on an empty list without checking anything.
  ASSERT_FALSE(names.empty());
  // A set drops repeats, so its size equals the list's only when each name occurs once.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "duplicate names";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ImDrawList* dl = list();
    const int before = dl->VtxBuffer.Size;
    // The box is 256 px square and away from the origin, so a picture that ignored its offset
    // would land outside it.
    const ImVec2 min{100.f, 50.f}, max{356.f, 306.f};
    EXPECT_TRUE(lw::drawPicture(dl, name, min, max, IM_COL32_WHITE));
    // A true result alone is not enough: the picture must also have added vertices, or the
    // position loop would have nothing to test.
    ASSERT_GT(dl->VtxBuffer.Size, before);
    // Allow for the anti-aliasing fringe and the shadow of glyphs.
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      const ImVec2 p = dl->VtxBuffer[i].pos;
      // The lower edge gets 10 px of slack and the other three get 3 px, because a glyph's shadow
      // may hang below the box.
      ASSERT_TRUE(p.x >= min.x - 3.f && p.x <= max.x + 3.f && p.y >= min.y - 3.f && p.y <= max.y + 10.f)
          << "vertex at " << p.x << "," << p.y;
    }
  }
}

// Guards the names as strings: a renamed or dropped picture would still compile and only show up
// as a gap on screen.
TEST_F(ImGuiFrame, ThePicturesTheGameNamesExist) {
  const std::vector<std::string> wanted = {
      "sign_stop", "sign_speed50", "sign_turn_left", "sign_turn_right", "sign_uturn", "sign_no_uturn",
      "sign_zebra", "sign_speed_bump", "sign_school_bus", "sign_traffic_light", "light_red", "light_yellow",
      "light_green", "lock", "tick", "cross", "heart", "coin", "star", "avatar0", "avatar1", "avatar2",
      "avatar3", "avatar4", "avatar5", "gauge_speed", "gauge_rpm", "needle", "pedal_gas", "pedal_brake",
      "arrow_left", "arrow_right", "wheel", "joystick_base", "joystick_knob", "engine_start",
      "indicator_left", "indicator_right", "hazard", "pause", "play", "restart", "home", "music_on",
      "music_off", "settings", "car", "trophy", "gift"};
  const auto& names = lw::pictureNames();
  for (const std::string& w : wanted) {
    EXPECT_NE(std::find(names.begin(), names.end(), w), names.end()) << w;
    // An unknown name has the aspect 0, so a positive value shows that the lookup finds the
    // picture as well as the list does.
    EXPECT_GT(lw::pictureAspect(w), 0.f) << w;
  }
}

// Separates the two outcomes of drawPicture: false means the name is unknown, while true with no
// new vertices means that a known picture had no room.
TEST_F(ImGuiFrame, UnknownOrEmptyBoxesDrawNothing) {
  ImDrawList* dl = list();
  const int before = dl->VtxBuffer.Size;
  EXPECT_FALSE(lw::drawPicture(dl, "no_such_picture", {0, 0}, {100, 100}, IM_COL32_WHITE));
  EXPECT_FALSE(lw::drawPicture(dl, "", {0, 0}, {100, 100}, IM_COL32_WHITE));
  EXPECT_EQ(lw::pictureAspect("no_such_picture"), 0.f);
  // A known picture in a box with no area is known but draws nothing.
  EXPECT_TRUE(lw::drawPicture(dl, "star", {10, 10}, {10, 60}, IM_COL32_WHITE));
  EXPECT_EQ(dl->VtxBuffer.Size, before);
}

TEST_F(ImGuiFrame, TintMultipliesEveryColour) {
  ImDrawList* dl = list();
  const int before = dl->VtxBuffer.Size;
  // The tint's alpha of 100 is a ceiling for every vertex: opaque parts come out at 100 at most,
  // and the transparent edge of the anti-aliasing lower still.
  lw::drawPicture(dl, "sign_stop", {0, 0}, {128, 128}, IM_COL32(255, 255, 255, 100));
  for (int i = before; i < dl->VtxBuffer.Size; ++i)
    ASSERT_LE((dl->VtxBuffer[i].col >> IM_COL32_A_SHIFT) & 0xFF, 100u);
  // Count again here so that the second loop leaves out the sign, whose vertices are not black.
  const int black = dl->VtxBuffer.Size;
  lw::drawPicture(dl, "coin", {0, 0}, {128, 128}, IM_COL32(0, 0, 0, 255));
  // The mask drops the alpha byte, because black times any colour is black but the alpha may still
  // vary along the edges.
  for (int i = black; i < dl->VtxBuffer.Size; ++i) ASSERT_EQ(dl->VtxBuffer[i].col & 0x00FFFFFFu, 0u);
}

// The picture takes the largest size of its aspect that fits, and the spare room is shared equally
// between both sides. In the third case a 100 px width at aspect 2 gives a height of 50, which
// leaves 25 above and below: 10 + 25 = 35 to 85. In the last, a height of 100 at aspect 0.5 gives
// a width of 50, which leaves 175 on each side.
TEST(PictureFit, KeepsAspectAndCentres) {
  struct Case {
    float aspect;
    ImVec2 min, max, wantMin, wantMax;
  };
  const Case cases[] = {
      {1.f, {0, 0}, {200, 100}, {50, 0}, {150, 100}},     // wide box, square picture
      {1.f, {0, 0}, {100, 300}, {0, 100}, {100, 200}},    // tall box
      {2.f, {10, 10}, {110, 110}, {10, 35}, {110, 85}},   // wide picture in a square
      {0.5f, {0, 0}, {400, 100}, {175, 0}, {225, 100}},   // tall picture in a strip
  };
  for (const Case& c : cases) {
    ImVec2 a, b;
    lw::fitPicture(c.aspect, c.min, c.max, &a, &b);
    EXPECT_FLOAT_EQ(a.x, c.wantMin.x);
    EXPECT_FLOAT_EQ(a.y, c.wantMin.y);
    EXPECT_FLOAT_EQ(b.x, c.wantMax.x);
    EXPECT_FLOAT_EQ(b.y, c.wantMax.y);
  }
}

TEST_F(ImGuiFrame, NeedlePointsWhereItIsTold) {
  // The needle's tip is its vertex farthest from the centre.
  struct Case {
    float clock;
    float dx, dy;  // expected direction on screen (y down)
  };
  // The angle runs clockwise from 12 o'clock, so the direction is (sin, -cos) with y down. At 225
  // degrees that is (-0.7071, 0.7071), to the lower left.
  const Case cases[] = {{0.f, 0.f, -1.f}, {90.f, 1.f, 0.f}, {180.f, 0.f, 1.f}, {225.f, -0.7071f, 0.7071f}};
  for (const Case& c : cases) {
    ImDrawList* dl = list();
    const int before = dl->VtxBuffer.Size;
    lw::drawNeedle(dl, {0, 0}, {200, 200}, IM_COL32_WHITE, c.clock);
    // The box is 200 px square, so its centre, about which the needle turns, is (100, 100).
    ImVec2 tip{100, 100};
    float best = 0.f;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      const ImVec2 p = dl->VtxBuffer[i].pos;
      // Squared distances are enough to find the farthest vertex, so the root is taken once, after
      // the loop.
      const float d = (p.x - 100.f) * (p.x - 100.f) + (p.y - 100.f) * (p.y - 100.f);
      if (d > best) best = d, tip = p;
    }
    const float len = std::sqrt(best);
    // Ensures that a real tip was found before the divisions below; with no vertices the length
    // would be zero.
    ASSERT_GT(len, 50.f);
    EXPECT_NEAR((tip.x - 100.f) / len, c.dx, 0.05f) << c.clock;
    EXPECT_NEAR((tip.y - 100.f) / len, c.dy, 0.05f) << c.clock;
  }
}

// ---- Drawing a scene ----

struct Box {
  // The box starts inside out, so the first vertex sets both corners. If none arrives, min stays
  // above max, which is how empty() can tell.
  glm::vec2 min{1e9f}, max{-1e9f};
  bool empty() const { return min.x > max.x; }
  glm::vec2 centre() const { return (min + max) * 0.5f; }
};

// A scene with a canvas, drawn into the foreground list of a 1920x1080
// screen (canvas scale 1).
struct SceneDraw : ImGuiFrame {
  test::SceneFixture f;
  lw::GameObject* canvas = nullptr;
  int from = 0;
  bool wantsText = false;

  // The canvas is made before the callback runs, so that the test's elements have a parent to hang
  // from.
  void build(const std::function<void(lw::Scene&, lw::GameObject&)>& fn) {
    f.start([&](lw::Scene& s) {
      canvas = &s.create("Canvas");
      canvas->add<lw::UiCanvas>();
      fn(s, *canvas);
    });
  }
  lw::Scene& scene() { return *f.scene; }
  // Vertices drawn by one draw call.
  std::vector<ImDrawVert> draw(int width = 1920, int height = 1080, double time = 0.0) {
    ImDrawList* dl = list();
    // Remember where this draw starts; what lies before it belongs to earlier draws.
    from = dl->VtxBuffer.Size;
    wantsText = lw::uidraw::drawScene(dl, scene(), width, height, time);
    return {dl->VtxBuffer.Data + from, dl->VtxBuffer.Data + dl->VtxBuffer.Size};
  }
  // Takes a slice of the vertices so that one element can be measured on its own: with plain
  // images, (v, 4, 4) is the second quad drawn.
  static Box bounds(const std::vector<ImDrawVert>& v, std::size_t first = 0, std::size_t count = SIZE_MAX) {
    Box b;
    // Comparing i - first with count avoids first + count, which would wrap round when count is
    // SIZE_MAX.
    for (std::size_t i = first; i < v.size() && i - first < count; ++i) {
      b.min = glm::min(b.min, glm::vec2(v[i].pos.x, v[i].pos.y));
      b.max = glm::max(b.max, glm::vec2(v[i].pos.x, v[i].pos.y));
    }
    return b;
  }
};

// An element whose bottom-left corner sits at `pos` on its parent.
lw::GameObject& element(lw::Scene& s, lw::GameObject& parent, const char* name, glm::vec2 pos, glm::vec2 size) {
  auto& o = s.create(name, &parent);
  auto& r = o.add<lw::UiRect>();
  // With anchor and pivot both zero, position and size give the rect directly: (100, 200) with
  // size (300, 50) spans (100, 200) to (400, 250), y up.
  r.anchor = glm::vec2(0.f);
  r.pivot = glm::vec2(0.f);
  r.anchoredPosition = pos;
  r.size = size;
  return o;
}

void expectBox(const Box& b, glm::vec2 min, glm::vec2 max, float tol = 0.01f) {
  EXPECT_NEAR(b.min.x, min.x, tol);
  EXPECT_NEAR(b.min.y, min.y, tol);
  EXPECT_NEAR(b.max.x, max.x, tol);
  EXPECT_NEAR(b.max.y, max.y, tol);
}

// Channels come back from 8 bits, so 0 and 1 are exact while 0.5 returns as about 0.502.
// Comparisons with other values need a tolerance.
glm::vec4 colourOf(const ImDrawVert& v) {
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(v.col);
  return {c.x, c.y, c.z, c.w};
}

TEST_F(SceneDraw, ImagesLandWhereTheModelPutsThemWithYFlipped) {
  build([](lw::Scene& s, lw::GameObject& c) {
    element(s, c, "Panel", {100, 200}, {300, 50}).add<lw::UiImage>().colour = {1, 0, 0, 1};
  });
  // The panel spans y 200 to 250 from the bottom, which is 1080 - 250 = 830 to 1080 - 200 = 880 on
  // screen.
  expectBox(bounds(draw()), {100, 830}, {400, 880});
  // Half the window height: everything at half size, still from the bottom.
  expectBox(bounds(draw(960, 540)), {50, 415}, {200, 440});
  const glm::vec4 c = colourOf(draw()[0]);
  EXPECT_FLOAT_EQ(c.r, 1.f);
  EXPECT_FLOAT_EQ(c.g, 0.f);
}

TEST_F(SceneDraw, HiddenThingsDrawNothing) {
  struct Case {
    const char* what;
    std::function<void(lw::Scene&, lw::GameObject& canvas, lw::GameObject& panel, lw::UiImage& img)> hide;
    bool drawn;
  };
  // The first row changes nothing and must draw, which proves that the other rows are empty
  // because of their own change and not because the setup is broken.
  const Case cases[] = {
      {"shown", [](auto&, auto&, auto&, auto&) {}, true},
      {"inactive object", [](auto&, auto&, lw::GameObject& p, auto&) { p.setActive(false); }, false},
      {"inactive parent", [](auto&, auto&, lw::GameObject& p, auto&) { p.parent()->setActive(false); }, false},
      {"image disabled", [](auto&, auto&, auto&, lw::UiImage& i) { i.setEnabled(false); }, false},
      {"canvas disabled", [](auto&, lw::GameObject& c, auto&, auto&) { c.get<lw::UiCanvas>()->setEnabled(false); }, false},
      {"under no canvas", [](auto&, auto&, lw::GameObject& p, auto&) { p.parent()->setParent(nullptr); }, false},
      {"nothing filled", [](auto&, auto&, auto&, lw::UiImage& i) { i.fillAmount = 0.f; }, false},
      {"unknown picture", [](auto&, auto&, auto&, lw::UiImage& i) { i.picture = "no_such_picture"; }, false},
      {"zero size", [](auto&, auto&, lw::GameObject& p, auto&) { p.setLocalScale(glm::vec3(0.f)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own scene, because the changes are not undone and would carry over into
    // the next row.
    test::SceneFixture fresh;
    lw::GameObject* panel = nullptr;
    lw::GameObject* cv = nullptr;
    fresh.start([&](lw::Scene& s) {
      cv = &s.create("Canvas");
      cv->add<lw::UiCanvas>();
      // The holder sits between canvas and panel so that there is a parent to switch off or detach
      // without touching the canvas itself.
      auto& holder = element(s, *cv, "Holder", {0, 0}, {500, 500});
      panel = &element(s, holder, "Panel", {10, 10}, {100, 100});
      panel->add<lw::UiImage>();
    });
    c.hide(*fresh.scene, *cv, *panel, *panel->get<lw::UiImage>());
    ImDrawList* dl = list();
    const int before = dl->VtxBuffer.Size;
    lw::uidraw::drawScene(dl, *fresh.scene, 1920, 1080, 0.0);
    EXPECT_EQ(dl->VtxBuffer.Size > before, c.drawn);
  }
}

TEST_F(SceneDraw, PressedButtonsShrinkAndDarkenWithTheirLabels) {
  lw::UiButton* button = nullptr;
  build([&](lw::Scene& s, lw::GameObject& c) {
    auto& b = element(s, c, "Button", {100, 100}, {200, 100});
    b.add<lw::UiImage>().colour = {0.5f, 1.f, 0.5f, 1.f};
    button = &b.add<lw::UiButton>();
    element(s, b, "Label", {0, 0}, {100, 50}).add<lw::UiImage>();  // bottom-left quarter
  });
  auto v = draw();
  // Two plain images make two quads of four vertices. The button's own quad comes first and the
  // label's second, and the slices below rely on that order.
  ASSERT_EQ(v.size(), 8u);
  expectBox(bounds(v, 0, 4), {100, 880}, {300, 980});
  expectBox(bounds(v, 4, 4), {100, 930}, {200, 980});

  // Pointer positions are in scene units from the bottom-left, so (200, 150) is the middle of the
  // button, which spans (100, 100) to (300, 200).
  scene().system<lw::UiPointer>().pointerDown({200, 150});
  ASSERT_TRUE(button->pressed());
  v = draw();
  // Both scale by 0.94 about the button's centre (200, 930).
  expectBox(bounds(v, 0, 4), {106, 883}, {294, 977});
  // The label shrinks about the button's centre, not its own: its corner at (200, 930) stays put
  // while the opposite one moves in to (106, 977).
  expectBox(bounds(v, 4, 4), {106, 930}, {200, 977});
  // Pressing multiplies the colour by 0.8, so green goes from 1 to 0.8 and red from 0.5 to 0.4.
  EXPECT_NEAR(colourOf(v[0]).g, 0.8f, 0.01f);
  EXPECT_NEAR(colourOf(v[0]).r, 0.4f, 0.01f);
  // Lift the pointer, well away from the button, before testing the disabled look, so that a press
  // still held cannot mix into it.
  scene().system<lw::UiPointer>().pointerUp({1000, 1000});

  button->interactable = false;
  v = draw();
  expectBox(bounds(v, 0, 4), {100, 880}, {300, 980});
  // The image is tinted green, with red at half of green, so nearly equal channels here can only
  // come from the greying.
  const glm::vec4 grey = colourOf(v[0]);
  EXPECT_LT(std::fabs(grey.r - grey.g), 0.1f) << "disabled buttons are greyed";
  EXPECT_LT(std::fabs(grey.g - grey.b), 0.1f);
}

TEST_F(SceneDraw, FillAmountCutsHorizontallyVerticallyAndRadially) {
  lw::UiImage* img = nullptr;
  build([&](lw::Scene& s, lw::GameObject& c) { img = &element(s, c, "Gauge", {100, 100}, {200, 200}).add<lw::UiImage>(); });
  // The rect is (100, 780)-(300, 980) on screen, centre (200, 880).
  // The last clip rect narrower than the screen that something was drawn in.
  const auto clipOfLastDraw = [&] {
    ImVec4 found{};
    // Commands from earlier draws are still in the list, so the loop runs to the end and keeps the
    // last match, which belongs to the newest draw. Commands without elements are skipped, as they
    // show nothing.
    for (const ImDrawCmd& cmd : list()->CmdBuffer)
      if (cmd.ElemCount > 0 && cmd.ClipRect.z - cmd.ClipRect.x < 1920.f) found = cmd.ClipRect;
    return found;
  };
  img->fillAmount = 0.25f;
  img->fillDirection = lw::UiFill::Horizontal;
  draw();
  ImVec4 clip = clipOfLastDraw();
  EXPECT_FLOAT_EQ(clip.x, 100.f);
  // A quarter of the 200 px width is 50, so the clip runs from 100 to 150.
  EXPECT_FLOAT_EQ(clip.z, 150.f);

  img->fillDirection = lw::UiFill::Vertical;
  draw();
  clip = clipOfLastDraw();
  // A quarter of the height is 50 as well, measured up from the lower edge: 980 - 50 = 930.
  EXPECT_FLOAT_EQ(clip.y, 930.f);  // fills from the bottom
  EXPECT_FLOAT_EQ(clip.w, 980.f);

  // Radial: a pie from 6 o'clock, clockwise. `outside` is where no part
  // of the shape may be.
  struct Case {
    float amount;
    std::function<bool(glm::vec2)> outside;
  };
  // The pie's edges lie exactly on the centre lines, so a small margin keeps rounding from failing
  // a vertex that sits on the edge.
  const float e = 0.01f;
  const Case cases[] = {
      {0.25f, [=](glm::vec2 p) { return p.x > 200 + e || p.y < 880 - e; }},  // bottom-left quarter
      {0.5f, [=](glm::vec2 p) { return p.x > 200 + e; }},                     // left half
      {0.75f, [=](glm::vec2 p) { return p.x > 200 + e && p.y > 880 + e; }},  // all but bottom-right
  };
  // The radial fill is checked through its vertices rather than a clip rect, because a pie's shape
  // has to be in the geometry itself.
  img->fillDirection = lw::UiFill::Radial;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    img->fillAmount = c.amount;
    const auto v = draw();
    ASSERT_FALSE(v.empty());
    for (const ImDrawVert& vert : v) ASSERT_FALSE(c.outside({vert.pos.x, vert.pos.y})) << vert.pos.x << "," << vert.pos.y;
    // The bottom-left corner is always inside.
    EXPECT_TRUE(std::any_of(v.begin(), v.end(), [&](const ImDrawVert& x) {
      return std::fabs(x.pos.x - 100.f) < e && std::fabs(x.pos.y - 980.f) < e;
    }));
  }
}

TEST_F(SceneDraw, TextIsAlignedAndWrappedInsideItsRect) {
  lw::UiText* text = nullptr;
  build([&](lw::Scene& s, lw::GameObject& c) {
    text = &element(s, c, "Label", {100, 100}, {600, 200}).add<lw::UiText>();  // (100, 780)-(700, 980)
    text->text = "Hello";
    text->fontSize = 40;
  });
  struct Case {
    lw::UiAlignX x;
    lw::UiAlignY y;
    std::function<void(const Box&)> check;
  };
  // Glyphs do not fill their line box, so the ink stops a little short of the rect. The gap is
  // larger above and below, hence the doubled tolerance there.
  const float tol = 6.f;
  const Case cases[] = {
      {lw::UiAlignX::Left, lw::UiAlignY::Top,
       [&](const Box& b) { EXPECT_NEAR(b.min.x, 100, tol); EXPECT_NEAR(b.min.y, 780, tol * 2); }},
      {lw::UiAlignX::Right, lw::UiAlignY::Bottom,
       [&](const Box& b) { EXPECT_NEAR(b.max.x, 700, tol); EXPECT_NEAR(b.max.y, 980, tol * 2); }},
      {lw::UiAlignX::Centre, lw::UiAlignY::Middle,
       [&](const Box& b) { EXPECT_NEAR(b.centre().x, 400, tol); EXPECT_NEAR(b.centre().y, 880, tol); }},
  };
  for (const Case& c : cases) {
    text->alignX = c.x;
    text->alignY = c.y;
    const Box b = bounds(draw());
    // An empty box still holds its huge starting values, so stop here rather than report senseless
    // edges.
    ASSERT_FALSE(b.empty());
    c.check(b);
  }
  // Too long for one line: it wraps and stays inside the width.
  text->text = "Check your mirrors, signal, then pull away slowly and smoothly";
  text->alignX = lw::UiAlignX::Left;
  const Box b = bounds(draw());
  EXPECT_GE(b.min.x, 100.f - 1.f);
  EXPECT_LE(b.max.x, 700.f + 1.f);
  EXPECT_GT(b.max.y - b.min.y, 80.f) << "more than one line";
}

TEST_F(SceneDraw, SliderKnobSitsAtTheValue) {
  lw::UiSlider* slider = nullptr;
  build([&](lw::Scene& s, lw::GameObject& c) { slider = &element(s, c, "Volume", {100, 100}, {400, 40}).add<lw::UiSlider>(); });
  for (float value : {0.f, 0.25f, 1.f}) {
    slider->setValueWithoutNotify(value);
    // The knob is the only white part.
    const auto v = draw();
    Box knob;
    // The mask ignores alpha, so the knob's transparent edge counts too and its box stays
    // symmetrical about the centre.
    for (const ImDrawVert& x : v)
      if ((x.col & 0x00FFFFFFu) == 0x00FFFFFFu) knob.min = glm::min(knob.min, glm::vec2(x.pos.x, x.pos.y)),
                                               knob.max = glm::max(knob.max, glm::vec2(x.pos.x, x.pos.y));
    ASSERT_FALSE(knob.empty());
    // The knob's centre, not its edge, follows the value: 0.25 puts it at 100 + 400 * 0.25 = 200,
    // and at 0 or 1 it is centred on an end of the rect.
    EXPECT_NEAR(knob.centre().x, 100.f + 400.f * value, 1.f) << value;
    EXPECT_NEAR(knob.centre().y, 1080.f - 120.f, 1.f);
  }
}

TEST_F(SceneDraw, AFocusedInputFieldWantsText) {
  lw::UiInputField* field = nullptr;
  build([&](lw::Scene& s, lw::GameObject& c) {
    field = &element(s, c, "Name", {100, 100}, {400, 60}).add<lw::UiInputField>();
    field->placeholder = "Your name";
  });
  draw();
  EXPECT_FALSE(wantsText);
  ASSERT_TRUE(field->focus());
  draw();
  EXPECT_TRUE(wantsText);
  // The caret blinks: it shows for part of each second only.
  const std::size_t on = draw(1920, 1080, 0.1).size(), off = draw(1920, 1080, 0.8).size();
  EXPECT_GT(on, off);
  // The field is switched off while it has focus: wantsText must follow what is drawn, or typing
  // would stay on for a field that is gone.
  field->gameObject().setActive(false);
  draw();
  EXPECT_FALSE(wantsText);
}

// ---- Coordinates and fonts ----

// A 200-unit map whose circle is centred at (200, 880) on screen: radius
// 100, 95 inside the rim, 100 m across (1.9 px a metre).
struct MapDraw : SceneDraw {
  static constexpr glm::vec4 kRoad{1.f, 0.f, 1.f, 1.f};
  static constexpr glm::vec4 kRoute{0.f, 1.f, 1.f, 1.f};
  static constexpr glm::vec2 kCentre{200.f, 880.f};
  lw::UiMap* map = nullptr;

  void SetUp() override {
    // GoogleTest calls only the most derived SetUp, so the base version has to be called here, and
    // first, or there would be no ImGui frame to draw in.
    SceneDraw::SetUp();
    build([&](lw::Scene& s, lw::GameObject& c) {
      map = &element(s, c, "Map", {100, 100}, {200, 200}).add<lw::UiMap>();
      map->span = 100.f;
      map->roadColour = kRoad;
      map->routeColour = kRoute;
      // Two roads crossing under the car, both far longer than the map.
      map->roads = {{{{-400.f, 0.f}, {400.f, 0.f}}, 8.f}, {{{0.f, -400.f}, {0.f, 400.f}}, 8.f}};
    });
  }
  // Alpha is left out so that the transparent anti-aliasing edge counts as part of a shape. The
  // tolerance covers the rounding to 8 bits per channel.
  static bool sameRgb(const ImDrawVert& v, glm::vec4 c) { return glm::length(glm::vec3(colourOf(v)) - glm::vec3(c)) < 0.02f; }
  static std::vector<glm::vec2> of(const std::vector<ImDrawVert>& v, glm::vec4 c) {
    std::vector<glm::vec2> out;
    for (const ImDrawVert& d : v)
      if (sameRgb(d, c)) out.push_back({d.pos.x, d.pos.y});
    return out;
  }
  // Returns 0 for an empty list, which would pass a limit check, so callers assert first that
  // there are points.
  static float farthest(const std::vector<glm::vec2>& pts) {
    float r = 0.f;
    for (glm::vec2 p : pts) r = std::max(r, glm::length(p - kCentre));
    return r;
  }
};

TEST_F(MapDraw, RoadsAndRouteStayInsideTheCircleInOneBatch) {
  // The route starts 10 m north of the car and runs far beyond the rim, so one end lies inside the
  // map and the other has to be cut.
  map->route = {{-20.f, 10.f}, {-20.f, 300.f}};
  const int commands = list()->CmdBuffer.Size;
  const auto v = draw();
  // An equal count means that the shapes were cut to the circle as geometry: a change of clip rect
  // or texture would have started a new command.
  EXPECT_EQ(list()->CmdBuffer.Size, commands) << "the map adds no draw calls";
  const auto road = of(v, kRoad), route = of(v, kRoute);
  ASSERT_FALSE(road.empty());
  ASSERT_FALSE(route.empty());
  // The radius inside the rim is 95 px; the extra half pixel allows for the soft edge.
  EXPECT_LE(farthest(road), 95.5f);
  EXPECT_LE(farthest(route), 95.5f);
  // Cut at the rim, not dropped: the roads reach across the whole map.
  const Box rb = bounds([&] {
    std::vector<ImDrawVert> r;
    for (const ImDrawVert& d : v)
      if (sameRgb(d, kRoad)) r.push_back(d);
    return r;
  }());
  EXPECT_LT(rb.min.x, kCentre.x - 80.f);
  EXPECT_GT(rb.max.x, kCentre.x + 80.f);
  EXPECT_LT(rb.min.y, kCentre.y - 80.f);
  // The route runs north (up the screen) from 20 m west of the car.
  for (glm::vec2 p : route) {
    // 20 m west at 1.9 px a metre is 38 px left of the centre.
    EXPECT_NEAR(p.x, kCentre.x - 38.f, 7.f);  // half the route's width and its fringe
    // The route begins 19 px above the centre (10 m * 1.9), so a limit of 10 px leaves room for
    // its edge and still catches a route drawn downwards.
    EXPECT_LT(p.y, kCentre.y - 10.f);
  }
  // Nothing beyond the map but the north badge on the rim.
  for (const ImDrawVert& d : v) EXPECT_LE(glm::length(glm::vec2(d.pos.x, d.pos.y) - kCentre), 115.f);
}

TEST_F(MapDraw, BoardsShowTheirStateWhereTheyStandAndOnlyOnTheMap) {
  const glm::vec4 green{0.2f, 0.72f, 0.32f, 1.f}, grey{0.5f, 0.53f, 0.57f, 1.f}, yellow{1.f, 0.8f, 0.1f, 1.f};
  struct Case {
    lw::UiMapMark mark;
    glm::vec2 at;        // world
    glm::vec4 colour;    // its disc
    bool shown;
  } cases[] = {
      {lw::UiMapMark::Done, {20.f, 0.f}, green, true},
      {lw::UiMapMark::Locked, {0.f, -30.f}, grey, true},
      {lw::UiMapMark::Open, {-25.f, 25.f}, yellow, true},
      {lw::UiMapMark::Open, {300.f, 0.f}, yellow, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    // Only one board is on the map at a time, so discs of the same colour cannot run together into
    // one box.
    map->markers = {{0, c.at, c.mark}};
    const auto disc = of(draw(), c.colour);
    ASSERT_EQ(!disc.empty(), c.shown);
    if (!c.shown) continue;
    Box b;
    for (glm::vec2 p : disc) b.min = glm::min(b.min, p), b.max = glm::max(b.max, p);
    EXPECT_NEAR(b.centre().x, kCentre.x + c.at.x * 1.9f, 1.5f);
    // World y points north and screen y down, hence the minus: the board at (0, -30) lands 57 px
    // below the centre, at y = 937.
    EXPECT_NEAR(b.centre().y, kCentre.y - c.at.y * 1.9f, 1.5f);
  }
  // The three states look different from one another.
  EXPECT_GT(glm::length(green - grey), 0.3f);
  EXPECT_GT(glm::length(green - yellow), 0.3f);
  EXPECT_GT(glm::length(grey - yellow), 0.3f);
}

// With north up, the arrow turns with the heading, clockwise from north, so 90 points right. With
// heading up, it points to the top for any heading.
TEST_F(MapDraw, TheCarArrowPointsTheWayItFaces) {
  map->roads.clear();
  struct Case {
    float heading;
    bool headingUp;
    glm::vec2 tip;  // on screen, y down
  } cases[] = {{0.f, false, {0, -1}}, {90.f, false, {1, 0}}, {180.f, false, {0, 1}}, {-90.f, false, {-1, 0}},
               {90.f, true, {0, -1}}, {-135.f, true, {0, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << (c.headingUp ? " heading-up" : " north-up"));
    map->heading = c.heading;
    map->headingUp = c.headingUp;
    // The white arrow's farthest point from the centre is its tip.
    glm::vec2 tip{0.f};
    for (glm::vec2 p : of(draw(), glm::vec4(1.f))) {
      const glm::vec2 d = p - kCentre;
      // The 20 px limit leaves out white parts farther from the centre, which would otherwise be
      // taken for the tip.
      if (glm::length(d) < 20.f && glm::length(d) > glm::length(tip)) tip = d;
    }
    // Stops before normalize would divide by zero if no white vertex was found near the centre.
    ASSERT_GT(glm::length(tip), 8.f);
    EXPECT_NEAR(glm::normalize(tip).x, c.tip.x, 0.05f);
    EXPECT_NEAR(glm::normalize(tip).y, c.tip.y, 0.05f);
  }
}

// Flipping y swaps the roles of the edges: the new min.y comes from the old max.y. In the last
// case 720 - 500 = 220 and 720 - 300 = 420. Comparing exactly is fine because whole numbers of
// this size are exact in a float.
TEST(UiDrawCoordinates, BottomLeftRectsFlipToTopLeft) {
  struct Case {
    lw::UiBounds in;
    float height;
    glm::vec2 min, max;
  };
  const Case cases[] = {
      {{{0, 0}, {100, 50}}, 1080, {0, 1030}, {100, 1080}},          // bottom-left corner
      {{{10, 1000}, {60, 1080}}, 1080, {10, 0}, {60, 80}},          // touching the top
      {{{0, 0}, {1920, 1080}}, 1080, {0, 0}, {1920, 1080}},         // the whole screen
      {{{200, 300}, {400, 500}}, 720, {200, 220}, {400, 420}},
  };
  for (const Case& c : cases) {
    const PixelRect r = lw::uidraw::toTopLeft(c.in, c.height);
    EXPECT_EQ(r.min, c.min);
    EXPECT_EQ(r.max, c.max);
  }
  EXPECT_EQ(lw::uidraw::toTopLeft(glm::vec2(5, 0), 600), glm::vec2(5, 600));
  EXPECT_EQ(lw::uidraw::toTopLeft(glm::vec2(5, 600), 600), glm::vec2(5, 0));
}

TEST(UiDrawFonts, PicksTheSmallestSizeThatIsTallEnough) {
  using lw::uidraw::fontSlot;
  using lw::uidraw::kFontSizes;
  struct Case {
    float px;
    float want;
  };
  // 41 px is 2.5 % over 40 and still uses that size, while 43 is 7.5 % over and moves up to 56.
  const Case cases[] = {
      {1, 18},   {12, 18},  {18, 18},  {18.5f, 18},  // a hair of upscaling is fine
      {20, 28},  {28, 28},  {36, 40},  {41, 40},   {43, 56},
      {80, 80},  {100, 112}, {112, 112}, {300, 112},  // beyond the atlas: the largest, scaled up
  };
  for (const Case& c : cases) EXPECT_EQ(kFontSizes[fontSlot(c.px)], c.want) << c.px;
}

// ---- Wrapping ----

// Every byte is 10 px wide.
float monoWidth(std::string_view s) { return 10.f * static_cast<float>(s.size()); }

// Some rows fix less obvious rules: a line that fits exactly is not broken, empty text gives one
// empty line rather than none, and a width of 0 turns wrapping off. "Fine: -50" would fit in 100
// px, yet the break comes before the number so that "-50 pkt" stays whole.
TEST(UiDrawWrap, BreaksAtSpacesNewlinesAndInsideLongWords) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string text;
    float width;
    V want;
  };
  const Case cases[] = {
      {"fits", "Park here", 100, {"Park here"}},
      {"exact fit", "abcde", 50, {"abcde"}},
      {"breaks at spaces", "Turn left at the lights", 100, {"Turn left", "at the", "lights"}},
      {"spaces dropped at breaks", "aaaa    bbbb", 60, {"aaaa", "bbbb"}},
      {"newlines kept", "One\nTwo", 500, {"One", "Two"}},
      {"blank line kept", "A\n\nB", 500, {"A", "", "B"}},
      {"long word split", "abcdefghij xy", 40, {"abcd", "efgh", "ij", "xy"}},
      {"long word after text", "go abcdefgh", 50, {"go", "abcde", "fgh"}},
      {"no width: newlines only", "a very long line\nnext", 0, {"a very long line", "next"}},
      {"empty", "", 100, {""}},
      {"a number keeps its unit", "Fine: -50 pkt", 100, {"Fine:", "-50 pkt"}},
      {"a number at the end breaks before it", "Total 2000", 60, {"Total", "2000"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lw::uidraw::wrapText(c.text, c.width, monoWidth), c.want) << c.what;
}

TEST(UiDrawWrap, NeverSplitsInsideAUtf8Character) {
  // "é" is two bytes (20 px); a 30 px line holds one of them.
  const auto lines = lw::uidraw::wrapText("\xC3\xA9\xC3\xA9\xC3\xA9", 30, monoWidth);
  EXPECT_EQ(lines, (std::vector<std::string>{"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"}));
}

// Every byte is half the size wide.
float scaledWidth(std::string_view s, float px) { return px * 0.5f * static_cast<float>(s.size()); }

TEST(UiDrawFit, ShrinksTextThatDoesNotFitDownToTheMinimum) {
  struct Case {
    const char* what;
    std::string text;
    glm::vec2 box;
    float px;
    float wantPx;
    std::vector<std::string> want;
  };
  // A line is as tall as its font size. In the second row each word is 4 * 20 = 80 px wide and two
  // 40 px lines fill the height of 80, so nothing shrinks. In the last row even the minimum of 10
  // is too big: three lines need 30 px and the box has 8, so the text is returned at 10 and
  // overflows.
  const Case cases[] = {
      {"fits as it is", "Stop here", {200, 40}, 40, 40, {"Stop here"}},
      {"wraps when two lines fit", "Stop here", {100, 80}, 40, 40, {"Stop", "here"}},
      // 20 bytes at 20 px is 200 wide; the box holds one 10 px line of them.
      {"shrinks to one line", "Traffic rule: -50 pk", {100, 12}, 20, 10, {"Traffic rule: -50 pk"}},
      {"stops at the minimum", "Traffic rule: -50 pkt", {50, 8}, 20, 10, {"Traffic", "rule:", "-50 pkt"}},
  };
  for (const Case& c : cases) {
    const lw::uidraw::TextFit fit = lw::uidraw::fitText(c.text, c.box, c.px, 10.f, scaledWidth);
    EXPECT_NEAR(fit.px, c.wantPx, 0.01f) << c.what;
    EXPECT_EQ(fit.lines, c.want) << c.what;
  }
}

// ---- Ads ----

TEST(InterstitialTimer, ClosesTwoSecondsAfterItWasFirstSeen) {
  lw::uidraw::InterstitialTimer t;
  EXPECT_FALSE(t.update(0, 0.0));
  EXPECT_FALSE(t.update(1, 10.0));  // first seen at 10 s, not at start-up
  EXPECT_FALSE(t.update(1, 11.0));
  EXPECT_NEAR(t.shownFor(11.5), 1.5, 1e-9);
  EXPECT_FALSE(t.update(1, 11.99));
  EXPECT_TRUE(t.update(1, 12.0));
  EXPECT_EQ(t.shownFor(12.0), 0.0);
}

// The timer does not lower the count itself; the caller closes one ad and passes the smaller
// number. The next two seconds run from the next update, not from the close: 2.75 + 2 = 4.75, so
// 4.5 is still too early.
TEST(InterstitialTimer, EachQueuedOneGetsItsOwnTwoSeconds) {
  lw::uidraw::InterstitialTimer t;
  EXPECT_FALSE(t.update(2, 0.0));
  EXPECT_TRUE(t.update(2, 2.5));    // closes the first
  EXPECT_FALSE(t.update(1, 2.75));  // the second starts here
  EXPECT_FALSE(t.update(1, 4.5));
  EXPECT_TRUE(t.update(1, 4.75));
}

TEST(InterstitialTimer, RestartsWhenClosedByHandOrTheClockGoesBack) {
  lw::uidraw::InterstitialTimer t;
  t.update(1, 0.0);
  t.reset();  // clicked away; a new one comes
  EXPECT_FALSE(t.update(1, 1.5));
  // Without the reset the timer would have run since 0 and closed the ad here; it restarted at
  // 1.5, so it is due at 3.5.
  EXPECT_FALSE(t.update(1, 3.25));
  EXPECT_TRUE(t.update(1, 3.5));

  t.update(1, 50.0);
  // A time before the start cannot be measured from it, so the start moves to 5.0 and the ad
  // closes at 7.0 instead of staying up until 52.
  EXPECT_FALSE(t.update(1, 5.0));  // clock reset: timed from here
  EXPECT_FALSE(t.update(1, 6.9));
  EXPECT_TRUE(t.update(1, 7.0));

  // Gone before its time (closed elsewhere): the next is timed afresh.
  t.update(1, 100.0);
  // A count of 0 clears the start time. If it were kept, the next ad would count as 2.5 s old at
  // 102.5 and close at once.
  t.update(0, 101.0);
  EXPECT_FALSE(t.update(1, 102.5));
  EXPECT_FALSE(t.update(1, 104.4));
}

TEST(Banners, SitInTheirCornersAndNeverOverlap) {
  using lw::BannerSlot;
  // The order matters: the checks at the end use index 0 for the top centre, 1 for the left, 2 for
  // the right and 3 for the bottom-left.
  const BannerSlot top[] = {BannerSlot::Top, BannerSlot::TopLeft, BannerSlot::TopRight};
  // The last size is taller than it is wide, where three banners side by side have the least room.
  for (glm::ivec2 size : {glm::ivec2(1920, 1080), glm::ivec2(1280, 720), glm::ivec2(800, 1200)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    std::vector<PixelRect> rects;
    for (BannerSlot s : top) rects.push_back(lw::uidraw::bannerRect(s, size.x, size.y, 3));
    rects.push_back(lw::uidraw::bannerRect(BannerSlot::BottomLeft, size.x, size.y, 3));
    for (const PixelRect& r : rects) {
      EXPECT_GE(r.min.x, 0.f);
      EXPECT_GE(r.min.y, 0.f);
      EXPECT_LE(r.max.x, w);
      EXPECT_LE(r.max.y, h);
    }
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        // Two rects are apart if one ends before the other begins on either axis. Touching edges
        // count as apart.
        const bool apart = rects[i].max.x <= rects[j].min.x || rects[j].max.x <= rects[i].min.x ||
                           rects[i].max.y <= rects[j].min.y || rects[j].max.y <= rects[i].min.y;
        EXPECT_TRUE(apart) << i << " overlaps " << j;
      }
    EXPECT_NEAR((rects[0].min.x + rects[0].max.x) * 0.5f, w * 0.5f, 0.5f);  // top centre
    EXPECT_LT(rects[1].min.x, w * 0.1f);                                    // top-left
    EXPECT_GT(rects[2].max.x, w * 0.9f);                                    // top-right
    EXPECT_GT(rects[3].max.y, h * 0.9f);                                    // bottom-left
    EXPECT_LT(rects[3].min.x, w * 0.1f);
  }
}

TEST(Banners, AloneTheyKeepTheirShapeAtTheCanvasScale) {
  const PixelRect top = lw::uidraw::bannerRect(lw::BannerSlot::Top, 1920, 1080, 1);
  EXPECT_NEAR(top.max.x - top.min.x, 728.f, 0.01f);
  EXPECT_NEAR(top.max.y - top.min.y, 90.f, 0.01f);
  // Half the window in both directions means a scale of 0.5, so the width of 728 becomes 364.
  const PixelRect half = lw::uidraw::bannerRect(lw::BannerSlot::Top, 960, 540, 1);
  EXPECT_NEAR(half.max.x - half.min.x, 364.f, 0.01f);
  const PixelRect box = lw::uidraw::bannerRect(lw::BannerSlot::BottomLeft, 1920, 1080, 0);
  EXPECT_NEAR(box.max.x - box.min.x, 300.f, 0.01f);
  EXPECT_NEAR(box.max.y - box.min.y, 250.f, 0.01f);
}

TEST(UiRendererWithoutGl, DrawCallsAreHarmlessBeforeInit) {
  // The window may fail to start GL; the game keeps running headless.
  lw::UiRenderer r;
  lw::AdService ads;
  ads.showInterstitial();
  EXPECT_FALSE(r.wantsText());
  // A click with an ad waiting is used up and closes the ad even though nothing was drawn. The
  // second click finds none, so it returns false and is free for the game.
  EXPECT_TRUE(r.adClick(ads, {10.f, 10.f}));
  EXPECT_EQ(ads.interstitialsPending(), 0);
  EXPECT_FALSE(r.adClick(ads, {10.f, 10.f}));
  // The auto-close still runs without a context.
  ads.showInterstitial();
  // The first call only starts the timer, at 1.0; the second comes two seconds later and closes
  // the ad.
  r.drawAds(ads, 800, 600, 1.0);
  r.drawAds(ads, 800, 600, 3.0);
  EXPECT_EQ(ads.interstitialsPending(), 0);
}

}  // namespace
