/*
 * Paints road signs onto a Pen as stacked flat shapes in the unit square, y down. Whatever is
 * drawn later covers what came before, so the order of calls inside a function is the order of its
 * layers: background, then symbol, then any bar across it. Signs of one family share a background
 * helper, and the triangle outlines are shared with plate, so a sign's back has the same edge as
 * its front. Nothing is kept between calls.
 */
#include "engine/render/sign_art.hpp"

#include <cmath>
#include <string>

namespace lw::signs {

namespace {

constexpr PenColour kWhite = rgba(255, 255, 255);
constexpr PenColour kInk = rgba(28, 28, 32);
constexpr PenColour kSignRed = rgba(206, 32, 41);
constexpr PenColour kSignBlue = rgba(0, 88, 168);
constexpr PenColour kSignYellow = rgba(255, 204, 0);
constexpr PenColour kSignGreen = rgba(30, 160, 80);

// Both triangle outlines serve a sign's face and its back in plate, so a change to a corner here
// moves both together.
PenPoints triangleOutline() { return pen::rounded({{0.5f, 0.05f}, {0.98f, 0.9f}, {0.02f, 0.9f}}, 0.07f); }
PenPoints pointDownOutline() { return pen::rounded({{0.02f, 0.1f}, {0.98f, 0.1f}, {0.5f, 0.95f}}, 0.07f); }

// The red ring's 0.447 plus half its width, 0.053, comes to 0.5, the radius of the white disc. The
// thin grey ring works out the same way: 0.497 plus 0.003.
void redRingSign(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.5f, kWhite);
  p.ring(0.5f, 0.5f, 0.447f, kSignRed, 0.106f);
  p.ring(0.5f, 0.5f, 0.497f, rgba(150, 150, 150, 160), 0.006f);
}

void blueDisc(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.5f, kSignBlue);
  p.ring(0.5f, 0.5f, 0.465f, kWhite, 0.022f);
}

void warningTriangle(const Pen& p) {
  const PenPoints outer = triangleOutline();
  p.fill(outer, kSignRed);
  // The white field is the same outline shrunk about a point close to the triangle's centroid (y
  // about 0.617), which keeps the red border nearly even on all three sides. Shrinking about (0.5,
  // 0.5) would leave the bottom border much thinner than the sloping ones.
  p.fill(pen::scaled(outer, {0.5f, 0.62f}, 0.7f), kWhite);
}

void turnArrow(const Pen& p, PenColour c) {
  PenPoints path{{0.6f, 0.82f}, {0.6f, 0.56f}};
  // The quarter arc starts at (0.6, 0.56), the top of the stem, and ends at (0.44, 0.4), the
  // height of the shaft, so the three parts form one unbroken stroke.
  const PenPoints curve = pen::arc(0.44f, 0.56f, 0.16f, 0.f, -90.f, 12);
  path.insert(path.end(), curve.begin(), curve.end());
  path.push_back({0.38f, 0.4f});
  p.stroke(path, c, 0.11f, false, false);
  // Half the stroke's width as radius gives the foot a round end. The arrowhead then covers the
  // shaft's end, which reaches 0.02 past the head's base.
  p.disc(0.6f, 0.82f, 0.055f, c);
  p.fill({{0.18f, 0.4f}, {0.4f, 0.22f}, {0.4f, 0.58f}}, c);
}

// The half circle of radius 0.14 about x 0.5 links the legs at 0.64 and 0.36. Only the stroke and
// its round foot follow `thick`; the arrowhead keeps its size.
void uTurnArrow(const Pen& p, PenColour c, float thick) {
  PenPoints path{{0.64f, 0.8f}, {0.64f, 0.45f}};
  const PenPoints top = pen::arc(0.5f, 0.45f, 0.14f, 0.f, -180.f, 18);
  path.insert(path.end(), top.begin(), top.end());
  path.push_back({0.36f, 0.56f});
  p.stroke(path, c, thick, false, false);
  p.disc(0.64f, 0.8f, thick * 0.5f, c);
  p.fill({{0.36f, 0.78f}, {0.22f, 0.56f}, {0.5f, 0.56f}}, c);
}

}  // namespace

void stop(const Pen& p) {
  // Eight corners lie 45 degrees apart, so a turn of half that, 22.5, gives the octagon a flat
  // top. plate uses the same figures for its back.
  p.fill(pen::regular(0.5f, 0.5f, 0.5f, 8, 22.5f), kWhite);
  p.fill(pen::regular(0.5f, 0.5f, 0.455f, 8, 22.5f), kSignRed);
  p.stroke(pen::regular(0.5f, 0.5f, 0.43f, 8, 22.5f), rgba(255, 255, 255, 120), 0.008f, true, false);
  p.text(0.5f, 0.5f, 0.3f, kWhite, "STOP");
}

void speedLimit(const Pen& p, int kmh) {
  redRingSign(p);
  // Three digits need smaller lettering to stay inside the ring: 50 is drawn at 0.42, 120 at 0.32.
  p.text(0.5f, 0.5f, kmh < 100 ? 0.42f : 0.32f, kInk, std::to_string(kmh));
}

// Five black bars across a white disc.
void endOfLimits(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.5f, kWhite);
  p.ring(0.5f, 0.5f, 0.485f, kInk, 0.02f);
  const glm::vec2 along = pen::clockDir(45.f), across{-along.y, along.x};
  for (int i = -2; i <= 2; ++i) {
    const float o = 0.075f * static_cast<float>(i);
    // Half the chord of a circle of radius 0.46 at distance o from its centre, shortened to 88
    // percent. The middle bar gets about 0.405 and the outer ones, at 0.15, about 0.383, so the
    // bar ends follow the disc's curve.
    const float half = 0.88f * std::sqrt(0.46f * 0.46f - o * o);
    const glm::vec2 c = glm::vec2(0.5f) + across * o;
    p.line(c.x - along.x * half, c.y - along.y * half, c.x + along.x * half, c.y + along.y * half, kInk, 0.035f, false);
  }
}

void turnLeft(const Pen& p) {
  blueDisc(p);
  turnArrow(p, kWhite);
}

void turnRight(const Pen& p) {
  blueDisc(p);
  // Only the arrow needs the mirrored pen, as the disc is symmetric.
  turnArrow(p.mirrored(), kWhite);
}

void uTurn(const Pen& p) {
  blueDisc(p);
  uTurnArrow(p, kWhite, 0.1f);
}

void noUTurn(const Pen& p) {
  redRingSign(p);
  uTurnArrow(p, kInk, 0.085f);
  const glm::vec2 d = pen::clockDir(-45.f) * 0.4f;
  // Drawn last so the red bar, running from upper left to lower right, crosses over the arrow.
  p.line(0.5f + d.x, 0.5f + d.y, 0.5f - d.x, 0.5f - d.y, kSignRed, 0.09f, false);
}

// Two cars seen from behind, the overtaking one red.
void noOvertaking(const Pen& p) {
  redRingSign(p);
  for (int k = 0; k < 2; ++k) {
    const float x = k == 0 ? 0.34f : 0.66f;
    const PenColour c = k == 0 ? kSignRed : kInk;
    // Roof and body overlap between 0.45 and 0.47, which avoids a seam. The white window comes
    // after them so that it shows on top.
    p.box(x - 0.1f, 0.36f, x + 0.1f, 0.47f, c, 0.04f);
    p.box(x - 0.135f, 0.45f, x + 0.135f, 0.6f, c, 0.03f);
    p.box(x - 0.07f, 0.39f, x + 0.07f, 0.45f, kWhite, 0.015f);
    p.box(x - 0.125f, 0.59f, x - 0.075f, 0.66f, c, 0.015f);
    p.box(x + 0.075f, 0.59f, x + 0.125f, 0.66f, c, 0.015f);
  }
}

void zebra(const Pen& p) {
  p.box(0.03f, 0.03f, 0.97f, 0.97f, kSignBlue, 0.1f);
  p.frame(0.07f, 0.07f, 0.93f, 0.93f, kWhite, 0.07f, 0.022f);
  p.fill(pen::rounded({{0.5f, 0.13f}, {0.88f, 0.85f}, {0.12f, 0.85f}}, 0.04f), kWhite);
  for (int i = 0; i < 5; ++i) {
    // Stripes 0.06 wide with gaps of 0.04 run from 0.27 to 0.73, centred on the sign.
    const float x = 0.27f + 0.1f * static_cast<float>(i);
    p.box(x, 0.76f, x + 0.06f, 0.8f, kInk);
  }
  const PenColour c = kInk;
  p.disc(0.52f, 0.36f, 0.05f, c);
  // The torso ends at (0.48, 0.6), where both legs begin, and the arms share one shoulder point;
  // move such a joint in all its strokes at once.
  p.line(0.51f, 0.44f, 0.48f, 0.6f, c, 0.06f);
  p.stroke({{0.48f, 0.6f}, {0.42f, 0.67f}, {0.38f, 0.74f}}, c, 0.045f);
  p.stroke({{0.48f, 0.6f}, {0.56f, 0.66f}, {0.6f, 0.74f}}, c, 0.045f);
  p.stroke({{0.5f, 0.47f}, {0.43f, 0.54f}, {0.4f, 0.58f}}, c, 0.04f);
  p.stroke({{0.5f, 0.47f}, {0.57f, 0.52f}, {0.62f, 0.53f}}, c, 0.04f);
}

void speedBump(const Pen& p) {
  warningTriangle(p);
  p.line(0.28f, 0.72f, 0.72f, 0.72f, kInk, 0.04f);
  // With y down, 180 to 360 degrees passes over the top, which makes a half disc. Its flat side at
  // 0.73 lies within the road line, 0.70 to 0.74.
  p.fill(pen::arc(0.5f, 0.73f, 0.13f, 180.f, 360.f, 20), kInk);
}

void schoolBus(const Pen& p) {
  p.box(0.03f, 0.03f, 0.97f, 0.97f, kSignYellow, 0.1f);
  p.frame(0.08f, 0.08f, 0.92f, 0.92f, kInk, 0.07f, 0.024f);
  p.box(0.16f, 0.3f, 0.84f, 0.66f, kInk, 0.06f);
  for (int i = 0; i < 4; ++i) {
    const float x = 0.22f + 0.12f * static_cast<float>(i);
    p.box(x, 0.36f, x + 0.09f, 0.47f, kSignYellow, 0.015f);
  }
  p.box(0.71f, 0.36f, 0.79f, 0.54f, kSignYellow, 0.015f);
  p.box(0.16f, 0.53f, 0.66f, 0.555f, kSignYellow);
  for (float x : {0.32f, 0.68f}) {
    p.disc(x, 0.67f, 0.075f, kInk);
    p.disc(x, 0.67f, 0.03f, kSignYellow);
  }
  p.text(0.5f, 0.82f, 0.12f, kInk, "SCHOOL");
}

void trafficLight(const Pen& p) {
  warningTriangle(p);
  p.box(0.435f, 0.38f, 0.565f, 0.8f, kInk, 0.03f);
  p.disc(0.5f, 0.45f, 0.042f, rgba(230, 40, 40));
  p.disc(0.5f, 0.59f, 0.042f, rgba(250, 190, 20));
  p.disc(0.5f, 0.73f, 0.042f, rgba(40, 190, 80));
}

// A red-bordered triangle standing on its point.
void giveWay(const Pen& p) {
  const PenPoints outer = pointDownOutline();
  p.fill(outer, kSignRed);
  // The centre is again near the centroid (y about 0.383). The smaller factor, 0.62 against 0.7,
  // gives a wider red border than the warning triangle has.
  p.fill(pen::scaled(outer, {0.5f, 0.38f}, 0.62f), kWhite);
}

void checkpoint(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.5f, kWhite);
  p.disc(0.5f, 0.5f, 0.46f, kSignGreen);
  p.ring(0.5f, 0.5f, 0.4f, kWhite, 0.025f);
  p.text(0.5f, 0.5f, 0.36f, kWhite, "CP");
}

void noEntry(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.5f, kWhite);
  p.disc(0.5f, 0.5f, 0.47f, kSignRed);
  p.box(0.2f, 0.42f, 0.8f, 0.58f, kWhite, 0.02f);
}

void plate(const Pen& p, Outline shape, PenColour c) {
  // There is no default case, so an Outline value added without a case of its own draws nothing.
  switch (shape) {
    case Outline::Round: p.disc(0.5f, 0.5f, 0.5f, c); break;
    case Outline::Square: p.box(0.03f, 0.03f, 0.97f, 0.97f, c, 0.1f); break;
    case Outline::Triangle: p.fill(triangleOutline(), c); break;
    case Outline::Octagon: p.fill(pen::regular(0.5f, 0.5f, 0.5f, 8, 22.5f), c); break;
    case Outline::PointDown: p.fill(pointDownOutline(), c); break;
  }
}

}  // namespace lw::signs
