#pragma once
// Flat vector drawing, written once and drawn two ways: a picture calls a Pen
// in its own units, and the Pen hands the shapes to a canvas. The UI's
// canvas draws them with ImGui; a mesh canvas lays them on a sign face.
#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

namespace lw {

struct PenColour {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const PenColour&) const = default;
};

constexpr PenColour rgba(int r, int g, int b, int a = 255) {
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
          static_cast<std::uint8_t>(a)};
}
// Channel by channel, rounded: white leaves a colour as it is.
PenColour multiply(PenColour a, PenColour b);
PenColour withAlpha(PenColour c, int alpha);

using PenPoints = std::vector<glm::vec2>;

// What a pen draws on, in the canvas's own units: x to the right, y down.
// Each shape lies over the ones drawn before it.
class VectorCanvas {
 public:
  virtual ~VectorCanvas() = default;
  virtual void disc(glm::vec2 centre, float radius, PenColour c) = 0;
  // A circle line `thickness` wide, centred on the radius.
  virtual void ring(glm::vec2 centre, float radius, PenColour c, float thickness) = 0;
  virtual void box(glm::vec2 min, glm::vec2 max, PenColour c, float rounding) = 0;
  // The outline of a box, `thickness` wide, centred on its edge.
  virtual void frame(glm::vec2 min, glm::vec2 max, PenColour c, float rounding, float thickness) = 0;
  // A convex polygon, either winding.
  virtual void fill(const PenPoints& pts, PenColour c) = 0;
  // A polygon every point of which is seen from `centre`.
  virtual void fan(const PenPoints& pts, glm::vec2 centre, PenColour c) = 0;
  // The strip between two closed loops of as many points.
  virtual void band(const PenPoints& outer, const PenPoints& inner, PenColour c) = 0;
  // A line through the points; `roundJoins` rounds its ends (and its joins,
  // when it has few points).
  virtual void stroke(const PenPoints& pts, PenColour c, float thickness, bool closed, bool roundJoins) = 0;
  // A line of text centred on `centre`, `size` the height of its font.
  virtual void text(glm::vec2 centre, float size, PenColour c, std::string_view s, bool bold) = 0;
};

// Draws in picture units: the picture's box is width() x 1, y down, its top
// left at `origin` on the canvas and `scale` canvas units to one picture
// unit. Mirrored, x runs from right to left. Every colour is multiplied by
// the tint.
class Pen {
 public:
  Pen(VectorCanvas& canvas, glm::vec2 origin, float scale, float width = 1.f, PenColour tint = {})
      : canvas_(&canvas), origin_(origin), scale_(scale), width_(width), tint_(tint) {}

  float width() const { return width_; }
  Pen mirrored() const;
  // Moved by `by` picture units, whichever way x runs.
  Pen shifted(glm::vec2 by) const;
  Pen tinted(PenColour c) const;

  glm::vec2 at(float x, float y) const { return {origin_.x + (mirror_ ? width_ - x : x) * scale_, origin_.y + y * scale_}; }
  glm::vec2 at(glm::vec2 p) const { return at(p.x, p.y); }
  float px(float units) const { return units * scale_; }

  void disc(float x, float y, float r, PenColour c) const;
  void ring(float x, float y, float r, PenColour c, float thick) const;
  void box(float x0, float y0, float x1, float y1, PenColour c, float round = 0.f) const;
  void frame(float x0, float y0, float x1, float y1, PenColour c, float round, float thick) const;
  void fill(const PenPoints& pts, PenColour c) const;
  void fan(const PenPoints& pts, glm::vec2 centre, PenColour c) const;
  void band(const PenPoints& outer, const PenPoints& inner, PenColour c) const;
  void stroke(const PenPoints& pts, PenColour c, float thick, bool closed = false, bool roundJoins = true) const;
  void line(float x0, float y0, float x1, float y1, PenColour c, float thick, bool roundCaps = true) const;
  // Text centred on (x, y), `size` units tall.
  void text(float x, float y, float size, PenColour c, std::string_view s, bool bold = true) const;

 private:
  PenColour col(PenColour c) const { return multiply(c, tint_); }
  PenPoints onCanvas(const PenPoints& pts) const;

  VectorCanvas* canvas_;
  glm::vec2 origin_;
  float scale_;
  float width_;
  PenColour tint_;
  bool mirror_ = false;
};

// Outlines in picture units. Angles in degrees, screen style: 0 along +x,
// growing clockwise (y points down).
namespace pen {
float rad(float deg);
PenPoints arc(float cx, float cy, float r, float a0, float a1, int n = 0);
PenPoints ellipse(float cx, float cy, float rx, float ry, float rotDeg = 0.f, int n = 48);
PenPoints regular(float cx, float cy, float r, int sides, float startDeg);
// A convex polygon with its corners rounded by `r`.
PenPoints rounded(const PenPoints& poly, float r);
PenPoints scaled(PenPoints pts, glm::vec2 about, float s);
// The overlap of two discs (always convex).
PenPoints lens(glm::vec2 c1, float r1, glm::vec2 c2, float r2);
PenPoints star(float cx, float cy, float outer, float inner);
// A clock direction: 0 degrees is up, growing clockwise.
glm::vec2 clockDir(float deg);
}  // namespace pen

}  // namespace lw
