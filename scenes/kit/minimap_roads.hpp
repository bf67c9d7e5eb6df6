#pragma once
// Puts the HUD's round map to work: a kit::Minimap on a layout's map node,
// with the roads it shows.
#include <vector>

#include "engine/ui_map.hpp"
#include "kit/minimap.hpp"
#include "scenes/kit/town.hpp"

class UiLayout;

namespace kit {

// The town's roads as map lines, kerb to kerb.
std::vector<lw::UiMapLine> minimapRoads(const TownLayout& town);

// A Minimap on the map node `node` of `ui`, showing `roads`. Its button's
// operations go to the target "map" when the layout is connected.
Minimap& addMinimap(const UiLayout& ui, const char* node, std::vector<lw::UiMapLine> roads);
// The same on a map element found some other way.
Minimap& addMinimap(lw::UiMap& map, std::vector<lw::UiMapLine> roads);

}  // namespace kit
