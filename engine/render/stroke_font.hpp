#pragma once
// Lettering as strokes, for canvases without fonts: capitals, digits and a
// few marks. A glyph's strokes lie in a box one cap height tall (y down from
// the top of the capitals) and `width` wide; lower case reads as capitals.
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

namespace lw {

struct StrokeGlyph {
  float width = 0.f;
  std::vector<std::vector<glm::vec2>> strokes;
};

// The glyph of `c`, or null for a character it has none for.
const StrokeGlyph* strokeGlyph(char c);

// Room between glyphs and a space's width, in cap heights.
inline constexpr float kStrokeGap = 0.22f;
inline constexpr float kStrokeSpace = 0.5f;

// The width of a line of text in cap heights, strokes `thickness` (in cap
// heights) wide; unknown characters take a space.
float strokeTextWidth(std::string_view s, float thickness);

}  // namespace lw
