#pragma once
// The pictures drawn into ImGui draw lists, for the UI renderer only: boxes
// in ImGui's top-left pixel space, colours as ImU32, lettering in the UI's
// fonts.
#include <string>
#include <vector>

#include <imgui/imgui.h>

#include "engine/render/pictures.hpp"

namespace lw {

bool drawPicture(ImDrawList* list, const std::string& name, ImVec2 min, ImVec2 max, ImU32 tint);
void fitPicture(float aspect, ImVec2 min, ImVec2 max, ImVec2* outMin, ImVec2* outMax);
void drawNeedle(ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 tint, float clockDegrees);

// Fonts for the lettering in pictures, each list sorted by size ascending.
// Without them the current ImGui font is used. Clear them (empty lists)
// before the fonts go away.
void setPictureFonts(std::vector<ImFont*> regular, std::vector<ImFont*> bold);

}  // namespace lw
