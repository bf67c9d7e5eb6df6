#pragma once
// The low-poly town every driving course stands in: a grid of two-lane roads
// with pavements, junctions, buildings, trees, street lights and parked cars,
// built from assets/town.json.
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/scene.hpp"
#include "kit/car_recovery.hpp"

struct TownRoad {
  std::string name;
  std::vector<glm::vec3> centreline;  // on the ground, y = 0
  float width = 8.f;                  // kerb to kerb, one lane each way
};

struct TownLayout {
  std::vector<TownRoad> roads;
  std::vector<glm::vec3> junctions;  // centres of the crossings
  float laneOffset = 2.f;            // lane centre from the road's centre line, drive on the right
  glm::vec2 halfExtent{200.f, 200.f};  // the ground
  float fence = 154.f;                  // the fence round the town, from its centre along X and Z
};

namespace kit {
// Places on the lanes near `from` for a car to be put back on, nearest
// first: along each road, on the lane whose direction is nearest `heading`,
// clear of the road's ends.
std::vector<LaneSpot> laneSpotsNear(const TownLayout& town, glm::vec3 from, glm::vec3 heading);
}  // namespace kit

// Builds the town under `parent` (ground with its collider, road meshes and
// markings, static buildings with colliders, trees, lamps, parked cars, the
// fence and bank that close it in). It tells the scene's CarRecovery where
// the lanes and the edge are.
// Throws lw::ContentError naming the file, the place and the fault on bad data.
TownLayout buildTown(lw::Scene& scene, lw::GameObject& parent, const std::filesystem::path& file);
