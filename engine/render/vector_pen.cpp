/*
 * Turns shapes given in picture units into calls on a canvas, and builds the outlines those shapes
 * use. Drawing calls send points through at(), lengths through px() and colours through col(), so
 * the canvas sees only its own units with mirroring and tint already applied. Derived pens are
 * copies that share one canvas pointer, so the canvas must outlive them. The outline functions are
 * pure geometry and know nothing of pens: their points stay in picture units until a drawing call
 * converts them.
 */
#include "engine/render/vector_pen.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math.hpp"

namespace lw {

namespace {

using pen::rad;

// A zero-length vector comes back as zero, which avoids a division by zero.
glm::vec2 normalised(glm::vec2 a) {
  const float l = glm::length(a);
  return l > 0.f ? a * (1.f / l) : glm::vec2(0.f);
}

}  // namespace

PenColour multiply(PenColour a, PenColour b) {
  auto ch = [](std::uint8_t x, std::uint8_t y) {
    // Adding 127 rounds to nearest: 128 * 127 / 255 is 63.75 and gives 64, where plain integer
    // division would give 63.
    return static_cast<std::uint8_t>((static_cast<unsigned>(x) * y + 127u) / 255u);
  };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

PenColour withAlpha(PenColour c, int alpha) {
  c.a = static_cast<std::uint8_t>(alpha);
  return c;
}

// ---------------------------------------------------------------- pen

Pen Pen::mirrored() const {
  Pen p = *this;
  // Toggled rather than set, so mirroring twice restores the original direction.
  p.mirror_ = !mirror_;
  return p;
}

Pen Pen::shifted(glm::vec2 by) const {
  Pen p = *this;
  p.origin_ = origin_ + glm::vec2(px(by.x), px(by.y));
  return p;
}

Pen Pen::tinted(PenColour c) const {
  Pen p = *this;
  // Tints accumulate by multiplication, so a further tint can darken a channel but never brighten
  // it.
  p.tint_ = multiply(tint_, c);
  return p;
}

PenPoints Pen::onCanvas(const PenPoints& pts) const {
  PenPoints out;
  out.reserve(pts.size());
  for (glm::vec2 p : pts) out.push_back(at(p));
  return out;
}

void Pen::disc(float x, float y, float r, PenColour c) const { canvas_->disc(at(x, y), px(r), col(c)); }

void Pen::ring(float x, float y, float r, PenColour c, float thick) const {
  canvas_->ring(at(x, y), px(r), col(c), px(thick));
}

void Pen::box(float x0, float y0, float x1, float y1, PenColour c, float round) const {
  const glm::vec2 a = at(x0, y0), b = at(x1, y1);
  // Mirroring swaps left and right: at width 1, scale 100 and origin 0, x from 0.2 to 0.5 lands on
  // 80 and 50. Sorting x restores min and max; y never flips, so callers must pass y0 <= y1.
  canvas_->box({std::min(a.x, b.x), a.y}, {std::max(a.x, b.x), b.y}, col(c), px(round));
}

void Pen::frame(float x0, float y0, float x1, float y1, PenColour c, float round, float thick) const {
  const glm::vec2 a = at(x0, y0), b = at(x1, y1);
  canvas_->frame({std::min(a.x, b.x), a.y}, {std::max(a.x, b.x), b.y}, col(c), px(round), px(thick));
}

void Pen::fill(const PenPoints& pts, PenColour c) const { canvas_->fill(onCanvas(pts), col(c)); }

void Pen::fan(const PenPoints& pts, glm::vec2 centre, PenColour c) const {
  canvas_->fan(onCanvas(pts), at(centre), col(c));
}

void Pen::band(const PenPoints& outer, const PenPoints& inner, PenColour c) const {
  canvas_->band(onCanvas(outer), onCanvas(inner), col(c));
}

void Pen::stroke(const PenPoints& pts, PenColour c, float thick, bool closed, bool roundJoins) const {
  canvas_->stroke(onCanvas(pts), col(c), px(thick), closed, roundJoins);
}

void Pen::line(float x0, float y0, float x1, float y1, PenColour c, float thick, bool roundCaps) const {
  stroke({{x0, y0}, {x1, y1}}, c, thick, false, roundCaps);
}

void Pen::text(float x, float y, float size, PenColour c, std::string_view s, bool bold) const {
  canvas_->text(at(x, y), px(size), col(c), s, bold);
}

// ---------------------------------------------------------------- outlines

namespace pen {

float rad(float deg) { return deg * kPi / 180.f; }

PenPoints arc(float cx, float cy, float r, float a0, float a1, int n) {
  // One segment per 6 degrees, at least 8: a 90 degree sweep gets 15, a 30 degree one gets 8.
  if (n <= 0) n = std::max(8, static_cast<int>(std::fabs(a1 - a0) / 6.f));
  PenPoints out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  // Both ends are included, giving n + 1 points, so a full circle repeats its first point.
  for (int i = 0; i <= n; ++i) {
    const float a = rad(a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n));
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

PenPoints ellipse(float cx, float cy, float rx, float ry, float rotDeg, int n) {
  PenPoints out;
  const float c = std::cos(rad(rotDeg)), s = std::sin(rad(rotDeg));
  // Stops short of the full turn, so the closed loop has no repeated point.
  for (int i = 0; i < n; ++i) {
    const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(n);
    const float x = rx * std::cos(a), y = ry * std::sin(a);
    out.push_back({cx + x * c - y * s, cy + x * s + y * c});
  }
  return out;
}

PenPoints regular(float cx, float cy, float r, int sides, float startDeg) {
  PenPoints out;
  for (int i = 0; i < sides; ++i) {
    const float a = rad(startDeg + 360.f * static_cast<float>(i) / static_cast<float>(sides));
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

// Replaces each corner with an arc touching both edges at distance d. For a right angle and r =
// 0.1, d is 0.1 and the centre lies 0.141 along the bisector. Nothing caps d, so r must be small
// enough for the edges.
PenPoints rounded(const PenPoints& poly, float r) {
  PenPoints out;
  const std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 v = poly[i];
    const glm::vec2 u1 = normalised(poly[(i + n - 1) % n] - v);
    const glm::vec2 u2 = normalised(poly[(i + 1) % n] - v);
    // Rounding can push the dot product just past 1, where acos returns NaN.
    const float cosT = std::clamp(u1.x * u2.x + u1.y * u2.y, -1.f, 1.f);
    const float half = std::acos(cosT) * 0.5f;
    // In a needle-sharp corner tan and sin approach zero and would throw the arc far away, so the
    // corner stays as it is.
    if (half < 1e-3f) {
      out.push_back(v);
      continue;
    }
    const float d = r / std::tan(half);
    const glm::vec2 bis = normalised(u1 + u2);
    const glm::vec2 centre = v + bis * (r / std::sin(half));
    const glm::vec2 t1 = v + u1 * d, t2 = v + u2 * d;
    float a1 = std::atan2(t1.y - centre.y, t1.x - centre.x);
    // The loops below pick the short way round: 170 and -170 degrees become 170 and 190.
    float a2 = std::atan2(t2.y - centre.y, t2.x - centre.x);
    while (a2 - a1 > kPi) a2 -= kTwoPi;
    while (a1 - a2 > kPi) a2 += kTwoPi;
    constexpr int steps = 8;
    for (int k = 0; k <= steps; ++k) {
      const float a = a1 + (a2 - a1) * static_cast<float>(k) / steps;
      out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
  }
  return out;
}

PenPoints scaled(PenPoints pts, glm::vec2 about, float s) {
  for (glm::vec2& p : pts) p = about + (p - about) * s;
  return pts;
}

PenPoints lens(glm::vec2 c1, float r1, glm::vec2 c2, float r2) {
  PenPoints pts;
  constexpr int n = 120;
  // Samples one rim every 3 degrees and keeps the points inside the other disc. If one disc lies
  // within the other, its whole rim survives.
  auto addInside = [&](glm::vec2 c, float r, glm::vec2 other, float rOther) {
    for (int i = 0; i < n; ++i) {
      const float a = 2.f * kPi * static_cast<float>(i) / n;
      const glm::vec2 p{c.x + r * std::cos(a), c.y + r * std::sin(a)};
      if (glm::length(p - other) <= rOther) pts.push_back(p);
    }
  };
  addInside(c1, r1, c2, r2);
  addInside(c2, r2, c1, r1);
  // Discs that are apart, or barely overlap, leave too few points for a polygon.
  if (pts.size() < 3) return {};
  glm::vec2 mid{0.f, 0.f};
  for (glm::vec2 p : pts) mid = mid + p;
  mid = mid * (1.f / static_cast<float>(pts.size()));
  // The two rims were appended one after the other; sorting by angle about the mean point, which
  // lies inside the convex overlap, joins them into one loop.
  std::sort(pts.begin(), pts.end(), [&](glm::vec2 a, glm::vec2 b) {
    return std::atan2(a.y - mid.y, a.x - mid.x) < std::atan2(b.y - mid.y, b.x - mid.x);
  });
  return pts;
}

PenPoints star(float cx, float cy, float outer, float inner) {
  PenPoints out;
  for (int i = 0; i < 10; ++i) {
    const float r = (i % 2 == 0) ? outer : inner;
    // Starts at the top, since y points down, and alternates outer and inner points every 36
    // degrees.
    const float a = rad(-90.f + 36.f * static_cast<float>(i));
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

// 0 gives (0, -1) and 90 gives (1, 0), a quarter turn behind the angles arc() takes.
glm::vec2 clockDir(float deg) { return {std::sin(rad(deg)), -std::cos(rad(deg))}; }

}  // namespace pen

}  // namespace lw
