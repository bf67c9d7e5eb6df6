#pragma once
// The town's builder, shared by the files that lay out its parts: the street
// grid (town.cpp), what fills the blocks (town_blocks.cpp) and the parked
// cars and country round it (town_outskirts.cpp). Meshes go into one list
// each, static buildings and fountains into solids.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/rng.hpp"
#include "scenes/kit/town.hpp"
#include "scenes/kit/town_spec.hpp"

namespace kit {

struct Solid {
  std::string name;
  glm::vec3 base;  // centre of the footprint on the ground
  glm::vec3 size;  // world-aligned
};

struct TownMeshes {
  MeshData ground, asphalt, markings, pavement, yards, buildings, trees, lamps, glow, beacons, furniture, cars;
};

// Paved areas inside blocks sit this little above the grass.
inline constexpr float kYardLift = 0.03f;

class Town {
 public:
  explicit Town(const TownSpec& s) : spec_(s) {}

  void build();
  TownMeshes& meshes() { return m_; }
  const std::vector<Solid>& solids() const { return solids_; }
  const SolidBoxes& propSolids() const { return props_; }
  // The walls round the town, beyond its fence, and the blocks that close
  // each road end out to them: they keep cars in but not the camera out.
  const std::vector<Solid>& edgeWalls() const { return edgeWalls_; }
  const SolidBoxes& roadEndSolids() const { return roadEnds_; }
  // The fence's distance from the town's centre along X and Z.
  float fenceLine() const { return spec_.extent + kFenceGap; }
  static constexpr float kFenceGap = 4.f;
  // Half the ground collider: under the walls and well beyond.
  float groundHalf() const { return fenceLine() + kWallDepth + 30.f; }
  static constexpr float kWallDepth = 20.f;
  static constexpr float kWallHeight = 10.f;
  static constexpr float kBankDepth = 34.f;
  TownLayout layout() const;

 private:
  // One pavement along one side of a stretch of road: `side` is the way from
  // the road to it along X or Z (+1 or -1), `corner0/1` when an end turns
  // round a junction's corner.
  struct Walk {
    bool ns;
    int lineIndex;
    float line, side, s0, s1;
    bool corner0, corner1;
    const BlockSpec* block;
  };
  struct BlockFrame {
    glm::vec2 centre, half, room;  // room: half extents inside the building lines
  };

  // The street grid.
  std::vector<float> cellEdges(const std::vector<Line>& lines) const;
  const BlockSpec* blockAt(int col, int row) const;
  glm::vec3 blockGrass(const BlockSpec& b) const;
  void ground();
  static int cellIndex(const std::vector<Line>& lines, float v);
  // A point on a road: `s` along it, `lateral` to the right of its direction
  // of travel (+Z for north-south roads, +X for east-west ones).
  static glm::vec3 onRoad(bool northSouth, float line, float s, float lateral, float y = 0.f);
  static glm::vec3 roadDir(bool northSouth) { return northSouth ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0); }
  void rect(MeshData& m, bool ns, float line, float s0, float s1, float l0, float l1, float y, glm::vec3 c);
  bool crossingAt(bool ns, int index, float s, float reach) const;
  void roads();
  void lineStrip(bool ns, float line, float s0, float s1, float lateral, float width, float y);
  void stopLine(bool ns, float line, float s, float lane);
  void pavements();
  void walkSlabs(float x0, float x1, float z0, float z1, bool corner0, bool corner1);
  void streetFurniture(const Walk& w);
  void crossings();
  // Street props with their solids.
  void tree(glm::vec3 base, float scale, Rng& rng);
  void bench(glm::vec3 base, float yaw, bool bin);
  void lamp(glm::vec3 base, glm::vec3 towardsRoad);

  // The blocks.
  BlockFrame frame(const BlockSpec& b) const;
  void addBuilding(const BlockFrame& f, ItemType type, glm::vec2 local, glm::vec3 size, Facing facing,
                   std::optional<glm::vec3> color, Rng& rng);
  void addItem(const BlockFrame& f, const Item& it, Rng& rng);
  void block(const BlockSpec& b);
  template <class Size>
  void rows(const BlockFrame& f, ItemType type, Rng& rng, float maxDepth, float gapLo, float gapHi, Size size);
  void houses(const BlockFrame& f, Rng& rng);
  void shops(const BlockFrame& f, Rng& rng);
  void towers(const BlockFrame& f, Rng& rng);
  void schoolBlock(const BlockFrame& f, glm::vec2 corner, Rng& rng);
  void fountain(glm::vec3 p);
  void park(const BlockFrame& f, Rng& rng);

  // Beyond the blocks.
  void parking();
  void outskirts();
  void fence();
  void bank();

  const TownSpec& spec_;
  TownMeshes m_;
  std::vector<Solid> solids_;
  std::vector<Solid> edgeWalls_;
  SolidBoxes props_;
  SolidBoxes roadEnds_;
  std::vector<Walk> walks_;
};

}  // namespace kit
