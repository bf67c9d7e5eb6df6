#pragma once
// Vector pictures for UiImage::picture: road signs, icons, gauges, avatars.
// Each one is drawn with a Pen on any canvas, fitted (aspect kept, centred)
// into a box given in the canvas's units, y down: the UI draws them into its
// draw lists, the scenes lay the road signs on the faces of sign plates.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/vector_pen.hpp"

namespace lw {

// Draws picture `name` inside [min, max]. Every colour of the picture is
// multiplied by `tint` (white draws it as designed). Unknown names draw
// nothing and return false.
bool drawPicture(VectorCanvas& canvas, const std::string& name, glm::vec2 min, glm::vec2 max, PenColour tint = {});

// Every name drawPicture knows.
const std::vector<std::string>& pictureNames();

// The speed-limit signs, "sign_speedN" for N km/h: every multiple of 5 from
// 10 to 130.
inline constexpr int kLowestSpeedSign = 10, kHighestSpeedSign = 130;
bool isSpeedLimitSign(int kmh);
std::string speedLimitPicture(int kmh);

// Width over height of a picture as drawn; 0 for unknown names.
float pictureAspect(const std::string& name);

// The part of [min, max] a picture of that aspect covers.
struct PictureBox {
  glm::vec2 min, max;
};
PictureBox fitPicture(float aspect, glm::vec2 min, glm::vec2 max);

// Where a fraction 0..1 of a gauge dial's range sits, in clock degrees (0 is
// 12 o'clock, growing clockwise): the dials span 225..495 degrees, and a
// radially filled needle image points at its fill this way.
float dialClockDegrees(float fraction);

// A gauge needle (the "needle" picture) pointing at `clockDegrees`.
void drawNeedle(VectorCanvas& canvas, glm::vec2 min, glm::vec2 max, PenColour tint, float clockDegrees);

}  // namespace lw
