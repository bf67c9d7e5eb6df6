// Text as assets/town.json. Bad data is a ContentError; an accepted town is
// built, and its meshes must be whole and its buildings clear of the roads.
#include <cmath>

#include "scenes/kit/town_plan.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

// Three passes, each relying on nothing but the mesh itself: the index count divides by three,
// each index names an existing vertex, and position and normal are finite. An empty mesh passes.
// `what` puts the mesh's name in the finding.
void checkMesh(const lw::MeshData& m, const char* what) {
  fuzz::require(m.indices.size() % 3 == 0, std::string(what) + ": indices that are not whole triangles");
  for (std::uint32_t i : m.indices)
    fuzz::require(i < m.vertices.size(), std::string(what) + ": an index past the vertices");
  for (const lw::MeshVertex& v : m.vertices)
    fuzz::require(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z) &&
                      std::isfinite(v.normal.x) && std::isfinite(v.normal.y) && std::isfinite(v.normal.z),
                  std::string(what) + ": a vertex that is not a number");
}

// Whether a footprint reaches onto a road's asphalt.
bool onRoad(const kit::TownSpec& spec, const kit::Solid& s) {
  // The road is taken 0.01 narrower on each side, so a wall that meets the asphalt's edge is not
  // reported over float rounding. With halfRoad() 4 and a building 10 wide, the limit is 3.99 + 5
  // = 8.99: a centre 8.995 from the road's line is clear, one at 8.98 is not.
  const float hw = spec.halfRoad() - 0.01f;
  // half.y holds the half depth along z, not a height.
  const glm::vec2 half(s.size.x * 0.5f, s.size.z * 0.5f);
  // An ns road lies at x = l.at and runs along z to spec.extent on both sides of the origin; the
  // footprint must overlap it on both axes to count.
  for (const kit::Line& l : spec.ns)
    if (std::fabs(s.base.x - l.at) < hw + half.x && std::fabs(s.base.z) < spec.extent + half.y) return true;
  for (const kit::Line& l : spec.ew)
    if (std::fabs(s.base.z - l.at) < hw + half.y && std::fabs(s.base.x) < spec.extent + half.x) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::TownSpec spec;
  // Only a ContentError counts as a refusal. Another exception from the reader, or one of any kind
  // from the building below, leaves this function and ends the run as a finding.
  try {
    spec = kit::parseTown(fuzz::text(data, size), "town.json");
  } catch (const lw::ContentError&) {
    return 0;
  }
  kit::Town town(spec);
  town.build();
  const kit::TownMeshes& m = town.meshes();
  const std::pair<const lw::MeshData*, const char*> meshes[] = {
      {&m.ground, "ground"},       {&m.asphalt, "asphalt"},   {&m.markings, "markings"}, {&m.pavement, "pavement"},
      {&m.yards, "yards"},         {&m.buildings, "buildings"}, {&m.trees, "trees"},     {&m.lamps, "lamps"},
      {&m.glow, "glow"},           {&m.beacons, "beacons"},   {&m.furniture, "furniture"}, {&m.cars, "cars"}};
  for (const auto& [mesh, name] : meshes) checkMesh(*mesh, name);
  for (const kit::Solid& s : town.solids())
    fuzz::require(!onRoad(spec, s), s.name + " stands on a road: footprint centre (" + std::to_string(s.base.x) +
                                        ", " + std::to_string(s.base.z) + ") size " + std::to_string(s.size.x) +
                                        " x " + std::to_string(s.size.z));
  const TownLayout layout = town.layout();
  fuzz::require(layout.roads.size() == spec.ns.size() + spec.ew.size(), "a layout that lost roads");
  // Each ns road crosses each ew road once: 3 and 2 of them give 5 roads and 6 junctions.
  fuzz::require(layout.junctions.size() == spec.ns.size() * spec.ew.size(), "a layout that lost junctions");
  return 0;
}
