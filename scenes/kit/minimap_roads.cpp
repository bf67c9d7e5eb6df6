/*
 * Flattens the town's roads into map lines and gives them to a Minimap placed on the map element's
 * own object.
 */
#include "scenes/kit/minimap_roads.hpp"

#include "scenes/ui_layout.hpp"

namespace kit {

std::vector<lw::UiMapLine> minimapRoads(const TownLayout& town) {
  std::vector<lw::UiMapLine> lines;
  lines.reserve(town.roads.size());
  for (const TownRoad& road : town.roads) {
    lw::UiMapLine line;
    line.width = road.width;
    // Height is dropped: a point (12, 3, 40) becomes (12, 40) on the map.
    for (const glm::vec3& p : road.centreline) line.points.push_back({p.x, p.z});
    lines.push_back(std::move(line));
  }
  return lines;
}

Minimap& addMinimap(const UiLayout& ui, const char* node, std::vector<lw::UiMapLine> roads) {
  return addMinimap(ui.require<lw::UiMap>(node), std::move(roads));
}

Minimap& addMinimap(lw::UiMap& map, std::vector<lw::UiMapLine> roads) {
  map.roads = std::move(roads);
  auto& minimap = map.gameObject().add<Minimap>();
  // Both components sit on the same object, so the pointer needs no other owner.
  minimap.map = &map;
  return minimap;
}

}  // namespace kit
