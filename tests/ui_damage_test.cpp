// What the retained UI layer redraws: frames of axis-aligned quads, compared
// pixel by pixel against the damage rects found for them.
#include "engine/render/imgui_damage.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using lw::uidamage::Frame;
using lw::uidamage::IRect;

// Both sizes are whole multiples of the 16-pixel tiles used in the coverage test (6 columns by 4
// rows), so a tile at the right or bottom edge ends exactly on the screen's edge. The quads below
// are placed with these numbers in mind.
constexpr int kW = 96, kH = 64;

// Rects here are half-open: x1 and y1 are the first column and row outside. The top byte of the
// colour is its alpha, so the default is opaque, and the default clip cuts nothing on a screen of
// the standard size.
struct Quad {
  IRect at;
  ImU32 colour = 0xff0000ffu;
  int texture = 1;
  IRect clip{0, 0, kW, kH};
};

// A frame of quads drawn in order: one list, a command per texture/clip run.
Frame frameOf(const std::vector<Quad>& quads, int w = kW, int h = kH) {
  // The list has no shared data, so vertices, indices and commands are pushed straight into its
  // buffers instead of going through ImGui's drawing helpers.
  ImDrawList list(nullptr);
  for (const Quad& q : quads) {
    // Each quad gets a command of its own, even when its texture and clip equal those of the quad
    // before.
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(static_cast<float>(q.clip.x0), static_cast<float>(q.clip.y0),
                          static_cast<float>(q.clip.x1), static_cast<float>(q.clip.y1));
    cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(q.texture));
    cmd.VtxOffset = 0;
    // Read before this quad's indices are pushed, so it points at the first of them: 0 for the
    // first quad, 6 for the second.
    cmd.IdxOffset = static_cast<unsigned int>(list.IdxBuffer.Size);
    cmd.ElemCount = 6;
    // VtxOffset stays 0, so indices count from the start of the whole list. The second quad has
    // base 4 and indices 4 5 6 4 6 7.
    const auto base = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
    const float x0 = static_cast<float>(q.at.x0), y0 = static_cast<float>(q.at.y0);
    const float x1 = static_cast<float>(q.at.x1), y1 = static_cast<float>(q.at.y1);
    for (const ImVec2 p : {ImVec2(x0, y0), ImVec2(x1, y0), ImVec2(x1, y1), ImVec2(x0, y1)})
      list.VtxBuffer.push_back(ImDrawVert{p, ImVec2(0.f, 0.f), q.colour});
    for (int i : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + i));
    list.CmdBuffer.push_back(cmd);
  }
  Frame f;
  // The frame takes its size here, before the list is added; damage() later compares the sizes of
  // two frames.
  f.reset(w, h);
  f.add(list);
  return f;
}

// What a pixel ends up showing: the quads over it, in order, with their looks.
std::string pixelStory(const std::vector<Quad>& quads, int x, int y) {
  // Builds a text such as "4278190335/1;" for one default quad. Nothing is blended or hidden: a
  // quad beneath an opaque one still counts, and so does the order, so two equal stories surely
  // mean equal pixels, while different stories may still look the same.
  std::string s;
  for (const Quad& q : quads) {
    const IRect r = lw::uidamage::intersect(q.at, q.clip);
    if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1)
      s += std::to_string(q.colour) + "/" + std::to_string(q.texture) + ";";
  }
  return s;
}

// Half-open test, as in pixelStory: a rect from 10 to 40 holds column 39 but not 40.
bool inside(const std::vector<IRect>& rects, int x, int y) {
  for (const IRect& r : rects)
    if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
  return false;
}

// Overlapping rects are counted once each, so the sum can exceed the number of pixels covered but
// cannot fall below it.
long long areaOf(const std::vector<IRect>& rects) {
  long long a = 0;
  for (const IRect& r : rects) a += r.area();
  return a;
}

// With both flags false the case is a local change: the damage must be non-empty and stay under a
// quarter of the screen.
struct DamageCase {
  const char* name;
  std::vector<Quad> before, now;
  bool nothing = false;  // no rect at all
  bool full = false;     // the whole screen
};

// Panel, button and label do not touch one another, so a change to one alters no pixel of the
// other two. The backdrop lies under all three.
const Quad kPanel{{10, 10, 40, 30}};
const Quad kButton{{60, 10, 80, 20}, 0xff00ff00u};
const Quad kLabel{{60, 40, 90, 50}, 0xffffffffu, 2};
const Quad kBackdrop{{0, 0, kW, kH}, 0xff202020u};

std::vector<DamageCase> damageCases() {
  Quad recoloured = kButton;
  recoloured.colour = 0xff00aa00u;
  Quad moved = kPanel;
  // Old and new place overlap, and both need redrawing: the pixels left behind and those newly
  // covered. The box round both is 34 by 22, or 748 pixels.
  moved.at = {14, 12, 44, 32};
  Quad retextured = kLabel;
  retextured.texture = 3;
  Quad clipped = kLabel;
  // Cuts the label from columns 60 to 89 down to 60 to 69. The vertices stay the same, so only the
  // clip reveals the change.
  clipped.clip = {0, 0, 70, kH};
  // Far enough from the panel that one box round both changes, 84 by 52 or 4368 pixels, would
  // break the limit of 1536. The two need separate rects.
  Quad farCorner{{86, 54, 94, 62}, 0xff123456u};
  Quad farCornerRed = farCorner;
  farCornerRed.colour = 0xff0000ffu;
  Quad grownBackdrop = kBackdrop;
  // Only the colour differs, yet that touches every pixel, so the case expects the full screen.
  grownBackdrop.colour = 0xff303030u;
  std::vector<Quad> dots, dotsLit;
  // Eight dots of 4 by 4 pixels, 11 apart, at columns 4, 15 and so on up to 81. They all change at
  // once, which puts the limit on the number of rects to use.
  for (int i = 0; i < 8; ++i) {
    Quad d{{4 + i * 11, 56, 8 + i * 11, 60}, 0xff0000ffu};
    dots.push_back(d);
    // push_back has already copied the first version, so the same dot can be recoloured for the
    // second frame.
    d.colour = 0xffff0000u;
    dotsLit.push_back(d);
  }
  return {
      {"identical frames", {kBackdrop, kPanel, kButton}, {kBackdrop, kPanel, kButton}, true},
      {"a colour changes", {kBackdrop, kPanel, kButton, kLabel}, {kBackdrop, kPanel, recoloured, kLabel}},
      {"a quad moves", {kBackdrop, kPanel, kButton}, {kBackdrop, moved, kButton}},
      {"a texture changes", {kBackdrop, kLabel}, {kBackdrop, retextured}},
      {"a clip rect changes", {kBackdrop, kLabel}, {kBackdrop, clipped}},
      {"a quad appears in the middle", {kBackdrop, kPanel, kLabel}, {kBackdrop, kPanel, kButton, kLabel}},
      {"a quad goes", {kBackdrop, kPanel, kButton, kLabel}, {kBackdrop, kPanel, kLabel}},
      {"the last quad goes", {kPanel, kButton}, {kPanel}},
      {"two changes far apart", {kBackdrop, kPanel, farCorner}, {kBackdrop, moved, farCornerRed}},
      {"many small changes", dots, dotsLit},
      {"the backdrop changes", {kBackdrop, kPanel}, {grownBackdrop, kPanel}, false, true},
      {"everything goes", {kBackdrop, kPanel}, {}, false, true},
  };
}

TEST(UiDamage, RedrawsEveryPixelThatChangesAndLittleElse) {
  for (const DamageCase& c : damageCases()) {
    SCOPED_TRACE(c.name);
    // The earlier frame goes first, the one to be shown second.
    const auto rects = lw::uidamage::damage(frameOf(c.before), frameOf(c.now));
    if (c.nothing) {
      EXPECT_TRUE(rects.empty());
      continue;
    }
    // An ASSERT leaves the whole test, so cases after the failing one do not run; the EXPECTs let
    // the loop go on.
    ASSERT_FALSE(rects.empty());
    EXPECT_LE(static_cast<int>(rects.size()), lw::uidamage::kMaxRects);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // Checked one way only: a changed pixel must lie in the damage, but damage may hold
        // unchanged pixels. The area limit further down keeps that surplus small.
        if (pixelStory(c.before, x, y) == pixelStory(c.now, x, y)) continue;
        ASSERT_TRUE(inside(rects, x, y)) << "pixel " << x << "," << y << " changes outside the damage";
      }
    for (const IRect& r : rects) {
      EXPECT_GE(r.x0, 0);
      EXPECT_GE(r.y0, 0);
      EXPECT_LE(r.x1, kW);
      EXPECT_LE(r.y1, kH);
    }
    if (c.full)
      EXPECT_EQ(rects, std::vector<IRect>{IRect(0, 0, kW, kH)});
    else
      EXPECT_LT(areaOf(rects), kW * kH / 4) << "a local change redraws a small part";
  }
}

TEST(UiDamage, ADifferentSizeRedrawsTheWholeScreen) {
  const Frame before = frameOf({kPanel}, kW, kH);
  // The rect has the size of the new frame, not the old one, although the panel itself is the same
  // in both.
  EXPECT_EQ(lw::uidamage::damage(before, frameOf({kPanel}, 120, 80)), std::vector<IRect>{IRect(0, 0, 120, 80)});
  EXPECT_TRUE(lw::uidamage::damage(before, frameOf({kPanel}, kW, kH)).empty());
}

TEST(UiDamage, AChangeUnderAClipStaysInsideIt) {
  // The quad spans the full width, but its clip leaves columns 30 to 49. Damage taken from the
  // vertices alone would run from 0 to 96.
  Quad wide{{0, 20, kW, 40}, 0xff0000ffu, 1, {30, 0, 50, kH}};
  Quad wideBlue = wide;
  wideBlue.colour = 0xffff0000u;
  const auto rects = lw::uidamage::damage(frameOf({wide}), frameOf({wideBlue}));
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_GE(rects[0].x0, 30);
  EXPECT_LE(rects[0].x1, 50);
}

// The backend truncates clip rects to a scissor; the frame rounds them the same way.
TEST(UiDamage, ScissorsRoundAsTheBackendDoes) {
  ImDrawList list(nullptr);
  ImDrawCmd cmd;
  cmd.ClipRect = ImVec4(10.7f, 5.2f, 30.9f, 20.6f);
  // A command without elements still yields a step, so the scissor can be tested without any
  // geometry.
  cmd.ElemCount = 0;
  list.CmdBuffer.push_back(cmd);
  cmd.ClipRect = ImVec4(5.f, 5.f, 5.f, 30.f);  // empty: the backend skips it
  list.CmdBuffer.push_back(cmd);
  Frame f;
  f.reset(kW, kH);
  f.add(list);
  ASSERT_EQ(f.steps.size(), 1u);
  // x 10, width int(20.2) = 20; bottom-up y int(64 - 20.6) = 43, height int(15.4) = 15.
  EXPECT_EQ(f.steps[0].scissor, IRect(10, kH - 43 - 15, 30, kH - 43));
}

TEST(UiDamage, ARenderStateCallbackChangesWhatFollows) {
  auto build = [](bool premultiplied) {
    ImDrawList list(nullptr);
    if (premultiplied) {
      ImDrawCmd cb;
      // The callback does nothing; its mere presence before the draw command is what has to change
      // the key.
      cb.UserCallback = [](const ImDrawList*, const ImDrawCmd*) {};
      list.CmdBuffer.push_back(cb);
    }
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(0.f, 0.f, kW, kH);
    cmd.ElemCount = 3;
    for (int i = 0; i < 3; ++i) {
      // Gives the points (10,10), (15,10) and (20,15); the third is lowered so that the triangle
      // has an area.
      list.VtxBuffer.push_back(ImDrawVert{ImVec2(10.f + i * 5.f, 10.f + (i == 2) * 5.f), ImVec2(0, 0), 0xffffffffu});
      list.IdxBuffer.push_back(static_cast<ImDrawIdx>(i));
    }
    list.CmdBuffer.push_back(cmd);
    Frame f;
    f.reset(kW, kH);
    f.add(list);
    return f;
  };
  const Frame plain = build(false), blended = build(true);
  // The callback adds no triangle, so both frames hold the same single one and keys[0] can be
  // compared directly.
  ASSERT_EQ(plain.triangles(), 1);
  ASSERT_EQ(blended.triangles(), 1);
  EXPECT_NE(plain.keys[0], blended.keys[0]);
  EXPECT_FALSE(lw::uidamage::damage(plain, blended).empty());
}

TEST(UiDamage, CoverageHoldsEveryDrawnPixelInWholeTiles) {
  struct Case {
    const char* name;
    std::vector<Quad> quads;
    long long maxArea;
  };
  // The limits leave room for a margin. The quad at the edge lies in a single tile, but 4 are
  // allowed, as a margin may reach the tiles to the left and above. The quad from 10,10 to 40,20
  // touches 3 columns and 2 rows, hence 6.
  const std::vector<Case> cases = {
      {"nothing", {}, 0},
      {"inside one tile", {{{3, 3, 9, 9}}}, 16 * 16},
      {"across tiles", {{{10, 10, 40, 20}}}, 16 * 16 * 6},
      {"to the screen's edge", {{{80, 50, 96, 64}}}, 32 * 16 * 2},
      {"two apart", {{{2, 2, 6, 6}}, {{70, 40, 74, 44}}}, 16 * 16 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Frame f = frameOf(c.quads);
    const auto tiles = lw::uidamage::coverage(f, 16);
    // These quads keep the default clip, so their own rect is exactly what is drawn.
    for (const Quad& q : c.quads)
      for (int y = q.at.y0; y < q.at.y1; ++y)
        for (int x = q.at.x0; x < q.at.x1; ++x) ASSERT_TRUE(inside(tiles, x, y)) << x << "," << y;
    for (const IRect& r : tiles) {
      EXPECT_EQ(r.x0 % 16, 0);
      EXPECT_EQ(r.y0 % 16, 0);
      EXPECT_LE(r.x1, kW);
      EXPECT_LE(r.y1, kH);
    }
    // No tile twice, and no more than the quads' tiles with their margin.
    for (std::size_t i = 0; i < tiles.size(); ++i)
      for (std::size_t j = i + 1; j < tiles.size(); ++j) EXPECT_FALSE(lw::uidamage::overlaps(tiles[i], tiles[j]));
    EXPECT_LE(areaOf(tiles), c.maxArea);
  }
}

TEST(UiDamage, OpaqueRectsOverTheWholeScreenHideWhatIsUnder) {
  // Matches what frameOf produces by default: texture 1, and the texture coordinate (0,0) at every
  // vertex.
  const ImTextureID font = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1));
  const ImVec2 white(0.f, 0.f);
  // Turns n edges into n - 1 full-width bands: 0, 16, 40, 41, 64 gives four, one of them a single
  // row high.
  auto bands = [](std::vector<int> edges) {
    std::vector<Quad> q;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) q.push_back({{0, edges[i], kW, edges[i + 1]}, 0xff402010u});
    return q;
  };
  Quad seeThrough = kBackdrop;
  // Alpha 254 instead of 255: the smallest step away from opaque must already rule the quad out.
  seeThrough.colour = 0xfe202020u;
  Quad otherTexture = kBackdrop;
  otherTexture.texture = 2;
  Quad clipped = kBackdrop;
  clipped.clip = {0, 0, kW, kH - 1};
  Quad shortOfTheEdge = kBackdrop;
  shortOfTheEdge.at.x1 = kW - 1;
  struct Case {
    const char* name;
    std::vector<Quad> quads;
    bool covered;
  };
  // The overlapping bands share row 30 and come bottom first, so neither order nor overlap may
  // matter. The row case stops at 40 and leaves everything below bare; the column case leaves only
  // column 40.
  const std::vector<Case> cases = {
      {"one backdrop", {kBackdrop, kPanel}, true},
      {"bands edge to edge", bands({0, 16, 40, 41, kH}), true},
      {"bands out of order, overlapping", {{{0, 30, kW, kH}}, {{0, 0, kW, 31}}}, true},
      {"bands with a row missing", bands({0, 16, 40}), false},
      {"side by side, a column missing", {{{0, 0, 40, kH}}, {{41, 0, kW, kH}}}, false},
      {"not quite opaque", {seeThrough}, false},
      {"another texture", {otherTexture}, false},
      {"clipped", {clipped}, false},
      {"a pixel short", {shortOfTheEdge}, false},
      {"panels only", {kPanel, kButton, kLabel}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lw::uidamage::coversScreen(frameOf(c.quads), font, white), c.covered);
  }
}

// Only whole quads count: a triangle fan over the screen with a white texel
// is not taken for a rect, nor are quads whose edges fall on pixel centres.
TEST(UiDamage, OnlyQuadsSurelyCoveringPixelsCount) {
  const ImTextureID font = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1));
  // Takes points and indices freely, unlike frameOf, so that shapes other than proper quads can be
  // tried. Texture, coordinate and opaque white all qualify, which leaves the geometry to decide
  // the result.
  auto build = [](std::vector<ImVec2> pts, std::vector<int> idx) {
    ImDrawList list(nullptr);
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(0.f, 0.f, kW, kH);
    cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1));
    cmd.ElemCount = static_cast<unsigned int>(idx.size());
    for (ImVec2 p : pts) list.VtxBuffer.push_back(ImDrawVert{p, ImVec2(0.f, 0.f), 0xffffffffu});
    for (int i : idx) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(i));
    list.CmdBuffer.push_back(cmd);
    Frame f;
    f.reset(kW, kH);
    f.add(list);
    return f;
  };
  const float w = kW, h = kH;
  // ImGui's order for a filled rect: corners clockwise from the top left, (0 1 2) (0 2 3).
  EXPECT_TRUE(lw::uidamage::coversScreen(build({{0, 0}, {w, 0}, {w, h}, {0, h}}, {0, 1, 2, 0, 2, 3}), font, {0, 0}));
  // The same corners, but two triangles that overlap and leave a corner bare.
  EXPECT_FALSE(lw::uidamage::coversScreen(build({{0, 0}, {w, 0}, {w, h}, {0, h}}, {0, 1, 2, 0, 1, 3}), font, {0, 0}));
  // Two bands meeting on a row of pixel centres: that row may go either way.
  EXPECT_FALSE(lw::uidamage::coversScreen(
      build({{0, 0}, {w, 0}, {w, 20.5f}, {0, 20.5f}, {0, 20.5f}, {w, 20.5f}, {w, h}, {0, h}},
            {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}),
      font, {0, 0}));
}

}  // namespace
