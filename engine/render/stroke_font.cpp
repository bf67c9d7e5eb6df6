/*
 * Holds a small vector alphabet and measures text set in it. The glyph table is built on the first
 * lookup from straight polylines and sampled elliptic arcs, in units of one cap height with y
 * down. strokeGlyph finds a character's entry in that table, and strokeTextWidth adds up the same
 * entries, so measuring and drawing agree as long as both go through strokeGlyph.
 */
#include "engine/render/stroke_font.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math.hpp"

namespace lw {

namespace {

using Line = std::vector<glm::vec2>;

// An elliptic arc, degrees screen style (0 along +x, growing towards +y).
Line arc(float cx, float cy, float rx, float ry, float a0, float a1) {
  // One segment per 15 degrees, and at least four: a full circle gets 24 segments and 25 points,
  // the last one falling on the first to close it. When a1 is below a0 the arc runs the other way
  // round.
  const int n = std::max(4, static_cast<int>(std::abs(a1 - a0) / 15.f));
  Line out;
  for (int i = 0; i <= n; ++i) {
    const float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n)) * kPi / 180.f;
    out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return out;
}

// The end of `a` and the start of `b` become neighbours in one stroke, so any distance between
// them is drawn as a straight segment. The letters use this to run a curve back into its stem.
Line join(Line a, const Line& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A half turn within a box `width` wide and one cap height tall. It makes 9 out of 6: the point
// (0, 0.65) moves to (0.6, 0.35).
Line turned(Line l, float width) {
  for (glm::vec2& p : l) p = {width - p.x, 1.f - p.y};
  return l;
}

std::array<StrokeGlyph, 128> makeGlyphs() {
  std::array<StrokeGlyph, 128> g;
  // The character code is the index, so only codes below 128 may be set. An entry never set keeps
  // an empty stroke list, which strokeGlyph reads as no glyph.
  auto set = [&](char c, float w, std::vector<Line> strokes) { g[static_cast<std::size_t>(c)] = {w, std::move(strokes)}; };
  set('A', 0.64f, {{{0, 1}, {0.32f, 0}, {0.64f, 1}}, {{0.11f, 0.66f}, {0.53f, 0.66f}}});
  set('B', 0.63f, {join({{0, 0.5f}, {0, 0}, {0.34f, 0}}, join(arc(0.34f, 0.25f, 0.24f, 0.25f, -90, 90), {{0, 0.5f}})),
                   join({{0, 0.5f}, {0.38f, 0.5f}}, join(arc(0.38f, 0.75f, 0.25f, 0.25f, -90, 90), {{0, 1}, {0, 0.5f}}))});
  set('C', 0.6f, {arc(0.32f, 0.5f, 0.32f, 0.5f, -40, -320)});
  set('D', 0.6f, {join({{0, 0}, {0.22f, 0}}, join(arc(0.22f, 0.5f, 0.38f, 0.5f, -90, 90), {{0, 1}, {0, 0}}))});
  set('E', 0.52f, {{{0.52f, 0}, {0, 0}, {0, 1}, {0.52f, 1}}, {{0, 0.5f}, {0.44f, 0.5f}}});
  set('F', 0.5f, {{{0.5f, 0}, {0, 0}, {0, 1}}, {{0, 0.5f}, {0.42f, 0.5f}}});
  set('G', 0.66f, {join(arc(0.33f, 0.5f, 0.33f, 0.5f, -40, -360), {{0.4f, 0.5f}})});
  set('H', 0.6f, {{{0, 0}, {0, 1}}, {{0.6f, 0}, {0.6f, 1}}, {{0, 0.5f}, {0.6f, 0.5f}}});
  set('I', 0.f, {{{0, 0}, {0, 1}}});
  set('J', 0.5f, {join({{0.5f, 0}, {0.5f, 0.72f}}, arc(0.25f, 0.72f, 0.25f, 0.28f, 0, 180))});
  set('K', 0.6f, {{{0, 0}, {0, 1}}, {{0.58f, 0}, {0, 0.62f}}, {{0.2f, 0.45f}, {0.6f, 1}}});
  set('L', 0.5f, {{{0, 0}, {0, 1}, {0.5f, 1}}});
  set('M', 0.76f, {{{0, 1}, {0, 0}, {0.38f, 0.62f}, {0.76f, 0}, {0.76f, 1}}});
  set('N', 0.6f, {{{0, 1}, {0, 0}, {0.6f, 1}, {0.6f, 0}}});
  set('O', 0.7f, {arc(0.35f, 0.5f, 0.35f, 0.5f, 0, 360)});
  // Stem and bowl in one stroke from the foot up, ending back on the stem at 0.52. P is just this;
  // R adds a leg.
  const Line bowl = join({{0, 1}, {0, 0}, {0.3f, 0}}, join(arc(0.3f, 0.26f, 0.26f, 0.26f, -90, 90), {{0, 0.52f}}));
  set('P', 0.56f, {bowl});
  set('Q', 0.72f, {arc(0.35f, 0.5f, 0.35f, 0.5f, 0, 360), {{0.42f, 0.7f}, {0.72f, 1}}});
  set('R', 0.6f, {bowl, {{0.28f, 0.52f}, {0.6f, 1}}});
  set('S', 0.58f, {join(arc(0.29f, 0.25f, 0.27f, 0.25f, -20, -270), arc(0.29f, 0.75f, 0.29f, 0.25f, -90, 150))});
  set('T', 0.6f, {{{0, 0}, {0.6f, 0}}, {{0.3f, 0}, {0.3f, 1}}});
  set('U', 0.6f, {join({{0, 0}, {0, 0.7f}}, join(arc(0.3f, 0.7f, 0.3f, 0.3f, 180, 0), {{0.6f, 0}}))});
  set('V', 0.64f, {{{0, 0}, {0.32f, 1}, {0.64f, 0}}});
  set('W', 0.86f, {{{0, 0}, {0.2f, 1}, {0.43f, 0.35f}, {0.66f, 1}, {0.86f, 0}}});
  set('X', 0.6f, {{{0, 0}, {0.6f, 1}}, {{0.6f, 0}, {0, 1}}});
  set('Y', 0.62f, {{{0, 0}, {0.31f, 0.5f}, {0.62f, 0}}, {{0.31f, 0.5f}, {0.31f, 1}}});
  set('Z', 0.58f, {{{0, 0}, {0.58f, 0}, {0, 1}, {0.58f, 1}}});

  set('0', 0.58f, {arc(0.29f, 0.5f, 0.29f, 0.5f, 0, 360)});
  set('1', 0.3f, {{{0, 0.22f}, {0.3f, 0}, {0.3f, 1}}});
  set('2', 0.6f, {join(arc(0.29f, 0.28f, 0.28f, 0.28f, -165, 25), {{0, 1}, {0.6f, 1}})});
  set('3', 0.56f, {join(arc(0.27f, 0.25f, 0.27f, 0.25f, -160, 90), arc(0.27f, 0.75f, 0.29f, 0.25f, -90, 160))});
  set('4', 0.62f, {{{0.46f, 1}, {0.46f, 0}, {0, 0.7f}, {0.62f, 0.7f}}});
  set('5', 0.58f, {join({{0.54f, 0}, {0.03f, 0}, {0.01f, 0.47f}}, arc(0.29f, 0.69f, 0.29f, 0.29f, -135, 160))});
  // The tail starts at (0, 0.65) and climbs almost to the top, while the loop's leftmost point is
  // (0, 0.7), so the two strokes overlap on the left side.
  const Line six = arc(0.45f, 0.65f, 0.45f, 0.65f, 180, 265);
  const Line sixLoop = arc(0.3f, 0.7f, 0.3f, 0.3f, 0, 360);
  set('6', 0.6f, {sixLoop, six});
  set('7', 0.58f, {{{0, 0}, {0.58f, 0}, {0.2f, 1}}});
  set('8', 0.58f, {arc(0.29f, 0.25f, 0.25f, 0.25f, 0, 360), arc(0.29f, 0.74f, 0.29f, 0.26f, 0, 360)});
  set('9', 0.6f, {turned(sixLoop, 0.6f), turned(six, 0.6f)});

  set('/', 0.45f, {{{0.45f, 0}, {0, 1}}});
  set('-', 0.4f, {{{0, 0.56f}, {0.4f, 0.56f}}});
  set('+', 0.5f, {{{0, 0.55f}, {0.5f, 0.55f}}, {{0.25f, 0.3f}, {0.25f, 0.8f}}});
  set('.', 0.f, {{{0, 0.97f}, {0, 1}}});
  set(':', 0.f, {{{0, 0.3f}, {0, 0.33f}}, {{0, 0.97f}, {0, 1}}});
  set('!', 0.f, {{{0, 0}, {0, 0.68f}}, {{0, 0.97f}, {0, 1}}});
  return g;
}

}  // namespace

const StrokeGlyph* strokeGlyph(char c) {
  // Built once, on the first call, and kept until exit, so the pointers handed out stay valid and
  // callers may hold on to them.
  static const std::array<StrokeGlyph, 128> glyphs = makeGlyphs();
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // A plain char may be signed. As unsigned, bytes from 128 up, such as those of UTF-8 text, fail
  // the size test instead of becoming negative indices.
  const auto i = static_cast<unsigned char>(c);
  if (i >= glyphs.size() || glyphs[i].strokes.empty()) return nullptr;
  return &glyphs[i];
}

float strokeTextWidth(std::string_view s, float thickness) {
  float w = 0.f;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const StrokeGlyph* g = strokeGlyph(s[i]);
    // A glyph's width runs between the middles of its outer strokes, so half a thickness is added
    // on either side. "IL" at thickness 0.1 takes 0.1 + 0.22 + 0.6 = 0.92. A space gets no
    // thickness, having no strokes.
    w += g ? g->width + thickness : kStrokeSpace;
    if (i + 1 < s.size()) w += kStrokeGap;
  }
  return w;
}

}  // namespace lw
