#include "engine/render/ui_renderer.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <imgui/imgui.h>

#include "engine/render/pictures.hpp"

namespace {

using lw::uidraw::PixelRect;

// An ImGui context with a built font atlas and a frame begun: draw lists
// work, nothing touches GL.
struct ImGuiFrame : ::testing::Test {
  ImGuiContext* ctx = nullptr;

  void SetUp() override {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800.f, 600.f);
    io.DeltaTime = 1.f / 60.f;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.Fonts->Build();
    ImGui::NewFrame();
  }
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext(ctx);
  }
  static ImDrawList* list() { return ImGui::GetForegroundDrawList(); }
};

// ---- Pictures ----

TEST_F(ImGuiFrame, EveryPictureDrawsInsideItsBox) {
  const auto& names = lw::pictureNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "duplicate names";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ImDrawList* dl = list();
    const int before = dl->VtxBuffer.Size;
    const ImVec2 min{100.f, 50.f}, max{356.f, 306.f};
    EXPECT_TRUE(lw::drawPicture(dl, name, min, max, IM_COL32_WHITE));
    ASSERT_GT(dl->VtxBuffer.Size, before);
    // Allow for the anti-aliasing fringe and the shadow of glyphs.
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      const ImVec2 p = dl->VtxBuffer[i].pos;
      ASSERT_TRUE(p.x >= min.x - 3.f && p.x <= max.x + 3.f && p.y >= min.y - 3.f && p.y <= max.y + 10.f)
          << "vertex at " << p.x << "," << p.y;
    }
  }
}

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
    EXPECT_GT(lw::pictureAspect(w), 0.f) << w;
  }
}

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
  lw::drawPicture(dl, "sign_stop", {0, 0}, {128, 128}, IM_COL32(255, 255, 255, 100));
  for (int i = before; i < dl->VtxBuffer.Size; ++i)
    ASSERT_LE((dl->VtxBuffer[i].col >> IM_COL32_A_SHIFT) & 0xFF, 100u);
  const int black = dl->VtxBuffer.Size;
  lw::drawPicture(dl, "coin", {0, 0}, {128, 128}, IM_COL32(0, 0, 0, 255));
  for (int i = black; i < dl->VtxBuffer.Size; ++i) ASSERT_EQ(dl->VtxBuffer[i].col & 0x00FFFFFFu, 0u);
}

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
  const Case cases[] = {{0.f, 0.f, -1.f}, {90.f, 1.f, 0.f}, {180.f, 0.f, 1.f}, {225.f, -0.7071f, 0.7071f}};
  for (const Case& c : cases) {
    ImDrawList* dl = list();
    const int before = dl->VtxBuffer.Size;
    lw::drawNeedle(dl, {0, 0}, {200, 200}, IM_COL32_WHITE, c.clock);
    ImVec2 tip{100, 100};
    float best = 0.f;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      const ImVec2 p = dl->VtxBuffer[i].pos;
      const float d = (p.x - 100.f) * (p.x - 100.f) + (p.y - 100.f) * (p.y - 100.f);
      if (d > best) best = d, tip = p;
    }
    const float len = std::sqrt(best);
    ASSERT_GT(len, 50.f);
    EXPECT_NEAR((tip.x - 100.f) / len, c.dx, 0.05f) << c.clock;
    EXPECT_NEAR((tip.y - 100.f) / len, c.dy, 0.05f) << c.clock;
  }
}

// ---- Coordinates and fonts ----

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
  };
  for (const Case& c : cases) EXPECT_EQ(lw::uidraw::wrapText(c.text, c.width, monoWidth), c.want) << c.what;
}

TEST(UiDrawWrap, NeverSplitsInsideAUtf8Character) {
  // "é" is two bytes (20 px); a 30 px line holds one of them.
  const auto lines = lw::uidraw::wrapText("\xC3\xA9\xC3\xA9\xC3\xA9", 30, monoWidth);
  EXPECT_EQ(lines, (std::vector<std::string>{"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"}));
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
  EXPECT_FALSE(t.update(1, 3.25));
  EXPECT_TRUE(t.update(1, 3.5));

  t.update(1, 50.0);
  EXPECT_FALSE(t.update(1, 5.0));  // clock reset: timed from here
  EXPECT_FALSE(t.update(1, 6.9));
  EXPECT_TRUE(t.update(1, 7.0));

  // Gone before its time (closed elsewhere): the next is timed afresh.
  t.update(1, 100.0);
  t.update(0, 101.0);
  EXPECT_FALSE(t.update(1, 102.5));
  EXPECT_FALSE(t.update(1, 104.4));
}

TEST(Banners, SitInTheirCornersAndNeverOverlap) {
  using lw::BannerSlot;
  const BannerSlot top[] = {BannerSlot::Top, BannerSlot::TopLeft, BannerSlot::TopRight};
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
  EXPECT_TRUE(r.adClick(ads, {10.f, 10.f}));
  EXPECT_EQ(ads.interstitialsPending(), 0);
  EXPECT_FALSE(r.adClick(ads, {10.f, 10.f}));
  // The auto-close still runs without a context.
  ads.showInterstitial();
  r.drawAds(ads, 800, 600, 1.0);
  r.drawAds(ads, 800, 600, 3.0);
  EXPECT_EQ(ads.interstitialsPending(), 0);
}

}  // namespace
