/*
 * Draws the user interface of a scene, adverts, a debug overlay and notices with Dear ImGui on
 * OpenGL. After init, each drawing call runs one ImGui frame between Impl::begin and Impl::end;
 * end sends the result to the screen or, between beginLayer and presentLayer, collects it for the
 * retained layer. Scene objects are walked depth first by SceneDrawer, with a Look handed down so
 * that a pressed or disabled control affects its children too. UI bounds have y up and are flipped
 * to pixels from the top left before drawing. Fonts, cached pictures and the layer live in Impl
 * and are released by shutdown while the GL context is still current.
 */
#include "engine/render/ui_renderer.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>

#include <glm/gtc/constants.hpp>
#include <imgui/imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>

#include "engine/log.hpp"
#include "engine/render/imgui_pictures.hpp"
#include "engine/render/imgui_layer.hpp"
#include "engine/ui_map.hpp"

namespace lw {

// ---- Pure helpers ----

namespace uidraw {

PixelRect toTopLeft(const UiBounds& b, float screenHeight) {
  // Flipping y swaps the roles of the two edges: in a 720 high window, 100 to 150 from the bottom
  // becomes 570 to 620 from the top. Taking min.y for the top would turn the rect inside out.
  return PixelRect{{b.min.x, screenHeight - b.max.y}, {b.max.x, screenHeight - b.min.y}};
}

glm::vec2 toTopLeft(glm::vec2 p, float screenHeight) { return {p.x, screenHeight - p.y}; }

int fontSlot(float pixels) {
  // A few percent of upscaling does not show; downscaling a lot blurs.
  for (int i = 0; i < kFontSlots; ++i)
    if (kFontSizes[i] * 1.05f >= pixels) return i;
  // Larger than every baked size: the last slot is used and scaled up.
  return kFontSlots - 1;
}

namespace {

// Reads the length of a character from its first byte, so that long words are not cut inside one.
// A stray continuation byte counts as 1 and a sequence cut short ends with the text, so the result
// is at least 1 and the caller moves on.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 1;
  if ((c & 0xE0) == 0xC0)
    n = 2;
  else if ((c & 0xF0) == 0xE0)
    n = 3;
  else if ((c & 0xF8) == 0xF0)
    n = 4;
  return std::min(n, s.size() - i);
}

// Fills lines greedily and adds at least one line even for an empty paragraph, which is what gives
// blank lines their height.
void wrapParagraph(std::string_view para, float maxWidth, const std::function<float(std::string_view)>& width,
                   std::vector<std::string>& lines) {
  // A limit of zero or less means no wrapping. Text that fits is kept exactly as it is; runs of
  // spaces shrink to one only when the paragraph is rebuilt word by word below.
  if (maxWidth <= 0.f || width(para) <= maxWidth) {
    lines.emplace_back(para);
    return;
  }
  std::string line;
  std::size_t i = 0;
  while (i < para.size()) {
    if (para[i] == ' ') {
      ++i;
      continue;
    }
    // A number keeps the word after it ("-50 pkt", "30 km/h").
    std::size_t end = std::min(para.find(' ', i), para.size());
    // Extends the word over one space at a time while it ends in a digit. "30 km/h" is taken whole
    // and stops at the h; "5 000 km" also stays together, as the piece ends in a digit twice. A
    // double space or the end of the text stops it.
    while (end < para.size() && end > i && std::isdigit(static_cast<unsigned char>(para[end - 1])) &&
           end + 1 < para.size() && para[end + 1] != ' ')
      end = std::min(para.find(' ', end + 1), para.size());
    const std::string_view word = para.substr(i, end - i);
    i = end;
    std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (width(candidate) <= maxWidth) {
      line = std::move(candidate);
      continue;
    }
    // The string has been moved from, so it must be cleared before it is used again.
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    if (width(word) <= maxWidth) {
      line = word;
      continue;
    }
    // Too long for any line: split between characters.
    for (std::size_t k = 0; k < word.size();) {
      const std::size_t n = utf8Length(word, k);
      const std::string_view ch = word.substr(k, n);
      // The test for an empty line lets a character wider than the limit stand alone instead of
      // leaving an empty line before it. The last piece stays in `line`, so the next word may
      // follow it.
      if (!line.empty() && width(line + std::string(ch)) > maxWidth) {
        lines.push_back(std::move(line));
        line.clear();
      }
      line += ch;
      k += n;
    }
  }
  // Whatever is still being gathered becomes the last line. A paragraph of spaces too wide for the
  // limit ends up here as one empty line.
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, float maxWidth,
                                  const std::function<float(std::string_view)>& width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    // Each newline ends a paragraph, so "a\n" gives "a" and an empty line, and an empty text gives
    // one empty line.
    const std::size_t nl = text.find('\n', start);
    const std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    wrapParagraph(para, maxWidth, width, lines);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

TextFit fitText(std::string_view text, glm::vec2 box, float px, float minPx,
                const std::function<float(std::string_view, float)>& width) {
  // Tries the asked size first, then sizes 8 percent smaller each time, wrapping afresh for each
  // since smaller words break elsewhere. From 40 with a minimum of 20 it goes 40, 36.8, 33.9 and
  // so on, the last step being held at 20. At the minimum the result is returned whether it fits
  // or not.
  TextFit fit{px, {}};
  for (;;) {
    // Holds `fit` by reference, so it measures at the size currently being tried.
    const auto at = [&](std::string_view s) { return width(s, fit.px); };
    // The half pixel of slack keeps rounding in the measurements from forcing a smaller size. A
    // box side of zero or less sets no limit in that direction.
    fit.lines = wrapText(text, box.x > 0.f ? box.x + 0.5f : 0.f, at);
    bool fits = box.y <= 0.f || fit.px * static_cast<float>(fit.lines.size()) <= box.y + 0.5f;
    for (const std::string& l : fit.lines) fits = fits && (box.x <= 0.f || at(l) <= box.x + 0.5f);
    if (fits || fit.px <= minPx) return fit;
    fit.px = std::max(minPx, fit.px * 0.92f);
  }
}

bool InterstitialTimer::update(int pending, double now) {
  // With nothing pending the clock is forgotten, so a later advert starts its time from zero.
  if (pending <= 0) {
    since_.reset();
    return false;
  }
  if (!since_ || now < *since_) since_ = now;  // first seen, or the clock went back
  if (now - *since_ >= kSeconds) {
    // True is returned once per period. Resetting here gives another advert waiting behind this
    // one its own full time.
    since_.reset();
    return true;
  }
  return false;
}

PixelRect bannerRect(BannerSlot slot, int width, int height, int topShown) {
  const auto h = static_cast<float>(height);
  return toTopLeft(bannerBounds(slot, {static_cast<float>(width), h}, topShown), h);
}

}  // namespace uidraw

// ---- Drawing ----

namespace {

using uidraw::PixelRect;

constexpr ImU32 kAccent = IM_COL32(40, 160, 255, 255);

ImVec2 iv(glm::vec2 v) { return {v.x, v.y}; }

ImU32 packColour(glm::vec4 c) {
  // Clamped first because a channel outside 0 to 1 would run into the bits of its neighbours.
  // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128.
  c = glm::clamp(c, glm::vec4(0.f), glm::vec4(1.f));
  return IM_COL32(static_cast<int>(c.r * 255.f + 0.5f), static_cast<int>(c.g * 255.f + 0.5f),
                  static_cast<int>(c.b * 255.f + 0.5f), static_cast<int>(c.a * 255.f + 0.5f));
}

glm::vec4 unpackColour(ImU32 c) {
  return glm::vec4((c >> IM_COL32_R_SHIFT) & 0xFF, (c >> IM_COL32_G_SHIFT) & 0xFF, (c >> IM_COL32_B_SHIFT) & 0xFF,
                   (c >> IM_COL32_A_SHIFT) & 0xFF) /
         255.f;
}

// How a subtree is drawn: moved and scaled (a pressed button shrinks with its
// label), darkened or greyed out.
struct Look {
  float scale = 1.f;
  glm::vec2 offset{0.f};
  float shade = 1.f;
  bool grey = false;

  // Scales before it moves; shrinkAbout relies on that order when it composes a new offset.
  PixelRect apply(const PixelRect& r) const { return {r.min * scale + offset, r.max * scale + offset}; }
  // Then shrinks about the centre of `r` (already placed) by k.
  void shrinkAbout(const PixelRect& r, float k) {
    const glm::vec2 c = (r.min + r.max) * 0.5f;
    scale *= k;
    // Chosen so that the centre stays put: with k 0.94, a centre at 100 and no earlier offset, the
    // offset becomes 6 and 100 maps to 94 + 6 = 100. An earlier offset is scaled along, since the
    // shrink applies after it.
    offset = offset * k + c * (1.f - k);
  }
  ImU32 colour(glm::vec4 c) const {
    glm::vec3 rgb = glm::vec3(c) * shade;
    if (grey) {
      // Grey replaces 85 percent of the colour by its brightness squeezed into 0.35 to 0.9. Black
      // comes out near 0.30 and white near 0.92, so a disabled control loses contrast as well as
      // hue. Alpha is left alone.
      const float lum = glm::dot(rgb, glm::vec3(0.299f, 0.587f, 0.114f));
      rgb = glm::mix(rgb, glm::vec3(lum * 0.55f + 0.35f), 0.85f);
    }
    return packColour(glm::vec4(rgb, c.a));
  }
  ImU32 colour(ImU32 c) const { return colour(unpackColour(c)); }
};

struct Fonts {
  ImFont* face[2][uidraw::kFontSlots] = {};

  ImFont* pick(float px, bool bold) const {
    // A slot without a face falls back to ImGui's current font. uidraw::drawScene depends on this,
    // as it passes an empty Fonts.
    ImFont* f = face[bold ? 1 : 0][uidraw::fontSlot(px)];
    return f ? f : ImGui::GetFont();
  }
  static float width(ImFont* f, float px, std::string_view s) {
    // The end pointer is needed because a string_view need not end in a zero byte.
    return f->CalcTextSizeA(px, FLT_MAX, 0.f, s.data(), s.data() + s.size()).x;
  }
};

// Text at `pos`, aligned by (ax, ay) in 0..1 of its extent.
void textAt(ImDrawList* dl, const Fonts& fonts, bool bold, float px, ImVec2 pos, ImU32 col, std::string_view s,
            float ax = 0.f, float ay = 0.f) {
  if (px < 1.f || s.empty()) return;
  ImFont* f = fonts.pick(px, bold);
  const float w = Fonts::width(f, px, s);
  // Whole pixels keep the glyphs from being sampled between texels and blurring. The height used
  // for `ay` is a single line of px.
  const ImVec2 at{std::round(pos.x - w * ax), std::round(pos.y - px * ay)};
  dl->AddText(f, px, at, col, s.data(), s.data() + s.size());
}

// Word-wrapped, aligned text inside a rect.
void textBlock(ImDrawList* dl, const Fonts& fonts, bool bold, float px, const PixelRect& r, ImU32 col,
               std::string_view text, UiAlignX alignX, UiAlignY alignY) {
  if (px < 1.f || text.empty()) return;
  const float boxW = r.max.x - r.min.x;
  // Picks the font anew for each size, because shrinking may cross into another slot whose glyph
  // widths differ slightly.
  const auto measure = [&](std::string_view s, float size) { return Fonts::width(fonts.pick(size, bold), size, s); };
  const uidraw::TextFit fit =
      uidraw::fitText(text, {boxW, r.max.y - r.min.y}, px, px * uidraw::kMinTextShrink, measure);
  px = fit.px;
  const std::vector<std::string>& lines = fit.lines;
  // Lines stand exactly px apart, the same height fitText assumes; changing one without the other
  // would let fitted text spill out of its box.
  const float total = px * static_cast<float>(lines.size());
  float y = r.min.y;
  if (alignY == UiAlignY::Middle) y = (r.min.y + r.max.y - total) * 0.5f;
  if (alignY == UiAlignY::Bottom) y = r.max.y - total;
  for (const std::string& line : lines) {
    // One factor places the anchor in the box and the text on the anchor: for right alignment, x
    // is the right edge and the line is moved left by its full width.
    const float ax = alignX == UiAlignX::Left ? 0.f : alignX == UiAlignX::Centre ? 0.5f : 1.f;
    const float x = r.min.x + boxW * ax;
    textAt(dl, fonts, bold, px, {x, y}, col, line, ax, 0.f);
    y += px;
  }
}

// ---- Radial fill: keeps the part of some drawing inside a pie sector ----

struct ClipVertex {
  ImVec2 pos, uv;
  glm::vec4 col;
};

// Texture coordinates and colour are interpolated with the position, so glyphs, gradients and soft
// edges stay in place where a triangle is cut.
ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  return {{a.pos.x + (b.pos.x - a.pos.x) * t, a.pos.y + (b.pos.y - a.pos.y) * t},
          {a.uv.x + (b.uv.x - a.uv.x) * t, a.uv.y + (b.uv.y - a.uv.y) * t},
          glm::mix(a.col, b.col, t)};
}

// Keeps the side of the line through `c` where cross(d, p - c) >= 0 (sign
// flips with `flip`).
std::vector<ClipVertex> clipHalf(const std::vector<ClipVertex>& poly, ImVec2 c, ImVec2 d, bool flip) {
  std::vector<ClipVertex> out;
  const auto side = [&](const ClipVertex& v) {
    // Positive on the clockwise side of `d`, as y grows downwards. Points on the line itself count
    // as inside for either value of `flip`.
    const float s = d.x * (v.pos.y - c.y) - d.y * (v.pos.x - c.x);
    return flip ? -s : s;
  };
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const ClipVertex& a = poly[i];
    const ClipVertex& b = poly[(i + 1) % poly.size()];
    const float sa = side(a), sb = side(b);
    if (sa >= 0.f) out.push_back(a);
    // The edge crosses the line, so the crossing point joins the outline. With sa 3 and sb -1 it
    // lies 0.75 of the way from a to b. The signs differ here, so the divisor cannot be zero.
    if ((sa >= 0.f) != (sb >= 0.f)) out.push_back(lerp(a, b, sa / (sa - sb)));
  }
  return out;
}

ImVec2 clockDir(float deg) {
  // Zero is up and angles grow clockwise: 90 gives (1, 0).
  const float r = glm::radians(deg);
  return {std::sin(r), -std::cos(r)};
}

// Copies the triangles of `src` into `dst`, cut to the sector from clock
// angle `start` sweeping `sweep` degrees clockwise about `c`.
void copySector(const ImDrawList& src, ImDrawList& dst, ImVec2 c, float start, float sweep) {
  struct Piece {
    ImVec2 from, to;
  };
  std::vector<Piece> pieces;
  // Two half planes cut out a sector of at most 180 degrees, so a larger sweep is handled as a
  // half turn plus the rest: 270 becomes 180 and 90.
  if (sweep <= 180.f) {
    pieces.push_back({clockDir(start), clockDir(start + sweep)});
  } else {
    pieces.push_back({clockDir(start), clockDir(start + 180.f)});
    pieces.push_back({clockDir(start + 180.f), clockDir(start + sweep)});
  }
  for (const ImDrawCmd& cmd : src.CmdBuffer) {
    for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
      std::vector<ClipVertex> tri;
      for (unsigned k = 0; k < 3; ++k) {
        // Indices are relative to the command's own vertex offset, so both offsets have to be
        // added.
        const ImDrawVert& v = src.VtxBuffer[static_cast<int>(cmd.VtxOffset + src.IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])];
        tri.push_back({v.pos, v.uv, unpackColour(v.col)});
      }
      for (const Piece& p : pieces) {
        // Clockwise of `from`, and not past `to`.
        std::vector<ClipVertex> poly = clipHalf(tri, c, p.from, false);
        if (poly.size() >= 3) poly = clipHalf(poly, c, p.to, true);
        // Fewer than three corners enclose no area.
        if (poly.size() < 3) continue;
        const int n = static_cast<int>(poly.size());
        dst.PrimReserve((n - 2) * 3, n);
        // Read after PrimReserve, which may start a new vertex offset and restart the numbering,
        // and before PrimWriteVtx, which advances it.
        const unsigned base = dst._VtxCurrentIdx;
        for (const ClipVertex& v : poly) dst.PrimWriteVtx(v.pos, v.uv, packColour(v.col));
        // A convex outline is drawn as a fan from its first corner: five corners give three
        // triangles, matching the (n - 2) * 3 indices reserved.
        for (int k = 1; k + 1 < n; ++k) {
          dst.PrimWriteIdx(static_cast<ImDrawIdx>(base));
          dst.PrimWriteIdx(static_cast<ImDrawIdx>(base + static_cast<unsigned>(k)));
          dst.PrimWriteIdx(static_cast<ImDrawIdx>(base + static_cast<unsigned>(k + 1)));
        }
      }
    }
  }
}

// Draws `shape` filled to `amount` of `area` the way UiImage fills: left to
// right, bottom to top, or a pie from 6 o'clock clockwise.
template <class Shape>
void drawFilled(ImDrawList* dl, const PixelRect& area, float amount, UiFill dir, Shape&& shape) {
  // Written as a negation so that NaN draws nothing either.
  if (!(amount > 0.f)) return;
  if (amount >= 1.f) {
    shape(dl);
    return;
  }
  const glm::vec2 size = area.max - area.min;
  if (dir == UiFill::Horizontal) {
    // The shape is drawn at full size and merely clipped, so its corners and content do not squash
    // as the amount changes. The new rect is intersected with the one already in force.
    dl->PushClipRect(iv(area.min), {area.min.x + size.x * amount, area.max.y}, true);
    shape(dl);
    dl->PopClipRect();
  } else if (dir == UiFill::Vertical) {
    dl->PushClipRect({area.min.x, area.max.y - size.y * amount}, iv(area.max), true);
    shape(dl);
    dl->PopClipRect();
  } else {
    // Draws the whole shape into a scratch list, then copies what lies in the sector. Only
    // triangles are copied, not textures or callbacks, so the shape must use nothing but the font
    // atlas texture, which the target list must have current.
    ImDrawList tmp(ImGui::GetDrawListSharedData());
    tmp._ResetForNewFrame();
    tmp.Flags = dl->Flags;
    tmp.PushClipRectFullScreen();
    tmp.PushTextureID(ImGui::GetIO().Fonts->TexID);
    shape(&tmp);
    const glm::vec2 c = (area.min + area.max) * 0.5f;
    // Clock angle 180 is 6 o'clock. An amount of 0.25 sweeps 90 degrees clockwise, filling the
    // lower left quarter.
    copySector(tmp, *dl, iv(c), 180.f, 360.f * amount);
  }
}

// Pictures that look the same from one frame to the next, each drawn once
// into a texture of its own and from then on put on screen as one quad: a
// software rasteriser pays for every one of a picture's many small
// triangles. A picture is kept once it was asked for, at the same place,
// size and tint, two frames running; one not asked for in a frame is
// dropped.
class PictureCache {
 public:
  PictureCache() = default;
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;
  // Deleting textures needs the GL context. UiRenderer::shutdown empties the cache first, after
  // which clear has nothing to delete and makes no GL calls.
  ~PictureCache() { clear(); }

  // Puts picture `name`, fitted into [a, b], into `dl` from its texture;
  // false when it is to be drawn as it is.
  bool draw(ImDrawList* dl, const std::string& name, ImVec2 a, ImVec2 b, ImU32 tint) {
    // Starting on a whole pixel lets the texture's texels fall exactly on screen pixels, which the
    // nearest filtering set in make counts on.
    const ImVec2 base(std::floor(a.x) - kPad, std::floor(a.y) - kPad);
    // The key holds the position within the texture, not on the screen, so a picture moved by
    // whole pixels finds its old texture. A left edge at 10.3 has its base at 8 and an offset of
    // 2.3, stored as 9 quarters; one at 20.3 gives the same.
    const Key key{name, tint, quarter(a.x - base.x), quarter(a.y - base.y), quarter(b.x - a.x), quarter(b.y - a.y)};
    Entry& e = entries_[key];
    e.used = true;
    if (!e.tex) {
      // The first request only leaves a mark, so a picture that changes size or tint every frame
      // never costs a texture. The second request makes it, even when both come in the same frame.
      if (!e.seen) {
        e.seen = true;
        return false;
      }
      // When make fails the entry stays without a texture: the caller draws the picture directly
      // and the next request tries again.
      if (!make(e, name, ImVec2(a.x - base.x, a.y - base.y), ImVec2(b.x - base.x, b.y - base.y), tint)) return false;
    }
    // The texture holds colour times coverage: it goes on with (1, 1 - alpha).
    dl->AddCallback([](const ImDrawList*, const ImDrawCmd*) {
      // Runs when the backend replays the list, not now, so it takes effect just before the image
      // added next.
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }, nullptr);
    // The vertical texture coordinates are swapped because OpenGL stores the bottom row of a
    // rendered texture first.
    dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(e.tex)), base,
                 ImVec2(base.x + static_cast<float>(e.size.x), base.y + static_cast<float>(e.size.y)), ImVec2(0.f, 1.f),
                 ImVec2(1.f, 0.f));
    // Has the backend restore its usual blending; without it everything later in the list would be
    // blended as premultiplied colour.
    dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    return true;
  }

  // After a frame: frees what it did not use.
  void endFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (!it->second.used) {
        if (it->second.tex) glDeleteTextures(1, &it->second.tex);
        it = entries_.erase(it);
      } else {
        // Cleared so that the next frame has to ask again for the entry to survive it.
        it->second.used = false;
        ++it;
      }
    }
  }

  // Must run with the GL context current. The cache stays usable: zeroing fbo_ makes the next make
  // call create a new framebuffer.
  void clear() {
    for (auto& [k, e] : entries_)
      if (e.tex) glDeleteTextures(1, &e.tex);
    entries_.clear();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    fbo_ = 0;
  }

  std::size_t size() const { return entries_.size(); }

 private:
  // Room round a picture for its anti-aliased edge.
  static constexpr float kPad = 2.f;
  struct Key {
    // The defaulted comparison orders keys for the map by every member, so a picture in two tints
    // or sizes has two entries.
    std::string name;
    ImU32 tint;
    int x, y, w, h;  // offset in its texture and size, quarter pixels
    auto operator<=>(const Key&) const = default;
  };
  struct Entry {
    GLuint tex = 0;
    glm::ivec2 size{0};
    bool seen = false, used = false;
  };
  // Quarter pixels absorb small float differences between frames that would otherwise look like a
  // new size each time.
  static int quarter(float v) { return static_cast<int>(std::lround(v * 4.f)); }

  // Draws the picture at [a, b] of a texture just big enough, premultiplied.
  bool make(Entry& e, const std::string& name, ImVec2 a, ImVec2 b, ImU32 tint) {
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    // Takes over the anti-aliasing flags of the list the picture would otherwise be drawn in, so
    // its edges look alike in both cases.
    list.Flags = ImGui::GetBackgroundDrawList()->Flags;
    list.PushClipRectFullScreen();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    // Leaves before any GL object is made, so a failed entry has no texture to free.
    if (!drawPicture(&list, name, a, b, tint) || list.VtxBuffer.Size == 0) return false;
    // `a` already includes the padding on the left and top, so only the far side needs it added. A
    // right edge at 34.3 gives a texture 37 wide.
    e.size = glm::ivec2(static_cast<int>(std::ceil(b.x + kPad)), static_cast<int>(std::ceil(b.y + kPad)));
    GLint previousFbo = 0, previousTexture = 0;
    // Called while a frame is being put together, so the caller's framebuffer and texture bindings
    // are saved here and restored at the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenTextures(1, &e.tex);
    glBindTexture(GL_TEXTURE_2D, e.tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.size.x, e.size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // One framebuffer serves every picture, each texture being attached only while it is drawn.
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e.tex, 0);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImDrawList* lists[1] = {&list};
    // Draw data built by hand, with a display exactly as large as the texture, so that one unit in
    // the list is one texel.
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0.f, 0.f);
    data.DisplaySize = ImVec2(static_cast<float>(e.size.x), static_cast<float>(e.size.y));
    data.FramebufferScale = ImVec2(1.f, 1.f);
    // The backend blends colour by alpha and alpha by (1, 1 - alpha): over
    // a clear texture that leaves colour times coverage.
    ImGui_ImplOpenGL3_RenderDrawData(&data);
    // Detached so the shared framebuffer keeps no hold on a texture that endFrame may delete.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    return true;
  }

  std::map<Key, Entry> entries_;
  GLuint fbo_ = 0;
};

// Draws a scene's canvases into one draw list.
struct SceneDrawer {
  ImDrawList* dl;
  const Fonts& fonts;
  float screenH;
  double time;
  PictureCache* pictures = nullptr;  // none: every picture is drawn as it is
  // Set by drawTree before each drawElement call; the drawing methods read it to turn design sizes
  // into pixels.
  float canvasScale = 1.f;
  // Starts false and is raised by any focused input field met on the way, so one drawer must serve
  // a single pass over the scene.
  bool wantsText = false;

  void drawTree(const GameObject& o, const UiCanvas* canvas, Look look);
  void drawElement(const GameObject& o, PixelRect r, Look& look);
  void drawImage(const UiImage& img, const PixelRect& r, const Look& look);
  void drawSlider(const UiSlider& s, const PixelRect& r, Look look);
  void drawField(const UiInputField& f, bool hasImage, const PixelRect& r, Look look);
  void drawMap(const UiMap& m, const PixelRect& r, const Look& look);
};

// `look` comes by value: changes made by drawElement reach this object's children but not its
// siblings. Parents are drawn before children and earlier siblings before later ones, which puts
// later objects on top. An inactive object or a disabled canvas hides its whole subtree.
void SceneDrawer::drawTree(const GameObject& o, const UiCanvas* canvas, Look look) {
  if (!o.activeSelf()) return;
  if (const UiCanvas* c = o.get<UiCanvas>()) {
    if (!c->enabled()) return;
    // A nested canvas takes over from the outer one for everything below it.
    canvas = c;
    canvasScale = c->scaleFactor();
    const glm::vec2 s = c->screenSize();
    drawElement(o, PixelRect{{0.f, screenH - s.y}, {s.x, screenH}}, look);
  } else if (canvas) {
    if (const UiRect* rect = o.get<UiRect>()) {
      // Set again for every object, because a nested canvas among earlier siblings may have left
      // its own scale behind.
      canvasScale = canvas->scaleFactor();
      drawElement(o, uidraw::toTopLeft(rect->screenRect(), screenH), look);
    }
  }
  // Also reached by objects with neither a canvas nor a rect, so plain grouping objects do not cut
  // off the interface below them.
  for (const GameObject* child : o.children()) drawTree(*child, canvas, look);
}

// The button's state is settled first, since everything drawn afterwards uses the changed look.
// The parts then stack in a fixed order with the text on top. `look` is a reference so that the
// children take part in the change.
void SceneDrawer::drawElement(const GameObject& o, PixelRect r, Look& look) {
  r = look.apply(r);
  if (const UiButton* b = o.get<UiButton>(); b && b->enabled()) {
    if (!b->interactable) {
      look.grey = true;
    } else if (b->pressed()) {
      constexpr float kPressedScale = 0.94f;
      look.shrinkAbout(r, kPressedScale);
      // `r` was placed before the look changed, so it needs the same shrink by hand. Children get
      // theirs through the look.
      const glm::vec2 c = (r.min + r.max) * 0.5f;
      r = {c + (r.min - c) * kPressedScale, c + (r.max - c) * kPressedScale};
      look.shade *= 0.8f;
    }
  }
  const UiImage* img = o.get<UiImage>();
  if (img && img->enabled()) drawImage(*img, r, look);
  if (const UiMap* m = o.get<UiMap>(); m && m->enabled()) drawMap(*m, r, look);
  if (const UiSlider* s = o.get<UiSlider>(); s && s->enabled()) drawSlider(*s, r, look);
  if (const UiInputField* f = o.get<UiInputField>(); f && f->enabled()) {
    // Tells the field whether an image already serves as its background; if so it leaves out its
    // own white one.
    drawField(*f, img && img->enabled(), r, look);
    if (f->focused()) wantsText = true;
  }
  if (const UiText* t = o.get<UiText>(); t && t->enabled()) {
    const float px = t->fontSize * canvasScale * look.scale;
    textBlock(dl, fonts, t->bold, px, r, look.colour(t->colour), t->text, t->alignX, t->alignY);
  }
}

void SceneDrawer::drawImage(const UiImage& img, const PixelRect& r, const Look& look) {
  const float amount = std::clamp(img.fillAmount, 0.f, 1.f);
  if (!img.picture.empty()) {
    const float aspect = pictureAspect(img.picture);
    // A picture without a positive aspect cannot be fitted into the rect, so nothing is drawn.
    if (aspect <= 0.f) return;
    ImVec2 a, b;
    fitPicture(aspect, iv(r.min), iv(r.max), &a, &b);
    // A picture keeps its own colours: from the image's colour only the alpha counts, though shade
    // and grey still apply to it.
    const ImU32 tint = look.colour(glm::vec4(1.f, 1.f, 1.f, img.colour.a));
    if (img.picture == "needle" && img.fillDirection == UiFill::Radial) {
      // A needle shows the fill by where it points on the dial.
      drawNeedle(dl, a, b, tint, dialClockDegrees(amount));
      return;
    }
    const std::string& name = img.picture;
    // A pie fill copies the picture's triangles: that takes them drawn.
    PictureCache* cache = amount >= 1.f || img.fillDirection != UiFill::Radial ? pictures : nullptr;
    drawFilled(dl, PixelRect{{a.x, a.y}, {b.x, b.y}}, amount, img.fillDirection, [&](ImDrawList* l) {
      // The cache declines on the first request and when it cannot make a texture; the picture is
      // then drawn the direct way, so it never goes missing for a frame.
      if (!cache || !cache->draw(l, name, a, b, tint)) drawPicture(l, name, a, b, tint);
    });
    return;
  }
  const glm::vec2 size = r.max - r.min;
  if (!(size.x > 0.f && size.y > 0.f)) return;
  // A radius above half the shorter side would make the corners overlap. At exactly half, the ends
  // become semicircles.
  const float radius = std::min(img.cornerRadius * canvasScale * look.scale, std::min(size.x, size.y) * 0.5f);
  const ImU32 col = look.colour(img.colour);
  drawFilled(dl, r, amount, img.fillDirection,
             [&](ImDrawList* l) { l->AddRectFilled(iv(r.min), iv(r.max), col, std::max(radius, 0.f)); });
}

void SceneDrawer::drawSlider(const UiSlider& s, const PixelRect& r, Look look) {
  if (!s.interactable) look.grey = true;
  const glm::vec2 size = r.max - r.min;
  if (!(size.x > 0.f && size.y > 0.f)) return;
  const float cy = (r.min.y + r.max.y) * 0.5f;
  // Never thinner than 4 pixels, so the track stays visible on a very low slider.
  const float track = std::max(4.f, size.y * 0.3f);
  const float knob = size.y * 0.5f;
  // The knob's centre travels the full width of the rect, so at either end half the knob reaches
  // outside it.
  const float x = r.min.x + size.x * std::clamp(s.normalizedValue(), 0.f, 1.f);
  dl->AddRectFilled({r.min.x, cy - track * 0.5f}, {r.max.x, cy + track * 0.5f}, look.colour(IM_COL32(20, 32, 56, 80)),
                    track * 0.5f);
  if (x > r.min.x)
    dl->AddRectFilled({r.min.x, cy - track * 0.5f}, {x, cy + track * 0.5f}, look.colour(kAccent), track * 0.5f);
  dl->AddCircleFilled({x, cy + knob * 0.08f}, knob, look.colour(IM_COL32(0, 0, 0, 60)), 0);
  dl->AddCircleFilled({x, cy}, knob * 0.96f, look.colour(IM_COL32(255, 255, 255, 255)), 0);
  dl->AddCircleFilled({x, cy}, knob * 0.4f, look.colour(kAccent), 0);
}

void SceneDrawer::drawField(const UiInputField& f, bool hasImage, const PixelRect& r, Look look) {
  if (!f.interactable) look.grey = true;
  const glm::vec2 size = r.max - r.min;
  if (!(size.x > 0.f && size.y > 0.f)) return;
  const float round = std::min(size.y * 0.22f, 16.f * canvasScale * look.scale);
  const float line = std::max(1.5f, 2.5f * canvasScale * look.scale);
  if (!hasImage) dl->AddRectFilled(iv(r.min), iv(r.max), look.colour(IM_COL32(255, 255, 255, 255)), round);
  dl->AddRect(iv(r.min), iv(r.max), look.colour(f.focused() ? kAccent : IM_COL32(190, 198, 212, 255)), round, 0,
              f.focused() ? line * 1.4f : line);

  const float pad = std::max(size.y * 0.3f, 6.f);
  // The text size follows the field's height, capped at 48 design units, and is not shrunk for
  // long text, which scrolls instead.
  const float px = std::min(size.y * 0.48f, 48.f * canvasScale * look.scale);
  ImFont* font = fonts.pick(px, false);
  const float cy = (r.min.y + r.max.y) * 0.5f;
  const float left = r.min.x + pad, right = r.max.x - pad;
  const bool empty = f.text.empty();
  const std::string_view shown = empty ? std::string_view(f.placeholder) : std::string_view(f.text);
  // Scroll so the caret stays in view.
  const std::size_t caret = std::min(f.caret(), f.text.size());
  const float caretX = Fonts::width(font, px, std::string_view(f.text).substr(0, caret));
  // Nothing scrolls until the caret passes the right edge. With 200 pixels of room and the caret
  // at 260, the text moves left by 60 and the caret sits exactly on the edge.
  const float scroll = std::max(0.f, caretX - (right - left));
  // Cuts off scrolled text at both sides. The extra pixel or two keep a caret at the very edge
  // visible.
  dl->PushClipRect({left - 1.f, r.min.y}, {right + 2.f, r.max.y}, true);
  textAt(dl, fonts, false, px, {left - scroll, cy}, look.colour(empty ? IM_COL32(142, 148, 160, 255) : IM_COL32(30, 34, 44, 255)),
         shown, 0.f, 0.5f);
  // The caret shows for the first 0.55 of every second. Negative times are treated as zero, as
  // fmod would otherwise return a negative rest.
  if (f.focused() && std::fmod(std::max(time, 0.0), 1.0) < 0.55) {
    const float x = std::round(left - scroll + (empty ? 0.f : caretX));
    dl->AddLine({x, cy - px * 0.55f}, {x, cy + px * 0.55f}, look.colour(kAccent), std::max(2.f, px * 0.07f));
  }
  dl->PopClipRect();
}

// ---- Map ----

// The part of segment a-b (about the circle's centre) inside `radius`, as
// fractions along it; false when none is.
bool clipToCircle(glm::vec2 a, glm::vec2 b, float radius, float& t0, float& t1) {
  const glm::vec2 d = b - a;
  // Solves |a + t d| = radius for t. For a segment from (-10, 0) to (10, 0) and radius 5 the terms
  // are 400, -400 and 75, the root is 200, and the part inside runs from 0.25 to 0.75.
  const float qa = glm::dot(d, d), qb = 2.f * glm::dot(a, d), qc = glm::dot(a, a) - radius * radius;
  // Both ends practically coincide, and dividing by qa would blow up: the point counts as wholly
  // inside or wholly outside.
  if (qa < 1e-8f) {
    t0 = 0.f;
    t1 = 1.f;
    return qc <= 0.f;
  }
  const float disc = qb * qb - 4.f * qa * qc;
  if (disc <= 0.f) return false;
  const float root = std::sqrt(disc);
  t0 = std::max(0.f, (-qb - root) / (2.f * qa));
  t1 = std::min(1.f, (-qb + root) / (2.f * qa));
  // Fails when both crossings lie beyond the same end, which means the circle is on the line but
  // not on the segment.
  return t1 > t0;
}

// A polyline in pixels about the map's centre `c`, cut to `radius`: each run
// inside is one stroke, with round ends.
void strokeInCircle(ImDrawList* dl, ImVec2 c, const std::vector<glm::vec2>& pts, float radius, ImU32 col, float width) {
  std::vector<ImVec2> run;
  // Ends the current run. Round caps go on its two ends only, and a run of fewer than two points
  // is dropped.
  auto flush = [&] {
    if (run.size() >= 2) {
      dl->AddPolyline(run.data(), static_cast<int>(run.size()), col, ImDrawFlags_None, width);
      for (ImVec2 end : {run.front(), run.back()}) dl->AddCircleFilled(end, width * 0.5f, col, 10);
    }
    run.clear();
  };
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    float t0 = 0.f, t1 = 0.f;
    if (!clipToCircle(pts[i], pts[i + 1], radius, t0, t1)) {
      flush();
      continue;
    }
    const glm::vec2 a = pts[i] + (pts[i + 1] - pts[i]) * t0, b = pts[i] + (pts[i + 1] - pts[i]) * t1;
    const ImVec2 pa{c.x + a.x, c.y + a.y}, pb{c.x + b.x, c.y + b.y};
    // A t0 above zero means the path enters the circle in the middle of this segment, so a new run
    // has to start at the entry point.
    if (t0 > 0.f || run.empty()) {
      flush();
      run.push_back(pa);
    }
    run.push_back(pb);
    // The path left the circle within this segment. Ending the run here stops a later part from
    // being joined to it by a straight line across the map.
    if (t1 < 1.f) flush();
  }
  flush();
}

void drawPadlock(ImDrawList* dl, ImVec2 c, float s, ImU32 col) {
  // From pi to two pi is the upper half circle with y down. Its ends rest on the top edge of the
  // body drawn next.
  dl->PathArcTo({c.x, c.y - s * 0.12f}, s * 0.3f, glm::pi<float>(), glm::two_pi<float>(), 10);
  dl->PathStroke(col, ImDrawFlags_None, s * 0.14f);
  dl->AddRectFilled({c.x - s * 0.45f, c.y - s * 0.12f}, {c.x + s * 0.45f, c.y + s * 0.5f}, col, s * 0.1f);
}

void drawTick(ImDrawList* dl, ImVec2 c, float s, ImU32 col) {
  const ImVec2 pts[] = {{c.x - s * 0.42f, c.y + s * 0.02f}, {c.x - s * 0.12f, c.y + s * 0.32f}, {c.x + s * 0.45f, c.y - s * 0.3f}};
  dl->AddPolyline(pts, 3, col, ImDrawFlags_None, s * 0.2f);
}

void SceneDrawer::drawMap(const UiMap& m, const PixelRect& r, const Look& look) {
  const glm::vec2 size = r.max - r.min;
  const float outer = std::min(size.x, size.y) * 0.5f;
  // Too small to show anything, and the sizes below would no longer be sensible.
  if (!(outer > 4.f)) return;
  const ImVec2 c{(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
  const float rim = std::max(2.f, outer * 0.05f);
  const float inner = outer - rim;
  // Pixels per unit of world length, the span filling the inner diameter: inner 100 and span 200
  // give 1. The lower bound avoids dividing by zero.
  const float metre = inner * 2.f / std::max(m.span, 1e-3f);
  // Map space (y up) to pixels about c (y down).
  const auto px = [&](glm::vec2 world) {
    const glm::vec2 p = m.toMap(world) * inner;
    return glm::vec2(p.x, -p.y);
  };
  const ImU32 dark = look.colour(glm::vec4(0.1f, 0.13f, 0.18f, 1.f));

  dl->AddCircleFilled({c.x, c.y + outer * 0.05f}, outer, look.colour(glm::vec4(0.f, 0.f, 0.f, 0.25f)), 48);
  dl->AddCircleFilled(c, inner, look.colour(m.background), 48);

  // Roads: a dark kerb under a light top.
  std::vector<glm::vec2> pts;
  // All kerbs are drawn before any road surface, so that at a crossing no road's dark edge cuts
  // across the surface of another.
  for (int pass = 0; pass < 2; ++pass) {
    for (const UiMapLine& road : m.roads) {
      const float w = std::max(2.f, road.width * metre);
      pts.clear();
      for (glm::vec2 p : road.points) pts.push_back(px(p));
      // The path is cut short by half the stroke and one pixel more, so that the stroke with its
      // kerb ends inside the rim.
      if (pass == 0)
        strokeInCircle(dl, c, pts, inner - w * 0.5f - 1.f, look.colour(glm::vec4(0.f, 0.f, 0.f, 0.22f)), w + 2.f);
      else
        strokeInCircle(dl, c, pts, inner - w * 0.5f - 1.f, look.colour(m.roadColour), w);
    }
  }

  // The route, narrower than a road, with a white edge.
  if (m.route.size() >= 2) {
    // Five world units wide but at least 3 pixels, so the route remains visible on a map with a
    // large span.
    const float w = std::max(3.f, 5.f * metre);
    pts.clear();
    for (glm::vec2 p : m.route) pts.push_back(px(p));
    strokeInCircle(dl, c, pts, inner - w, look.colour(glm::vec4(1.f)), w + 2.5f);
    strokeInCircle(dl, c, pts, inner - w, look.colour(m.routeColour), w);
  }

  // Markers on the map; the finish, when off it, waits at its edge.
  const float ms = std::max(7.f, outer * 0.11f);
  for (const UiMapMarker& mk : m.markers) {
    glm::vec2 p = px(mk.position);
    float s = ms;
    // A marker's centre must stay one marker size inside the inner edge, so that the whole marker
    // fits on the map.
    const float edge = inner - ms;
    if (glm::length(p) > edge) {
      if (mk.mark != UiMapMark::Finish) continue;
      // Pulls the finish back along its own direction: with the edge at 80 and the marker at 160
      // the offset is halved. The smaller size sets it apart from a finish that is really in view.
      p *= edge / glm::length(p);
      s = ms * 0.8f;
    }
    const ImVec2 at{c.x + p.x, c.y + p.y};
    const ImU32 white = look.colour(glm::vec4(1.f));
    switch (mk.mark) {
      case UiMapMark::Locked:
        dl->AddCircleFilled(at, s, white, 16);
        dl->AddCircleFilled(at, s * 0.82f, look.colour(glm::vec4(0.5f, 0.53f, 0.57f, 1.f)), 16);
        drawPadlock(dl, at, s * 0.85f, white);
        break;
      case UiMapMark::Open:
        dl->AddCircleFilled(at, s, dark, 16);
        dl->AddCircleFilled(at, s * 0.82f, look.colour(glm::vec4(1.f, 0.8f, 0.1f, 1.f)), 16);
        dl->AddCircleFilled(at, s * 0.3f, dark, 12);
        break;
      case UiMapMark::Done:
        dl->AddCircleFilled(at, s, white, 16);
        dl->AddCircleFilled(at, s * 0.82f, look.colour(glm::vec4(0.2f, 0.72f, 0.32f, 1.f)), 16);
        drawTick(dl, at, s * 0.9f, white);
        break;
      case UiMapMark::Finish: {
        // A chequered flag square.
        const float h = s * 0.8f, q = h * 2.f / 3.f;
        dl->AddRectFilled({at.x - h - 1.5f, at.y - h - 1.5f}, {at.x + h + 1.5f, at.y + h + 1.5f}, dark, 2.f);
        // Squares with an even sum are white, so the corners and the centre are white and the four
        // between them dark, over a dark border.
        for (int i = 0; i < 3; ++i)
          for (int k = 0; k < 3; ++k) {
            const ImVec2 a{at.x - h + q * static_cast<float>(i), at.y - h + q * static_cast<float>(k)};
            dl->AddRectFilled(a, {a.x + q, a.y + q}, (i + k) % 2 ? dark : white);
          }
        break;
      }
    }
  }

  // The car at the centre, pointing the way it faces.
  if (m.showArrow) {
    glm::vec2 d = m.arrowDirection();
    // Flips y for the screen. A direction of no length cannot be normalised, so the arrow then
    // points straight up.
    d = glm::length(d) > 1e-6f ? glm::normalize(glm::vec2(d.x, -d.y)) : glm::vec2(0.f, -1.f);
    const glm::vec2 side{-d.y, d.x};
    const float a = std::max(8.f, outer * 0.14f);
    const auto at = [&](float along, float across) {
      return ImVec2{c.x + d.x * along + side.x * across, c.y + d.y * along + side.y * across};
    };
    // The first pass draws the arrow dark and 1.3 times as large, which leaves an outline around
    // the white one of the second pass.
    for (int pass = 0; pass < 2; ++pass) {
      const float k = pass == 0 ? 1.3f : 1.f;
      const ImU32 col = pass == 0 ? dark : look.colour(glm::vec4(1.f));
      const ImVec2 tip = at(a * k, 0.f), left = at(-a * 0.75f * k, -a * 0.7f * k), right = at(-a * 0.75f * k, a * 0.7f * k),
                   notch = at(-a * 0.35f * k, 0.f);
      // The arrow is notched at the back and so not convex; two triangles meeting along the line
      // from tip to notch cover it.
      dl->AddTriangleFilled(tip, left, notch, col);
      dl->AddTriangleFilled(tip, notch, right, col);
    }
  }

  // North on the rim, where it lies when the map turns.
  dl->AddCircle(c, outer - rim * 0.5f, look.colour(m.rimColour), 48, rim);
  dl->AddCircle(c, outer, look.colour(glm::vec4(0.f, 0.f, 0.f, 0.3f)), 48, 1.5f);
  glm::vec2 n = m.directionOnMap({0.f, 1.f});
  // Puts the N on the middle line of the rim, turned as the map is turned. y is flipped as for the
  // roads.
  n = glm::normalize(glm::vec2(n.x, -n.y)) * (outer - rim * 0.5f);
  const float nr = std::max(7.f, outer * 0.12f);
  const ImVec2 nc{c.x + n.x, c.y + n.y};
  dl->AddCircleFilled(nc, nr, dark, 16);
  textAt(dl, fonts, true, nr * 1.3f, nc, look.colour(glm::vec4(1.f)), "N", 0.5f, 0.5f);
}

// A ring around the control that has the keyboard and pad focus, pulsing a
// little so it reads as a cursor.
void drawFocusRing(ImDrawList* dl, Scene& scene, float screenH, double time) {
  UiFocus* focus = scene.findSystem<UiFocus>();
  // Without a focus system, a focused object or its rect there is nothing to ring, and each case
  // returns quietly.
  const GameObject* b = focus ? focus->current() : nullptr;
  if (!b) return;
  const UiRect* rect = b->get<UiRect>();
  if (!rect) return;
  const float scale = rect->canvas() ? rect->canvas()->scaleFactor() : 1.f;
  const PixelRect r = uidraw::toTopLeft(rect->screenRect(), screenH);
  const float width = std::max(3.f, 7.f * scale);
  // Half the ring's width, then a gap that swings between 4 and 7 scaled pixels, about once every
  // 1.26 seconds. The control itself is never covered.
  const float pad = width * 0.5f + 4.f * scale + 3.f * scale * static_cast<float>(0.5 + 0.5 * std::sin(time * 5.0));
  const ImVec2 a{r.min.x - pad, r.min.y - pad}, c{r.max.x + pad, r.max.y + pad};
  float round = std::min(c.x - a.x, c.y - a.y) * 0.5f;
  // Adding the padding to the image's corner radius keeps the ring's corners parallel to those of
  // the control.
  if (const UiImage* img = b->get<UiImage>()) round = std::min(round, img->cornerRadius * scale + pad);
  // The wider dark ring goes under the yellow one and shows 2 scaled pixels on either side, so the
  // cursor stands out on light backgrounds as well.
  dl->AddRect(a, c, IM_COL32(20, 24, 40, 200), round, 0, width + 4.f * scale);
  dl->AddRect(a, c, IM_COL32(255, 214, 64, 255), round, 0, width);
}

bool drawSceneWith(ImDrawList* dl, const Fonts& fonts, Scene& scene, int width, int height, double time,
                   PictureCache* pictures = nullptr) {
  // Has to come before the walk, because the screen rects read by drawTree depend on the screen
  // size.
  setUiScreenSize(scene, static_cast<float>(width), static_cast<float>(height));
  SceneDrawer d{dl, fonts, static_cast<float>(height), time, pictures};
  for (const GameObject* root : scene.roots()) d.drawTree(*root, nullptr, Look{});
  // Drawn after all roots so that no other control covers it.
  drawFocusRing(dl, scene, static_cast<float>(height), time);
  return d.wantsText;
}

}  // namespace

// The atlas with every face and size baked, built without a UI context so it
// can be made on another thread while the window opens.
struct BakedFonts {
  // The faces in `fonts` are pointers into this atlas, so the two must travel and be dropped
  // together.
  std::unique_ptr<ImFontAtlas> atlas;
  Fonts fonts;
  std::vector<std::string> missing;  // font files that could not be read
};

struct UiRenderer::Impl {
  ImGuiContext* ctx = nullptr;
  GLuint fontTexture = 0;
  Fonts fonts;
  std::unique_ptr<ImFontAtlas> atlas;  // shared with the context, which does not own it
  std::future<BakedFonts> baking;  // from startFonts until init takes it
  PictureCache pictures;
  int width = 1280;
  int height = 720;
  // The time of the last frame that was given one; empty before the first such frame and after
  // shutdown.
  std::optional<double> lastTime;
  bool wantsText = false;
  uidraw::InterstitialTimer interstitial;
  // The retained UI: between beginLayer and presentLayer draws collect here.
  UiLayer layer;
  // Set once the layer's init has been tried, so a failure is not repeated every frame. shutdown
  // clears it.
  bool layerTried = false;
  bool collecting = false;
  uidamage::Frame frame;

  // Per draw call.
  ImDrawList* dl = nullptr;

  void useFonts(BakedFonts baked);
  void begin(int w, int h, std::optional<double> t);
  void end();

  void drawBanner(BannerSlot slot, const PixelRect& r);
  void drawInterstitial(double shownFor);
  void drawPromoButton(const PixelRect& r, const char* label, ImU32 colour);
  void drawAdBadge(ImVec2 at, float px);
};

// ---- Setup ----

BakedFonts bakeFonts() {
  // Pairs of first and last code point, ended by zero. ImGui keeps the pointer instead of copying
  // the table, which is why it is static.
  static const ImWchar ranges[] = {
      0x0020, 0x00FF,  // Latin + Latin-1
      0x2013, 0x2026,  // dashes, quotes, bullet, ellipsis
      0x20AC, 0x20AC,  // euro
      0x2190, 0x2193,  // arrows
      0x2605, 0x2606,  // stars
      0x2713, 0x2717,  // ticks and crosses
      0,
  };
  const char* files[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  BakedFonts baked;
  baked.atlas = std::make_unique<ImFontAtlas>();
  ImFontAtlas& atlas = *baked.atlas;
  Fonts& fonts = baked.fonts;
  atlas.TexDesiredWidth = 2048;
  // Only as tall as the glyphs need, not the next power of two.
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  // Each face is read once; the atlas keeps pointers into it until built.
  std::array<std::vector<char>, 2> data;
  for (std::size_t b = 0; b < 2; ++b) {
    // Opened at its end so that tellg gives the size.
    std::ifstream in(files[b], std::ios::binary | std::ios::ate);
    if (in) {
      const std::streamoff size = in.tellg();
      in.seekg(0);
      if (size > 0) data[b].resize(static_cast<std::size_t>(size));
      // A short read discards the whole file, since half a font must not reach the atlas. The
      // empty buffer is then treated like a missing file.
      if (!in.read(data[b].data(), static_cast<std::streamsize>(data[b].size()))) data[b].clear();
    }
    if (data[b].empty()) {
      // Only noted here, as this may run on another thread; useFonts writes the log line during
      // init.
      baked.missing.emplace_back(files[b]);
      continue;
    }
    for (int i = 0; i < uidraw::kFontSlots; ++i) {
      ImFontConfig cfg;
      // Small sizes are rasterised at twice the horizontal resolution for smoother placement.
      // Large ones gain little from it and would take much more of the atlas.
      cfg.OversampleH = uidraw::kFontSizes[i] < 30.f ? 2 : 1;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = false;
      // The vectors above own the bytes. If the atlas owned them as well, they would be freed
      // twice.
      cfg.FontDataOwnedByAtlas = false;
      fonts.face[b][i] = atlas.AddFontFromMemoryTTF(data[b].data(), static_cast<int>(data[b].size()),
                                                    uidraw::kFontSizes[i], &cfg, ranges);
    }
  }
  // The regular face could not be loaded, so ImGui's built-in font fills every slot still empty,
  // in both faces.
  if (!fonts.face[0][0]) {
    ImFont* fallback = atlas.AddFontDefault();
    for (auto& face : fonts.face)
      for (ImFont*& f : face)
        if (!f) f = fallback;
  }
  // If only the bold file is missing, the regular face stands in at the same size. This comes
  // after the fallback, so every regular slot is filled by now.
  for (int i = 0; i < uidraw::kFontSlots; ++i)
    if (!fonts.face[1][i]) fonts.face[1][i] = fonts.face[0][i];
  // Must happen before `data` goes out of scope, because rasterising reads the font files from it.
  atlas.Build();
  // The glyphs are in the pixels now: the font files can go.
  atlas.ClearInputData();
  return baked;
}

void UiRenderer::Impl::useFonts(BakedFonts baked) {
  for (const std::string& f : baked.missing) logLine("ui: font missing: " + f);
  atlas = std::move(baked.atlas);
  fonts = baked.fonts;
  std::vector<ImFont*> regular(std::begin(fonts.face[0]), std::end(fonts.face[0]));
  std::vector<ImFont*> bold(std::begin(fonts.face[1]), std::end(fonts.face[1]));
  // Picture drawing gets raw pointers to these fonts. They are valid only as long as the atlas, so
  // init's failure path and shutdown both withdraw them before dropping it.
  setPictureFonts(regular, bold);
}

// Opens one ImGui frame and must be matched by end. Several such frames may make up one picture on
// screen, such as the scene, then the adverts, then a notice.
void UiRenderer::Impl::begin(int w, int h, std::optional<double> t) {
  ImGui::SetCurrentContext(ctx);
  // A size that is not positive keeps the last good one.
  if (w > 0 && h > 0) {
    width = w;
    height = h;
  }
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DisplayFramebufferScale = ImVec2(1.f, 1.f);
  double dt = 1.0 / 60.0;
  if (t) {
    // A second frame drawn for the same moment gives a difference of zero. The clamp below lifts
    // it to 1e-4, since ImGui demands a positive step, and caps long pauses at a quarter of a
    // second.
    if (lastTime) dt = *t - *lastTime;
    lastTime = t;
  }
  io.DeltaTime = static_cast<float>(std::clamp(dt, 1e-4, 0.25));
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
}

// Draw data stays valid only until the next NewFrame, so it is passed on here at once, either to
// the collected frame or to the backend.
void UiRenderer::Impl::end() {
  ImGui::Render();
  if (collecting)
    frame.add(*ImGui::GetDrawData());
  else
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}

UiRenderer::~UiRenderer() { shutdown(); }

void UiRenderer::startFonts() {
  // Does nothing once the renderer is running or a bake is under way, so calling it twice is
  // harmless.
  if (impl_->ctx || impl_->baking.valid()) return;
  impl_->baking = std::async(std::launch::async, bakeFonts);
}

// Needs the GL context to be current. Waits for a bake begun by startFonts, or bakes right here if
// there was none. Calling it again while running changes nothing.
bool UiRenderer::init() {
  if (impl_->ctx) return true;
  IMGUI_CHECKVERSION();
  impl_->useFonts(impl_->baking.valid() ? impl_->baking.get() : bakeFonts());
  // Put back only if the backend fails to start; after success the renderer's own context stays
  // current.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  impl_->ctx = ImGui::CreateContext(impl_->atlas.get());
  ImGui::SetCurrentContext(impl_->ctx);
  ImGuiIO& io = ImGui::GetIO();
  // Without file names ImGui writes neither its settings nor its log to disk.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 6.f;
  style.WindowBorderSize = 0.f;
  io.FontDefault = impl_->fonts.face[0][0];
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    logLine("ui: the OpenGL3 backend did not start");
    // Undoes the steps so far in reverse: picture fonts first, then the context that uses the
    // atlas, then the atlas. With ctx null again, the drawing methods return early and init may be
    // retried.
    setPictureFonts({}, {});
    ImGui::DestroyContext(impl_->ctx);
    impl_->ctx = nullptr;
    impl_->atlas.reset();
    impl_->fonts = Fonts{};
    ImGui::SetCurrentContext(previous);
    return false;
  }
  // The glyphs need one channel: keep them in a single-channel texture that
  // reads as white with alpha, and free the atlas pixels on the CPU side.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  GLint previousTexture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glGenTextures(1, &impl_->fontTexture);
  glBindTexture(GL_TEXTURE_2D, impl_->fontTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Sampling yields (1, 1, 1, coverage), which the backend's shader multiplies by the vertex
  // colour just as it would a white RGBA atlas, at a quarter of the memory.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  // Rows of single bytes are packed without padding. With the usual alignment of 4, any atlas
  // width not divisible by 4 would be read askew.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  io.Fonts->ClearTexData();
  // The backend makes its own RGBA copy of the atlas along with its other
  // objects: hand it a single white texel instead, then drop that texture.
  unsigned int white = 0xffffffffu;
  io.Fonts->TexPixelsRGBA32 = &white;
  io.Fonts->TexWidth = io.Fonts->TexHeight = 1;
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  // Cleared because `white` is a local variable: the atlas must neither read nor free it later.
  io.Fonts->TexPixelsRGBA32 = nullptr;
  io.Fonts->TexWidth = w;
  io.Fonts->TexHeight = h;
  // Comes last, since destroying the backend's font texture also resets the atlas's texture id.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(impl_->fontTexture)));
  return true;
}

// Order matters: GL objects go while the context and backend still exist, picture fonts are
// withdrawn before their atlas goes, and the ImGui context is destroyed before the atlas it
// borrows. A second call returns at once, and init may be called again afterwards.
void UiRenderer::shutdown() {
  if (!impl_ || !impl_->ctx) return;
  ImGui::SetCurrentContext(impl_->ctx);
  impl_->pictures.clear();
  impl_->layer.shutdown();
  impl_->layerTried = impl_->collecting = false;
  setPictureFonts({}, {});
  ImGui_ImplOpenGL3_Shutdown();
  if (impl_->fontTexture) glDeleteTextures(1, &impl_->fontTexture);
  impl_->fontTexture = 0;
  ImGui::DestroyContext(impl_->ctx);
  impl_->ctx = nullptr;
  impl_->atlas.reset();
  impl_->fonts = Fonts{};
  impl_->lastTime.reset();
}

bool UiRenderer::wantsText() const { return impl_->wantsText; }

// Starts collecting: until presentLayer, every frame closed by Impl::end is stored instead of
// drawn. On false nothing is collected and the same draw calls go straight to the framebuffer, so
// callers need no second code path.
bool UiRenderer::beginLayer(int width, int height) {
  Impl& d = *impl_;
  d.collecting = false;
  if (!d.ctx || width <= 0 || height <= 0) return false;
  if (!d.layerTried) {
    d.layerTried = true;
    d.layer.init();
  }
  if (!d.layer.ready()) return false;
  d.frame.reset(width, height);
  d.collecting = true;
  return true;
}

void UiRenderer::presentLayer(const std::optional<glm::vec3>& background) {
  Impl& d = *impl_;
  // Harmless after a beginLayer that returned false. Collecting ends before presenting, so later
  // draws go to the screen directly.
  if (!d.collecting) return;
  d.collecting = false;
  d.layer.present(d.frame, background);
}

bool UiRenderer::layerCoversWindow() const {
  const Impl& d = *impl_;
  // Only a collected frame can answer this, so ask after the draw calls and before presentLayer.
  if (!d.collecting) return false;
  ImGui::SetCurrentContext(d.ctx);
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  return uidamage::coversScreen(d.frame, atlas.TexID, atlas.TexUvWhitePixel);
}

long long UiRenderer::layerRedrawnPixels() const { return impl_->layer.lastRedrawnPixels(); }

// ---- Scene UI ----

void UiRenderer::draw(Scene& scene, int width, int height, double unscaledTime) {
  // Leaves before the cache's endFrame as well, so a frame without a usable size does not throw
  // away cached pictures.
  if (!impl_->ctx || width <= 0 || height <= 0) return;
  impl_->begin(width, height, unscaledTime);
  impl_->wantsText =
      drawSceneWith(ImGui::GetBackgroundDrawList(), impl_->fonts, scene, width, height, unscaledTime, &impl_->pictures);
  impl_->end();
  // Once per scene frame, after the list has been handed on. Adverts and notices do not use the
  // cache, so they need no such call.
  impl_->pictures.endFrame();
}

bool uidraw::drawScene(ImDrawList* list, Scene& scene, int width, int height, double unscaledTime) {
  if (!list || width <= 0 || height <= 0) return false;
  // Runs without a renderer: the empty Fonts make text use ImGui's current font, and no picture
  // cache is given. The caller's ImGui context must be current.
  return drawSceneWith(list, Fonts{}, scene, width, height, unscaledTime);
}

// ---- Ads ----

namespace {

struct Promo {
  const char* title;
  const char* tagline;
  const char* icon;
  ImU32 from, to;  // card gradient, left to right
  const char* button;
};

const Promo kTopPromo{"Harbour Hop", "Guide every ferry safely home", "star", IM_COL32(22, 94, 170, 255),
                      IM_COL32(24, 160, 190, 255), "PLAY"};
const Promo kTopLeftPromo{"Pocket Orchard", "Grow, pick and sell juicy fruit", "heart", IM_COL32(34, 130, 70, 255),
                          IM_COL32(120, 190, 60, 255), "PLAY"};
const Promo kTopRightPromo{"Kite Rally", "Race the wind over 40 beaches", "trophy", IM_COL32(94, 60, 190, 255),
                           IM_COL32(200, 80, 170, 255), "PLAY"};
const Promo kBoxPromo{"Sugar Street Bakery", "Bake, decorate and open your dream cake shop!", "gift",
                      IM_COL32(236, 96, 120, 255), IM_COL32(250, 160, 90, 255), "PLAY FREE"};
const Promo kFullPromo{"Tiny Tow Trucks", "Rescue stranded cars all over town in 120 cosy puzzle levels.", "car",
                       IM_COL32(64, 140, 240, 255), IM_COL32(120, 200, 255, 255), "INSTALL FREE"};

const Promo& promoFor(BannerSlot slot) {
  switch (slot) {
    case BannerSlot::TopLeft:
      return kTopLeftPromo;
    case BannerSlot::TopRight:
      return kTopRightPromo;
    case BannerSlot::BottomLeft:
      return kBoxPromo;
    case BannerSlot::Top:
      break;
  }
  // Reached by Top and by any value outside the enum, so there is always a promo to return.
  return kTopPromo;
}

// A rounded rect shaded from `from` on the left to `to` on the right.
void gradientRect(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 from, ImU32 to, float round, ImDrawFlags flags = 0) {
  // Remembers where the new vertices begin, so the recolouring below leaves earlier drawing in the
  // list alone.
  const int start = dl->VtxBuffer.Size;
  dl->AddRectFilled(a, b, IM_COL32_WHITE, round, flags);
  const glm::vec4 c0 = unpackColour(from), c1 = unpackColour(to);
  const float w = std::max(b.x - a.x, 1e-3f);
  for (int i = start; i < dl->VtxBuffer.Size; ++i) {
    ImDrawVert& v = dl->VtxBuffer[i];
    // The colour follows the horizontal position: halfway across it is an even mix. The clamp
    // covers edge vertices that lie slightly outside the rect.
    glm::vec4 c = glm::mix(c0, c1, std::clamp((v.pos.x - a.x) / w, 0.f, 1.f));
    c.a *= unpackColour(v.col).a;  // keeps the anti-aliased fringe
    v.col = packColour(c);
  }
}

// A promo card: gradient body and a soft highlight along the top.
void gradientCard(ImDrawList* dl, const PixelRect& r, float round, ImU32 from, ImU32 to) {
  gradientRect(dl, iv(r.min), iv(r.max), from, to, round);
  const float h = r.max.y - r.min.y;
  dl->AddRectFilled({r.min.x + round * 0.5f, r.min.y + h * 0.04f}, {r.max.x - round * 0.5f, r.min.y + h * 0.3f},
                    IM_COL32(255, 255, 255, 26), round * 0.8f);
}

}  // namespace

void UiRenderer::Impl::drawAdBadge(ImVec2 at, float px) {
  // The badge is as wide as its text plus 0.35 of the text size on either side.
  const float w = Fonts::width(fonts.pick(px, true), px, "Ad") + px * 0.7f;
  dl->AddRectFilled(at, {at.x + w, at.y + px * 1.25f}, IM_COL32(255, 204, 40, 255), px * 0.3f);
  textAt(dl, fonts, true, px, {at.x + w * 0.5f, at.y + px * 0.62f}, IM_COL32(40, 30, 10, 255), "Ad", 0.5f, 0.5f);
}

void UiRenderer::Impl::drawPromoButton(const PixelRect& r, const char* label, ImU32 colour) {
  const float h = r.max.y - r.min.y;
  // The layers from bottom to top are a shadow 8 percent lower, the button, a pale gloss on its
  // upper half and the label. Half the height as corner radius makes the ends round.
  dl->AddRectFilled({r.min.x, r.min.y + h * 0.08f}, {r.max.x, r.max.y + h * 0.08f}, IM_COL32(0, 0, 0, 60), h * 0.5f);
  dl->AddRectFilled(iv(r.min), iv(r.max), colour, h * 0.5f);
  dl->AddRectFilled({r.min.x + h * 0.2f, r.min.y + h * 0.08f}, {r.max.x - h * 0.2f, r.min.y + h * 0.42f},
                    IM_COL32(255, 255, 255, 50), h * 0.3f);
  textAt(dl, fonts, true, h * 0.46f, {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}, IM_COL32(255, 255, 255, 255),
         label, 0.5f, 0.5f);
}

void UiRenderer::Impl::drawBanner(BannerSlot slot, const PixelRect& r) {
  const Promo& p = promoFor(slot);
  const glm::vec2 size = r.max - r.min;
  if (!(size.x > 8.f && size.y > 8.f)) return;
  const ImU32 white = IM_COL32(255, 255, 255, 255);
  dl->AddRectFilled({r.min.x, r.min.y + 3.f}, {r.max.x, r.max.y + 3.f}, IM_COL32(0, 0, 0, 50), size.y * 0.16f);
  if (slot == BannerSlot::BottomLeft) {
    // A 300x250 card: picture on top, text and a button below.
    const float u = size.x / 300.f;
    // Sizes in this branch are given for a card 300 wide and multiplied by u: at 450 pixels u is
    // 1.5 and a margin of 12 becomes 18.
    gradientCard(dl, r, 18.f * u, p.from, p.to);
    const PixelRect art{{r.min.x + 12.f * u, r.min.y + 12.f * u}, {r.max.x - 12.f * u, r.min.y + 120.f * u}};
    dl->AddRectFilled(iv(art.min), iv(art.max), IM_COL32(255, 255, 255, 48), 12.f * u);
    for (int i = 0; i < 3; ++i) {
      // Centres lie at 22, 50 and 78 percent of the width. The larger middle picture is the
      // promo's own icon, with a star on either side.
      const float cx = art.min.x + (art.max.x - art.min.x) * (0.22f + 0.28f * static_cast<float>(i));
      const float rr = (i == 1 ? 44.f : 32.f) * u;
      drawPicture(dl, i == 1 ? p.icon : "star", {cx - rr, (art.min.y + art.max.y) * 0.5f - rr},
                  {cx + rr, (art.min.y + art.max.y) * 0.5f + rr}, white);
    }
    textAt(dl, fonts, true, 24.f * u, {r.min.x + 16.f * u, r.min.y + 128.f * u}, white, p.title);
    textBlock(dl, fonts, false, 16.f * u, {{r.min.x + 16.f * u, r.min.y + 158.f * u}, {r.max.x - 16.f * u, r.min.y + 198.f * u}},
              IM_COL32(255, 255, 255, 225), p.tagline, UiAlignX::Left, UiAlignY::Top);
    // Anchored to the bottom edge while the text hangs from the top, so a card of another height
    // changes only the space between them.
    drawPromoButton({{r.min.x + 60.f * u, r.max.y - 50.f * u}, {r.max.x - 60.f * u, r.max.y - 12.f * u}}, p.button,
                    IM_COL32(52, 199, 89, 255));
    drawAdBadge({r.max.x - 40.f * u, r.min.y + 18.f * u}, 14.f * u);
    return;
  }
  // A 728x90-like strip: icon, title and tagline, a button on the right.
  const float u = size.y / 90.f;
  gradientCard(dl, r, 14.f * u, p.from, p.to);
  const PixelRect icon{{r.min.x + 10.f * u, r.min.y + 10.f * u}, {r.min.x + 80.f * u, r.max.y - 10.f * u}};
  dl->AddRectFilled(iv(icon.min), iv(icon.max), IM_COL32(255, 255, 255, 235), 16.f * u);
  drawPicture(dl, p.icon, {icon.min.x + 9.f * u, icon.min.y + 9.f * u}, {icon.max.x - 9.f * u, icon.max.y - 9.f * u}, white);
  const float textLeft = icon.max.x + 14.f * u;
  // At most 24 percent of the strip, so a short strip still has room for text.
  const float buttonW = std::min(150.f * u, size.x * 0.24f);
  const PixelRect button{{r.max.x - 16.f * u - buttonW, r.min.y + 22.f * u}, {r.max.x - 16.f * u, r.max.y - 22.f * u}};
  const float titlePx = 30.f * u, tagPx = 20.f * u;
  // Title and tagline are not shrunk or wrapped; what does not fit is cut 8 units before the
  // button.
  dl->PushClipRect({textLeft, r.min.y}, {button.min.x - 8.f * u, r.max.y}, true);
  textAt(dl, fonts, true, titlePx, {textLeft, r.min.y + 14.f * u}, white, p.title);
  textAt(dl, fonts, false, tagPx, {textLeft, r.min.y + 52.f * u}, IM_COL32(255, 255, 255, 220), p.tagline);
  dl->PopClipRect();
  drawPromoButton(button, p.button, IM_COL32(52, 199, 89, 255));
  drawAdBadge({r.min.x + 4.f * u, r.min.y + 4.f * u}, 12.f * u);
}

void UiRenderer::Impl::drawInterstitial(double shownFor) {
  // Two scales are in use: u follows the window's height and places the close button, while k
  // follows the card's height and sizes all that is on the card. At 1920 by 1080 both are 1 and
  // the card is 1100 by 760.
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float u = h / 1080.f;
  const ImU32 white = IM_COL32(255, 255, 255, 255);
  dl->AddRectFilled({0.f, 0.f}, {w, h}, IM_COL32(10, 12, 20, 238));
  // The card.
  const float cw = std::min(1100.f * u, w * 0.9f), ch = std::min(760.f * u, h * 0.82f);
  const PixelRect card{{(w - cw) * 0.5f, (h - ch) * 0.5f}, {(w + cw) * 0.5f, (h + ch) * 0.5f}};
  const float k = ch / 760.f;
  dl->AddRectFilled({card.min.x, card.min.y + 10.f * k}, {card.max.x, card.max.y + 10.f * k}, IM_COL32(0, 0, 0, 90), 36.f * k);
  dl->AddRectFilled(iv(card.min), iv(card.max), IM_COL32(30, 34, 48, 255), 36.f * k);
  const PixelRect art{{card.min.x, card.min.y}, {card.max.x, card.min.y + 400.f * k}};
  gradientRect(dl, iv(art.min), iv(art.max), kFullPromo.from, kFullPromo.to, 36.f * k, ImDrawFlags_RoundCornersTop);
  // Road and a car on it.
  const float roadY = art.max.y - 90.f * k;
  dl->AddRectFilled({art.min.x, roadY}, {art.max.x, art.max.y}, IM_COL32(60, 64, 76, 255));
  // Dashes 60 long repeat every 120 until the right edge of the picture is passed.
  for (float x = art.min.x + 30.f * k; x < art.max.x; x += 120.f * k)
    dl->AddRectFilled({x, roadY + 40.f * k}, {x + 60.f * k, roadY + 50.f * k}, IM_COL32(255, 255, 255, 200), 4.f * k);
  const float cx = (art.min.x + art.max.x) * 0.5f;
  drawPicture(dl, "car", {cx - 200.f * k, roadY - 140.f * k}, {cx + 200.f * k, roadY + 60.f * k}, white);
  drawPicture(dl, "star", {art.min.x + 80.f * k, art.min.y + 70.f * k}, {art.min.x + 150.f * k, art.min.y + 140.f * k}, white);
  drawPicture(dl, "coin", {art.max.x - 170.f * k, art.min.y + 90.f * k}, {art.max.x - 110.f * k, art.min.y + 150.f * k}, white);
  // Title, tagline, rating and the button.
  textAt(dl, fonts, true, 64.f * k, {cx, art.max.y + 30.f * k}, white, kFullPromo.title, 0.5f, 0.f);
  textBlock(dl, fonts, false, 30.f * k,
            {{card.min.x + 120.f * k, art.max.y + 110.f * k}, {card.max.x - 120.f * k, art.max.y + 180.f * k}},
            IM_COL32(200, 206, 222, 255), kFullPromo.tagline, UiAlignX::Centre, UiAlignY::Top);
  for (int i = 0; i < 5; ++i) {
    const float sx = cx - 120.f * k + 48.f * k * static_cast<float>(i);
    // The first four stars are drawn in full and the fifth dimmed.
    drawPicture(dl, "star", {sx - 20.f * k, art.max.y + 188.f * k}, {sx + 20.f * k, art.max.y + 228.f * k},
                i < 4 ? white : IM_COL32(255, 255, 255, 110));
  }
  textAt(dl, fonts, false, 26.f * k, {cx + 140.f * k, art.max.y + 208.f * k}, IM_COL32(200, 206, 222, 255), "4.8", 0.f, 0.5f);
  drawPromoButton({{cx - 220.f * k, card.max.y - 96.f * k}, {cx + 220.f * k, card.max.y - 24.f * k}}, kFullPromo.button,
                  IM_COL32(52, 199, 89, 255));
  drawAdBadge({card.min.x + 24.f * k, card.min.y + 22.f * k}, 22.f * k);
  // Close button with the countdown ring.
  const ImVec2 xc{w - 60.f * u, 60.f * u};
  const float xr = 30.f * u;
  dl->AddCircleFilled(xc, xr, IM_COL32(255, 255, 255, 40), 0);
  // The share of time still to run: halfway through kSeconds it is 0.5 and the ring is a half
  // circle. It is clamped because shownFor may lie outside the range.
  const float left = static_cast<float>(std::clamp(1.0 - shownFor / uidraw::InterstitialTimer::kSeconds, 0.0, 1.0));
  if (left > 0.f) {
    // Begins at 12 o'clock and sweeps clockwise, so the far end moves back towards the top as time
    // runs out.
    dl->PathArcTo(xc, xr, -glm::half_pi<float>(), -glm::half_pi<float>() + glm::two_pi<float>() * left, 40);
    dl->PathStroke(IM_COL32(255, 255, 255, 200), 0, 3.f * u);
  }
  const float d = xr * 0.38f;
  dl->AddLine({xc.x - d, xc.y - d}, {xc.x + d, xc.y + d}, white, 4.f * u);
  dl->AddLine({xc.x + d, xc.y - d}, {xc.x - d, xc.y + d}, white, 4.f * u);
}

void UiRenderer::drawAds(AdService& ads, int width, int height, double unscaledTime) {
  // Comes before the checks below, so a pending interstitial times out and is closed even when
  // there is nothing to draw on.
  if (impl_->interstitial.update(ads.interstitialsPending(), unscaledTime)) ads.closeInterstitial();
  if (!impl_->ctx || width <= 0 || height <= 0) return;
  const BannerSlot top[] = {BannerSlot::Top, BannerSlot::TopLeft, BannerSlot::TopRight};
  int topShown = 0;
  // bannerRect needs the number of banners sharing the top edge, so they are counted before any is
  // placed.
  for (BannerSlot s : top) topShown += ads.bannerShown(s) ? 1 : 0;
  const bool anyBanner = topShown > 0 || ads.bannerShown(BannerSlot::BottomLeft);
  // Asked after the timer may have closed one, so an advert that has just ended is not drawn
  // again.
  const bool full = ads.interstitialsPending() > 0;
  if (!anyBanner && !full) return;
  impl_->begin(width, height, unscaledTime);
  impl_->dl = ImGui::GetForegroundDrawList();
  for (BannerSlot s : {BannerSlot::Top, BannerSlot::TopLeft, BannerSlot::TopRight, BannerSlot::BottomLeft})
    if (ads.bannerShown(s)) impl_->drawBanner(s, uidraw::bannerRect(s, width, height, topShown));
  // Last, so that it covers the banners too.
  if (full) impl_->drawInterstitial(impl_->interstitial.shownFor(unscaledTime));
  // The list belongs to the ImGui frame that ends here, so the pointer is not kept.
  impl_->dl = nullptr;
  impl_->end();
}

// The position is ignored: a click anywhere closes a pending interstitial, and true tells the
// caller the click is used up. Banners do not take clicks.
bool UiRenderer::adClick(AdService& ads, glm::vec2) {
  if (ads.interstitialsPending() <= 0) return false;
  ads.closeInterstitial();
  // Restarts the clock, so that the next advert does not inherit time already spent.
  impl_->interstitial.reset();
  return true;
}

// ---- Debug overlay ----

namespace {

// Counts the object itself and inactive ones too, matching the lines objectLines would print
// without a limit.
int subtreeSize(const GameObject& o) {
  int n = 1;
  for (const GameObject* c : o.children()) n += subtreeSize(*c);
  return n;
}

void objectLines(const GameObject& o, int depth, bool parentActive, int& budget) {
  // The budget is shared by reference across the whole walk, one line per object, so it ends
  // everywhere once it is used up.
  if (budget <= 0) return;
  --budget;
  const bool active = parentActive && o.activeSelf();
  std::string line(static_cast<std::size_t>(depth) * 2, ' ');
  line += o.activeSelf() ? "[x] " : "[ ] ";
  line += o.name();
  if (!o.components().empty()) {
    line += "  (";
    for (std::size_t i = 0; i < o.components().size(); ++i) {
      const Behaviour& b = *o.components()[i];
      if (i) line += ", ";
      line += b.typeName();
      if (!b.enabled()) line += " off";
    }
    line += ")";
  }
  // Three cases: light for an object that is really active, grey for one switched on below an
  // inactive parent, and reddish for one switched off itself.
  const ImVec4 colour = active ? ImVec4(0.92f, 0.94f, 0.98f, 1.f)
                               : o.activeSelf() ? ImVec4(0.55f, 0.58f, 0.64f, 1.f) : ImVec4(0.95f, 0.5f, 0.45f, 1.f);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(line.c_str());
  ImGui::PopStyleColor();
  for (const GameObject* c : o.children()) objectLines(*c, depth + 1, active, budget);
}

}  // namespace

void UiRenderer::drawDebugOverlay(Scene& scene, const std::string& stats) {
  if (!impl_->ctx) return;
  // Reuses the size of the last frame. Without a time the step is a nominal 1/60 second and
  // lastTime is untouched, so the overlay does not disturb the timing of the scene's frames.
  impl_->begin(impl_->width, impl_->height, std::nullopt);
  const float h = static_cast<float>(impl_->height);
  ImGui::SetNextWindowPos({10.f, 10.f});
  ImGui::SetNextWindowBgAlpha(0.78f);
  ImGui::SetNextWindowSizeConstraints({260.f, 0.f}, {static_cast<float>(impl_->width) * 0.6f, h - 20.f});
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##debug", nullptr, flags)) {
    ImGui::TextUnformatted(stats.c_str());
    ImGui::Separator();
    const std::string title = "Scene " + scene.name() + " (#" + std::to_string(scene.buildIndex()) + ", " +
                              std::to_string(scene.objectCount()) + " objects)";
    ImGui::TextUnformatted(title.c_str());
    ImGui::Separator();
    // As many lines as fit below what is drawn so far, keeping one for the
    // count of those left out.
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const float room = h - 20.f - ImGui::GetCursorPosY() - ImGui::GetStyle().WindowPadding.y;
    const int fit = std::max(1, static_cast<int>(room / line));
    int total = 0;
    for (const GameObject* root : scene.roots()) total += subtreeSize(*root);
    // With room for 20 lines and 50 objects the budget is 19, and the last line reads "+31 more".
    // When everything fits, no line is held back.
    int budget = total <= fit ? fit : fit - 1;
    for (const GameObject* root : scene.roots()) objectLines(*root, 0, true, budget);
    const int shown = (total <= fit ? fit : fit - 1) - budget;
    if (shown < total) ImGui::TextDisabled("+%d more", total - shown);
  }
  // ImGui requires End after every Begin, even one that returned false, so it stands outside the
  // block.
  ImGui::End();
  impl_->end();
}

// ---- Notice ----

void UiRenderer::drawNotice(const std::string& text, int width, int height) {
  if (!impl_->ctx || width <= 0 || height <= 0 || text.empty()) return;
  impl_->begin(width, height, std::nullopt);
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // The tighter of the two directions sets the scale, so the notice also suits narrow windows;
  // lower limits on text and padding keep it readable in small ones.
  const float u = std::min(h / 1080.f, w / 1920.f);
  const float px = std::max(18.f, 40.f * u);
  const float pad = std::max(10.f, 24.f * u);
  const float maxText = w - 4.f * pad - px;
  ImFont* font = impl_->fonts.pick(px, true);
  const auto measure = [&](std::string_view s) { return Fonts::width(font, px, s); };
  // Text keeps its size and wraps, so a longer message makes the bar taller, not the letters
  // smaller.
  const std::vector<std::string> lines = uidraw::wrapText(text, maxText, measure);
  float textW = 0.f;
  // The widest line decides the bar's width, so a short message gets a short bar.
  for (const std::string& l : lines) textW = std::max(textW, measure(l));
  const float barW = textW + px * 1.4f + 2.f * pad;
  const float barH = px * static_cast<float>(lines.size()) + 2.f * pad * 0.6f;
  const ImVec2 min{std::round((w - barW) * 0.5f), std::round(std::max(8.f, 28.f * u))};
  const ImVec2 max{min.x + barW, min.y + barH};
  dl->AddRectFilled({min.x, min.y + 4.f * u}, {max.x, max.y + 6.f * u}, IM_COL32(0, 0, 0, 90), 14.f * u + 4.f);
  dl->AddRectFilled(min, max, IM_COL32(178, 34, 34, 245), 14.f * u + 4.f);
  dl->AddRect(min, max, IM_COL32(255, 214, 102, 255), 14.f * u + 4.f, 0, std::max(2.f, 3.f * u));
  // A warning sign before the text.
  const ImVec2 c{min.x + pad + px * 0.45f, (min.y + max.y) * 0.5f};
  // The warning sign is as tall as a line of text at most and centred on the bar, so it sits in
  // the middle when there are several lines.
  const float r = px * 0.5f;
  dl->AddTriangleFilled({c.x, c.y - r}, {c.x + r, c.y + r * 0.8f}, {c.x - r, c.y + r * 0.8f}, IM_COL32(255, 214, 102, 255));
  dl->AddRectFilled({c.x - r * 0.08f, c.y - r * 0.45f}, {c.x + r * 0.08f, c.y + r * 0.3f}, IM_COL32(120, 20, 20, 255));
  dl->AddRectFilled({c.x - r * 0.08f, c.y + r * 0.45f}, {c.x + r * 0.08f, c.y + r * 0.62f}, IM_COL32(120, 20, 20, 255));
  // The same 0.6 of the padding that barH counts twice, so the space above and below the text is
  // equal.
  float y = min.y + pad * 0.6f;
  for (const std::string& l : lines) {
    // Lines start 1.2 text sizes in from the padding to clear the sign; barW allows 1.4 for this.
    textAt(dl, impl_->fonts, true, px, {min.x + pad + px * 1.2f, y}, IM_COL32(255, 255, 255, 255), l);
    y += px;
  }
  impl_->end();
}

}  // namespace lw
