/*
 * Builds flat coloured triangles in a mesh from canvas shapes. Each shape method asks begin
 * whether the colour is opaque enough, emits its triangles at the current depth and then calls
 * next, so the order of calls decides what covers what. All geometry ends in tri, which maps
 * canvas points into the frame and settles the winding. The mesh is held by reference and must
 * outlive the canvas, while the frame is copied.
 */
#include "engine/render/mesh_pen.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math.hpp"
#include "engine/render/stroke_font.hpp"

namespace lw {

namespace {

// Grows with the radius: 0.25 gives 20 segments, with 8 as the least and 32 as the most.
int segmentsFor(float radius) { return std::clamp(static_cast<int>(std::ceil(radius * 80.f)), 8, 32); }

// The first point is not repeated at the end; users close the loop themselves.
PenPoints circle(glm::vec2 c, float r, int n) {
  PenPoints out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
    out.push_back(c + r * glm::vec2(std::cos(a), std::sin(a)));
  }
  return out;
}

// A box with corners of radius r, `steps` segments to a corner.
PenPoints roundedBox(glm::vec2 lo, glm::vec2 hi, float r, int steps) {
  // A radius over half the shorter side would make the corners overlap.
  r = std::clamp(r, 0.f, 0.5f * std::min(hi.x - lo.x, hi.y - lo.y));
  const glm::vec2 centres[4] = {{hi.x - r, lo.y + r}, {hi.x - r, hi.y - r}, {lo.x + r, hi.y - r}, {lo.x + r, lo.y + r}};
  PenPoints out;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i <= steps; ++i) {
      // Corner k sweeps a quarter turn from (k - 1) * 90 degrees, so k = 0 starts at the top edge
      // and ends at the right one. The result has 4 * (steps + 1) points even when r is 0, which
      // lets two boxes with equal steps be paired point by point.
      const float a = kPi * 0.5f * (static_cast<float>(k) - 1.f + static_cast<float>(i) / static_cast<float>(steps));
      out.push_back(centres[k] + r * glm::vec2(std::cos(a), std::sin(a)));
    }
  return out;
}

int cornerSteps(float r) { return std::clamp(static_cast<int>(std::ceil(r * 40.f)), 2, 6); }

}  // namespace

MeshCanvas::MeshCanvas(MeshData& mesh, const glm::mat4& frame)
    : m_(mesh), frame_(frame), normal_(glm::normalize(glm::vec3(frame * glm::vec4(0.f, 0.f, 1.f, 0.f)))) {}

bool MeshCanvas::begin(PenColour c) {
  // A refused shape leaves colour and depth alone, so it takes up no layer.
  if (c.a < 128) return false;
  colour_ = glm::vec3(c.r, c.g, c.b) / 255.f;
  return true;
}

// Seen from in front, the face's +x is the frame's -x and its +y (down)
// the frame's -y.
glm::vec3 MeshCanvas::at(glm::vec2 p) const { return glm::vec3(frame_ * glm::vec4(-p.x, -p.y, depth_, 1.f)); }

void MeshCanvas::tri(glm::vec2 a2, glm::vec2 b2, glm::vec2 c2) {
  glm::vec3 a = at(a2), b = at(b2), c = at(c2);
  const glm::vec3 n = glm::cross(b - a, c - a);
  // The squared cross product is tiny for repeated or collinear points; such slivers are dropped,
  // so callers may pass them.
  if (glm::dot(n, n) < 1e-14f) return;
  // Turned to face along the frame's +z, so callers need not care about point order or a mirrored
  // frame.
  if (glm::dot(n, normal_) < 0.f) std::swap(b, c);
  const auto base = static_cast<std::uint32_t>(m_.vertices.size());
  for (const glm::vec3& p : {a, b, c}) m_.vertices.push_back({p, normal_, colour_});
  m_.indices.insert(m_.indices.end(), {base, base + 1, base + 2});
}

// Fans out from the first point, which fits convex outlines only. Four points give (0,1,2) and
// (0,2,3); fewer than three give nothing.
void MeshCanvas::polygon(const PenPoints& pts) {
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) tri(pts[0], pts[i], pts[i + 1]);
}

void MeshCanvas::round(glm::vec2 centre, float radius) { polygon(circle(centre, radius, segmentsFor(radius))); }

void MeshCanvas::strip(const PenPoints& outer, const PenPoints& inner) {
  const std::size_t n = std::min(outer.size(), inner.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    tri(outer[i], outer[j], inner[j]);
    tri(outer[i], inner[j], inner[i]);
  }
}

// A mitred line, or with `roundJoins` round ends and (on short lines)
// round joins.
void MeshCanvas::line(const PenPoints& pts, float thickness, bool closed, bool roundJoins) {
  const float half = thickness * 0.5f;
  PenPoints s;
  for (glm::vec2 p : pts)
    if (s.empty() || glm::length(p - s.back()) > thickness * 0.01f) s.push_back(p);
  // A closed line that repeats its start would have a closing segment of no length, which can't be
  // normalized.
  if (closed && s.size() > 2 && glm::length(s.front() - s.back()) <= thickness * 0.01f) s.pop_back();
  const std::size_t n = s.size();
  // A line shrunk to one point still shows as a dot when its ends are round.
  if (n < 2) {
    if (n == 1 && roundJoins) round(s[0], half);
    return;
  }
  closed = closed && n > 2;
  const std::size_t segs = closed ? n : n - 1;
  // Round joins: each segment on its own, a disc at every point.
  if (roundJoins && n < 12) {
    // The rectangles and discs overlap, but they share one plane and colour, so it does not show.
    for (std::size_t i = 0; i < segs; ++i) {
      const glm::vec2 a = s[i], b = s[(i + 1) % n];
      const glm::vec2 d = glm::normalize(b - a), o = glm::vec2(-d.y, d.x) * half;
      tri(a + o, b + o, b - o);
      tri(a + o, b - o, a - o);
    }
    for (glm::vec2 p : s) round(p, half);
    return;
  }
  std::vector<glm::vec2> across(segs);
  for (std::size_t i = 0; i < segs; ++i) {
    const glm::vec2 d = glm::normalize(s[(i + 1) % n] - s[i]);
    across[i] = {-d.y, d.x};
  }
  std::vector<glm::vec2> off(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i + 1 == n)) {
      off[i] = across[i == 0 ? 0 : segs - 1] * half;
      continue;
    }
    // The mean of two unit normals is shorter the sharper the turn; dividing by its squared length
    // gives the mitre. A right angle gives (0.5, 0.5), d2 = 0.5, and so (1, 1), which is 1.41 half
    // widths. The factor limit of 4 keeps the mitre within two half widths, and a full reversal
    // stays near zero.
    glm::vec2 dm = (across[(i + segs - 1) % segs] + across[i % segs]) * 0.5f;
    const float d2 = glm::dot(dm, dm);
    if (d2 > 1e-6f) dm *= std::min(1.f / d2, 4.f);
    off[i] = dm * half;
  }
  for (std::size_t i = 0; i < segs; ++i) {
    const std::size_t j = (i + 1) % n;
    tri(s[i] + off[i], s[j] + off[j], s[j] - off[j]);
    tri(s[i] + off[i], s[j] - off[j], s[i] - off[i]);
  }
  if (!roundJoins) return;
  round(s.front(), half);
  round(s.back(), half);
}

void MeshCanvas::disc(glm::vec2 centre, float radius, PenColour c) {
  if (!begin(c)) return;
  round(centre, radius);
  next();
}

void MeshCanvas::ring(glm::vec2 centre, float radius, PenColour c, float thickness) {
  if (!begin(c)) return;
  const float inner = radius - thickness * 0.5f, outer = radius + thickness * 0.5f;
  const int n = segmentsFor(outer);
  // The line is centred on the radius, so one thicker than the diameter leaves no hole and becomes
  // a disc.
  if (inner <= 0.f)
    polygon(circle(centre, outer, n));
  else
    strip(circle(centre, outer, n), circle(centre, inner, n));
  next();
}

void MeshCanvas::box(glm::vec2 min, glm::vec2 max, PenColour c, float rounding) {
  if (!begin(c)) return;
  polygon(rounding > 0.f ? roundedBox(min, max, rounding, cornerSteps(rounding))
                         : PenPoints{min, {max.x, min.y}, max, {min.x, max.y}});
  next();
}

void MeshCanvas::frame(glm::vec2 min, glm::vec2 max, PenColour c, float rounding, float thickness) {
  if (!begin(c)) return;
  const float h = thickness * 0.5f;
  const int steps = cornerSteps(rounding + h);
  // Both outlines use the same step count because strip pairs them by index. Rounding 0.1 with
  // thickness 0.04 gives radii 0.12 and 0.08, which keeps the width even round the corners.
  strip(roundedBox(min - h, max + h, rounding + h, steps), roundedBox(min + h, max - h, std::max(rounding - h, 0.f), steps));
  next();
}

void MeshCanvas::fill(const PenPoints& pts, PenColour c) {
  if (!begin(c)) return;
  polygon(pts);
  next();
}

void MeshCanvas::fan(const PenPoints& pts, glm::vec2 centre, PenColour c) {
  if (!begin(c)) return;
  for (std::size_t i = 0; i < pts.size(); ++i) tri(centre, pts[i], pts[(i + 1) % pts.size()]);
  next();
}

void MeshCanvas::band(const PenPoints& outer, const PenPoints& inner, PenColour c) {
  if (!begin(c)) return;
  strip(outer, inner);
  next();
}

void MeshCanvas::stroke(const PenPoints& pts, PenColour c, float thickness, bool closed, bool roundJoins) {
  if (!begin(c)) return;
  line(pts, thickness, closed, roundJoins);
  next();
}

// Capitals about 0.7 of the font size tall, as a UI font draws them.
void MeshCanvas::text(glm::vec2 centre, float size, PenColour c, std::string_view s, bool bold) {
  if (!begin(c) || s.empty()) return;
  const float cap = size * 0.7f;
  const float thick = cap * (bold ? 0.17f : 0.12f);
  // Strokes run along their centre lines, so the first starts half a thickness inside the left
  // edge of the centred text.
  float x = centre.x - strokeTextWidth(s, thick / cap) * cap * 0.5f + thick * 0.5f;
  const float top = centre.y - cap * 0.5f;
  for (char ch : s) {
    const StrokeGlyph* g = strokeGlyph(ch);
    // A character without a glyph only moves the pen on by a space.
    if (!g) {
      x += (kStrokeSpace + kStrokeGap) * cap;
      continue;
    }
    for (const auto& stroke : g->strokes) {
      PenPoints pts;
      pts.reserve(stroke.size());
      for (glm::vec2 p : stroke) pts.push_back({x + p.x * cap, top + p.y * cap});
      line(pts, thick, false, true);
    }
    x += (g->width + kStrokeGap) * cap + thick;
  }
  // All letters share one layer, so a word costs a single depth step.
  next();
}

}  // namespace lw
