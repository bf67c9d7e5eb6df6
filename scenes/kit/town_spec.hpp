#pragma once
// assets/town.json as read and checked: the road lines, the blocks between
// them and what stands in them, the zebra crossings and the parked cars.
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// Cross-section beyond the kerb line: kerb stone, pavement top, grass verge
// up to the building line.
inline constexpr float kKerbWidth = 0.25f;
inline constexpr float kKerbHeight = 0.15f;
inline constexpr float kVerge = 3.5f;
// Parked cars and crossings keep this far from a junction's centre.
inline constexpr float kJunctionClear = 10.f;

enum class BlockKind { Houses, Shops, Tower, School, Park };
enum class ItemType { House, Shop, Tower, School, Tree, Bench, Fountain, Hall };
enum class Facing { North, East, South, West };

struct Item {
  ItemType type = ItemType::Tree;
  glm::vec2 at{0.f};    // from the block's centre, (x, z)
  glm::vec3 size{0.f};  // frontage, height, depth (buildings)
  std::optional<glm::vec3> color;
  Facing facing = Facing::South;
};

struct BlockSpec {
  int col = 0, row = 0;
  BlockKind kind = BlockKind::Houses;
  std::uint32_t seed = 0;
  bool hasItems = false;
  std::vector<Item> items;
  glm::vec2 corner{1.f, 1.f};  // school: which corner, as signs of (x, z)
};

struct Line {
  std::string name;
  float at = 0.f;
};

struct RoadRef {
  bool northSouth = true;
  int index = 0;
};

struct ParkingSpec {
  RoadRef road;
  float side = 1.f;  // +1: the +x (east) or +z (north) side
  float from = 0.f, to = 0.f;
  std::uint32_t seed = 0;
};

struct CrossingSpec {
  RoadRef road;
  float at = 0.f;
};

struct TownSpec {
  float width = 8.f, pavement = 2.5f, extent = 150.f;
  std::vector<Line> ns, ew;  // north-south roads at x = at, east-west ones at z = at
  float groundSize = 400.f;
  glm::vec3 grass{0.45f, 0.66f, 0.31f};
  float treeSpacing = 11.f, lightSpacing = 24.f;
  std::vector<BlockSpec> blocks;
  std::vector<CrossingSpec> crossings;
  std::vector<ParkingSpec> parking;

  float halfRoad() const { return width * 0.5f; }
  // From a road's centre line to the outer edge of its pavement.
  float strip() const { return width * 0.5f + pavement; }
  // From a road's centre line to the nearest a building may stand.
  float setback() const { return strip() + kVerge; }
};

// Where a building of `size` facing `f` stands, as half extents on the ground.
glm::vec2 footprintHalf(glm::vec3 size, Facing f);
bool isBuilding(ItemType t);

// Throws lw::ContentError naming the file, the place and the fault.
TownSpec parseTown(const std::string& text, const std::string& fileName);
TownSpec loadTown(const std::filesystem::path& file);

}  // namespace kit
