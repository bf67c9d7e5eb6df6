/*
 * Draws named pictures, from road signs and icons to gauges and driving controls, as vector shapes
 * on a canvas. Drawing functions work in a space one unit high and `aspect` units wide, with y
 * growing downwards, and a Pen maps that space onto the target box. drawPicture looks the name up
 * in a table, or reads a speed limit out of it, fits the picture into the box and hands the pen to
 * the drawing function. Shapes are painted in call order, later ones over earlier ones, so the
 * order of the lines inside a drawing matters. The name list and the aspect lookup use the same
 * table and the same speed-sign rule.
 */
#include "engine/render/pictures.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/math.hpp"
#include "engine/render/sign_art.hpp"

namespace lw {

namespace {

using pen::rad;

constexpr PenColour kWhite = rgba(255, 255, 255);
constexpr PenColour kGold = rgba(255, 196, 40);
constexpr PenColour kGoldDark = rgba(226, 150, 18);

// Draws the picture twice: a soft shadow below, then itself.
template <class F>
void withShadow(const Pen& pen, F&& draw) {
  // `draw` runs twice, so it must paint only through the pen it is handed; using the outer pen
  // would put the shape in the shadow pass too.
  draw(pen.shifted({0.012f, 0.028f}).tinted(rgba(0, 0, 0, 80)));
  draw(pen);
}

// ---- Traffic lights ----

void lightHousing(const Pen& p, int lit) {
  // The housing is narrower than it is high, so its right edge and the lamp centres are worked out
  // from the pen's width.
  const float w = p.width();
  const float cx = w * 0.5f;
  p.box(0.02f, 0.01f, w - 0.02f, 0.99f, rgba(38, 40, 46), 0.08f);
  p.frame(0.035f, 0.025f, w - 0.035f, 0.975f, rgba(70, 74, 82), 0.07f, 0.012f);
  const PenColour on[3] = {rgba(255, 54, 48), rgba(255, 196, 30), rgba(40, 220, 100)};
  const PenColour off[3] = {rgba(80, 26, 26), rgba(84, 68, 20), rgba(20, 70, 40)};
  for (int i = 0; i < 3; ++i) {
    // Lamp centres at 0.18, 0.5 and 0.82, in the order red, yellow, green. `lit` is the index of
    // the glowing one; -1 matches none and leaves all three dark.
    const float y = 0.18f + 0.32f * static_cast<float>(i);
    p.disc(cx, y, 0.135f, rgba(20, 21, 24));
    if (i == lit) {
      // A faint wider disc first, as a halo that shows round the edge of the lamp.
      p.disc(cx, y, 0.125f, withAlpha(on[i], 90));
      p.disc(cx, y, 0.11f, on[i]);
      p.disc(cx - 0.035f, y - 0.035f, 0.035f, rgba(255, 255, 255, 130));
    } else {
      p.disc(cx, y, 0.11f, off[i]);
    }
  }
}

// ---- Icons ----

void lockIcon(const Pen& p) {
  // The outline goes up the left leg, over the half circle from 180 to 360 degrees (270 is up, as
  // y grows downwards) and down the right leg. The body is painted afterwards and covers the open
  // ends at 0.56.
  PenPoints shackle{{0.31f, 0.56f}, {0.31f, 0.4f}};
  const PenPoints top = pen::arc(0.5f, 0.4f, 0.19f, 180.f, 360.f, 24);
  shackle.insert(shackle.end(), top.begin(), top.end());
  shackle.push_back({0.69f, 0.56f});
  p.stroke(shackle, rgba(150, 158, 170), 0.085f, false, false);
  p.box(0.17f, 0.46f, 0.83f, 0.93f, rgba(255, 190, 35), 0.09f);
  p.box(0.17f, 0.72f, 0.83f, 0.93f, rgba(240, 165, 20), 0.09f);
  // Squares off the rounded top corners of the darker band, so it meets the lighter part in a
  // straight line.
  p.box(0.17f, 0.72f, 0.83f, 0.8f, rgba(240, 165, 20));
  p.box(0.22f, 0.5f, 0.78f, 0.53f, rgba(255, 225, 120), 0.015f);
  p.disc(0.5f, 0.64f, 0.065f, rgba(110, 70, 10));
  p.fill({{0.465f, 0.66f}, {0.535f, 0.66f}, {0.56f, 0.82f}, {0.44f, 0.82f}}, rgba(110, 70, 10));
}

void tickIcon(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.48f, rgba(52, 199, 89));
  p.stroke({{0.27f, 0.52f}, {0.43f, 0.68f}, {0.74f, 0.35f}}, kWhite, 0.11f);
}

void crossIcon(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.48f, rgba(255, 69, 58));
  p.line(0.32f, 0.32f, 0.68f, 0.68f, kWhite, 0.11f);
  p.line(0.68f, 0.32f, 0.32f, 0.68f, kWhite, 0.11f);
}

// Samples the well-known heart curve, with y negated because the canvas grows downwards. Around
// (0.5, 0.44) with s = 0.028 the notch is at y = 0.44 - 5 * 0.028 = 0.3 and the tip at 0.44 + 17 *
// 0.028 = 0.916.
PenPoints heartPoints(float cx, float cy, float s) {
  PenPoints out;
  for (int i = 0; i < 96; ++i) {
    const float t = 2.f * kPi * static_cast<float>(i) / 96.f;
    const float x = 16.f * std::pow(std::sin(t), 3.f);
    const float y = 13.f * std::cos(t) - 5.f * std::cos(2.f * t) - 2.f * std::cos(3.f * t) - std::cos(4.f * t);
    out.push_back({cx + x * s, cy - y * s});
  }
  return out;
}

void heartIcon(const Pen& p) {
  // The notch makes the outline concave, so it is filled as a fan from a point inside that can see
  // the whole edge. The stars below are fanned from their centres for the same reason.
  p.fan(heartPoints(0.5f, 0.44f, 0.028f), {0.5f, 0.5f}, rgba(240, 52, 78));
  p.fill(pen::ellipse(0.33f, 0.33f, 0.07f, 0.045f, -40.f), rgba(255, 255, 255, 120));
}

void coinIcon(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.48f, kGoldDark);
  // The face is smaller and sits 0.03 higher than the dark disc, leaving a rim of 0.01 at the top
  // and 0.07 at the bottom that reads as thickness.
  p.disc(0.5f, 0.47f, 0.44f, kGold);
  p.ring(0.5f, 0.47f, 0.34f, kGoldDark, 0.03f);
  p.fan(pen::star(0.5f, 0.48f, 0.2f, 0.085f), {0.5f, 0.48f}, kGoldDark);
  p.stroke(pen::arc(0.5f, 0.47f, 0.39f, 200.f, 250.f, 10), rgba(255, 255, 255, 150), 0.035f);
}

void starIcon(const Pen& p) {
  p.fan(pen::star(0.5f, 0.54f, 0.5f, 0.24f), {0.5f, 0.54f}, kGoldDark);
  p.fan(pen::star(0.5f, 0.545f, 0.43f, 0.2f), {0.5f, 0.545f}, kGold);
  // A copy of the star shrunk to 0.4 towards a point up and left of its centre, as a shine. The
  // fan starts from that same point, which the scaling leaves in place.
  p.fan(pen::scaled(pen::star(0.5f, 0.545f, 0.43f, 0.2f), {0.45f, 0.47f}, 0.4f), {0.45f, 0.47f}, rgba(255, 232, 130));
}

struct AvatarLook {
  PenColour bg, skin, hair, shirt;
  int hairStyle;  // 0 short, 1 long, 2 curly, 3 bun, 4 short + glasses, 5 cap
};

// The position in this list is the number in the picture names avatar0 to avatar5, so reordering
// rows changes which face a name shows.
const AvatarLook kAvatars[] = {
    {rgba(120, 200, 255), rgba(255, 220, 185), rgba(112, 70, 40), rgba(255, 122, 60), 0},
    {rgba(255, 186, 208), rgba(242, 192, 152), rgba(44, 36, 36), rgba(84, 110, 240), 1},
    {rgba(176, 232, 166), rgba(150, 100, 70), rgba(30, 24, 24), rgba(250, 200, 50), 2},
    {rgba(255, 220, 130), rgba(255, 216, 182), rgba(214, 100, 40), rgba(56, 178, 120), 3},
    {rgba(204, 184, 255), rgba(204, 142, 100), rgba(205, 205, 212), rgba(230, 70, 92), 4},
    {rgba(150, 228, 228), rgba(112, 72, 50), rgba(24, 22, 22), rgba(134, 92, 206), 5},
};

// Painted from back to front: badge, long hair, shirt, neck, ears, head, then the hair on top and
// the features of the face.
void avatar(const Pen& p, const AvatarLook& a) {
  const glm::vec2 head{0.5f, 0.42f};
  p.disc(0.5f, 0.5f, 0.49f, a.bg);
  p.ring(0.5f, 0.5f, 0.49f, rgba(255, 255, 255, 200), 0.02f);
  // Long hair goes down before the neck and head, so it hangs behind them.
  if (a.hairStyle == 1) p.box(0.29f, 0.36f, 0.71f, 0.72f, a.hair, 0.12f);
  // The shoulders are the lens between a circle just inside the badge and a large one centred
  // below the picture, so the shirt follows the badge's edge.
  p.fill(pen::lens({0.5f, 0.5f}, 0.47f, {0.5f, 1.14f}, 0.5f), a.shirt);
  p.box(0.44f, 0.52f, 0.56f, 0.68f, a.skin, 0.03f);
  p.fill({{0.43f, 0.66f}, {0.57f, 0.66f}, {0.5f, 0.75f}}, a.skin);
  p.disc(0.31f, 0.45f, 0.04f, a.skin);
  p.disc(0.69f, 0.45f, 0.04f, a.skin);
  p.disc(head.x, head.y, 0.19f, a.skin);
  switch (a.hairStyle) {
    case 2:
      // Nine curls, 22.5 degrees apart, follow the upper half of the head from its left side to
      // its right.
      for (int i = 0; i <= 8; ++i) {
        const float ang = rad(180.f + 22.5f * static_cast<float>(i));
        p.disc(head.x + 0.19f * std::cos(ang), head.y + 0.19f * std::sin(ang) + 0.02f, 0.065f, a.hair);
      }
      break;
    case 3:
      // The bun is painted before the main hair, which then covers its lower part.
      p.disc(0.5f, 0.2f, 0.085f, a.hair);
      break;
    default:
      break;
  }
  // Hair over the top of the head down to the ears, with a curved hairline.
  PenPoints hair = pen::arc(head.x, head.y, 0.207f, 168.f, 372.f, 40);
  // The arc ends on the right side of the head, so the hairline runs back from right to left to
  // close the outline; the other direction would make it cross itself.
  for (glm::vec2 v : PenPoints{{0.665f, 0.4f}, {0.61f, 0.34f}, {0.5f, 0.325f}, {0.39f, 0.34f}, {0.335f, 0.4f}})
    hair.push_back(v);
  // The fan's centre must lie between the crown, at about 0.21, and the hairline, at 0.325.
  p.fan(hair, {0.5f, 0.27f}, a.hair);
  if (a.hairStyle == 5) {
    p.fill(pen::lens(head, 0.212f, {0.5f, 0.15f}, 0.22f), rgba(232, 64, 64));
    p.fill(pen::ellipse(0.56f, 0.335f, 0.2f, 0.038f, -4.f), rgba(205, 48, 48));
    p.disc(0.5f, 0.215f, 0.022f, rgba(205, 48, 48));
  } else {
    p.fill({{0.34f, 0.38f}, {0.37f, 0.3f}, {0.6f, 0.3f}, {0.47f, 0.36f}}, a.hair);
  }
  const PenColour eye = rgba(40, 32, 30);
  p.disc(0.43f, 0.45f, 0.022f, eye);
  p.disc(0.57f, 0.45f, 0.022f, eye);
  p.disc(0.437f, 0.443f, 0.008f, rgba(255, 255, 255, 230));
  p.disc(0.577f, 0.443f, 0.008f, rgba(255, 255, 255, 230));
  // The rims are centred on the eyes, and the bridge spans the space between them: 0.43 + 0.052 =
  // 0.482 to 0.57 - 0.052 = 0.518.
  if (a.hairStyle == 4) {
    p.ring(0.43f, 0.45f, 0.052f, rgba(40, 40, 48), 0.014f);
    p.ring(0.57f, 0.45f, 0.052f, rgba(40, 40, 48), 0.014f);
    p.line(0.482f, 0.445f, 0.518f, 0.445f, rgba(40, 40, 48), 0.014f);
  }
  p.disc(0.385f, 0.51f, 0.03f, rgba(255, 110, 120, 70));
  p.disc(0.615f, 0.51f, 0.03f, rgba(255, 110, 120, 70));
  p.stroke(pen::arc(0.5f, 0.48f, 0.065f, 25.f, 155.f, 12), rgba(120, 40, 40), 0.018f);
}

// ---- Gauges ----

void dialFace(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.5f, rgba(66, 72, 84));
  p.ring(0.5f, 0.5f, 0.485f, rgba(150, 158, 170), 0.02f);
  p.disc(0.5f, 0.5f, 0.46f, rgba(22, 25, 32));
  p.stroke(pen::arc(0.5f, 0.5f, 0.43f, 200.f, 340.f, 30), rgba(255, 255, 255, 18), 0.05f, false, false);
}

}  // namespace

// Clock angle, clockwise from twelve, for a reading as a fraction of the dial's full scale: 0
// gives 225 (lower left), 0.5 gives 360 (straight up) and 1 gives 495, the same as 135 (lower
// right). The fraction isn't clamped, so a reading past the end carries the needle past the last
// mark.
float dialClockDegrees(float fraction) { return 225.f + 270.f * fraction; }

namespace {

// Spreads the marks over the same sweep as dialClockDegrees, so a needle at a value points at its
// mark. `majors` must be at least 2 and `minorPerMajor` at least 1, or the divisions below are by
// zero. With 13 majors and 2 steps each there are 24 intervals and 25 ticks.
void dialTicks(const Pen& p, int majors, int minorPerMajor, int labelStep, int labelScale) {
  const int total = (majors - 1) * minorPerMajor;
  for (int i = 0; i <= total; ++i) {
    const bool major = i % minorPerMajor == 0;
    const glm::vec2 d = pen::clockDir(dialClockDegrees(static_cast<float>(i) / static_cast<float>(total)));
    const float r0 = major ? 0.35f : 0.385f;
    p.line(0.5f + d.x * r0, 0.5f + d.y * r0, 0.5f + d.x * 0.425f, 0.5f + d.y * 0.425f,
           major ? kWhite : rgba(200, 205, 215), major ? 0.022f : 0.01f, false);
    // Counts major marks from zero. With a labelStep of 2 and a labelScale of 20, marks 0, 2 and 4
    // read 0, 40 and 80.
    const int m = i / minorPerMajor;
    if (major && m % labelStep == 0)
      p.text(0.5f + d.x * 0.27f, 0.5f + d.y * 0.27f, 0.075f, rgba(235, 238, 245), std::to_string(m * labelScale));
  }
}

// A km/h dial with `majors` marks `step` apart, every other one labelled.
void speedDial(const Pen& p, int majors, int step) {
  dialFace(p);
  // Pen arcs start at three o'clock and clock angles at twelve, so 135 to 405 here is the same
  // sweep as 225 to 495 on the clock.
  p.stroke(pen::arc(0.5f, 0.5f, 0.445f, 135.f, 405.f, 60), rgba(60, 170, 255, 110), 0.012f, false, false);
  dialTicks(p, majors, 2, 2, step);
  p.text(0.5f, 0.7f, 0.07f, rgba(150, 160, 175), "km/h", false);
}

// Thirteen marks 20 apart: the scale ends at 12 * 20 = 240 km/h, so the needle's fraction is the
// speed over 240.
void gaugeSpeed(const Pen& p) { speedDial(p, 13, 20); }

// The course dial: 0 to 80 km/h.
void gaugeSpeed80(const Pen& p) { speedDial(p, 9, 10); }

void gaugeRpm(const Pen& p) {
  dialFace(p);
  // Red zone from 6.5 to 8.
  p.stroke(pen::arc(0.5f, 0.5f, 0.41f, 135.f + 270.f * 6.5f / 8.f, 405.f, 20), rgba(235, 50, 45), 0.04f, false, false);
  // Nine marks give 0 to 8, the same full scale the red zone divides by. Painting them after the
  // zone keeps them visible on top of it.
  dialTicks(p, 9, 2, 1, 1);
  p.text(0.5f, 0.7f, 0.06f, rgba(150, 160, 175), "x1000 rpm", false);
}

// A tapering blade about the picture's centre, 0.05 wide at the tail and 0.012 at the tip, with
// `n` as the sideways direction. It shares its centre with the dials, so drawn in the same box it
// turns about the middle of the face.
void needle(const Pen& p, float clockDeg) {
  const glm::vec2 d = pen::clockDir(clockDeg), n{-d.y, d.x};
  const glm::vec2 c{0.5f, 0.5f};
  const glm::vec2 tip = c + d * 0.41f, back = c - d * 0.09f;
  p.fill({back + n * 0.025f, tip + n * 0.006f, tip - n * 0.006f, back - n * 0.025f}, rgba(255, 70, 50));
  p.disc(0.5f, 0.5f, 0.06f, rgba(36, 38, 44));
  p.ring(0.5f, 0.5f, 0.06f, rgba(170, 176, 188), 0.012f);
}

// ---- Driving controls ----

void pedal(const Pen& p, PenColour accent) {
  const float w = p.width();
  p.box(0.02f, 0.02f, w - 0.02f, 0.98f, rgba(46, 50, 58), 0.09f);
  p.box(0.05f, 0.04f, w - 0.05f, 0.93f, rgba(82, 88, 100), 0.07f);
  p.box(0.07f, 0.06f, w - 0.07f, 0.1f, rgba(130, 138, 150, 160), 0.02f);
  const int ribs = 6;
  // Ribs start at 0.16 and step by 0.12; the last ends at 0.815, clear of the accent strip at 0.9.
  for (int i = 0; i < ribs; ++i) {
    const float y = 0.16f + 0.12f * static_cast<float>(i);
    p.box(0.1f, y, w - 0.1f, y + 0.055f, rgba(40, 44, 52), 0.027f);
    p.box(0.1f, y + 0.04f, w - 0.1f, y + 0.055f, rgba(110, 116, 128, 120), 0.01f);
  }
  p.box(0.05f, 0.9f, w - 0.05f, 0.95f, accent, 0.02f);
}

// Points left; the right-hand picture is the same shape through a mirrored pen. The shaft reaches
// a little into the head so no gap shows between them.
void arrowShape(const Pen& p, PenColour c) {
  p.fill(pen::rounded({{0.1f, 0.5f}, {0.5f, 0.13f}, {0.5f, 0.87f}}, 0.04f), c);
  p.box(0.45f, 0.35f, 0.9f, 0.65f, c, 0.05f);
}

void steeringWheel(const Pen& p) {
  const PenColour dark = rgba(44, 47, 54), mid = rgba(70, 75, 86);
  p.ring(0.5f, 0.5f, 0.42f, dark, 0.11f);
  p.ring(0.5f, 0.5f, 0.42f, mid, 0.025f);
  p.box(0.1f, 0.46f, 0.38f, 0.58f, dark, 0.03f);
  p.box(0.62f, 0.46f, 0.9f, 0.58f, dark, 0.03f);
  p.fill({{0.43f, 0.6f}, {0.57f, 0.6f}, {0.6f, 0.9f}, {0.4f, 0.9f}}, dark);
  p.box(0.34f, 0.39f, 0.66f, 0.64f, rgba(56, 60, 68), 0.08f);
  p.frame(0.34f, 0.39f, 0.66f, 0.64f, mid, 0.08f, 0.012f);
  p.disc(0.5f, 0.515f, 0.055f, rgba(190, 196, 206));
  p.disc(0.5f, 0.515f, 0.035f, rgba(226, 60, 60));
  p.box(0.48f, 0.06f, 0.52f, 0.14f, rgba(226, 60, 60), 0.01f);
}

void joystickBase(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.49f, rgba(10, 14, 22, 120));
  p.ring(0.5f, 0.5f, 0.47f, rgba(255, 255, 255, 110), 0.016f);
  p.ring(0.5f, 0.5f, 0.3f, rgba(255, 255, 255, 40), 0.01f);
  // One chevron for each of up, right, down and left: its tip is 0.43 from the centre and its two
  // ends are at 0.36, spread sideways along `n`.
  for (float a : {0.f, 90.f, 180.f, 270.f}) {
    const glm::vec2 d = pen::clockDir(a), n{-d.y, d.x};
    const glm::vec2 tip = glm::vec2(0.5f, 0.5f) + d * 0.43f, base = glm::vec2(0.5f, 0.5f) + d * 0.36f;
    p.stroke({base + n * 0.06f, tip, base - n * 0.06f}, rgba(255, 255, 255, 160), 0.025f);
  }
}

void joystickKnob(const Pen& p) {
  p.disc(0.5f, 0.53f, 0.46f, rgba(0, 0, 0, 70));
  p.disc(0.5f, 0.5f, 0.45f, rgba(214, 219, 228));
  p.disc(0.5f, 0.47f, 0.4f, rgba(246, 247, 250));
  p.ring(0.5f, 0.5f, 0.28f, rgba(200, 206, 216), 0.025f);
  p.fill(pen::ellipse(0.4f, 0.3f, 0.11f, 0.05f, -30.f), rgba(255, 255, 255, 200));
}

void engineStart(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.5f, rgba(176, 182, 192));
  p.disc(0.5f, 0.5f, 0.46f, rgba(84, 90, 102));
  p.disc(0.5f, 0.5f, 0.41f, rgba(204, 32, 42));
  p.ring(0.5f, 0.5f, 0.405f, rgba(140, 16, 26), 0.02f);
  // The power symbol: the arc leaves 70 degrees open around the top, from 235 to 305, where the
  // upright line passes through.
  p.stroke(pen::arc(0.5f, 0.3f, 0.085f, -55.f, 235.f, 30), kWhite, 0.03f, false, false);
  p.line(0.5f, 0.19f, 0.5f, 0.3f, kWhite, 0.03f);
  p.text(0.5f, 0.49f, 0.075f, rgba(255, 220, 220), "ENGINE", false);
  p.text(0.5f, 0.61f, 0.13f, kWhite, "START");
  p.text(0.5f, 0.74f, 0.09f, kWhite, "STOP");
}

// A driver in a seat, the belt across the chest.
void seatBelt(const Pen& p) {
  p.disc(0.5f, 0.5f, 0.5f, rgba(16, 38, 92));
  p.disc(0.5f, 0.5f, 0.44f, kWhite);
  p.disc(0.5f, 0.25f, 0.1f, rgba(28, 28, 32));
  p.box(0.3f, 0.4f, 0.7f, 0.82f, rgba(28, 28, 32), 0.12f);
  p.line(0.36f, 0.42f, 0.64f, 0.78f, rgba(255, 198, 61), 0.07f);
  p.box(0.46f, 0.56f, 0.58f, 0.66f, rgba(200, 200, 206), 0.02f);
}

void indicator(const Pen& p) {
  // The dark outline goes first; the green fill then covers the inner half of the 0.07 stroke,
  // leaving an edge of 0.035.
  const PenPoints outline{{0.08f, 0.5f}, {0.48f, 0.12f}, {0.48f, 0.34f}, {0.92f, 0.34f},
                       {0.92f, 0.66f}, {0.48f, 0.66f}, {0.48f, 0.88f}};
  p.stroke(outline, rgba(10, 40, 20), 0.07f, true, false);
  p.fill({{0.08f, 0.5f}, {0.48f, 0.12f}, {0.48f, 0.88f}}, rgba(60, 224, 96));
  p.box(0.46f, 0.34f, 0.92f, 0.66f, rgba(60, 224, 96));
}

void hazard(const Pen& p) {
  const PenPoints outer = pen::rounded({{0.5f, 0.06f}, {0.98f, 0.9f}, {0.02f, 0.9f}}, 0.06f);
  // The centroid of the triangle, (0.06 + 0.9 + 0.9) / 3 = 0.62 down. Scaling about it keeps the
  // nested triangles evenly spaced; they must be painted from largest to smallest.
  const glm::vec2 c{0.5f, 0.62f};
  p.fill(outer, rgba(240, 36, 36));
  p.fill(pen::scaled(outer, c, 0.76f), kWhite);
  p.fill(pen::scaled(outer, c, 0.56f), rgba(240, 36, 36));
  p.fill(pen::scaled(outer, c, 0.33f), kWhite);
}

// ---- Menu glyphs (white, with a shadow) ----

void pauseGlyph(const Pen& p) {
  withShadow(p, [](const Pen& q) {
    q.box(0.27f, 0.2f, 0.43f, 0.8f, kWhite, 0.05f);
    q.box(0.57f, 0.2f, 0.73f, 0.8f, kWhite, 0.05f);
  });
}

void playGlyph(const Pen& p) {
  withShadow(p, [](const Pen& q) { q.fill(pen::rounded({{0.3f, 0.18f}, {0.84f, 0.5f}, {0.3f, 0.82f}}, 0.07f), kWhite); });
}

void restartGlyph(const Pen& p) {
  withShadow(p, [](const Pen& q) {
    q.stroke(pen::arc(0.5f, 0.52f, 0.29f, -55.f, 215.f, 40), kWhite, 0.1f, false, false);
    // Builds the arrowhead at the arc's 215 degree end: `t` is the direction the arc is travelling
    // there and `n` is across it.
    const glm::vec2 end = glm::vec2(0.5f, 0.52f) + glm::vec2(std::cos(rad(215.f)), std::sin(rad(215.f))) * 0.29f;
    const glm::vec2 t{-std::sin(rad(215.f)), std::cos(rad(215.f))};
    const glm::vec2 n{-t.y, t.x};
    q.fill({end + t * 0.17f, end + n * 0.13f, end - n * 0.13f}, kWhite);
    // Rounds off the arc's plain start with a disc of half the stroke's width.
    q.disc(0.5f + 0.29f * std::cos(rad(-55.f)), 0.52f + 0.29f * std::sin(rad(-55.f)), 0.05f, kWhite);
  });
}

void homeGlyph(const Pen& p) {
  withShadow(p, [](const Pen& q) {
    q.stroke({{0.13f, 0.5f}, {0.5f, 0.16f}, {0.87f, 0.5f}}, kWhite, 0.1f);
    q.fill({{0.5f, 0.26f}, {0.76f, 0.48f}, {0.76f, 0.86f}, {0.24f, 0.86f}, {0.24f, 0.48f}}, kWhite);
    q.box(0.43f, 0.62f, 0.57f, 0.86f, rgba(0, 0, 0, 70), 0.02f);
  });
}

// Takes its colour from the caller because musicOff draws the same notes faded beneath a slash.
void noteGlyph(const Pen& q, PenColour c) {
  q.fill(pen::ellipse(0.3f, 0.75f, 0.11f, 0.08f, -20.f), c);
  q.fill(pen::ellipse(0.7f, 0.68f, 0.11f, 0.08f, -20.f), c);
  q.box(0.37f, 0.27f, 0.42f, 0.74f, c);
  q.box(0.77f, 0.2f, 0.82f, 0.67f, c);
  q.fill({{0.37f, 0.22f}, {0.82f, 0.14f}, {0.82f, 0.27f}, {0.37f, 0.35f}}, c);
}

void musicOn(const Pen& p) {
  withShadow(p, [](const Pen& q) { noteGlyph(q, kWhite); });
}

void musicOff(const Pen& p) {
  withShadow(p, [](const Pen& q) {
    noteGlyph(q, rgba(255, 255, 255, 140));
    q.line(0.16f, 0.14f, 0.86f, 0.86f, kWhite, 0.09f);
  });
}

void settingsGlyph(const Pen& p) {
  withShadow(p, [](const Pen& q) {
    PenPoints outer, inner;
    constexpr int teeth = 8, steps = 24;
    // `u` is the position within one tooth: the tip at radius 0.44 up to 0.32, a slope down to
    // 0.34, the valley until 0.88, then a slope back up that meets the next tooth's tip. For i =
    // 9, u = 0.375 and the radius is about 0.394.
    for (int i = 0; i < teeth * steps; ++i) {
      const float u = static_cast<float>(i % steps) / steps;
      float r;
      if (u < 0.32f)
        r = 0.44f;
      else if (u < 0.44f)
        r = 0.44f - (u - 0.32f) / 0.12f * 0.1f;
      else if (u < 0.88f)
        r = 0.34f;
      else
        r = 0.34f + (u - 0.88f) / 0.12f * 0.1f;
      const float a = 2.f * kPi * static_cast<float>(i) / (teeth * steps) - 0.2f;
      outer.push_back({0.5f + r * std::cos(a), 0.5f + r * std::sin(a)});
      // The hole gets one point at the same angle for each outer point, so the two rings pair up
      // in the band.
      inner.push_back({0.5f + 0.14f * std::cos(a), 0.5f + 0.14f * std::sin(a)});
    }
    q.band(outer, inner, kWhite);
  });
}

void arrowGlyph(const Pen& p) {
  withShadow(p, [](const Pen& q) { arrowShape(q, kWhite); });
}

// ---- Rewards and the car ----

void carSide(const Pen& p) {
  const PenColour body = rgba(232, 62, 62), dark = rgba(186, 40, 46), glass = rgba(172, 218, 244);
  // The car is two units wide and one high, so x runs to 2 here. It faces right, with the head
  // lamp at x = 1.84 to 1.95.
  p.fill(pen::ellipse(1.f, 0.9f, 0.92f, 0.05f), rgba(0, 0, 0, 60));
  p.fill(pen::rounded({{0.5f, 0.46f}, {0.76f, 0.16f}, {1.34f, 0.16f}, {1.64f, 0.46f}}, 0.07f), body);
  p.box(0.05f, 0.42f, 1.95f, 0.78f, body, 0.15f);
  p.box(0.05f, 0.66f, 1.95f, 0.78f, dark, 0.1f);
  p.fill({{0.66f, 0.44f}, {0.82f, 0.22f}, {1.02f, 0.22f}, {1.02f, 0.44f}}, glass);
  p.fill({{1.1f, 0.22f}, {1.31f, 0.22f}, {1.52f, 0.44f}, {1.1f, 0.44f}}, glass);
  p.line(1.06f, 0.46f, 1.06f, 0.72f, dark, 0.012f, false);
  p.box(1.12f, 0.5f, 1.22f, 0.53f, dark, 0.015f);
  p.box(0.16f, 0.47f, 1.84f, 0.49f, rgba(255, 255, 255, 70), 0.01f);
  p.box(1.84f, 0.48f, 1.95f, 0.56f, rgba(255, 236, 160), 0.03f);
  p.box(0.05f, 0.48f, 0.12f, 0.57f, rgba(150, 16, 28), 0.03f);
  for (float x : {0.48f, 1.52f}) {
    // The dark wheel arch is larger and slightly higher than the wheel, so it shows as a gap above
    // the tyre.
    p.disc(x, 0.76f, 0.2f, rgba(60, 20, 24));
    p.disc(x, 0.78f, 0.17f, rgba(34, 34, 38));
    p.disc(x, 0.78f, 0.095f, rgba(192, 198, 208));
    p.disc(x, 0.78f, 0.035f, rgba(110, 116, 128));
  }
}

void trophy(const Pen& p) {
  p.stroke(pen::arc(0.25f, 0.3f, 0.11f, 90.f, 270.f, 20), kGoldDark, 0.055f, false, false);
  p.stroke(pen::arc(0.75f, 0.3f, 0.11f, -90.f, 90.f, 20), kGoldDark, 0.055f, false, false);
  PenPoints bowl = pen::arc(0.5f, 0.14f, 0.27f, 0.f, 180.f, 30);
  // Stretches the lower half circle to 1.6 times its depth, keeping the rim at 0.14. The bottom
  // comes to 0.14 + 0.27 * 1.6 = 0.572, just past the top of the stem at 0.56, so the two join.
  for (glm::vec2& v : bowl) v.y = 0.14f + (v.y - 0.14f) * 1.6f;
  p.fill(bowl, kGold);
  p.box(0.23f, 0.12f, 0.77f, 0.17f, rgba(255, 214, 90), 0.02f);
  p.box(0.33f, 0.2f, 0.37f, 0.42f, rgba(255, 255, 255, 110), 0.02f);
  p.box(0.45f, 0.56f, 0.55f, 0.7f, kGoldDark);
  p.fill({{0.45f, 0.68f}, {0.55f, 0.68f}, {0.63f, 0.77f}, {0.37f, 0.77f}}, kGoldDark);
  p.box(0.27f, 0.76f, 0.73f, 0.93f, rgba(120, 72, 40), 0.03f);
  p.box(0.38f, 0.8f, 0.62f, 0.88f, kGold, 0.015f);
  p.fan(pen::star(0.5f, 0.33f, 0.1f, 0.042f), {0.5f, 0.33f}, rgba(255, 238, 160));
}

void gift(const Pen& p) {
  const PenColour ribbon = rgba(255, 208, 54);
  p.box(0.15f, 0.45f, 0.85f, 0.93f, rgba(232, 60, 80), 0.03f);
  p.box(0.15f, 0.45f, 0.85f, 0.52f, rgba(0, 0, 0, 40));
  p.box(0.09f, 0.32f, 0.91f, 0.47f, rgba(250, 82, 100), 0.03f);
  p.box(0.44f, 0.32f, 0.56f, 0.93f, ribbon);
  // `dir` flips both the offset and the tilt, making the two bow loops mirror images; the knot
  // drawn last covers where they meet.
  for (float dir : {-1.f, 1.f}) {
    p.fill(pen::ellipse(0.5f + dir * 0.13f, 0.23f, 0.14f, 0.075f, dir * 28.f), ribbon);
    p.fill(pen::ellipse(0.5f + dir * 0.13f, 0.23f, 0.07f, 0.03f, dir * 28.f), rgba(214, 150, 20));
  }
  p.disc(0.5f, 0.31f, 0.055f, rgba(240, 180, 30));
}

using DrawFn = void (*)(const Pen&);

// `aspect` is width over height. `draw` is a plain function pointer, so a drawing that needs more
// than a pen is wrapped in a lambda without captures.
struct Entry {
  const char* name;
  float aspect;
  DrawFn draw;
};

// A row here is enough to make a picture drawable, listed and measurable by name. Names must be
// unique, since the lookup stops at the first match. Signs named "sign_speedN" have no rows; they
// are recognised by speedSignLimit.
const Entry kPictures[] = {
    {"sign_stop", 1.f, signs::stop},
    {"sign_end_limits", 1.f, signs::endOfLimits},
    {"sign_turn_left", 1.f, signs::turnLeft},
    {"sign_turn_right", 1.f, signs::turnRight},
    {"sign_uturn", 1.f, signs::uTurn},
    {"sign_no_uturn", 1.f, signs::noUTurn},
    {"sign_no_overtaking", 1.f, signs::noOvertaking},
    {"sign_zebra", 1.f, signs::zebra},
    {"sign_speed_bump", 1.f, signs::speedBump},
    {"sign_school_bus", 1.f, signs::schoolBus},
    {"sign_traffic_light", 1.f, signs::trafficLight},
    {"sign_checkpoint", 1.f, signs::checkpoint},
    {"sign_give_way", 1.f, signs::giveWay},
    {"sign_no_entry", 1.f, signs::noEntry},
    // The driving school's limit, off the 5 km/h steps of the road signs.
    {"sign_limit48", 1.f, [](const Pen& p) { signs::speedLimit(p, 48); }},
    {"traffic_light", 0.42f, [](const Pen& p) { lightHousing(p, -1); }},
    {"light_red", 0.42f, [](const Pen& p) { lightHousing(p, 0); }},
    {"light_yellow", 0.42f, [](const Pen& p) { lightHousing(p, 1); }},
    {"light_green", 0.42f, [](const Pen& p) { lightHousing(p, 2); }},
    {"lock", 1.f, lockIcon},
    {"tick", 1.f, tickIcon},
    {"cross", 1.f, crossIcon},
    {"heart", 1.f, heartIcon},
    {"coin", 1.f, coinIcon},
    {"star", 1.f, starIcon},
    {"avatar0", 1.f, [](const Pen& p) { avatar(p, kAvatars[0]); }},
    {"avatar1", 1.f, [](const Pen& p) { avatar(p, kAvatars[1]); }},
    {"avatar2", 1.f, [](const Pen& p) { avatar(p, kAvatars[2]); }},
    {"avatar3", 1.f, [](const Pen& p) { avatar(p, kAvatars[3]); }},
    {"avatar4", 1.f, [](const Pen& p) { avatar(p, kAvatars[4]); }},
    {"avatar5", 1.f, [](const Pen& p) { avatar(p, kAvatars[5]); }},
    {"gauge_speed", 1.f, gaugeSpeed},
    {"gauge_speed80", 1.f, gaugeSpeed80},
    {"gauge_rpm", 1.f, gaugeRpm},
    {"needle", 1.f, [](const Pen& p) { needle(p, 0.f); }},
    {"pedal_gas", 0.6f, [](const Pen& p) { pedal(p, rgba(70, 210, 100)); }},
    {"pedal_brake", 0.85f, [](const Pen& p) { pedal(p, rgba(236, 64, 60)); }},
    {"arrow_left", 1.f, arrowGlyph},
    {"arrow_right", 1.f,
     [](const Pen& p) { arrowGlyph(p.mirrored()); }},
    {"wheel", 1.f, steeringWheel},
    {"joystick_base", 1.f, joystickBase},
    {"joystick_knob", 1.f, joystickKnob},
    {"engine_start", 1.f, engineStart},
    {"seat_belt", 1.f, seatBelt},
    {"indicator_left", 1.f, indicator},
    {"indicator_right", 1.f,
     [](const Pen& p) { indicator(p.mirrored()); }},
    {"hazard", 1.f, hazard},
    {"pause", 1.f, pauseGlyph},
    {"play", 1.f, playGlyph},
    {"restart", 1.f, restartGlyph},
    {"home", 1.f, homeGlyph},
    {"music_on", 1.f, musicOn},
    {"music_off", 1.f, musicOff},
    {"settings", 1.f, settingsGlyph},
    {"car", 2.f, carSide},
    {"trophy", 1.f, trophy},
    {"gift", 1.f, gift},
};

// The result points into the static table and stays valid for the whole run; null means the name
// has no row.
const Entry* findPicture(const std::string& name) {
  for (const Entry& e : kPictures)
    if (name == e.name) return &e;
  return nullptr;
}

// "sign_speedN": the speed-limit sign for N km/h.
constexpr std::string_view kSpeedSign = "sign_speed";

// Returns 0 for a name that isn't a speed sign. "sign_speed50" gives 50, while "sign_speed050",
// "sign_speed50x" and "sign_speed48" give 0: a leading zero, trailing text or a limit without a
// sign is refused. That leaves one spelling per sign, the one speedLimitPicture writes.
int speedSignLimit(const std::string& name) {
  if (name.size() <= kSpeedSign.size() || name.compare(0, kSpeedSign.size(), kSpeedSign) != 0) return 0;
  int kmh = 0;
  const char* first = name.data() + kSpeedSign.size();
  const char* last = name.data() + name.size();
  const auto [end, err] = std::from_chars(first, last, kmh);
  if (err != std::errc() || end != last || *first == '0' || !isSpeedLimitSign(kmh)) return 0;
  return kmh;
}

}  // namespace

// The largest box of the given aspect that fits, centred in the one given. An aspect of 1 in a 300
// x 100 box gives 100 x 100, from x = 100 to 200; an aspect of 2 in 100 x 100 gives 100 x 50. With
// an aspect or a side that isn't positive the box comes back unchanged.
PictureBox fitPicture(float aspect, glm::vec2 min, glm::vec2 max) {
  const float w = max.x - min.x, h = max.y - min.y;
  float fw = w, fh = h;
  if (aspect > 0.f && w > 0.f && h > 0.f) {
    if (w / h > aspect)
      fw = h * aspect;
    else
      fh = w / aspect;
  }
  const glm::vec2 c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
  return {{c.x - fw * 0.5f, c.y - fh * 0.5f}, {c.x + fw * 0.5f, c.y + fh * 0.5f}};
}

namespace {

// A pen over the fitted box, or none when it has no area.
bool makePen(VectorCanvas& canvas, float aspect, glm::vec2 min, glm::vec2 max, PenColour tint, Pen* out) {
  const PictureBox f = fitPicture(aspect, min, max);
  const float h = f.max.y - f.min.y;
  // Written as negated comparisons so that NaN sizes are refused too. `out` is left untouched in
  // that case.
  if (!(h > 0.f) || !(f.max.x > f.min.x)) return false;
  *out = Pen(canvas, f.min, h, aspect, tint);
  return true;
}

}  // namespace

// Returns false only for an unknown name. A known picture in a box without area draws nothing and
// still returns true, so callers can use the result to tell whether the name exists.
bool drawPicture(VectorCanvas& canvas, const std::string& name, glm::vec2 min, glm::vec2 max, PenColour tint) {
  const Entry* e = findPicture(name);
  // The table comes first; the name is parsed as a speed sign only when it has no row.
  const int limit = e ? 0 : speedSignLimit(name);
  if (!e && !limit) return false;
  // A placeholder that makePen replaces; it is never drawn with as it stands.
  Pen pen(canvas, {0.f, 0.f}, 1.f);
  if (!makePen(canvas, e ? e->aspect : 1.f, min, max, tint, &pen)) return true;
  if (e)
    e->draw(pen);
  else
    signs::speedLimit(pen, limit);
  return true;
}

const std::vector<std::string>& pictureNames() {
  // Built once, on the first call, and the returned reference stays valid afterwards. Table names
  // come first in table order, then the speed signs from lowest to highest; the step of 5 has to
  // match isSpeedLimitSign.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Entry& e : kPictures) out.emplace_back(e.name);
    for (int kmh = kLowestSpeedSign; kmh <= kHighestSpeedSign; kmh += 5) out.push_back(speedLimitPicture(kmh));
    return out;
  }();
  return names;
}

// Gives 0 for an unknown name, which fitPicture treats as no constraint on the shape.
float pictureAspect(const std::string& name) {
  if (const Entry* e = findPicture(name)) return e->aspect;
  return speedSignLimit(name) ? 1.f : 0.f;
}

// Doesn't check the limit: 48 gives "sign_speed48", which drawPicture refuses. Ask
// isSpeedLimitSign first.
std::string speedLimitPicture(int kmh) { return std::string(kSpeedSign) + std::to_string(kmh); }

bool isSpeedLimitSign(int kmh) { return kmh >= kLowestSpeedSign && kmh <= kHighestSpeedSign && kmh % 5 == 0; }

// The "needle" picture always points straight up; this one takes its angle. Given the gauge's own
// box and an angle from dialClockDegrees, it points at the matching mark. A box without area draws
// nothing.
void drawNeedle(VectorCanvas& canvas, glm::vec2 min, glm::vec2 max, PenColour tint, float clockDegrees) {
  Pen pen(canvas, {0.f, 0.f}, 1.f);
  if (makePen(canvas, 1.f, min, max, tint, &pen)) needle(pen, clockDegrees);
}

}  // namespace lw
