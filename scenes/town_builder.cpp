/*
 * Turns a JSON town description into a handful of large merged meshes, box colliders for the
 * buildings and a road layout for the caller. buildTown first has the file parsed and checked into
 * a TownSpec, where the first bad value ends the load with a ContentError naming its place in the
 * document. Town then walks the spec and appends ground, roads, pavements, blocks, parked cars and
 * surroundings to its Meshes, noting a Solid for each building and fountain. Random choices come
 * from generators seeded by the file or by fixed values, so rebuilding from the same file repeats
 * the same town. At the end each mesh is moved into a scene object of its own and the solids
 * become colliders.
 */
#include "scenes/town_builder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "engine/physics/collider.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/models.hpp"
#include "engine/render/renderable.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_spec.hpp"

namespace {

using nlohmann::json;
using lw::MeshData;

constexpr float kPi = 3.14159265358979f;
const glm::vec3 kUp{0.f, 1.f, 0.f};

// Cross-section beyond the kerb line: kerb stone, pavement top, grass verge
// up to the building line.
constexpr float kKerbWidth = 0.25f;
// Also the height at which things on the pavement stand: lamps, beacons and street benches are all
// placed at this y.
constexpr float kKerbHeight = 0.15f;
// Added to the pavement's outer edge this gives the building line, see TownSpec::setback; street
// trees are planted inside this strip.
constexpr float kVerge = 3.5f;
// Parked cars and crossings keep this far from a junction's centre.
constexpr float kJunctionClear = 10.f;
// Paved areas inside blocks sit this little above the grass.
constexpr float kYardLift = 0.03f;
// How far the visible ground reaches beyond the collider, for the horizon.
constexpr float kHorizon = 700.f;

// ---------------------------------------------------------------- data

enum class Kind { Houses, Shops, Tower, School, Park };
// Hall has no name in the file format. It is produced only by schoolBlock, while the other types
// can be listed as items.
enum class ItemType { House, Shop, Tower, School, Tree, Bench, Fountain, Hall };
// The order is used as a number: yawOf multiplies it by a quarter turn. North is +Z, east +X,
// south -Z and west -X, so reordering the names would turn every building.
enum class Facing { North, East, South, West };

// One thing placed by hand in a block. For buildings `size` is given before turning, so its x is
// the street front whichever way the building faces; for other types it stays zero and their
// dimensions are fixed in code.
struct Item {
  ItemType type = ItemType::Tree;
  glm::vec2 at{0.f};     // from the block's centre, (x, z)
  glm::vec3 size{0.f};   // frontage, height, depth (buildings)
  // Left empty, a house, shop or tower takes a random colour from its palette, and a school a
  // fixed one.
  std::optional<glm::vec3> color;
  Facing facing = Facing::South;
};

// Column c lies between the north-south roads c and c + 1, row r between the east-west roads r and
// r + 1. The land outside the outermost roads belongs to no block.
struct BlockSpec {
  int col = 0, row = 0;
  Kind kind = Kind::Houses;
  std::uint32_t seed = 0;
  // Tells an empty item list from an absent one. An absent list lets the generator for `kind` fill
  // the block; an empty list suppresses the generator and leaves the block without buildings.
  bool hasItems = false;
  std::vector<Item> items;
  glm::vec2 corner{1.f, 1.f};  // school: which corner, as signs of (x, z)
};

// `at` is an x for north-south roads and a z for east-west ones. readLines makes sure that a list
// of lines is in ascending order, which the cell and block lookups depend on.
struct Line {
  std::string name;
  float at = 0.f;
};

// Refers to a road by list and position: `index` counts in TownSpec::ns when northSouth is true,
// otherwise in TownSpec::ew.
struct RoadRef {
  bool northSouth = true;
  int index = 0;
};

// `from` and `to` are positions along the road, so z values on a north-south road and x values on
// an east-west one, with `to` at least 5 m greater.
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

// The checked form of the file. Values here are the defaults for optional keys; the road width,
// pavement and extent must be given. Roads run from -extent to +extent, and groundSize is the full
// side length of the ground collider.
struct TownSpec {
  float width = 8.f, pavement = 2.5f, extent = 150.f;
  std::vector<Line> ns, ew;  // north-south roads at x = at, east-west ones at z = at
  float groundSize = 400.f;
  glm::vec3 grass{0.45f, 0.66f, 0.31f};
  float treeSpacing = 11.f, lightSpacing = 24.f;
  std::vector<BlockSpec> blocks;
  std::vector<CrossingSpec> crossings;
  std::vector<ParkingSpec> parking;

  // With the default numbers halfRoad is 4, strip is 4 + 2.5 = 6.5 and setback is 6.5 + 3.5 = 10,
  // measured from the road's centre line.
  float halfRoad() const { return width * 0.5f; }
  // From a road's centre line to the outer edge of its pavement.
  float strip() const { return width * 0.5f + pavement; }
  // From a road's centre line to the nearest a building may stand.
  float setback() const { return strip() + kVerge; }
};

// Checked access to the JSON document. The `at` arguments carry the path of the value being read,
// such as /blocks/2/cell, and the checks report through fail, so parsing stops at the first
// problem and no half-read town is returned.
struct Reader {
  std::string file;

  // Being noreturn lets callers such as choice and findRoad end in a call to it without a return
  // statement. An empty path is shown as "/".
  [[noreturn]] void fail(const std::string& at, const std::string& what) const {
    throw lw::ContentError(file + ": " + (at.empty() ? std::string("/") : at) + ": " + what);
  }
  // Refuses keys that are not listed, so a misspelt optional key is reported instead of its
  // default being used silently. A new key in the format has to be added to the list at the
  // matching call.
  const json& object(const json& v, const std::string& at, std::initializer_list<const char*> keys) const {
    if (!v.is_object()) fail(at, "expected an object");
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
        fail(at + "/" + key, "unknown key");
    }
    return v;
  }
  const json& member(const json& obj, const std::string& at, const char* key) const {
    auto it = obj.find(key);
    if (it == obj.end()) fail(at + "/" + key, "missing");
    return *it;
  }
  // Returns a pointer into the document, valid only while that lives, or null when the key is
  // absent. A key present with the value null is still returned and then fails the type check of
  // whoever reads it.
  const json* optional(const json& obj, const char* key) const {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }
  // The range includes both ends. The test is written as a negation so that a value which is not a
  // number at all would fail it too.
  float number(const json& v, const std::string& at, float lo, float hi) const {
    if (!v.is_number()) fail(at, "expected a number");
    const double d = v.get<double>();
    if (!(d >= lo && d <= hi)) fail(at, "must be between " + fmt(lo) + " and " + fmt(hi));
    return static_cast<float>(d);
  }
  // A number written with a decimal point, such as 2.0, counts as floating point and is refused
  // here.
  long long integer(const json& v, const std::string& at, long long lo, long long hi) const {
    if (!v.is_number_integer()) fail(at, "expected a whole number");
    const long long n = v.get<long long>();
    if (n < lo || n > hi) fail(at, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return n;
  }
  std::string text(const json& v, const std::string& at) const {
    if (!v.is_string() || v.get<std::string>().empty()) fail(at, "expected a non-empty string");
    return v.get<std::string>();
  }
  const json& list(const json& v, const std::string& at) const {
    if (!v.is_array()) fail(at, "expected a list");
    return v;
  }
  // Adds the element's index to the path, so a bad blue value in a colour is reported at its own
  // place, for example /ground/grass/2.
  std::vector<float> numbers(const json& v, const std::string& at, std::size_t n, float lo, float hi) const {
    if (!v.is_array() || v.size() != n) fail(at, "expected a list of " + std::to_string(n) + " numbers");
    std::vector<float> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(number(v[i], at + "/" + std::to_string(i), lo, hi));
    return out;
  }
  glm::vec3 color(const json& v, const std::string& at) const {
    const auto c = numbers(v, at, 3, 0.f, 1.f);
    return {c[0], c[1], c[2]};
  }
  // Streams drop trailing zeros, so a limit appears in messages as 10, where std::to_string would
  // give 10.000000.
  static std::string fmt(float v) {
    std::ostringstream ss;
    ss << v;
    return ss.str();
  }
};

// Maps a word in the file to an enum value by exact, case-sensitive comparison. An unknown word
// fails with the full list of names, so adding an entry to the table also updates the message.
template <class E>
E choice(const Reader& r, const json& v, const std::string& at, const std::vector<std::pair<const char*, E>>& names) {
  const std::string s = r.text(v, at);
  for (const auto& [name, value] : names)
    if (s == name) return value;
  std::string all;
  for (const auto& [name, value] : names) all += (all.empty() ? "" : ", ") + std::string(name);
  r.fail(at, "\"" + s + "\" is not one of " + all);
}

const std::vector<std::pair<const char*, Facing>> kFacings = {
    {"north", Facing::North}, {"east", Facing::East}, {"south", Facing::South}, {"west", Facing::West}};

// Reads the roads of one direction and enforces ascending order and spacing. The positions must
// already be sorted in the file; they are checked, not sorted here.
std::vector<Line> readLines(const Reader& r, const json& roads, const std::string& at, const char* key, float extent,
                            float minGap) {
  const std::string where = at + "/" + key;
  const json& v = r.list(r.member(roads, at, key), where);
  // Blocks lie between neighbouring roads, so one road alone would leave no column or row.
  if (v.size() < 2) r.fail(where, "expected at least two roads");
  std::vector<Line> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string ai = where + "/" + std::to_string(i);
    r.object(v[i], ai, {"name", "at"});
    Line l;
    l.name = r.text(r.member(v[i], ai, "name"), ai + "/name");
    // The outermost roads keep half a gap from the town's edge. With a setback of 10, minGap is 2
    // * 10 + 12 = 32, and with an extent of 150 positions from -134 to 134 are accepted.
    l.at = r.number(r.member(v[i], ai, "at"), ai + "/at", -extent + minGap * 0.5f, extent - minGap * 0.5f);
    // Comparing with the previous road only is enough: a road that lies before it gives a negative
    // difference, so wrong order and duplicates fail this test as well.
    if (!out.empty() && l.at - out.back().at < minGap)
      r.fail(ai + "/at", "must be at least " + Reader::fmt(minGap) + " beyond the road before it");
    out.push_back(std::move(l));
  }
  return out;
}

// Where a building of `size` facing `f` stands, as half extents on the ground.
glm::vec2 footprintHalf(glm::vec3 size, Facing f) {
  // Facing east or west swaps frontage and depth on the ground: 12 m of frontage and 8 m of depth
  // give half extents (6, 4) facing north but (4, 6) facing east.
  const bool turned = f == Facing::East || f == Facing::West;
  return turned ? glm::vec2(size.z, size.x) * 0.5f : glm::vec2(size.x, size.z) * 0.5f;
}

bool isBuilding(ItemType t) {
  return t == ItemType::House || t == ItemType::Shop || t == ItemType::Tower || t == ItemType::School ||
         t == ItemType::Hall;
}

// Radius of what is not a building, on the ground.
float itemRadius(ItemType t) {
  // Used to keep props off the pavement. The fountain's 3.6 is slightly more than half its 7 m
  // basin; buildings return 0 because they are checked by their footprint instead.
  switch (t) {
    case ItemType::Tree:
      return 1.8f;
    case ItemType::Bench:
      return 1.f;
    case ItemType::Fountain:
      return 3.6f;
    default:
      return 0.f;
  }
}

// blockHalf is half the distance between the road centre lines round the block. Buildings have to
// stay behind the building line, while trees, benches and fountains may also stand in the verge up
// to the pavement.
Item readItem(const Reader& r, const json& v, const std::string& at, const TownSpec& spec, glm::vec2 blockHalf) {
  r.object(v, at, {"type", "at", "size", "color", "facing"});
  Item it;
  it.type = choice<ItemType>(r, r.member(v, at, "type"), at + "/type",
                             {{"house", ItemType::House},
                              {"shop", ItemType::Shop},
                              {"tower", ItemType::Tower},
                              {"school", ItemType::School},
                              {"tree", ItemType::Tree},
                              {"bench", ItemType::Bench},
                              {"fountain", ItemType::Fountain}});
  const auto p = r.numbers(r.member(v, at, "at"), at + "/at", 2, -1000.f, 1000.f);
  it.at = {p[0], p[1]};
  if (const json* f = r.optional(v, "facing")) it.facing = choice<Facing>(r, *f, at + "/facing", kFacings);
  if (const json* c = r.optional(v, "color")) it.color = r.color(*c, at + "/color");
  if (isBuilding(it.type)) {
    const auto s = r.numbers(r.member(v, at, "size"), at + "/size", 3, 2.f, 80.f);
    it.size = {s[0], s[1], s[2]};
    const glm::vec2 h = footprintHalf(it.size, it.facing);
    const glm::vec2 room = blockHalf - spec.setback();
    // The small tolerance lets a building stand exactly on the line even when the sums round
    // slightly upwards.
    if (std::abs(it.at.x) + h.x > room.x + 1e-3f || std::abs(it.at.y) + h.y > room.y + 1e-3f)
      r.fail(at + "/at", "the building reaches past the building line, " + Reader::fmt(spec.setback()) +
                             " m from the road centre");
  } else {
    // A size on a tree, bench or fountain would have no effect, so it is rejected rather than
    // ignored.
    if (r.optional(v, "size")) r.fail(at + "/size", "only buildings have a size");
    const glm::vec2 room = blockHalf - spec.strip();
    const float rad = itemRadius(it.type);
    if (std::abs(it.at.x) + rad > room.x || std::abs(it.at.y) + rad > room.y)
      r.fail(at + "/at", "must stand off the pavement, inside the block");
  }
  return it;
}

// Searches both directions by name. The first match is the only one because parseTown has already
// rejected duplicate names across the two lists; it must keep doing so before any crossing or
// parking entry is read.
RoadRef findRoad(const Reader& r, const TownSpec& spec, const json& v, const std::string& at) {
  const std::string name = r.text(v, at);
  for (std::size_t i = 0; i < spec.ns.size(); ++i)
    if (spec.ns[i].name == name) return {true, static_cast<int>(i)};
  for (std::size_t i = 0; i < spec.ew.size(); ++i)
    if (spec.ew[i].name == name) return {false, static_cast<int>(i)};
  r.fail(at, "no road named \"" + name + "\"");
}

// The crossing roads' positions along a road.
const std::vector<Line>& crossingLines(const TownSpec& spec, RoadRef road) { return road.northSouth ? spec.ew : spec.ns; }

// Works for a stretch as well as for a single point, given as from == to. With a junction at 0 and
// 10 m to keep, a stretch starting at 10 passes and one starting at 9.9 fails.
void checkClearOfJunctions(const Reader& r, const TownSpec& spec, RoadRef road, float from, float to,
                           const std::string& at) {
  for (const Line& l : crossingLines(spec, road))
    if (l.at > from - kJunctionClear && l.at < to + kJunctionClear)
      r.fail(at, "must keep " + Reader::fmt(kJunctionClear) + " m from the junction with " + l.name);
}

// The sections are read in order of dependence, not in file order: road positions are needed to
// size the blocks and to look up names, and the crossings must be complete before parking is
// checked against them.
TownSpec parseTown(const std::string& textIn, const std::string& fileName) {
  Reader r{fileName};
  json doc;
  try {
    doc = json::parse(textIn);
  } catch (const json::parse_error& e) {
    // Rethrown as a ContentError so that callers handle one kind of exception and the message
    // carries the file name.
    r.fail("", std::string("not valid JSON: ") + e.what());
  }
  r.object(doc, "", {"roads", "ground", "streets", "blocks", "crossings", "parking"});
  TownSpec spec;

  const json& roads = r.object(r.member(doc, "", "roads"), "/roads", {"width", "pavement", "extent", "northSouth", "eastWest"});
  spec.width = r.number(r.member(roads, "/roads", "width"), "/roads/width", 6.f, 14.f);
  spec.pavement = r.number(r.member(roads, "/roads", "pavement"), "/roads/pavement", 1.f, 5.f);
  spec.extent = r.number(r.member(roads, "/roads", "extent"), "/roads/extent", 50.f, 1000.f);
  // A block must leave room for a building between its building lines.
  const float minGap = 2.f * spec.setback() + 12.f;
  spec.ns = readLines(r, roads, "/roads", "northSouth", spec.extent, minGap);
  spec.ew = readLines(r, roads, "/roads", "eastWest", spec.extent, minGap);
  std::set<std::string> names;
  // One set for both directions: crossings and parking refer to a road by name alone, so a
  // north-south and an east-west road may not share one.
  for (const auto* lines : {&spec.ns, &spec.ew})
    for (const Line& l : *lines)
      if (!names.insert(l.name).second) r.fail("/roads", "two roads are named \"" + l.name + "\"");

  if (const json* g = r.optional(doc, "ground")) {
    r.object(*g, "/ground", {"size", "grass"});
    spec.groundSize = r.number(r.member(*g, "/ground", "size"), "/ground/size", 400.f, 4000.f);
    // With an extent of 150 the ground must measure at least 2 * 150 + 20 = 320 m across, leaving
    // 10 m past each road end.
    if (spec.groundSize < 2.f * spec.extent + 20.f)
      r.fail("/ground/size", "must reach at least 10 m beyond the ends of the roads");
    if (const json* c = r.optional(*g, "grass")) spec.grass = r.color(*c, "/ground/grass");
  }
  if (const json* s = r.optional(doc, "streets")) {
    r.object(*s, "/streets", {"treeSpacing", "lightSpacing"});
    if (const json* v = r.optional(*s, "treeSpacing")) spec.treeSpacing = r.number(*v, "/streets/treeSpacing", 5.f, 100.f);
    if (const json* v = r.optional(*s, "lightSpacing")) spec.lightSpacing = r.number(*v, "/streets/lightSpacing", 8.f, 200.f);
  }

  // Three roads in one direction enclose two columns, so valid indices run from 0 to the number of
  // roads minus two.
  const int cols = static_cast<int>(spec.ns.size()) - 1, rows = static_cast<int>(spec.ew.size()) - 1;
  const json& blocks = r.list(r.member(doc, "", "blocks"), "/blocks");
  // Remembers which entry claimed a cell, so that the message about a duplicate can point to the
  // first one.
  std::map<std::pair<int, int>, std::size_t> seen;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string at = "/blocks/" + std::to_string(i);
    const json& v = r.object(blocks[i], at, {"cell", "kind", "seed", "items", "corner"});
    BlockSpec b;
    const json& cell = r.member(v, at, "cell");
    if (!cell.is_array() || cell.size() != 2 || !cell[0].is_number_integer() || !cell[1].is_number_integer())
      r.fail(at + "/cell", "expected [column, row] as whole numbers");
    // Checked as 64-bit values before narrowing, so a huge number cannot wrap round into a valid
    // cell.
    const long long c = cell[0].get<long long>(), w = cell[1].get<long long>();
    if (c < 0 || c >= cols || w < 0 || w >= rows)
      r.fail(at + "/cell", "[" + std::to_string(c) + ", " + std::to_string(w) + "] is outside the grid of " +
                               std::to_string(cols) + " x " + std::to_string(rows) + " blocks");
    b.col = static_cast<int>(c);
    b.row = static_cast<int>(w);
    if (auto [it, fresh] = seen.emplace(std::make_pair(b.col, b.row), i); !fresh)
      r.fail(at + "/cell", "the block is already given at /blocks/" + std::to_string(it->second));
    b.kind = choice<Kind>(r, r.member(v, at, "kind"), at + "/kind",
                          {{"houses", Kind::Houses},
                           {"shops", Kind::Shops},
                           {"tower", Kind::Tower},
                           {"school", Kind::School},
                           {"park", Kind::Park}});
    // Without a seed in the file the cell supplies one, so neighbouring blocks differ and
    // reordering the list changes nothing: cell [0, 0] gives 7919 + 104729 = 112648.
    b.seed = static_cast<std::uint32_t>(7919 * (b.col + 1) + 104729 * (b.row + 1));
    if (const json* s = r.optional(v, "seed")) b.seed = static_cast<std::uint32_t>(r.integer(*s, at + "/seed", 0, 4294967295ll));
    // Accepted for any kind of block but only used by the generated school, see schoolBlock.
    if (const json* k = r.optional(v, "corner")) {
      const std::string cs = r.text(*k, at + "/corner");
      static const std::map<std::string, glm::vec2> corners = {
          {"northeast", {1, 1}}, {"northwest", {-1, 1}}, {"southeast", {1, -1}}, {"southwest", {-1, -1}}};
      auto it = corners.find(cs);
      if (it == corners.end()) r.fail(at + "/corner", "expected northeast, northwest, southeast or southwest");
      b.corner = it->second;
    }
    // Roads at -40 and 40 give a half size of 40, measured to the centre lines and so still
    // including half a road and a pavement.
    const glm::vec2 half{(spec.ns[b.col + 1].at - spec.ns[b.col].at) * 0.5f,
                         (spec.ew[b.row + 1].at - spec.ew[b.row].at) * 0.5f};
    if (const json* items = r.optional(v, "items")) {
      r.list(*items, at + "/items");
      b.hasItems = true;
      for (std::size_t k = 0; k < items->size(); ++k) {
        const std::string ak = at + "/items/" + std::to_string(k);
        b.items.push_back(readItem(r, (*items)[k], ak, spec, half));
        const Item& it = b.items.back();
        // Only buildings are tested against each other; trees, benches and fountains may overlap
        // anything in the block.
        if (!isBuilding(it.type)) continue;
        const glm::vec2 h = footprintHalf(it.size, it.facing);
        // The new item is last in the list and the bound leaves it out. Earlier pairs were tested
        // when they were read, so each pair is compared once.
        for (std::size_t j = 0; j + 1 < b.items.size(); ++j) {
          const Item& o = b.items[j];
          if (!isBuilding(o.type)) continue;
          const glm::vec2 oh = footprintHalf(o.size, o.facing);
          // Two rectangles overlap only when their centres are closer than the summed half sizes
          // on both axes. The strict comparison allows buildings that share a wall.
          if (std::abs(it.at.x - o.at.x) < h.x + oh.x && std::abs(it.at.y - o.at.y) < h.y + oh.y)
            r.fail(ak, "overlaps " + at + "/items/" + std::to_string(j));
        }
      }
    }
    spec.blocks.push_back(std::move(b));
  }

  if (const json* cs = r.optional(doc, "crossings")) {
    r.list(*cs, "/crossings");
    for (std::size_t i = 0; i < cs->size(); ++i) {
      const std::string at = "/crossings/" + std::to_string(i);
      const json& v = r.object((*cs)[i], at, {"road", "at"});
      CrossingSpec c;
      c.road = findRoad(r, spec, r.member(v, at, "road"), at + "/road");
      c.at = r.number(r.member(v, at, "at"), at + "/at", -spec.extent + 10.f, spec.extent - 10.f);
      // A crossing is a single point here, so the same position is passed as both ends of the
      // stretch.
      checkClearOfJunctions(r, spec, c.road, c.at, c.at, at + "/at");
      spec.crossings.push_back(c);
    }
  }
  if (const json* ps = r.optional(doc, "parking")) {
    r.list(*ps, "/parking");
    for (std::size_t i = 0; i < ps->size(); ++i) {
      const std::string at = "/parking/" + std::to_string(i);
      const json& v = r.object((*ps)[i], at, {"road", "side", "from", "to", "seed"});
      ParkingSpec p;
      p.road = findRoad(r, spec, r.member(v, at, "road"), at + "/road");
      const Facing side = choice<Facing>(r, r.member(v, at, "side"), at + "/side", kFacings);
      // The side must lie across the road: a north-south road has an east and a west side, an
      // east-west road a north and a south one.
      const bool across = p.road.northSouth ? (side == Facing::East || side == Facing::West)
                                            : (side == Facing::North || side == Facing::South);
      if (!across) r.fail(at + "/side", p.road.northSouth ? "expected east or west" : "expected north or south");
      p.side = (side == Facing::East || side == Facing::North) ? 1.f : -1.f;
      p.from = r.number(r.member(v, at, "from"), at + "/from", -spec.extent, spec.extent);
      p.to = r.number(r.member(v, at, "to"), at + "/to", -spec.extent, spec.extent);
      // The longest car body used by Town::parking is 4.6 m, so a stretch that passes this check
      // has room for at least one car.
      if (p.to - p.from < 5.f) r.fail(at + "/to", "must be at least 5 m beyond from");
      // The default follows the position in the list, so inserting an entry changes the cars of
      // later entries that have no seed of their own.
      p.seed = static_cast<std::uint32_t>(i + 1);
      if (const json* s = r.optional(v, "seed")) p.seed = static_cast<std::uint32_t>(r.integer(*s, at + "/seed", 0, 4294967295ll));
      checkClearOfJunctions(r, spec, p.road, p.from, p.to, at);
      // Looks at crossings on the same road only. A car may begin or end exactly 6 m from the
      // crossing but no nearer.
      for (const CrossingSpec& c : spec.crossings)
        if (c.road.northSouth == p.road.northSouth && c.road.index == p.road.index && c.at > p.from - 6.f &&
            c.at < p.to + 6.f)
          r.fail(at, "must keep 6 m from the crossing at " + Reader::fmt(c.at));
      spec.parking.push_back(p);
    }
  }
  return spec;
}

// Reads the whole file before parsing and passes its name along, so that format errors name the
// file as well.
TownSpec loadTown(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw lw::ContentError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parseTown(ss.str(), file.string());
}

// ---------------------------------------------------------------- geometry

// A small, portable random sequence (splitmix64).
struct Rng {
  // The whole state is this one number. Unsigned arithmetic wraps by definition, so a given seed
  // repeats the same sequence of draws on every run.
  std::uint64_t s;
  explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Takes the top 24 bits and divides by 2^24, the most a float holds exactly. The result runs
  // from 0 to just below 1, so chance(0) is never true and chance(1) always is.
  float unit() { return static_cast<float>(next() >> 40) / 16777216.f; }
  float range(float a, float b) { return a + (b - a) * unit(); }
  // Gives 0 to n - 1; n must be positive, as it is the divisor of a remainder.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(float p) { return unit() < p; }
  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& a) {
    return a[static_cast<std::size_t>(below(static_cast<int>(N)))];
  }
};

// Palette.
const glm::vec3 kAsphalt{0.27f, 0.28f, 0.31f};
const glm::vec3 kMarking{0.95f, 0.95f, 0.9f};
const glm::vec3 kKerbStone{0.64f, 0.64f, 0.62f};
const glm::vec3 kPavement{0.76f, 0.74f, 0.7f};
const glm::vec3 kPlaza{0.74f, 0.71f, 0.66f};
const glm::vec3 kPath{0.86f, 0.78f, 0.6f};
const glm::vec3 kGlass{0.45f, 0.6f, 0.74f};
const glm::vec3 kDarkGlass{0.3f, 0.42f, 0.55f};
const glm::vec3 kFrame{0.95f, 0.95f, 0.93f};
const glm::vec3 kDoor{0.42f, 0.28f, 0.2f};
const glm::vec3 kTrunk{0.46f, 0.32f, 0.21f};
const glm::vec3 kMetal{0.3f, 0.32f, 0.35f};
const glm::vec3 kWood{0.66f, 0.45f, 0.26f};
const glm::vec3 kStone{0.8f, 0.78f, 0.74f};
const glm::vec3 kWater{0.36f, 0.62f, 0.86f};
const glm::vec3 kLampLight{1.f, 0.95f, 0.78f};
const std::array<glm::vec3, 8> kHouseWalls = {{{0.95f, 0.89f, 0.76f},
                                               {0.74f, 0.84f, 0.92f},
                                               {0.96f, 0.78f, 0.64f},
                                               {0.75f, 0.89f, 0.77f},
                                               {0.95f, 0.94f, 0.91f},
                                               {0.97f, 0.87f, 0.57f},
                                               {0.93f, 0.74f, 0.75f},
                                               {0.84f, 0.8f, 0.92f}}};
const std::array<glm::vec3, 4> kRoofs = {
    {{0.76f, 0.34f, 0.26f}, {0.36f, 0.38f, 0.44f}, {0.55f, 0.34f, 0.25f}, {0.36f, 0.45f, 0.6f}}};
const std::array<glm::vec3, 6> kAwnings = {{{0.86f, 0.24f, 0.22f},
                                            {0.18f, 0.5f, 0.76f},
                                            {0.2f, 0.62f, 0.42f},
                                            {0.95f, 0.62f, 0.15f},
                                            {0.55f, 0.32f, 0.7f},
                                            {0.92f, 0.4f, 0.56f}}};
const std::array<glm::vec3, 5> kTowerWalls = {
    {{0.84f, 0.85f, 0.88f}, {0.78f, 0.72f, 0.64f}, {0.66f, 0.74f, 0.84f}, {0.9f, 0.86f, 0.78f}, {0.62f, 0.66f, 0.7f}}};
const std::array<glm::vec3, 5> kLeaves = {
    {{0.3f, 0.58f, 0.26f}, {0.38f, 0.65f, 0.28f}, {0.25f, 0.5f, 0.3f}, {0.45f, 0.68f, 0.3f}, {0.33f, 0.55f, 0.22f}}};
const std::array<glm::vec3, 8> kCarPaints = {{{0.93f, 0.93f, 0.92f},
                                              {0.7f, 0.72f, 0.75f},
                                              {0.82f, 0.16f, 0.14f},
                                              {0.16f, 0.34f, 0.72f},
                                              {0.22f, 0.23f, 0.26f},
                                              {0.95f, 0.75f, 0.12f},
                                              {0.2f, 0.52f, 0.36f},
                                              {0.55f, 0.75f, 0.88f}}};
const std::array<glm::vec3, 4> kFlowers = {
    {{0.92f, 0.3f, 0.3f}, {0.98f, 0.82f, 0.25f}, {0.9f, 0.5f, 0.75f}, {0.62f, 0.45f, 0.85f}}};

glm::mat4 at(glm::vec3 p) { return glm::translate(glm::mat4(1.f), p); }
// Matrices apply from right to left: the mesh is scaled along its own axes, then turned about the
// vertical, then moved. Swapping the first two would skew turned boxes.
glm::mat4 placed(glm::vec3 p, float yawRad, glm::vec3 scale) {
  return glm::scale(glm::rotate(at(p), yawRad, kUp), scale);
}
// Building meshes face +Z, so north needs no turn and east, with value 1, turns by 90 degrees
// towards +X.
float yawOf(Facing f) { return static_cast<float>(static_cast<int>(f)) * kPi * 0.5f; }
// Factors above 1 brighten, and the clamp keeps channels that are already light within range.
glm::vec3 shade(glm::vec3 c, float k) { return glm::clamp(c * k, 0.f, 1.f); }

// Every triangle with its own vertices and face normal: the faceted look.
MeshData faceted(const MeshData& src) {
  MeshData out;
  for (std::size_t i = 0; i + 2 < src.indices.size(); i += 3) {
    const auto& a = src.vertices[src.indices[i]];
    const auto& b = src.vertices[src.indices[i + 1]];
    const auto& c = src.vertices[src.indices[i + 2]];
    glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    const float len = glm::length(n);
    // Triangles without area, such as those that can collapse at a sphere's poles, have no
    // direction to normalise and would bring in a division by zero.
    if (len < 1e-9f) continue;
    n /= len;
    // Taken before the three vertices are added, so it is the index of the first of them.
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.push_back({a.position, n, a.color});
    out.vertices.push_back({b.position, n, b.color});
    out.vertices.push_back({c.position, n, c.color});
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2});
  }
  return out;
}

// A flat shape facing `outward` from three points.
void triangle(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward, glm::vec3 color) {
  // Callers may pass the points in any order. The normal is computed from them and, if it points
  // away from `outward`, two corners are swapped so that winding and normal both agree with the
  // wanted side. Only the direction of `outward` counts, not its length.
  glm::vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  if (len < 1e-9f) return;
  n /= len;
  if (glm::dot(n, outward) < 0.f) {
    std::swap(b, c);
    n = -n;
  }
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  m.vertices.push_back({a, n, color});
  m.vertices.push_back({b, n, color});
  m.vertices.push_back({c, n, color});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// A cone along +Y, unit diameter and height, base closed, at the origin.
MeshData coneMesh(int segments) {
  // The base lies at y = 0, unlike the box and tube meshes, which are centred. placed() therefore
  // puts the foot of a cone, not its middle, at the given point.
  MeshData m;
  const glm::vec3 top{0.f, 1.f, 0.f};
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2.f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 p0{std::cos(a0) * 0.5f, 0.f, std::sin(a0) * 0.5f}, p1{std::cos(a1) * 0.5f, 0.f, std::sin(a1) * 0.5f};
    // The sum of two rim points leads from the axis through the middle of this face. It is level
    // while the face slopes, but only its sign against the normal is needed.
    triangle(m, p0, p1, top, p0 + p1, glm::vec3(1.f));
    triangle(m, glm::vec3(0.f), p0, p1, -kUp, glm::vec3(1.f));
  }
  return m;
}

// Twenty flat faces round the origin, unit diameter: a low-poly crown.
MeshData icosahedron() {
  // The golden ratio, about 1.618. The corners (0, ±1, ±g) and their two cyclic shifts form an
  // icosahedron whose edges are 2 long.
  const float g = (1.f + std::sqrt(5.f)) * 0.5f;
  std::vector<glm::vec3> v;
  for (float a : {-1.f, 1.f})
    for (float b : {-g, g}) v.insert(v.end(), {{0, a, b}, {a, b, 0}, {b, 0, a}});
  MeshData m;
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t j = i + 1; j < v.size(); ++j)
      for (std::size_t k = j + 1; k < v.size(); ++k) {
        // Tries each set of three corners and keeps those whose three distances all equal 2. The
        // next larger distance is about 3.24, so the tolerance cannot admit a wrong one, and the
        // twenty faces remain.
        auto edge = [&](std::size_t x, std::size_t y) { return std::abs(glm::distance(v[x], v[y]) - 2.f) < 1e-3f; };
        if (!edge(i, j) || !edge(j, k) || !edge(i, k)) continue;
        // The corners lie about 1.902 from the origin; this factor, about 0.263, brings them to a
        // radius of 0.5.
        const float r = 0.5f / glm::length(v[i]);
        triangle(m, v[i] * r, v[j] * r, v[k] * r, v[i] + v[j] + v[k], glm::vec3(1.f));
      }
  return m;
}

// The side of a cylinder without its caps, unit size along Y.
MeshData tube(int segments) {
  MeshData m;
  // Runs one past the last segment, so the first column is repeated to close the ring: tube(4) has
  // 5 columns and 10 vertices. Neighbouring faces share vertices and radial normals, which makes
  // the side shade as if round.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 n{std::cos(a), 0.f, std::sin(a)};
    m.vertices.push_back({n * 0.5f - glm::vec3(0, 0.5f, 0), n, glm::vec3(1.f)});
    m.vertices.push_back({n * 0.5f + glm::vec3(0, 0.5f, 0), n, glm::vec3(1.f)});
  }
  for (int i = 0; i < segments; ++i) {
    // Each column holds its bottom vertex at an even index and its top at the next one, so b + 2
    // and b + 3 belong to the following column.
    const auto b = static_cast<std::uint32_t>(2 * i);
    // Outward: the side's normal points away from the axis.
    m.indices.insert(m.indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
  }
  return m;
}

// Unit meshes shared by the props.
struct Units {
  // These are built at unit size so that the scale passed to placed() is the final size in metres.
  // Low segment counts matter, because each use copies the vertices into a merged mesh.
  MeshData box = lw::mesh::box(glm::vec3(1.f));
  MeshData cyl8 = lw::mesh::cylinder(1.f, 1.f, 8);
  MeshData cyl16 = lw::mesh::cylinder(1.f, 1.f, 16);
  MeshData trunk = tube(4);
  MeshData pole = tube(6);
  MeshData crown = icosahedron();
  MeshData ball = faceted(lw::mesh::sphere(1.f, 6, 4));
  MeshData cone = coneMesh(6);
  MeshData smallCone = coneMesh(5);
  // Parking looks parts up by the numeric value of lw::PartMesh, so the entries must stay in the
  // order of that enum. The second place holds a plain six-sided cylinder.
  std::array<MeshData, 5> carParts = {lw::partMesh(lw::PartMesh::Box), lw::mesh::cylinder(1.f, 1.f, 6),
                                      lw::partMesh(lw::PartMesh::Sphere), lw::partMesh(lw::PartMesh::Cabin),
                                      lw::partMesh(lw::PartMesh::CabinGlass)};
};

// `centre` is the middle of the box in all three directions; something standing on the ground
// needs half its height as y.
void boxAt(MeshData& m, const Units& u, glm::vec3 centre, glm::vec3 size, glm::vec3 color, float yaw = 0.f) {
  lw::mesh::append(m, u.box, placed(centre, yaw, size), color);
}

// A block with a top and four sides but no bottom, axis-aligned.
void slab(MeshData& m, glm::vec2 lo, glm::vec2 hi, float y0, float y1, glm::vec3 top, glm::vec3 side) {
  // Flat or inverted areas are dropped, so callers can pass a stretch that has shrunk to nothing.
  if (hi.x - lo.x < 1e-4f || hi.y - lo.y < 1e-4f) return;
  const glm::vec3 a{lo.x, y1, lo.y}, b{hi.x, y1, lo.y}, c{hi.x, y1, hi.y}, d{lo.x, y1, hi.y};
  lw::mesh::appendQuad(m, a, b, c, d, kUp, top);
  // Points downwards: added to a top corner it gives the corner below it at y0.
  const glm::vec3 dy{0.f, y0 - y1, 0.f};
  lw::mesh::appendQuad(m, a, b, b + dy, a + dy, {0, 0, -1}, side);
  lw::mesh::appendQuad(m, d, c, c + dy, d + dy, {0, 0, 1}, side);
  lw::mesh::appendQuad(m, a, d, d + dy, a + dy, {-1, 0, 0}, side);
  lw::mesh::appendQuad(m, b, c, c + dy, b + dy, {1, 0, 0}, side);
}

// `lo` and `hi` are (x, z) pairs, so their y component is a z in the world.
void groundQuad(MeshData& m, glm::vec2 lo, glm::vec2 hi, float y, glm::vec3 color) {
  lw::mesh::appendQuad(m, {lo.x, y, lo.y}, {hi.x, y, lo.y}, {hi.x, y, hi.y}, {lo.x, y, hi.y}, kUp, color);
}

// ---- buildings, in a local frame: footprint centred on the origin, front
// facing +Z, frontage along X.

// A rectangle on one wall of a w x d footprint: side 0 front (+Z), 1 right
// (+X), 2 back, 3 left. `u` runs along the wall from its middle.
void wallRect(MeshData& m, glm::vec2 footprint, int side, float u0, float u1, float v0, float v1, float lift,
              glm::vec3 color) {
  // All wall details go through this function, so they can be laid out once for any side.
  // `footprint` is (frontage, depth), and v0 and v1 are heights above the building's base.
  const float hw = footprint.x * 0.5f, hd = footprint.y * 0.5f;
  glm::vec3 n, c, along;
  switch (side) {
    case 0: n = {0, 0, 1}; c = {0, 0, hd}; along = {1, 0, 0}; break;
    case 1: n = {1, 0, 0}; c = {hw, 0, 0}; along = {0, 0, -1}; break;
    case 2: n = {0, 0, -1}; c = {0, 0, -hd}; along = {-1, 0, 0}; break;
    default: n = {-1, 0, 0}; c = {-hw, 0, 0}; along = {0, 0, 1}; break;
  }
  // Moves the rectangle off the wall by a few centimetres. Details stacked on one wall need
  // different lifts, the larger in front: window frames use 0.03 and the glass over them 0.05.
  c += n * lift;
  lw::mesh::appendQuad(m, c + along * u0 + kUp * v0, c + along * u1 + kUp * v0, c + along * u1 + kUp * v1,
                       c + along * u0 + kUp * v1, n, color);
}

// Sides 0 and 2 run along the frontage, sides 1 and 3 along the depth.
float wallLength(glm::vec2 footprint, int side) { return side % 2 == 0 ? footprint.x : footprint.y; }

void walls(MeshData& m, glm::vec2 fp, float y0, float y1, glm::vec3 color) {
  for (int s = 0; s < 4; ++s) {
    const float h = wallLength(fp, s) * 0.5f;
    wallRect(m, fp, s, -h, h, y0, y1, 0.f, color);
  }
}

// Windows with a pale frame round each, `per` metres apart along the wall.
void windowRow(MeshData& m, glm::vec2 fp, int side, float y, float w, float h, float per, glm::vec3 glass,
               float skipHalf = 0.f) {
  const float len = wallLength(fp, side);
  // Leaves about half a metre free at each end and places at least one window. A 12 m wall at 2.6
  // m spacing gives 11 / 2.6, cut to 4 windows, which are then spread 3 m apart.
  const int n = std::max(1, static_cast<int>((len - 1.f) / per));
  const float step = len / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float u = -len * 0.5f + step * (static_cast<float>(i) + 0.5f);
    // Leaves room for a door in the middle of the wall. The default of 0 drops no window, since a
    // distance is never below zero.
    if (std::abs(u) < skipHalf) continue;
    // The frame is one larger rectangle behind the glass, so the 0.1 m that shows on each side is
    // what reads as a border.
    wallRect(m, fp, side, u - w * 0.5f - 0.1f, u + w * 0.5f + 0.1f, y - 0.1f, y + h + 0.1f, 0.03f, kFrame);
    wallRect(m, fp, side, u - w * 0.5f, u + w * 0.5f, y, y + h, 0.05f, glass);
  }
}

void flatRoof(MeshData& m, const Units& u, glm::vec2 fp, float h, glm::vec3 roof, glm::vec3 rim) {
  groundQuad(m, -fp * 0.5f, fp * 0.5f, h, roof);
  const float t = 0.3f, rh = 0.45f;
  boxAt(m, u, {0, h + rh * 0.5f, fp.y * 0.5f - t * 0.5f}, {fp.x, rh, t}, rim);
  boxAt(m, u, {0, h + rh * 0.5f, -fp.y * 0.5f + t * 0.5f}, {fp.x, rh, t}, rim);
  // The side rims are shorter by both thicknesses, so they meet the front and back rims instead of
  // overlapping them at the corners.
  boxAt(m, u, {fp.x * 0.5f - t * 0.5f, h + rh * 0.5f, 0}, {t, rh, fp.y - 2.f * t}, rim);
  boxAt(m, u, {-fp.x * 0.5f + t * 0.5f, h + rh * 0.5f, 0}, {t, rh, fp.y - 2.f * t}, rim);
}

// Draws its choices from the block's shared generator. Adding, removing or reordering a draw here
// changes everything generated after this house in the same block.
void house(MeshData& m, const Units& u, glm::vec3 size, glm::vec3 wall, Rng& rng) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y, hw = size.x * 0.5f, hd = size.z * 0.5f;
  const glm::vec3 roof = rng.pick(kRoofs);
  walls(m, fp, 0.f, h, wall);
  // Gabled roof with its ridge along the frontage and eaves over the walls.
  const float rise = std::min(size.z * 0.36f, 3.4f), o = 0.4f, slope = rise / hd;
  // Continues the roof's slope 0.4 m past the wall. A depth of 8 gives a rise of 2.88 over 4 m, a
  // slope of 0.72, and eaves 0.288 below the wall top.
  const float eave = h - o * slope;
  for (float s : {-1.f, 1.f}) {
    const glm::vec3 a{-hw - o, eave, s * (hd + o)}, b{hw + o, eave, s * (hd + o)}, c{hw + o, h + rise, 0},
        d{-hw - o, h + rise, 0};
    // At right angles to the slope: the roof falls by `rise` over `hd`, so the normal has `hd`
    // upwards and `rise` outwards.
    lw::mesh::appendQuad(m, a, b, c, d, glm::normalize(glm::vec3(0, hd, s * rise)), roof);
    // Fills the triangle of end wall between the wall top and the ridge, which walls() does not
    // cover.
    triangle(m, {s * hw, h, -hd}, {s * hw, h, hd}, {s * hw, h + rise, 0}, {s, 0, 0}, wall);
  }
  // The underside of the eaves.
  lw::mesh::appendQuad(m, {-hw - o, eave, -hd - o}, {hw + o, eave, -hd - o}, {hw + o, eave, hd + o},
                       {-hw - o, eave, hd + o}, -kUp, shade(wall, 0.75f));
  if (rng.chance(0.6f)) {
    const float cx = rng.range(-hw * 0.5f, hw * 0.5f);
    // The chimney starts inside the roof at h + 0.1 * rise and ends 1 m above the ridge, so no gap
    // shows where it meets the sloping back of the roof.
    boxAt(m, u, {cx, h + rise * 0.55f + 0.5f, -hd * 0.45f}, {0.7f, rise * 0.9f + 1.f, 0.7f}, shade(roof, 0.8f));
  }
  // Door, a step and windows; two storeys when tall enough.
  const float doorU = rng.range(-hw * 0.4f, hw * 0.4f);
  const glm::vec3 door = rng.chance(0.5f) ? kDoor : shade(rng.pick(kAwnings), 0.8f);
  wallRect(m, fp, 0, doorU - 0.55f, doorU + 0.55f, 0.f, 2.1f, 0.04f, door);
  boxAt(m, u, {doorU, 0.08f, hd + 0.35f}, {1.6f, 0.16f, 0.7f}, kStone);
  // Generated houses are either 3.2 to 3.8 or 5.8 to 6.4 high, so this limit separates the two
  // sorts cleanly. Upper windows start at 0.95 + 2.8 = 3.75.
  const int storeys = h > 5.f ? 2 : 1;
  for (int f = 0; f < storeys; ++f) {
    const float y = 0.95f + 2.8f * static_cast<float>(f);
    for (int s = 0; s < 4; ++s) {
      // Used as a switch: zero or more on the ground floor of the front, where windows near the
      // door are left out, and negative everywhere else.
      const float skip = (s == 0 && f == 0) ? 0.f : -1.f;
      const float len = wallLength(fp, s);
      // A 10 m wall gets 10 / 3.2, cut to 3 windows, 3.33 m apart; a very short wall still gets
      // one.
      const int n = std::max(1, static_cast<int>(len / 3.2f));
      const float step = len / static_cast<float>(n);
      for (int i = 0; i < n; ++i) {
        const float wu = -len * 0.5f + step * (static_cast<float>(i) + 0.5f);
        if (skip >= 0.f && std::abs(wu - doorU) < 1.6f) continue;
        wallRect(m, fp, s, wu - 0.68f, wu + 0.68f, y - 0.1f, y + 1.3f, 0.03f, kFrame);
        wallRect(m, fp, s, wu - 0.56f, wu + 0.56f, y, y + 1.2f, 0.05f, kGlass);
      }
    }
  }
}

// A shop keeps its street front at fixed heights up to the sign, whatever its total height; extra
// height only adds upper windows and raises the roof.
void shop(MeshData& m, const Units& u, glm::vec3 size, glm::vec3 wall, Rng& rng) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y, hw = size.x * 0.5f, hd = size.z * 0.5f;
  const glm::vec3 accent = rng.pick(kAwnings);
  walls(m, fp, 0.f, h, wall);
  flatRoof(m, u, fp, h, shade(wall, 0.62f), shade(wall, 0.85f));
  // Shop window and door under a striped awning, a sign above.
  const float sw = hw - 0.6f;
  wallRect(m, fp, 0, -sw - 0.12f, sw + 0.12f, 0.35f, 3.05f, 0.03f, shade(accent, 0.6f));
  wallRect(m, fp, 0, -sw, sw, 0.45f, 2.95f, 0.05f, kGlass);
  const float du = rng.range(-sw * 0.5f, sw * 0.5f);
  // The door lies in the same plane range as the shop window and is drawn in front of it by its
  // larger lift, 0.08 against 0.05.
  wallRect(m, fp, 0, du - 0.7f, du + 0.7f, 0.f, 2.6f, 0.08f, kDarkGlass);
  // Aims at stripes about 1.1 m wide and then stretches them to fill the front exactly: for a 12 m
  // shop, 10.8 / 1.1 is cut to 9 stripes of 1.2 m.
  const int stripes = std::max(2, static_cast<int>(sw * 2.f / 1.1f));
  const float step = sw * 2.f / static_cast<float>(stripes);
  for (int i = 0; i < stripes; ++i) {
    const float x0 = -sw + step * static_cast<float>(i), x1 = x0 + step;
    const glm::vec3 c = i % 2 == 0 ? accent : kFrame;
    const glm::vec3 a{x0, 3.45f, hd}, b{x1, 3.45f, hd}, cc{x1, 3.f, hd + 1.3f}, d{x0, 3.f, hd + 1.3f};
    // The cloth drops 0.45 over a reach of 1.3, hence the normal (0, 1.3, 0.45). The next quad
    // hangs a 0.3 m strip of the same colour from its outer edge.
    lw::mesh::appendQuad(m, a, b, cc, d, glm::normalize(glm::vec3(0, 1.3f, 0.45f)), c);
    lw::mesh::appendQuad(m, d, cc, cc - glm::vec3(0, 0.3f, 0), d - glm::vec3(0, 0.3f, 0), {0, 0, 1}, c);
  }
  // One darker sheet 5 cm under the stripes, facing down, gives the awning an underside of its own
  // when seen from the street.
  lw::mesh::appendQuad(m, {-sw, 3.4f, hd}, {sw, 3.4f, hd}, {sw, 2.95f, hd + 1.3f}, {-sw, 2.95f, hd + 1.3f},
                       glm::normalize(glm::vec3(0, -1.3f, -0.45f)), shade(accent, 0.55f));
  // The sign ends 0.3 m under the roof and never above 4.6, which keeps it below the upper windows
  // starting at 5.
  const float signTop = std::min(h - 0.3f, 4.6f);
  wallRect(m, fp, 0, -sw * 0.8f, sw * 0.8f, 3.65f, signTop, 0.06f, shade(accent, 1.15f));
  wallRect(m, fp, 0, -sw * 0.5f, sw * 0.5f, 3.9f, signTop - 0.25f, 0.08f, kFrame);
  if (h > 6.f) {
    windowRow(m, fp, 0, 5.f, 1.2f, 1.3f, 2.6f, kGlass);
    windowRow(m, fp, 2, 5.f, 1.2f, 1.3f, 2.6f, kGlass);
  }
  windowRow(m, fp, 1, 1.2f, 1.1f, 1.3f, 3.5f, kGlass);
  windowRow(m, fp, 3, 1.2f, 1.1f, 1.3f, 3.5f, kGlass);
  if (rng.chance(0.5f)) boxAt(m, u, {rng.range(-hw * 0.5f, hw * 0.5f), h + 0.6f, -hd * 0.4f}, {1.6f, 1.2f, 1.4f}, kStone);
}

// The bands and the roof follow the given height, while the lobby keeps its fixed 3.2 m.
void tower(MeshData& m, const Units& u, glm::vec3 size, glm::vec3 wall, Rng& rng) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y, hw = size.x * 0.5f, hd = size.z * 0.5f;
  walls(m, fp, 0.f, h, wall);
  flatRoof(m, u, fp, h, shade(wall, 0.6f), shade(wall, 0.8f));
  // A glass lobby, then a band of windows round every floor.
  const glm::vec3 glass = rng.chance(0.5f) ? kGlass : kDarkGlass;
  wallRect(m, fp, 0, -hw * 0.6f, hw * 0.6f, 0.f, 3.2f, 0.04f, glass);
  boxAt(m, u, {0, 3.5f, hd + 1.f}, {hw * 1.3f, 0.25f, 2.f}, shade(wall, 0.7f));
  const float floor = 3.3f;
  // Bands start at 4.2, above the lobby, and repeat every 3.3 m while 0.4 m of wall remains above
  // them. A tower 28 high gets seven, the last starting at 24.
  for (float y = floor + 0.9f; y + 1.6f < h - 0.4f; y += floor)
    for (int s = 0; s < 4; ++s) {
      const float len = wallLength(fp, s) * 0.5f - 0.5f;
      wallRect(m, fp, s, -len, len, y, y + 1.55f, 0.04f, glass);
    }
  // Corner piers break the bands up.
  for (float sx : {-1.f, 1.f})
    for (float sz : {-1.f, 1.f})
      boxAt(m, u, {sx * (hw - 0.25f), h * 0.5f, sz * (hd - 0.25f)}, {0.7f, h, 0.7f}, shade(wall, 0.9f));
  // The plant room's size is capped by the tower's half width and half depth, so it also fits
  // narrow towers.
  boxAt(m, u, {rng.range(-hw * 0.3f, hw * 0.3f), h + 1.2f, rng.range(-hd * 0.3f, hd * 0.3f)},
        {std::min(5.f, hw), 2.4f, std::min(4.f, hd)}, shade(wall, 0.75f));
  if (rng.chance(0.6f)) boxAt(m, u, {hw * 0.5f, h + 0.7f, -hd * 0.5f}, {2.f, 1.4f, 2.f}, kStone);
}

// The sports hall beside a school: high windows and wide doors.
void hall(MeshData& m, const Units& u, glm::vec3 size, glm::vec3 wall) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y;
  walls(m, fp, 0.f, h, wall);
  flatRoof(m, u, fp, h, {0.5f, 0.5f, 0.52f}, kFrame);
  for (int s = 0; s < 4; ++s) {
    const float len = wallLength(fp, s) * 0.5f - 1.f;
    // Measured down from the roof so that the strip stays high at any height: a hall of 7 m has
    // its glass between 4.6 and 6.
    wallRect(m, fp, s, -len, len, h - 2.4f, h - 1.f, 0.04f, kGlass);
    wallRect(m, fp, s, -len - 0.3f, len + 0.3f, 0.f, 0.6f, 0.03f, shade(wall, 0.7f));
  }
  wallRect(m, fp, 0, -1.8f, 1.8f, 0.f, 3.f, 0.05f, {0.2f, 0.45f, 0.8f});
}

void school(MeshData& m, const Units& u, glm::vec3 size, glm::vec3 wall) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y, hd = size.z * 0.5f;
  walls(m, fp, 0.f, h, wall);
  flatRoof(m, u, fp, h, {0.5f, 0.5f, 0.52f}, kFrame);
  // White band under each row of windows, a porch and a sign over the door.
  for (int f = 0; f * 3.5f + 3.f < h; ++f) {
    // Storeys are 3.5 m apart. The generated school is 7.6 high and passes the loop's test for f =
    // 0 and 1, so it has two rows, at 1 and 4.5.
    const float y = 1.f + 3.5f * static_cast<float>(f);
    for (int s = 0; s < 4; ++s) {
      const float len = wallLength(fp, s) * 0.5f - 0.3f;
      wallRect(m, fp, s, -len, len, y - 0.35f, y - 0.1f, 0.03f, kFrame);
    }
    // On the entrance front the ground floor skips windows centred within 2.4 m: 1.6 for half the
    // door plus 0.8 for half a window.
    for (int s = 0; s < 4; ++s) windowRow(m, fp, s, y, 1.6f, 1.6f, 2.6f, kGlass, s == 0 && f == 0 ? 2.4f : 0.f);
  }
  wallRect(m, fp, 0, -1.6f, 1.6f, 0.f, 2.6f, 0.05f, kDarkGlass);
  boxAt(m, u, {0, 3.f, hd + 1.5f}, {5.f, 0.3f, 3.f}, kFrame);
  for (float s : {-1.f, 1.f}) boxAt(m, u, {s * 2.2f, 1.45f, hd + 2.8f}, {0.25f, 2.9f, 0.25f}, kFrame);
  boxAt(m, u, {0, h + 1.2f, hd - 0.4f}, {7.f, 1.6f, 0.3f}, {0.98f, 0.8f, 0.2f});
  // This blue panel begins where the yellow board's front face ends, at hd - 0.25, so it sits on
  // the board instead of inside it.
  boxAt(m, u, {0, h + 1.2f, hd - 0.2f}, {5.6f, 0.7f, 0.1f}, {0.16f, 0.35f, 0.7f});
}

// ---- props, in world space

void treeAt(MeshData& m, const Units& u, glm::vec3 base, float scale, Rng& rng, bool lowDetail = false) {
  // `base` is the foot of the trunk, which lets planters raise a tree by passing a higher y.
  // Colour, turn and shape come from the caller's generator, so each tree also shifts the draws
  // that follow it.
  const glm::vec3 leaf = shade(rng.pick(kLeaves), rng.range(0.92f, 1.08f));
  const float turn = rng.range(0.f, 2.f * kPi);
  if (rng.chance(0.3f)) {  // a fir
    // The trunk mesh is centred, so half its 1.2 m height is added. The cone starts at 0.9, below
    // the trunk's top, and hides the joint.
    lw::mesh::append(m, u.trunk, placed(base + glm::vec3(0, 0.6f * scale, 0), turn, glm::vec3(0.3f, 1.2f, 0.3f) * scale),
                     kTrunk);
    // Distant trees use a five-sided cone and only one of them instead of two, since there are
    // many of them in the merged mesh.
    const MeshData& c = lowDetail ? u.smallCone : u.cone;
    const glm::vec3 fir = shade(leaf, 0.8f);
    lw::mesh::append(m, c, placed(base + glm::vec3(0, 0.9f * scale, 0), turn, glm::vec3(2.8f, 3.2f, 2.8f) * scale), fir);
    if (!lowDetail)
      lw::mesh::append(m, c, placed(base + glm::vec3(0, 2.6f * scale, 0), turn + 0.4f, glm::vec3(2.f, 2.8f, 2.f) * scale),
                       shade(fir, 1.08f));
    return;
  }
  lw::mesh::append(m, u.trunk, placed(base + glm::vec3(0, 1.2f * scale, 0), turn, glm::vec3(0.34f, 2.4f, 0.34f) * scale),
                   kTrunk);
  // Multiplied on the right, so the crown is tilted before it is stretched. This varies its facets
  // while the overall size stays close to the scale given.
  const glm::mat4 tilt = glm::rotate(glm::mat4(1.f), rng.range(-0.4f, 0.4f), glm::vec3(1, 0, 0));
  lw::mesh::append(m, u.crown,
                   placed(base + glm::vec3(0, 3.2f * scale, 0), turn, glm::vec3(3.4f, 3.1f, 3.4f) * scale) * tilt, leaf);
  // In low detail the chance is not drawn at all, so changing a tree's detail level also changes
  // the random sequence after it.
  if (!lowDetail && rng.chance(0.4f))
    lw::mesh::append(m, u.crown,
                     placed(base + glm::vec3(0.4f * scale, 4.4f * scale, 0.2f * scale), turn + 0.7f,
                            glm::vec3(2.2f, 2.f, 2.2f) * scale),
                     shade(leaf, 1.1f));
}

// A bench with its back away from `facing`, and a bin beside it.
void benchAt(MeshData& m, const Units& u, glm::vec3 base, float yaw, bool bin) {
  // Seen in the bench's own frame the sitter looks along +Z and the back rest is at z = -0.22;
  // `yaw` turns that frame into the world.
  const glm::mat4 f = glm::rotate(at(base), yaw, kUp);
  auto part = [&](glm::vec3 p, glm::vec3 s, glm::vec3 c) { lw::mesh::append(m, u.box, f * placed(p, 0.f, s), c); };
  part({0, 0.45f, 0}, {1.7f, 0.08f, 0.46f}, kWood);
  part({0, 0.78f, -0.22f}, {1.7f, 0.36f, 0.06f}, kWood);
  for (float s : {-1.f, 1.f}) part({s * 0.7f, 0.22f, -0.02f}, {0.08f, 0.44f, 0.46f}, kMetal);
  if (bin) lw::mesh::append(m, u.cyl8, f * placed({1.4f, 0.4f, 0}, 0.f, {0.45f, 0.8f, 0.45f}), {0.22f, 0.42f, 0.3f});
}

// A street light whose arm reaches along `towardsRoad`; its lamp glows
// downwards.
void lampAt(MeshData& body, MeshData& glow, const Units& u, glm::vec3 base, glm::vec3 towardsRoad) {
  // The angle that turns local +Z onto the given direction, so the arm can be modelled along +Z.
  // The length of the direction does not matter.
  const float yaw = std::atan2(towardsRoad.x, towardsRoad.z);
  const glm::mat4 f = glm::rotate(at(base), yaw, kUp);
  lw::mesh::append(body, u.pole, f * placed({0, 2.9f, 0}, 0.f, {0.16f, 5.8f, 0.16f}), kMetal);
  lw::mesh::append(body, u.box, f * placed({0, 5.75f, 0.7f}, 0.f, {0.1f, 0.1f, 1.5f}), kMetal);
  lw::mesh::append(body, u.box, f * placed({0, 5.72f, 1.45f}, 0.f, {0.32f, 0.16f, 0.7f}), shade(kMetal, 0.8f));
  // The lamp head's underside is at 5.72 - 0.08 = 5.64, and the glowing face lies 5 mm below it.
  // It goes into a mesh of its own because that mesh gets an emissive material.
  const glm::vec3 c = glm::vec3(f * glm::vec4(0, 5.635f, 1.45f, 1.f));
  // The last component is 0, so these offsets are turned but not moved. Added to and taken from
  // the centre they give the corners of a 0.24 by 0.56 m rectangle.
  const glm::vec3 a = glm::vec3(f * glm::vec4(0.12f, 0.f, 0.28f, 0.f)), b = glm::vec3(f * glm::vec4(-0.12f, 0.f, 0.28f, 0.f));
  lw::mesh::appendQuad(glow, c - a, c - b, c + a, c + b, -kUp, kLampLight);
}

// What buildTown needs to make one collider. The size is already swapped for buildings facing east
// or west, so the box needs no turn of its own.
struct Solid {
  std::string name;
  glm::vec3 base;  // centre of the footprint on the ground
  glm::vec3 size;  // world-aligned
};

// Geometry is gathered by the material and shadow setting it needs, not by place. Each of these
// becomes one scene object, which keeps the number of objects small however large the town is.
struct Meshes {
  MeshData ground, asphalt, markings, pavement, yards, buildings, trees, lamps, glow, beacons, furniture, cars;
};

// Generates the geometry from a spec without touching the scene. It keeps a reference to the spec
// and pointers to its blocks, so the spec must outlive it and stay unchanged.
class Town {
 public:
  explicit Town(const TownSpec& s) : spec_(s) {}

  // Meant to run once: each step appends to the meshes, so a second call would double the town.
  // Blocks are built in file order, which also fixes the order of the solids and so the numbers in
  // their object names.
  void build() {
    ground();
    roads();
    pavements();
    crossings();
    for (const BlockSpec& b : spec_.blocks) block(b);
    parking();
    outskirts();
  }

  // Returned for writing so that buildTown can move the meshes out instead of copying them.
  Meshes& meshes() { return m_; }
  const std::vector<Solid>& solids() const { return solids_; }

  // Each centre line runs from one town edge to the other with a point at every junction. An
  // extent of 150 and cross roads at -40 and 40 give points at -150, -40, 40 and 150.
  TownLayout layout() const {
    TownLayout out;
    const float e = spec_.extent;
    for (const Line& l : spec_.ns) {
      TownRoad r{l.name, {{l.at, 0.f, -e}}, spec_.width};
      for (const Line& c : spec_.ew) r.centreline.push_back({l.at, 0.f, c.at});
      r.centreline.push_back({l.at, 0.f, e});
      out.roads.push_back(std::move(r));
    }
    for (const Line& l : spec_.ew) {
      TownRoad r{l.name, {{-e, 0.f, l.at}}, spec_.width};
      for (const Line& c : spec_.ns) r.centreline.push_back({c.at, 0.f, l.at});
      r.centreline.push_back({e, 0.f, l.at});
      out.roads.push_back(std::move(r));
    }
    // Junctions are listed row by row: the one of north-south road i and east-west road j has
    // index j * ns.size() + i.
    for (const Line& z : spec_.ew)
      for (const Line& x : spec_.ns) out.junctions.push_back({x.at, 0.f, z.at});
    // A quarter of the width is the middle of a lane on a road with one lane each way: 2 m from
    // the centre line for a width of 8.
    out.laneOffset = spec_.width * 0.25f;
    out.halfExtent = glm::vec2(spec_.groundSize * 0.5f);
    return out;
  }

 private:
  // Positions along one axis where cells begin and end: the town's edge and
  // the road lines.
  std::vector<float> cellEdges(const std::vector<Line>& lines) const {
    // N roads give N + 2 edges and N + 1 stretches, the first and last lying outside the outermost
    // roads. An index into these stretches is therefore one more than the block index.
    std::vector<float> v{-spec_.extent};
    for (const Line& l : lines) v.push_back(l.at);
    v.push_back(spec_.extent);
    return v;
  }
  // Returns null for a cell the file does not mention; such a cell keeps its roads, pavements and
  // plain grass.
  const BlockSpec* blockAt(int col, int row) const {
    for (const BlockSpec& b : spec_.blocks)
      if (b.col == col && b.row == row) return &b;
    return nullptr;
  }
  glm::vec3 blockGrass(const BlockSpec& b) const {
    // A separate generator, derived from the block's seed, so that tinting the grass uses up none
    // of the draws that shape the block's buildings.
    Rng rng(b.seed ^ 0xA5A5u);
    glm::vec3 c = spec_.grass * glm::vec3(rng.range(0.95f, 1.05f), rng.range(0.96f, 1.04f), rng.range(0.94f, 1.06f));
    if (b.kind == Kind::Park) c *= glm::vec3(0.9f, 1.05f, 0.85f);
    return glm::clamp(c, 0.f, 1.f);
  }

  // Grass everywhere the roads and pavements are not, so nothing overlaps.
  void ground() {
    // The drawn grass reaches at least 700 m from the centre in each direction, well past the
    // collider on a small ground.
    const float strip = spec_.strip(), e = spec_.extent, g = std::max(kHorizon, spec_.groundSize);
    auto edges = [&](const std::vector<Line>& lines) {
      // Cuts each axis at the horizon, at the town's edge and at both sides of every road strip.
      // Each resulting rectangle is then wholly road or wholly grass, and testing its midpoint is
      // enough.
      std::vector<float> v{-g, -e, e, g};
      for (const Line& l : lines) v.insert(v.end(), {l.at - strip, l.at + strip});
      std::sort(v.begin(), v.end());
      // Equal cuts would make rectangles without width.
      v.erase(std::unique(v.begin(), v.end()), v.end());
      return v;
    };
    const std::vector<float> xs = edges(spec_.ns), zs = edges(spec_.ew);
    const glm::vec3 outer = shade(spec_.grass, 0.96f);
    for (std::size_t i = 0; i + 1 < xs.size(); ++i)
      for (std::size_t j = 0; j + 1 < zs.size(); ++j) {
        const float mx = (xs[i] + xs[i + 1]) * 0.5f, mz = (zs[j] + zs[j + 1]) * 0.5f;
        // Roads stop at the town's edge, so beyond it the strips in line with them are grass
        // again.
        const bool inside = std::abs(mx) < e && std::abs(mz) < e;
        bool road = false;
        for (const Line& l : spec_.ns) road |= inside && std::abs(mx - l.at) < strip;
        for (const Line& l : spec_.ew) road |= inside && std::abs(mz - l.at) < strip;
        if (road) continue;
        glm::vec3 c = outer;
        const int col = cellIndex(spec_.ns, mx), row = cellIndex(spec_.ew, mz);
        // Only land between the outer roads can belong to a block; the rest keeps the slightly
        // darker outer colour.
        if (const BlockSpec* b = col >= 0 && row >= 0 ? blockAt(col, row) : nullptr) c = blockGrass(*b);
        groundQuad(m_.ground, {xs[i], zs[j]}, {xs[i + 1], zs[j + 1]}, 0.f, c);
      }
  }
  // The block column (or row) a coordinate falls in, or -1 outside the grid.
  static int cellIndex(const std::vector<Line>& lines, float v) {
    // Both comparisons are strict, so a point exactly on a road's centre line belongs to no cell.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (v > lines[i].at && v < lines[i + 1].at) return static_cast<int>(i);
    return -1;
  }

  // A point on a road: `s` along it, `lateral` to the right of its direction
  // of travel (+Z for north-south roads, +X for east-west ones).
  static glm::vec3 onRoad(bool northSouth, float line, float s, float lateral, float y = 0.f) {
    // The sign differs between the directions because +X is to the right of +Z, but -Z is to the
    // right of +X. On an east-west road at z = 40, lateral 2 gives z = 38.
    return northSouth ? glm::vec3(line + lateral, y, s) : glm::vec3(s, y, line - lateral);
  }
  static glm::vec3 roadDir(bool northSouth) { return northSouth ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0); }

  void rect(MeshData& m, bool ns, float line, float s0, float s1, float l0, float l1, float y, glm::vec3 c) {
    // On east-west roads the lateral sign is flipped, so the corners can come out in reverse; the
    // minimum and maximum put them back in the order groundQuad uses.
    const glm::vec3 a = onRoad(ns, line, s0, l0, y), b = onRoad(ns, line, s1, l1, y);
    groundQuad(m, glm::min(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)), glm::max(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)),
               y, c);
  }

  // `reach` is measured from the middle of the crossing along the road, and `index` counts in the
  // list chosen by `ns`.
  bool crossingAt(bool ns, int index, float s, float reach) const {
    for (const CrossingSpec& c : spec_.crossings)
      if (c.road.northSouth == ns && c.road.index == index && std::abs(c.at - s) < reach) return true;
    return false;
  }

  // Asphalt between the junction squares, then the squares; lines stop at
  // the mouths of the junctions.
  void roads() {
    const float hw = spec_.halfRoad(), strip = spec_.strip(), lineW = 0.15f, lift = lw::mesh::kMarkingLift;
    // Middle of the edge line, 0.3 m in from the kerb: with a half width of 4 this is 4 - 0.3 -
    // 0.075 = 3.625.
    const float edge = hw - 0.3f - lineW * 0.5f;
    for (int dir = 0; dir < 2; ++dir) {
      const bool ns = dir == 0;
      const auto& lines = ns ? spec_.ns : spec_.ew;
      const auto& across = ns ? spec_.ew : spec_.ns;
      const std::vector<float> stops = cellEdges(across);
      for (std::size_t li = 0; li < lines.size(); ++li) {
        const float line = lines[li].at;
        for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
          // The first stretch begins and the last one ends at the town's edge, where there is no
          // junction to make room for.
          const bool j0 = k > 0, j1 = k + 2 < stops.size();  // ends at a junction
          // Asphalt stops at the border of the junction square, half a road from the crossing
          // line. The squares are added once at the end, so they are not drawn by both roads.
          const float a0 = stops[k] + (j0 ? hw : 0.f), a1 = stops[k + 1] - (j1 ? hw : 0.f);
          rect(m_.asphalt, ns, line, a0, a1, -hw, hw, 0.f, kAsphalt);
          // Markings stop further out than the asphalt, level with the outer edge of the crossing
          // road's pavement, which keeps the mouth of the junction clear.
          const float s0 = stops[k] + (j0 ? strip : 0.f), s1 = stops[k + 1] - (j1 ? strip : 0.f);
          // Edge lines, broken at crossings.
          std::vector<float> cuts;
          for (const CrossingSpec& c : spec_.crossings)
            if (c.road.northSouth == ns && c.road.index == static_cast<int>(li) && c.at > s0 && c.at < s1)
              cuts.push_back(c.at);
          // Each cut splits the last run only, so the cuts must come in ascending order.
          std::sort(cuts.begin(), cuts.end());
          std::vector<std::pair<float, float>> runs{{s0, s1}};
          for (float c : cuts) {
            const float end = runs.back().second;
            // A crossing at 20 in a stretch from 0 to 40 gives the runs 0 to 18.2 and 21.8 to 40.
            // Crossings close together may leave a run of negative length, which lineStrip drops.
            runs.back().second = c - 1.8f;
            runs.push_back({c + 1.8f, end});
          }
          for (const auto& [r0, r1] : runs)
            for (float side : {-1.f, 1.f}) lineStrip(ns, line, r0, r1, side * edge, lineW, lift);
          // Centre line: solid on the approaches, dashed between them.
          const float solid = 9.f;
          float d0 = s0, d1 = s1;
          if (j0) {
            lineStrip(ns, line, s0, s0 + solid, 0.f, lineW, lift);
            // The dashes begin 1.5 m after the 9 m solid line, that is 10.5 m from the start of
            // the markings. On a stretch without a junction they begin at its end.
            d0 = s0 + solid + 1.5f;
            // At the low end of a stretch the arriving traffic travels against the road's
            // direction, hence lane -1; at the high end it is +1.
            stopLine(ns, line, s0 + 0.5f, -1.f);
          }
          if (j1) {
            lineStrip(ns, line, s1 - solid, s1, 0.f, lineW, lift);
            d1 = s1 - solid - 1.5f;
            stopLine(ns, line, s1 - 0.5f, 1.f);
          }
          // Dashes are 3 m long with 3 m between them, and a dash is drawn only if it fits whole;
          // the small allowance keeps rounding from losing the last one. Dashes centred within 4 m
          // of a crossing are left out.
          for (float t = d0; t + 3.f <= d1 + 1e-3f; t += 6.f)
            if (!crossingAt(ns, static_cast<int>(li), t + 1.5f, 4.f)) lineStrip(ns, line, t, t + 3.f, 0.f, lineW, lift);
        }
      }
    }
    for (const Line& z : spec_.ew)
      for (const Line& x : spec_.ns) groundQuad(m_.asphalt, {x.at - hw, z.at - hw}, {x.at + hw, z.at + hw}, 0.f, kAsphalt);
  }

  void lineStrip(bool ns, float line, float s0, float s1, float lateral, float width, float y) {
    // Also catches runs whose end lies before their start, see the cuts in roads().
    if (s1 - s0 < 0.05f) return;
    rect(m_.markings, ns, line, s0, s1, lateral - width * 0.5f, lateral + width * 0.5f, y, kMarking);
  }
  // Across the lane that arrives at a junction: `lane` is +1 for traffic
  // travelling the road's way, -1 for the other.
  void stopLine(bool ns, float line, float s, float lane) {
    const float hw = spec_.halfRoad();
    // Covers only the half of the road to the right of travel, from 0.1 beside the centre to 0.3
    // short of the kerb. For the opposite direction both limits change sign.
    const float l0 = lane > 0.f ? 0.1f : -hw + 0.3f, l1 = lane > 0.f ? hw - 0.3f : -0.1f;
    rect(m_.markings, ns, line, s - 0.2f, s + 0.2f, l0, l1, lw::mesh::kMarkingLift, kMarking);
  }

  // One pavement along one side of a stretch of road: `side` is the way from
  // the road to it along X or Z (+1 or -1), `corner0/1` when an end turns
  // round a junction's corner.
  struct Walk {
    bool ns;
    // Index of the road this walk runs along, used to find that road's crossings.
    int lineIndex;
    float line, side, s0, s1;
    bool corner0, corner1;
    // Null along the outer land and next to cells the file does not mention. Otherwise it points
    // into the spec's block list.
    const BlockSpec* block;
  };

  // Goes through all cells between roads and edges, including the outer ones, and lays a pavement
  // along each side that borders a road. Each stretch is also recorded as a Walk, from which
  // lamps, trees and benches are placed afterwards.
  void pavements() {
    const float hw = spec_.halfRoad(), pav = spec_.pavement, kw = kKerbWidth, kh = kKerbHeight;
    const std::vector<float> xe = cellEdges(spec_.ns), ze = cellEdges(spec_.ew);
    for (std::size_t i = 0; i + 1 < xe.size(); ++i)
      for (std::size_t j = 0; j + 1 < ze.size(); ++j) {
        const float a = xe[i], b = xe[i + 1], c = ze[j], d = ze[j + 1];
        // Whether a road runs along the left, right, bottom or top of this cell. The sides on the
        // town's edge have none and get no pavement.
        const bool L = i > 0, R = i + 2 < xe.size(), B = j > 0, T = j + 2 < ze.size();
        // Only a cell with roads on all four sides can be a block. The indices drop by one because
        // the first edge is the town's edge, not a road.
        const BlockSpec* blk = (L && R && B && T) ? blockAt(static_cast<int>(i) - 1, static_cast<int>(j) - 1) : nullptr;
        // North-south pavements run the full length, round the corners.
        const float z0 = B ? c + hw : c, z1 = T ? d - hw : d;
        if (L) {
          slab(m_.pavement, {a + hw, z0}, {a + hw + kw, z1}, 0.f, kh, kKerbStone, kKerbStone);
          walkSlabs(a + hw + kw, a + hw + pav, z0, z1, B, T);
          walks_.push_back({true, static_cast<int>(i) - 1, a, 1.f, z0, z1, B, T, blk});
        }
        if (R) {
          slab(m_.pavement, {b - hw - kw, z0}, {b - hw, z1}, 0.f, kh, kKerbStone, kKerbStone);
          walkSlabs(b - hw - pav, b - hw - kw, z0, z1, B, T);
          walks_.push_back({true, static_cast<int>(i), b, -1.f, z0, z1, B, T, blk});
        }
        // East-west pavements begin where the north-south ones end, so the corner squares are laid
        // only once.
        const float x0 = L ? a + hw + pav : a, x1 = R ? b - hw - pav : b;
        if (B) {
          slab(m_.pavement, {x0, c + hw}, {x1, c + hw + kw}, 0.f, kh, kKerbStone, kKerbStone);
          slab(m_.pavement, {x0, c + hw + kw}, {x1, c + hw + pav}, 0.f, kh, kPavement, kPavement);
          // These walks stop short of the corner squares, so neither of their ends turns a corner.
          walks_.push_back({false, static_cast<int>(j) - 1, c, 1.f, x0, x1, false, false, blk});
        }
        if (T) {
          slab(m_.pavement, {x0, d - hw - kw}, {x1, d - hw}, 0.f, kh, kKerbStone, kKerbStone);
          slab(m_.pavement, {x0, d - hw - pav}, {x1, d - hw - kw}, 0.f, kh, kPavement, kPavement);
          walks_.push_back({false, static_cast<int>(j), d, -1.f, x0, x1, false, false, blk});
        }
      }
    for (const Walk& w : walks_) streetFurniture(w);
  }
  // The pavement part of a north-south walk, with kerb stones at the corners.
  void walkSlabs(float x0, float x1, float z0, float z1, bool corner0, bool corner1) {
    // Where the walk meets a junction its end faces the crossing road, so a kerb strip is laid
    // across it and the paving is shortened by that width. An end at the town's edge has no kerb.
    const float kw = kKerbWidth, kh = kKerbHeight;
    const float p0 = corner0 ? z0 + kw : z0, p1 = corner1 ? z1 - kw : z1;
    if (corner0) slab(m_.pavement, {x0, z0}, {x1, p0}, 0.f, kh, kKerbStone, kKerbStone);
    if (corner1) slab(m_.pavement, {x0, p1}, {x1, z1}, 0.f, kh, kKerbStone, kKerbStone);
    slab(m_.pavement, {x0, p0}, {x1, p1}, 0.f, kh, kPavement, kPavement);
  }

  // Lamps near the kerb, trees in the verge and benches by the busier blocks.
  void streetFurniture(const Walk& w) {
    // Places everything along one walk by distance `s` along the road and offset from its centre
    // line, so the same code serves both directions and both sides.
    const float hw = spec_.halfRoad(), pav = spec_.pavement, strip = spec_.strip();
    // Lateral offsets measured from the road centre line, towards the walk.
    const float sideSign = w.ns ? w.side : -w.side;  // onRoad's lateral points +X or -Z
    auto point = [&](float s, float off, float y) { return onRoad(w.ns, w.line, s, sideSign * off, y); };
    const glm::vec3 towardsRoad = w.ns ? glm::vec3(-w.side, 0, 0) : glm::vec3(0, 0, -w.side);
    // Keeps things 1 m from the ends, and clear of the corner square as well where the walk turns:
    // 3.5 m with a pavement of 2.5.
    const float from = w.s0 + (w.corner0 ? pav + 1.f : 1.f), to = w.s1 - (w.corner1 ? pav + 1.f : 1.f);
    const float len = to - from;
    if (len < 4.f) return;
    // A walk beside houses, or beside no block at all, gets no bench.
    const bool busy = w.block && w.block->kind != Kind::Houses;
    const int lineIdx = w.lineIndex;
    auto nearCrossing = [&](float s, float reach) { return lineIdx >= 0 && crossingAt(w.ns, lineIdx, s, reach); };
    // Lamps: staggered between the two sides of a road.
    const float spacing = spec_.lightSpacing;
    const int lamps = std::max(1, static_cast<int>(len / spacing));
    const float step = len / static_cast<float>(lamps);
    // One side puts its lamps a quarter into each step and the other three quarters in: with a
    // step of 24 m that is at 6 and 18, so lamps on opposite sides alternate.
    const float phase = w.side > 0.f ? 0.25f : 0.75f;
    std::vector<float> lampAtS;
    for (int i = 0; i < lamps; ++i) {
      const float s = from + step * (static_cast<float>(i) + phase);
      // Leaves the space to the crossing's own beacons. Skipped lamps are not recorded, so the
      // bench position below uses only lamps that exist.
      if (nearCrossing(s, 3.f)) continue;
      lampAt(m_.lamps, m_.glow, units_, point(s, hw + 0.5f, kKerbHeight), towardsRoad);
      lampAtS.push_back(s);
    }
    // Trees in the verge, a little irregular.
    Rng rng(static_cast<std::uint64_t>(std::abs(w.line * 131.f + w.s0 * 7.f + w.side * 3.f)) + (w.ns ? 17u : 29u));
    const bool park = w.block && w.block->kind == Kind::Park;
    const float mid = (w.s0 + w.s1) * 0.5f;
    // The step varies by 15 percent either way. It stays positive because the reader requires a
    // tree spacing of at least 5, so the loop always ends.
    for (float s = from + rng.range(1.f, spec_.treeSpacing * 0.5f); s < to; s += spec_.treeSpacing * rng.range(0.85f, 1.15f)) {
      if (park && std::abs(s - mid) < 3.5f) continue;  // the park's path
      // Leaves out about one tree in eight, so the row does not look planted by ruler.
      if (rng.chance(0.12f)) continue;
      treeAt(m_.trees, units_, point(s, strip + 1.7f, 0.f), rng.range(0.85f, 1.1f), rng);
    }
    // A bench (and bin) midway between two lamps.
    if (busy && len > 20.f) {
      float s = mid;
      // Half a step past the middle lamp is midway to the next one. With a single lamp the bench
      // stands 4 m beyond it, and with none it stays in the middle of the walk.
      if (!lampAtS.empty()) s = lampAtS[lampAtS.size() / 2] + (lampAtS.size() > 1 ? step * 0.5f : 4.f);
      // The shift may carry the bench past the usable end; it then moves to the beginning of the
      // walk.
      if (s > to - 2.f) s = from + 3.f;
      if (!nearCrossing(s, 4.f)) {
        const float yaw = std::atan2(towardsRoad.x, towardsRoad.z);
        benchAt(m_.furniture, units_, point(s, hw + pav - 0.55f, kKerbHeight), yaw, true);
      }
    }
  }

  // Zebra stripes with a lit beacon on each pavement.
  void crossings() {
    const float hw = spec_.halfRoad();
    for (const CrossingSpec& c : spec_.crossings) {
      const bool ns = c.road.northSouth;
      const float line = (ns ? spec_.ns : spec_.ew)[static_cast<std::size_t>(c.road.index)].at;
      // The stripes stop 0.4 m short of the kerb on each side.
      lw::mesh::append(m_.markings, lw::mesh::zebraCrossing(onRoad(ns, line, c.at, 0.f), roadDir(ns), spec_.width - 0.8f));
      for (float side : {-1.f, 1.f}) {
        // `side` is used both along and across the road, so the two beacons stand at diagonally
        // opposite corners of the crossing.
        const glm::vec3 p = onRoad(ns, line, c.at + side * 2.2f, side * (hw + 0.45f), kKerbHeight);
        // Four sections of 0.6 m, alternately dark and light, make a post 2.4 high; the ball
        // centred at 2.6 rests on its top.
        for (int k = 0; k < 4; ++k)
          lw::mesh::append(m_.furniture, units_.pole,
                           placed(p + glm::vec3(0, 0.3f + 0.6f * static_cast<float>(k), 0), 0.f, {0.12f, 0.6f, 0.12f}),
                           k % 2 == 0 ? glm::vec3(0.12f) : glm::vec3(0.95f));
        lw::mesh::append(m_.beacons, units_.ball, placed(p + glm::vec3(0, 2.6f, 0), 0.f, glm::vec3(0.42f)),
                         {1.f, 0.65f, 0.15f});
      }
    }
  }

  // ---- blocks

  struct BlockFrame {
    // A block's position and size in world x and z. `half` reaches to the road centre lines,
    // `room` only to the building lines, and item positions are relative to `centre`.
    glm::vec2 centre, half, room;  // room: half extents inside the building lines
  };
  BlockFrame frame(const BlockSpec& b) const {
    // Blocks between roads at 0 and 80, with a setback of 10, have centre 40, half 40 and room 30.
    // The reader's minimum gap between roads guarantees a room of at least 6.
    const glm::vec2 lo{spec_.ns[static_cast<std::size_t>(b.col)].at, spec_.ew[static_cast<std::size_t>(b.row)].at};
    const glm::vec2 hi{spec_.ns[static_cast<std::size_t>(b.col) + 1].at, spec_.ew[static_cast<std::size_t>(b.row) + 1].at};
    const glm::vec2 half = (hi - lo) * 0.5f;
    return {(lo + hi) * 0.5f, half, half - spec_.setback()};
  }

  void addBuilding(const BlockFrame& f, ItemType type, glm::vec2 local, glm::vec3 size, Facing facing,
                   std::optional<glm::vec3> color, Rng& rng) {
    // The building is modelled round the origin facing north, then turned and moved in one step.
    // This keeps the shape functions free of positions and directions.
    MeshData tmp;
    std::string name;
    switch (type) {
      case ItemType::House:
        // The argument of value_or is evaluated even when a colour is given, so a colour in the
        // file does not change the random draws that follow.
        house(tmp, units_, size, color.value_or(rng.pick(kHouseWalls)), rng);
        name = "House";
        break;
      case ItemType::Shop:
        shop(tmp, units_, size, color.value_or(rng.pick(kHouseWalls)), rng);
        name = "Shop";
        break;
      case ItemType::Tower:
        tower(tmp, units_, size, color.value_or(rng.pick(kTowerWalls)), rng);
        name = "Tower";
        break;
      case ItemType::Hall:
        hall(tmp, units_, size, color.value_or(glm::vec3(0.86f, 0.62f, 0.45f)));
        // The hall carries the same name as the school it belongs to, so both appear as "School"
        // among the collider objects.
        name = "School";
        break;
      default:
        school(tmp, units_, size, color.value_or(glm::vec3(0.8f, 0.45f, 0.34f)));
        name = "School";
        break;
    }
    const glm::vec3 base{f.centre.x + local.x, 0.f, f.centre.y + local.y};
    lw::mesh::append(m_.buildings, tmp, placed(base, yawOf(facing), glm::vec3(1.f)));
    // The collider covers the footprint up to the wall height. Gabled roofs, awnings, steps and
    // porches reach outside it and have no collider.
    const glm::vec2 h = footprintHalf(size, facing);
    solids_.push_back({name, base, {h.x * 2.f, size.y, h.y * 2.f}});
  }

  void addItem(const BlockFrame& f, const Item& it, Rng& rng) {
    // Item positions count from the block's centre, and the second coordinate is a z.
    const glm::vec3 p{f.centre.x + it.at.x, 0.f, f.centre.y + it.at.y};
    switch (it.type) {
      case ItemType::Tree:
        treeAt(m_.trees, units_, p, rng.range(0.9f, 1.15f), rng);
        break;
      case ItemType::Bench:
        benchAt(m_.furniture, units_, p, yawOf(it.facing), false);
        break;
      case ItemType::Fountain:
        fountain(p);
        break;
      default:
        addBuilding(f, it.type, it.at, it.size, it.facing, it.color, rng);
        break;
    }
  }

  void block(const BlockSpec& b) {
    const BlockFrame f = frame(b);
    // Each block has its own generator, so editing one block leaves the others as they were.
    Rng rng(b.seed);
    // A given item list replaces the generator completely. Only parks and tower blocks still get
    // their paved area, laid over the whole room inside the building lines.
    if (b.hasItems) {
      if (b.kind == Kind::Park || b.kind == Kind::Tower)
        groundQuad(m_.yards, f.centre - f.room, f.centre + f.room, kYardLift, b.kind == Kind::Park ? kPath : kPlaza);
      for (const Item& it : b.items) addItem(f, it, rng);
      return;
    }
    switch (b.kind) {
      case Kind::Houses: houses(f, rng); break;
      case Kind::Shops: shops(f, rng); break;
      case Kind::Tower: towers(f, rng); break;
      case Kind::School: schoolBlock(f, b.corner, rng); break;
      case Kind::Park: park(f, rng); break;
    }
  }

  // Buildings side by side along each street front of the block, facing out.
  // North and south rows take the full width, east and west ones the middle.
  template <class Size>
  void rows(const BlockFrame& f, ItemType type, Rng& rng, float maxDepth, float gapLo, float gapHi, Size size) {
    // Fills the four sides in turn. `maxDepth` limits the depth of a building and also decides how
    // far the east and west rows stay away from the corners.
    const glm::vec2 r = f.room;
    for (int side = 0; side < 4; ++side) {
      const bool northSouth = side == 0 || side == 2;  // rows facing north or south
      const Facing facing = side == 0 ? Facing::North : side == 1 ? Facing::East : side == 2 ? Facing::South : Facing::West;
      // East and west rows leave out the depth of the corner buildings plus 2 m. With a room of 30
      // and a depth of 10, the north row may use -30 to 30 and the east row -18 to 18.
      const float span0 = northSouth ? -r.x : -r.y + maxDepth + 2.f, span1 = northSouth ? r.x : r.y - maxDepth - 2.f;
      float cur = span0 + rng.range(0.f, 1.5f);
      while (span1 - cur > 6.f) {
        glm::vec3 s = size(rng);
        s.z = std::min(s.z, maxDepth);
        // The last building is narrowed to the space that is left; the loop only starts one when
        // more than 6 m remain.
        if (cur + s.x > span1) s.x = span1 - cur;
        if (s.x < 6.f) break;
        const float u = cur + s.x * 0.5f;
        // Distance from the block's centre to the building's centre, chosen so that the fronts
        // line up on the building line however deep each building is: room 30 and depth 8 give 26.
        const float front = (northSouth ? r.y : r.x) - s.z * 0.5f;
        // Each side turns the point (u, front) by a further quarter, in the same direction as
        // yawOf, so position and facing stay in step.
        glm::vec2 local = side == 0 ? glm::vec2(u, front) : side == 1 ? glm::vec2(front, -u)
                        : side == 2 ? glm::vec2(-u, -front) : glm::vec2(-front, u);
        addBuilding(f, type, local, s, facing, std::nullopt, rng);
        cur += s.x + rng.range(gapLo, gapHi);
      }
    }
  }

  void houses(const BlockFrame& f, Rng& rng) {
    rows(f, ItemType::House, rng, 10.f, 2.5f, 5.f, [](Rng& r) {
      // Rolls one of two heights. The taller range lies above the 5 m at which house() adds an
      // upper row of windows, the lower one below it.
      return glm::vec3(r.range(8.f, 11.5f), r.chance(0.45f) ? r.range(5.8f, 6.4f) : r.range(3.2f, 3.8f), r.range(7.5f, 10.f));
    });
    // Back gardens.
    const glm::vec2 inner = f.room - 12.f;
    // Two to four trees. With a room of 30 they fall within 18 m of the centre, behind rows of
    // houses at most 10 deep.
    const int n = 2 + rng.below(3);
    for (int i = 0; i < n; ++i)
      treeAt(m_.trees, units_, {f.centre.x + rng.range(-inner.x, inner.x), 0.f, f.centre.y + rng.range(-inner.y, inner.y)},
             rng.range(0.8f, 1.1f), rng);
  }

  void shops(const BlockFrame& f, Rng& rng) {
    rows(f, ItemType::Shop, rng, 11.f, 0.4f, 1.6f, [](Rng& r) {
      // Half the shops are 6.5 to 8 high and so get upper windows, which shop() adds above 6 m;
      // the others stay below that limit.
      return glm::vec3(r.range(9.f, 14.f), r.chance(0.5f) ? r.range(6.5f, 8.f) : r.range(4.6f, 5.4f), r.range(9.f, 11.f));
    });
    // A paved square in the middle with trees and benches.
    const glm::vec2 inner = f.room - 12.5f;
    // Laid behind the shop rows: their greatest depth is 11 and the square begins 12.5 m in from
    // the building line.
    groundQuad(m_.yards, f.centre - inner, f.centre + inner, kYardLift, kPlaza);
    for (float sx : {-1.f, 1.f})
      treeAt(m_.trees, units_, {f.centre.x + sx * inner.x * 0.5f, 0.f, f.centre.y + rng.range(-2.f, 2.f)},
             rng.range(0.85f, 1.05f), rng);
    benchAt(m_.furniture, units_, {f.centre.x, 0.f, f.centre.y - 2.f}, 0.f, true);
  }

  // Puts two towers in opposite corners of a paved block and, if the big one leaves enough room, a
  // shop beside it on the same street front.
  void towers(const BlockFrame& f, Rng& rng) {
    groundQuad(m_.yards, f.centre - f.room, f.centre + f.room, kYardLift, kPlaza);
    // Picks one of the four corners for the big tower. Positions below are multiplied by these
    // signs, so one layout serves all four corners.
    const glm::vec2 sgn{rng.chance(0.5f) ? 1.f : -1.f, rng.chance(0.5f) ? 1.f : -1.f};
    const glm::vec3 big{rng.range(15.f, 18.f), rng.range(28.f, 42.f), rng.range(14.f, 17.f)};
    const glm::vec3 small{rng.range(12.f, 14.f), rng.range(16.f, 24.f), rng.range(12.f, 14.f)};
    // The big tower looks at the nearer of the two east-west streets, and the small one, across
    // the block, at the other.
    const Facing faceZ = sgn.y > 0.f ? Facing::North : Facing::South;
    const Facing faceOther = sgn.y > 0.f ? Facing::South : Facing::North;
    addBuilding(f, ItemType::Tower, {sgn.x * (f.room.x - big.x * 0.5f), sgn.y * (f.room.y - big.z * 0.5f)}, big, faceZ,
                std::nullopt, rng);
    addBuilding(f, ItemType::Tower, {-sgn.x * (f.room.x - small.x * 0.5f), -sgn.y * (f.room.y - small.z * 0.5f)}, small,
                faceOther, std::nullopt, rng);
    // A low row of shops along the rest of one front.
    const float shopW = f.room.x * 2.f - big.x - 2.f;
    // A room of 30 and a big tower 16 wide leave 60 - 16 - 2 = 42, cut to a shop of 20 at the far
    // end of the front. A remainder of 8 m or less stays empty.
    if (shopW > 8.f) {
      const glm::vec3 s{std::min(shopW, 20.f), rng.range(5.f, 6.f), 10.f};
      const float x = -sgn.x * (f.room.x - s.x * 0.5f);
      addBuilding(f, ItemType::Shop, {x, sgn.y * (f.room.y - s.z * 0.5f)}, s, faceZ, std::nullopt, rng);
    }
    // Trees in planters and benches on the plaza.
    for (int i = 0; i < 3; ++i) {
      const glm::vec3 p{f.centre.x + sgn.x * rng.range(-6.f, 4.f) - sgn.x * 4.f,
                        0.f, f.centre.y - sgn.y * rng.range(-4.f, 4.f) + sgn.y * 2.f};
      // An earth-coloured top with stone sides, half a metre high; the tree is placed on top of it
      // by raising its base by the same amount.
      slab(m_.furniture, {p.x - 1.2f, p.z - 1.2f}, {p.x + 1.2f, p.z + 1.2f}, 0.f, 0.5f, {0.35f, 0.28f, 0.2f}, kStone);
      treeAt(m_.trees, units_, p + glm::vec3(0, 0.5f, 0), rng.range(0.8f, 1.f), rng);
    }
    benchAt(m_.furniture, units_, {f.centre.x - sgn.x * 2.f, kYardLift, f.centre.y - sgn.y * 4.f}, sgn.y > 0 ? 0.f : kPi, true);
  }

  // The school on the street corner, its sports hall along the side
  // street and a playground behind.
  void schoolBlock(const BlockFrame& f, glm::vec2 corner, Rng& rng) {
    // `corner` holds a sign for x and one for z. The layout is worked out once and mirrored by
    // multiplying with them, so all four street corners share this code.
    const glm::vec2 r = f.room;
    // The frontage shrinks on narrow blocks so that the school stays between the building lines.
    const glm::vec3 main{std::min(32.f, r.x * 2.f - 2.f), 7.6f, 12.f};
    const glm::vec3 gym{14.f, 7.f, std::min(18.f, r.x * 2.f - 20.f)};
    const Facing front = corner.y > 0 ? Facing::North : Facing::South;
    const Facing side = corner.x > 0 ? Facing::East : Facing::West;
    addBuilding(f, ItemType::School, {corner.x * (r.x - main.x * 0.5f), corner.y * (r.y - main.z * 0.5f)}, main, front,
                std::nullopt, rng);
    // The hall faces the side street, so its depth lies along x: 14 by 18 gives half extents (9,
    // 7).
    const glm::vec2 gh = footprintHalf(gym, side);
    // Leaves 3 m between school and hall. With a room of 30, a school 12 deep and the corner to
    // the north, the hall's centre is at 30 - 12 - 3 - 7 = 8.
    const float gymZ = corner.y * (r.y - main.z - 3.f - gh.y);
    addBuilding(f, ItemType::Hall, {corner.x * (r.x - gh.x), gymZ}, gym, side, std::nullopt, rng);
    // A span of `len` from the far side (sign < 0 mirrors it).
    auto span = [](float sign, float total, float len) {
      // Returns the lower and upper end in that order for both signs, so the rectangle made from
      // two spans is never inverted.
      return sign > 0.f ? glm::vec2(-total, -total + len) : glm::vec2(total - len, total);
    };
    // The playground takes what the hall leaves, less a 3 m gap. With a room of 30 and a hall 18
    // deep it is 39 wide, from -30 to 9, and the hall starts at 12.
    const glm::vec2 yx = span(corner.x, r.x, r.x * 2.f - gh.x * 2.f - 3.f);
    const glm::vec2 yz = span(corner.y, r.y, r.y * 2.f - main.z - 3.f);
    const glm::vec2 lo = f.centre + glm::vec2(yx.x, yz.x), hi = f.centre + glm::vec2(yx.y, yz.y);
    groundQuad(m_.yards, lo, hi, kYardLift, {0.42f, 0.44f, 0.48f});
    const glm::vec2 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f - 2.f;
    // The court lines lie 1 cm above the playground surface, which would otherwise flicker through
    // them.
    const float y = kYardLift + 0.01f;
    const glm::vec3 court{0.95f, 0.85f, 0.3f};
    for (float s : {-1.f, 1.f}) {
      groundQuad(m_.yards, {mid.x - half.x, mid.y + s * half.y - 0.08f}, {mid.x + half.x, mid.y + s * half.y + 0.08f}, y, court);
      groundQuad(m_.yards, {mid.x + s * half.x - 0.08f, mid.y - half.y}, {mid.x + s * half.x + 0.08f, mid.y + half.y}, y, court);
    }
    groundQuad(m_.yards, {mid.x - half.x, mid.y - 0.08f}, {mid.x + half.x, mid.y + 0.08f}, y, court);
    // The flag at the playground's corner by the school door.
    const glm::vec3 flag{corner.x > 0 ? hi.x - 1.f : lo.x + 1.f, 0.f, corner.y > 0 ? hi.y - 1.f : lo.y + 1.f};
    lw::mesh::append(m_.furniture, units_.cyl8, placed(flag + glm::vec3(0, 4.5f, 0), 0.f, {0.12f, 9.f, 0.12f}), kFrame);
    // The cloth hangs on the side of the pole away from the street corner, reaching over the
    // playground.
    boxAt(m_.furniture, units_, flag + glm::vec3(-corner.x * 0.8f, 8.3f, 0), {1.5f, 0.9f, 0.04f}, {0.2f, 0.45f, 0.8f});
    benchAt(m_.furniture, units_, {mid.x, kYardLift, corner.y > 0 ? lo.y + 1.f : hi.y - 1.f}, corner.y > 0 ? 0.f : kPi,
            false);
    // Trees beyond the hall.
    const float gz0 = gymZ - gh.y, gz1 = gymZ + gh.y;
    // The strip behind the hall, from 2 m inside the far building line to 3 m short of the hall.
    // With the numbers above it runs from -28 to -2.
    const float tz0 = corner.y > 0 ? -r.y + 2.f : gz1 + 3.f, tz1 = corner.y > 0 ? gz0 - 3.f : r.y - 2.f;
    // On a shallow block the strip may be too short or even reversed; no tree is planted unless it
    // is longer than 2 m.
    for (int i = 0; i < 3 && tz1 - tz0 > 2.f; ++i)
      treeAt(m_.trees, units_,
             {f.centre.x + corner.x * (r.x - gh.x) + rng.range(-gh.x + 2.f, gh.x - 2.f), 0.f,
              f.centre.y + rng.range(tz0, tz1)},
             rng.range(0.8f, 1.f), rng);
  }

  void fountain(glm::vec3 p) {
    lw::mesh::append(m_.furniture, units_.cyl16, placed(p + glm::vec3(0, 0.3f, 0), 0.f, {7.f, 0.6f, 7.f}), kStone);
    lw::mesh::append(m_.furniture, units_.cyl16, placed(p + glm::vec3(0, 0.56f, 0), 0.f, {6.3f, 0.06f, 6.3f}), kWater);
    lw::mesh::append(m_.furniture, units_.cyl8, placed(p + glm::vec3(0, 1.2f, 0), 0.f, {0.6f, 1.8f, 0.6f}), kStone);
    lw::mesh::append(m_.furniture, units_.cyl16, placed(p + glm::vec3(0, 2.1f, 0), 0.f, {2.2f, 0.3f, 2.2f}), kStone);
    lw::mesh::append(m_.furniture, units_.cone, placed(p + glm::vec3(0, 2.2f, 0), 0.f, {0.7f, 1.3f, 0.7f}),
                     {0.7f, 0.86f, 0.98f});
    // Only the basin gets a collider, as a square box as wide as the round rim and 0.6 high.
    solids_.push_back({"Fountain", p, {7.f, 0.6f, 7.f}});
  }

  void park(const BlockFrame& f, Rng& rng) {
    const glm::vec2 c = f.centre;
    // Measured to the pavement, not to the building line, so the paths cross the verge and join
    // the street.
    const float reach = f.half.x - spec_.strip(), reachZ = f.half.y - spec_.strip();
    // Paths from the middle of each side to a round plaza.
    groundQuad(m_.yards, c + glm::vec2(-reach, -1.5f), c + glm::vec2(reach, 1.5f), kYardLift, kPath);
    // The north-south path is laid in two parts that stop at the edges of the other path, so no
    // two surfaces share the same place and height.
    groundQuad(m_.yards, c + glm::vec2(-1.5f, -reachZ), c + glm::vec2(1.5f, -1.5f), kYardLift, kPath);
    groundQuad(m_.yards, c + glm::vec2(-1.5f, 1.5f), c + glm::vec2(1.5f, reachZ), kYardLift, kPath);
    const int seg = 16;
    for (int i = 0; i < seg; ++i) {
      const float a0 = 2.f * kPi * static_cast<float>(i) / seg, a1 = 2.f * kPi * static_cast<float>(i + 1) / seg;
      // The round plaza lies 5 mm above the paths, since they run through beneath it. It is a fan
      // of 16 triangles with a radius of 8.
      const glm::vec3 o{c.x, kYardLift + 0.005f, c.y};
      triangle(m_.yards, o, o + 8.f * glm::vec3(std::cos(a0), 0, std::sin(a0)), o + 8.f * glm::vec3(std::cos(a1), 0, std::sin(a1)),
               kUp, kPath);
    }
    fountain({c.x, 0.f, c.y});
    for (int i = 0; i < 4; ++i) {
      // At 45 degrees and each quarter turn from there, so the benches stand between the paths;
      // each is turned to look at the fountain.
      const float a = kPi * 0.25f + kPi * 0.5f * static_cast<float>(i);
      const glm::vec3 p{c.x + std::cos(a) * 6.6f, kYardLift, c.y + std::sin(a) * 6.6f};
      benchAt(m_.furniture, units_, p, std::atan2(c.x - p.x, c.y - p.z), false);
    }
    // Flower beds by the paths, trees everywhere else.
    for (int i = 0; i < 4; ++i) {
      const float a = kPi * 0.5f * static_cast<float>(i);
      const glm::vec2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
      // `n` is the path's direction turned by a quarter, so each bed lies on the same hand of its
      // path. Its inner edge is 3.6 - 1.6 = 2 m from the middle of a path 1.5 m wide on each side.
      const glm::vec2 p = c + d * 13.f + n * 3.6f;
      slab(m_.furniture, p - glm::vec2(1.6f, 1.6f), p + glm::vec2(1.6f, 1.6f), 0.f, 0.3f, rng.pick(kFlowers),
           {0.45f, 0.33f, 0.22f});
    }
    int placedTrees = 0;
    // Picks random places and rejects unsuitable ones. The limit on attempts ends the loop in a
    // small park where 26 trees do not fit.
    for (int attempt = 0; attempt < 200 && placedTrees < 26; ++attempt) {
      const glm::vec2 p{rng.range(-reach + 4.f, reach - 4.f), rng.range(-reachZ + 4.f, reachZ - 4.f)};
      // Keeps trees 4 m from the middle of the paths and 11 m from the centre, clear of the plaza
      // and its benches.
      if (std::abs(p.x) < 4.f || std::abs(p.y) < 4.f || glm::length(p) < 11.f) continue;
      // Absolute values cover the mirrored beds at once. This also keeps the opposite side of the
      // path free, where there is no bed.
      if (std::abs(std::abs(p.x) - 13.f) < 3.f && std::abs(std::abs(p.y) - 3.6f) < 3.f) continue;
      if (std::abs(std::abs(p.y) - 13.f) < 3.f && std::abs(std::abs(p.x) - 3.6f) < 3.f) continue;
      treeAt(m_.trees, units_, {c.x + p.x, 0.f, c.y + p.y}, rng.range(0.9f, 1.3f), rng);
      ++placedTrees;
    }
    // Lamps along the paths.
    for (int i = 0; i < 4; ++i) {
      const float a = kPi * 0.5f * static_cast<float>(i);
      const glm::vec3 d{std::cos(a), 0.f, std::sin(a)}, n{-d.z, 0.f, d.x};
      // The lamps stand 2.2 m beside the path on the same side as the beds but 3 m further out,
      // with their arms reaching back over it.
      lampAt(m_.lamps, m_.glow, units_, glm::vec3(c.x, 0.f, c.y) + d * 16.f + n * 2.2f, -n);
    }
  }

  // Cars against the kerb, facing the way the traffic beside them goes.
  void parking() {
    const std::array<glm::vec3, 4> bodies = {
        {{1.68f, 1.40f, 3.8f}, {1.72f, 1.45f, 4.4f}, {1.72f, 1.72f, 4.6f}, {1.7f, 1.3f, 4.2f}}};
    const float hw = spec_.halfRoad();
    for (const ParkingSpec& p : spec_.parking) {
      Rng rng(p.seed * 2654435761u + 11u);
      const bool ns = p.road.northSouth;
      const float line = (ns ? spec_.ns : spec_.ew)[static_cast<std::size_t>(p.road.index)].at;
      // Lateral to the right of the road's direction (see onRoad).
      const float lateralSign = ns ? p.side : -p.side;
      // A car to the right of the road's direction faces along it, and one to the left faces the
      // other way.
      const float heading = lateralSign > 0.f ? 1.f : -1.f;  // right of travel: drive on the right
      float s = p.from;
      // Fills the stretch from `from` with cars of random length until the next one would pass
      // `to`.
      while (true) {
        const glm::vec3 body = rng.pick(bodies);
        if (s + body.z > p.to) break;
        const float centreS = s + body.z * 0.5f;
        // Advanced before the chance below, so a car left out leaves a gap of its own length and
        // the cars still keep 1 to 2.2 m between them.
        s += body.z + rng.range(1.f, 2.2f);
        if (rng.chance(0.18f)) continue;
        // Leaves 12 cm to the kerb whatever the width: on a half road of 4, a body 1.72 wide has
        // its centre 3.02 m out.
        const float lateral = lateralSign * (hw - 0.12f - body.x * 0.5f);
        lw::VehicleLook look;
        look.body = body;
        look.color = rng.pick(kCarPaints);
        look.groundY = lw::restGroundY(body, 0.31f);
        look.wheels = lw::derivedWheels(body, 0.31f, 0.f, 0.f);
        const glm::vec3 dir = roadDir(ns) * heading;
        const glm::vec3 ground = onRoad(ns, line, centreS, lateral);
        // Subtracting groundY, the ground level relative to the body, sets the car at the height
        // where it stands on the road surface.
        const glm::mat4 world = glm::rotate(at(ground - glm::vec3(0, look.groundY, 0)), std::atan2(dir.x, dir.z), kUp);
        for (const lw::ModelPart& part : lw::vehicleParts(look)) {
          // The indicators are too small to see on a parked car.
          if (part.mesh == lw::PartMesh::Box && std::abs(glm::determinant(glm::mat3(part.local))) < 1e-3f) continue;
          lw::mesh::append(m_.cars, units_.carParts[static_cast<std::size_t>(part.mesh)], world * part.local, part.color);
        }
      }
    }
  }

  // Trees along the town's edge, barriers at the ends of the roads, then
  // fields, woods and meadows round it.
  void outskirts() {
    // Works outside the blocks: rows of trees along the town's edge, scattered trees further in,
    // road-end barriers and finally rings of fields beyond.
    const float e = spec_.extent, strip = spec_.strip();
    // A fixed seed: the surroundings depend on the roads and the extent, but not on the seeds or
    // contents of the blocks.
    Rng rng(0x70776eu);
    // The margin widens the road strip on both sides and also lengthens it past the town's edge.
    auto onAnyRoad = [&](glm::vec2 p, float margin) {
      for (const Line& l : spec_.ns)
        if (std::abs(p.x - l.at) < strip + margin && std::abs(p.y) < e + margin) return true;
      for (const Line& l : spec_.ew)
        if (std::abs(p.y - l.at) < strip + margin && std::abs(p.x) < e + margin) return true;
      return false;
    };
    // Between the outer roads' building lines and the town's edge.
    const float inner = std::max(std::abs(spec_.ns.front().at), std::abs(spec_.ns.back().at)) + spec_.setback();
    for (float t = -e; t <= e; t += 9.f)
      for (int side = 0; side < 4; ++side) {
        // Sides 0 and 2 take the positive edge, 1 and 3 the negative one, 3 m inside the town. The
        // first two run along x, the others along z.
        const float across = (side % 2 == 0 ? 1.f : -1.f) * (e - 3.f);
        const glm::vec2 p = side < 2 ? glm::vec2(t + rng.range(-2.f, 2.f), across) : glm::vec2(across, t + rng.range(-2.f, 2.f));
        // The chance is drawn only for places off the road, so moving a road changes the tree
        // pattern after that point.
        if (onAnyRoad(p, 2.f) || rng.chance(0.15f)) continue;
        treeAt(m_.trees, units_, {p.x, 0.f, p.y}, rng.range(0.9f, 1.25f), rng);
      }
    for (float x = -e + 5.f; x < e - 5.f; x += 11.f)
      for (float z = -e + 5.f; z < e - 5.f; z += 11.f) {
        // The shift of up to 3 m on an 11 m grid hides the grid without letting trees stand on top
        // of each other.
        const glm::vec2 p{x + rng.range(-3.f, 3.f), z + rng.range(-3.f, 3.f)};
        if (std::max(std::abs(p.x), std::abs(p.y)) < inner || std::max(std::abs(p.x), std::abs(p.y)) > e - 7.f ||
            onAnyRoad(p, 3.f) || !rng.chance(0.2f))
          continue;
        treeAt(m_.trees, units_, {p.x, 0.f, p.y}, rng.range(0.9f, 1.2f), rng);
      }
    const float hw = spec_.halfRoad();
    for (int dir = 0; dir < 2; ++dir) {
      const bool ns = dir == 0;
      for (const Line& l : ns ? spec_.ns : spec_.ew)
        for (float end : {-1.f, 1.f}) {
          // The barrier stands 1 m inside the end of the road, across its full width.
          const float s = end * (e - 1.f);
          boxAt(m_.furniture, units_, onRoad(ns, l.at, s, 0.f, 1.f),
                ns ? glm::vec3(hw * 2.f, 0.3f, 0.12f) : glm::vec3(0.12f, 0.3f, hw * 2.f), glm::vec3(0.96f));
          // Red bands on both faces of the board.
          const glm::vec3 along = ns ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, -1), face = roadDir(ns);
          for (float f : {-1.f, 1.f})
            for (int k = 0; k < 8; k += 2) {
              // Every second eighth of the board is red; on an 8 m road the bands are 1 m wide,
              // centred at -3.5, -1.5, 0.5 and 2.5. They lie 5 mm in front of the board, which is
              // 0.06 thick on each side of its middle.
              const glm::vec3 c = onRoad(ns, l.at, s, -hw + hw * 2.f * (static_cast<float>(k) + 0.5f) / 8.f, 1.f) +
                                  face * (f * 0.065f);
              const glm::vec3 a = along * (hw / 8.f), up{0, 0.15f, 0};
              lw::mesh::appendQuad(m_.furniture, c - a - up, c + a - up, c + a + up, c - a + up, face * f,
                                   {0.85f, 0.15f, 0.12f});
            }
          for (float side : {-1.f, 1.f})
            boxAt(m_.furniture, units_, onRoad(ns, l.at, s, side * (hw - 0.1f), 0.6f), {0.14f, 1.2f, 0.14f}, kFrame);
        }
    }
    // Parcels in rings beyond the edge.
    const std::array<std::array<glm::vec3, 2>, 4> crops = {{{{{0.88f, 0.78f, 0.45f}, {0.82f, 0.71f, 0.4f}}},
                                                            {{{0.52f, 0.7f, 0.32f}, {0.46f, 0.63f, 0.29f}}},
                                                            {{{0.6f, 0.47f, 0.33f}, {0.54f, 0.42f, 0.3f}}},
                                                            {{{0.93f, 0.84f, 0.32f}, {0.87f, 0.77f, 0.28f}}}}};
    const float parcel = 40.f, start = e + 10.f;
    const int rings = 2;
    // Enough parcels of 40 m to cover the town and two rings round it: an extent of 150 gives a
    // start of 160, 160 / 40 + 2 = 6, and so parcels from -240 to 240.
    const int per = static_cast<int>(std::ceil(start / parcel)) + rings;
    for (int i = -per; i < per; ++i)
      for (int j = -per; j < per; ++j) {
        const glm::vec2 lo{static_cast<float>(i) * parcel, static_cast<float>(j) * parcel}, hi = lo + parcel;
        // How far the parcel's nearest edge is from the centre, taking the larger of the two axes;
        // an axis the parcel straddles or touches counts as 0. Parcels nearer than `start` would
        // reach into the town.
        const float near = std::max(std::min(std::abs(lo.x), std::abs(hi.x)) * (lo.x * hi.x > 0.f ? 1.f : 0.f),
                                    std::min(std::abs(lo.y), std::abs(hi.y)) * (lo.y * hi.y > 0.f ? 1.f : 0.f));
        if (near < start) continue;
        // One draw decides the use: below 0.45 a striped field, below 0.8 woods, and otherwise a
        // meadow with three trees.
        const float roll = rng.unit();
        if (roll < 0.45f) {
          const auto& crop = crops[static_cast<std::size_t>(rng.below(4))];
          const bool alongX = rng.chance(0.5f);
          const int stripes = 10;
          for (int k = 0; k < stripes; ++k) {
            // The field keeps 2 m free at its border and divides the remaining 36 m into ten
            // stripes of 3.6, coloured alternately.
            const float t0 = 2.f + (parcel - 4.f) * static_cast<float>(k) / stripes;
            const float t1 = 2.f + (parcel - 4.f) * static_cast<float>(k + 1) / stripes;
            const glm::vec2 a = alongX ? glm::vec2(lo.x + 2.f, lo.y + t0) : glm::vec2(lo.x + t0, lo.y + 2.f);
            const glm::vec2 b = alongX ? glm::vec2(hi.x - 2.f, lo.y + t1) : glm::vec2(lo.x + t1, hi.y - 2.f);
            groundQuad(m_.yards, a, b, kYardLift, crop[static_cast<std::size_t>(k % 2)]);
          }
        } else if (roll < 0.8f) {
          // Woods: broad crowns close together, seen from afar.
          for (float x = lo.x + 7.f; x < hi.x; x += 13.f)
            for (float z = lo.y + 7.f; z < hi.y; z += 13.f)
              if (rng.chance(0.9f)) woodsClump({x + rng.range(-3.f, 3.f), 0.f, z + rng.range(-3.f, 3.f)}, rng);
        } else {
          // These trees are seen from a distance, so they use the low-detail shapes.
          for (int k = 0; k < 3; ++k)
            treeAt(m_.trees, units_, {rng.range(lo.x + 3.f, hi.x - 3.f), 0.f, rng.range(lo.y + 3.f, hi.y - 3.f)},
                   rng.range(1.f, 1.3f), rng, true);
        }
      }
  }

  void woodsClump(glm::vec3 p, Rng& rng) {
    // One large crown stands for a group of trees. It begins about 2 m up, and the 3 m trunk
    // reaches into it, so no gap shows between them.
    const float w = rng.range(8.f, 11.f), h = rng.range(6.f, 8.f);
    lw::mesh::append(m_.trees, units_.trunk, placed(p + glm::vec3(0, 1.5f, 0), 0.f, {0.6f, 3.f, 0.6f}), kTrunk);
    const glm::mat4 tilt = glm::rotate(glm::mat4(1.f), rng.range(-0.5f, 0.5f), glm::vec3(1, 0, 0));
    lw::mesh::append(m_.trees, units_.crown, placed(p + glm::vec3(0, 2.f + h * 0.5f, 0), rng.range(0.f, kPi), {w, h, w * 0.9f}) * tilt,
                     shade(rng.pick(kLeaves), rng.range(0.85f, 1.f)));
  }

  // Held by reference, not copied: the spec passed to the constructor has to stay alive as long as
  // this object.
  const TownSpec& spec_;
  // Built once and then only read; each append copies from these shapes.
  Units units_;
  Meshes m_;
  std::vector<Solid> solids_;
  // Filled by pavements() and read at its end, when all stretches are known.
  std::vector<Walk> walks_;
};

// The town never changes while a scene runs: its meshes live on the GPU only.
lw::MeshRenderer& staticMesh(lw::Scene& s, lw::GameObject& parent, const std::string& name, MeshData mesh,
                             bool shadows) {
  // Set before the mesh is moved into the renderer, as the local one must not be relied on
  // afterwards.
  mesh.revision = 1;
  lw::MeshRenderer& r = lw::addMesh(s.create(name, &parent), std::move(mesh), true, shadows);
  r.releaseMesh = true;
  return r;
}

}  // namespace

// Loading comes first, so a faulty file throws before anything has been added to the scene. The
// spec is declared before the Town that refers to it and therefore outlives it.
TownLayout buildTown(lw::Scene& scene, lw::GameObject& parent, const std::filesystem::path& file) {
  const TownSpec spec = loadTown(file);
  Town town(spec);
  town.build();
  Meshes& m = town.meshes();

  auto& ground = scene.create("Ground", &parent);
  // The collider uses the size from the file, while the mesh on the same object is drawn out to
  // the horizon.
  lw::addGroundCollider(ground, spec.groundSize);
  m.ground.revision = 1;
  lw::addMesh(ground, std::move(m.ground), true, false).releaseMesh = true;
  staticMesh(scene, parent, "Roads", std::move(m.asphalt), false);
  staticMesh(scene, parent, "RoadMarkings", std::move(m.markings), false);
  staticMesh(scene, parent, "Pavements", std::move(m.pavement), false);
  staticMesh(scene, parent, "Yards", std::move(m.yards), false);
  staticMesh(scene, parent, "StreetTrees", std::move(m.trees), true);
  staticMesh(scene, parent, "StreetLights", std::move(m.lamps), true);
  // The glowing meshes are separate from the lamps and posts so that only they get an emissive
  // colour, and they cast no shadows.
  staticMesh(scene, parent, "LampGlow", std::move(m.glow), false).material.emissive = {0.85f, 0.78f, 0.55f};
  staticMesh(scene, parent, "BeaconGlow", std::move(m.beacons), false).material.emissive = {0.8f, 0.45f, 0.05f};
  staticMesh(scene, parent, "StreetFurniture", std::move(m.furniture), true);
  staticMesh(scene, parent, "ParkedCars", std::move(m.cars), true);
  auto& buildings = staticMesh(scene, parent, "Buildings", std::move(m.buildings), true).gameObject();
  // One counter runs through all kinds of solids, so the numbers are unique but not consecutive
  // per name: House[0], Shop[1], House[2].
  int n = 0;
  for (const Solid& s : town.solids()) {
    auto& o = scene.create(s.name + "[" + std::to_string(n++) + "]", &buildings);
    o.setTag("building");
    o.setLocalPosition(s.base);
    auto& c = o.add<lw::BoxCollider>(s.size);
    // The object's origin is on the ground, so the box is raised by half its height to stand on
    // it: a building 8 high gets its centre at 4.
    c.center = {0.f, s.size.y * 0.5f, 0.f};
  }
  return town.layout();
}
