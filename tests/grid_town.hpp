#pragma once
// A town of straight roads on a square grid, as the courses see the town:
// roads `width` wide along every line, out to `end` either way, a junction
// wherever two cross.
#include <vector>

#include "scenes/kit/town.hpp"

namespace test {

inline TownLayout gridTown(const std::vector<float>& lines, float end, float width = 8.f) {
  TownLayout t;
  for (float x : lines) {
    TownRoad r{"ns", {{x, 0.f, -end}}, width};
    for (float z : lines) r.centreline.push_back({x, 0.f, z});
    r.centreline.push_back({x, 0.f, end});
    t.roads.push_back(r);
  }
  for (float z : lines) {
    TownRoad r{"ew", {{-end, 0.f, z}}, width};
    for (float x : lines) r.centreline.push_back({x, 0.f, z});
    r.centreline.push_back({end, 0.f, z});
    t.roads.push_back(r);
  }
  for (float z : lines)
    for (float x : lines) t.junctions.push_back({x, 0.f, z});
  return t;
}

}  // namespace test
