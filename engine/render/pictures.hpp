#pragma once
// Vector pictures for UiImage::picture: road signs, icons, gauges, avatars.
// Each one is drawn into an ImGui draw list, fitted (aspect kept, centred)
// into a box given in ImGui's top-left pixel space.
#include <string>
#include <vector>

#include <imgui/imgui.h>

namespace lw {

// Draws picture `name` inside [min, max]. Every colour of the picture is
// multiplied by `tint` (white draws it as designed). Unknown names draw
// nothing and return false.
bool drawPicture(ImDrawList* list, const std::string& name, ImVec2 min, ImVec2 max, ImU32 tint);

// Every name drawPicture knows.
const std::vector<std::string>& pictureNames();

// Width over height of a picture as drawn; 0 for unknown names.
float pictureAspect(const std::string& name);

// The part of [min, max] a picture of that aspect covers.
void fitPicture(float aspect, ImVec2 min, ImVec2 max, ImVec2* outMin, ImVec2* outMax);

// Where a fraction 0..1 of a gauge dial's range sits, in clock degrees (0 is
// 12 o'clock, growing clockwise): the dials span 225..495 degrees, and a
// radially filled needle image points at its fill this way.
float dialClockDegrees(float fraction);

// A gauge needle (the "needle" picture) pointing at `clockDegrees`.
void drawNeedle(ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 tint, float clockDegrees);

// Fonts for the lettering in pictures, each list sorted by size ascending.
// Without them the current ImGui font is used. Clear them (empty lists)
// before the fonts go away.
void setPictureFonts(std::vector<ImFont*> regular, std::vector<ImFont*> bold);

}  // namespace lw
