/*
 * Turns a town's JSON description into a TownSpec, checking it on the way so that the builder can
 * rely on its geometry. Roads are read first, because blocks, crossings and parking are all
 * measured against them or refer to them by name. Crossings come before parking, which has to keep
 * clear of them. A broken rule is reported through fail on the JSON value that caused it, so the
 * message belongs to the entry to correct. Optional keys keep the defaults already in TownSpec or
 * get a seed worked out from their place.
 */
#include "scenes/kit/town_spec.hpp"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "engine/content.hpp"

namespace kit {

namespace {

using lw::JsonValue;

// Stream formatting drops trailing zeros, so 6 reads as "6" in a message where std::to_string
// would give "6.000000".
std::string num(float v) {
  std::ostringstream ss;
  ss << v;
  return ss.str();
}

// Shared by the facing of items and the side of parking, so both accept the same words.
const std::vector<std::pair<const char*, Facing>> kFacings = {
    {"north", Facing::North}, {"east", Facing::East}, {"south", Facing::South}, {"west", Facing::West}};

// Returns the roads of one direction in ascending order, which readBlock needs for positive block
// sizes. With an extent of 100 and a minGap of 30, positions run from -85 to 85, and each road
// lies at least 30 beyond the one before.
std::vector<Line> readLines(const JsonValue& roads, const char* key, float extent, float minGap) {
  const JsonValue v = roads.member(key);
  const std::vector<JsonValue> items = v.list();
  if (items.size() < 2) v.fail("expected at least two roads");
  std::vector<Line> out;
  for (const JsonValue& item : items) {
    item.keys({"name", "at"});
    Line l;
    l.name = item.member("name").text();
    const JsonValue at = item.member("at");
    l.at = at.real(-extent + minGap * 0.5f, extent - minGap * 0.5f);
    // A road listed out of order gives a negative difference and fails here too, so no separate
    // order check is needed.
    if (!out.empty() && l.at - out.back().at < minGap)
      at.fail("must be at least " + num(minGap) + " beyond the road before it");
    out.push_back(std::move(l));
  }
  return out;
}

// Radius of what is not a building, on the ground.
float itemRadius(ItemType t) {
  // Buildings fall to the default of 0, since readItem checks them by their footprint instead.
  switch (t) {
    case ItemType::Tree: return 1.8f;
    case ItemType::Bench: return 1.f;
    case ItemType::Fountain: return 3.6f;
    default: return 0.f;
  }
}

// Reads one item, placed relative to the block's centre. Facing is read before the size is
// checked, because it decides which way the footprint lies.
Item readItem(const JsonValue& v, const TownSpec& spec, glm::vec2 blockHalf) {
  v.keys({"type", "at", "size", "color", "facing"});
  Item it;
  // Hall is not among the choices, so an items list cannot ask for one, though isBuilding counts
  // it.
  it.type = v.member("type").choice<ItemType>({{"house", ItemType::House},
                                                {"shop", ItemType::Shop},
                                                {"tower", ItemType::Tower},
                                                {"school", ItemType::School},
                                                {"tree", ItemType::Tree},
                                                {"bench", ItemType::Bench},
                                                {"fountain", ItemType::Fountain}});
  const JsonValue at = v.member("at");
  it.at = at.vec2(-1000.f, 1000.f);
  if (const auto f = v.find("facing")) it.facing = f->choice<Facing>(kFacings);
  if (const auto c = v.find("color")) it.color = c->vec3(0.f, 1.f);
  if (isBuilding(it.type)) {
    it.size = v.member("size").vec3(2.f, 80.f);
    const glm::vec2 h = footprintHalf(it.size, it.facing);
    const glm::vec2 room = blockHalf - spec.setback();
    // The small tolerance lets a building stand exactly on the building line despite rounding.
    // With 22 m of room and a half width of 5, the centre may be up to 17 m from the middle.
    if (std::abs(it.at.x) + h.x > room.x + 1e-3f || std::abs(it.at.y) + h.y > room.y + 1e-3f)
      at.fail("the building reaches past the building line, " + num(spec.setback()) + " m from the road centre");
  } else {
    // A size on a tree, bench or fountain is an error rather than silently ignored.
    if (const auto s = v.find("size")) s->fail("only buildings have a size");
    const glm::vec2 room = blockHalf - spec.strip();
    const float rad = itemRadius(it.type);
    if (std::abs(it.at.x) + rad > room.x || std::abs(it.at.y) + rad > room.y)
      at.fail("must stand off the pavement, inside the block");
  }
  return it;
}

// Searches both directions by name alone; parseTown has made names unique across them, so the
// first match is the only one. The index counts within the list that northSouth selects. The
// function relies on fail not returning, as nothing follows it.
RoadRef findRoad(const TownSpec& spec, const JsonValue& v) {
  const std::string name = v.text();
  for (std::size_t i = 0; i < spec.ns.size(); ++i)
    if (spec.ns[i].name == name) return {true, static_cast<int>(i)};
  for (std::size_t i = 0; i < spec.ew.size(); ++i)
    if (spec.ew[i].name == name) return {false, static_cast<int>(i)};
  v.fail("no road named \"" + name + "\"");
}

// Tests only the roads that cross this one. The comparisons are strict, so a stretch ending
// exactly kJunctionClear short of a junction passes.
void checkClearOfJunctions(const TownSpec& spec, RoadRef road, float from, float to, const JsonValue& where) {
  for (const Line& l : road.northSouth ? spec.ew : spec.ns)
    if (l.at > from - kJunctionClear && l.at < to + kJunctionClear)
      where.fail("must keep " + num(kJunctionClear) + " m from the junction with " + l.name);
}

// The limit is the largest 32-bit value, so the cast loses nothing.
std::uint32_t seedOr(const JsonValue& v, std::uint32_t fallback) {
  const auto s = v.find("seed");
  return s ? static_cast<std::uint32_t>(s->integer(0, 4294967295ll)) : fallback;
}

// Half extents a school block needs inside its building lines: the school
// 12 m deep, a 3 m path and the hall 14 m deep behind it, and room for both
// along the street.
constexpr glm::vec2 kSchoolRoom{16.f, 15.f};

// `seen`: where each cell was given so far.
BlockSpec readBlock(const JsonValue& v, const TownSpec& spec, std::map<std::pair<int, int>, std::string>& seen) {
  // Needs spec.ns and spec.ew complete, since the cell is checked against them and the block's
  // size comes from them.
  v.keys({"cell", "kind", "seed", "items", "corner"});
  BlockSpec b;
  // Blocks lie between neighbouring roads, so four roads make three columns.
  const int cols = static_cast<int>(spec.ns.size()) - 1, rows = static_cast<int>(spec.ew.size()) - 1;
  const JsonValue cell = v.member("cell");
  auto whole = [](const JsonValue& n) { return n.isNumber() && std::floor(n.number(-1e9, 1e9)) == n.number(-1e9, 1e9); };
  // The order of the tests matters: the list and its length are checked before either element is
  // indexed.
  if (!cell.isList() || cell.size() != 2 || !whole(cell[0]) || !whole(cell[1])) cell.expected("[column, row] as whole numbers");
  const auto c = static_cast<long long>(cell[0].number(-1e9, 1e9)), w = static_cast<long long>(cell[1].number(-1e9, 1e9));
  // The range is checked on the wide integers, before they are narrowed to int.
  if (c < 0 || c >= cols || w < 0 || w >= rows)
    cell.fail("[" + std::to_string(c) + ", " + std::to_string(w) + "] is outside the grid of " + std::to_string(cols) +
              " x " + std::to_string(rows) + " blocks");
  b.col = static_cast<int>(c);
  b.row = static_cast<int>(w);
  // emplace leaves an existing entry alone, so it->second is still the path of the block that
  // first took the cell.
  if (auto [it, fresh] = seen.emplace(std::make_pair(b.col, b.row), v.path()); !fresh)
    cell.fail("the block is already given at " + it->second);
  b.kind = v.member("kind").choice<BlockKind>({{"houses", BlockKind::Houses},
                                               {"shops", BlockKind::Shops},
                                               {"tower", BlockKind::Tower},
                                               {"school", BlockKind::School},
                                               {"park", BlockKind::Park}});
  // The fallback depends on the cell and not on the place in the file, so reordering blocks keeps
  // their seeds. Cell [0, 0] gets 7919 + 104729 = 112648, and [1, 0] gets 120567.
  b.seed = seedOr(v, static_cast<std::uint32_t>(7919 * (b.col + 1) + 104729 * (b.row + 1)));
  if (const auto k = v.find("corner"))
    b.corner = k->choice<glm::vec2>(
        {{"northeast", {1, 1}}, {"northwest", {-1, 1}}, {"southeast", {1, -1}}, {"southwest", {-1, -1}}});
  // Measured between road centre lines: roads at -40 and 20 give a half extent of 30.
  const glm::vec2 half{(spec.ns[static_cast<std::size_t>(b.col) + 1].at - spec.ns[static_cast<std::size_t>(b.col)].at) * 0.5f,
                       (spec.ew[static_cast<std::size_t>(b.row) + 1].at - spec.ew[static_cast<std::size_t>(b.row)].at) * 0.5f};
  // The school, its hall and playground fill a corner of a block this big.
  if (b.kind == BlockKind::School) {
    const glm::vec2 room = half - spec.setback();
    if (room.x < kSchoolRoom.x || room.y < kSchoolRoom.y)
      v.member("kind").fail(fmt::format("a school needs at least {} x {} m between the building lines, this block has {} x {}",
                                        kSchoolRoom.x * 2.f, kSchoolRoom.y * 2.f, room.x * 2.f, room.y * 2.f));
  }
  if (const auto items = v.find("items")) {
    // Set even when the list is empty, which keeps "no items wanted" apart from "no items key".
    b.hasItems = true;
    const std::vector<JsonValue> list = items->list();
    for (std::size_t k = 0; k < list.size(); ++k) {
      b.items.push_back(readItem(list[k], spec, half));
      const Item& it = b.items.back();
      if (!isBuilding(it.type)) continue;
      const glm::vec2 h = footprintHalf(it.size, it.facing);
      // The new item is already in the vector, so the bound stops one short to avoid comparing it
      // with itself.
      for (std::size_t j = 0; j + 1 < b.items.size(); ++j) {
        const Item& o = b.items[j];
        if (!isBuilding(o.type)) continue;
        const glm::vec2 oh = footprintHalf(o.size, o.facing);
        // Footprints overlap only if they do so on both axes. Half widths of 5 and 6 with centres
        // 11 apart merely touch, which is allowed.
        if (std::abs(it.at.x - o.at.x) < h.x + oh.x && std::abs(it.at.y - o.at.y) < h.y + oh.y)
          list[k].fail("overlaps " + list[j].path());
      }
    }
  }
  return b;
}

// Reads a stretch of parked cars. The crossings must already be in the spec, or the check against
// them would find nothing.
ParkingSpec readParking(const JsonValue& v, std::size_t index, const TownSpec& spec) {
  v.keys({"road", "side", "from", "to", "seed"});
  ParkingSpec p;
  p.road = findRoad(spec, v.member("road"));
  const JsonValue sideValue = v.member("side");
  const Facing side = sideValue.choice<Facing>(kFacings);
  const bool across = p.road.northSouth ? (side == Facing::East || side == Facing::West)
                                        : (side == Facing::North || side == Facing::South);
  if (!across) sideValue.fail(p.road.northSouth ? "expected east or west" : "expected north or south");
  // The sign is along world X or Z, not left or right of travel; Town::parking converts it.
  p.side = (side == Facing::East || side == Facing::North) ? 1.f : -1.f;
  p.from = v.member("from").real(-spec.extent, spec.extent);
  const JsonValue to = v.member("to");
  p.to = to.real(-spec.extent, spec.extent);
  // The longest body in Town::parking is 4.6 m, so at least one car length fits.
  if (p.to - p.from < 5.f) to.fail("must be at least 5 m beyond from");
  // Without a seed the place in the list decides, so inserting an entry reseeds the later ones
  // that have none.
  p.seed = seedOr(v, static_cast<std::uint32_t>(index + 1));
  checkClearOfJunctions(spec, p.road, p.from, p.to, v);
  // Only crossings on the same road count. A stretch from 10 to 30 rejects one strictly between 4
  // and 36.
  for (const CrossingSpec& c : spec.crossings)
    if (c.road.northSouth == p.road.northSouth && c.road.index == p.road.index && c.at > p.from - 6.f &&
        c.at < p.to + 6.f)
      v.fail("must keep 6 m from the crossing at " + num(c.at));
  return p;
}

}  // namespace

// Size is given in the building's own frame, so facing east or west swaps its axes: 10 wide and 6
// deep becomes half extents of 3 by 5.
glm::vec2 footprintHalf(glm::vec3 size, Facing f) {
  const bool turned = f == Facing::East || f == Facing::West;
  return turned ? glm::vec2(size.z, size.x) * 0.5f : glm::vec2(size.x, size.z) * 0.5f;
}

bool isBuilding(ItemType t) {
  return t == ItemType::House || t == ItemType::Shop || t == ItemType::Tower || t == ItemType::School ||
         t == ItemType::Hall;
}

TownSpec parseTown(const std::string& text, const std::string& fileName) {
  const lw::JsonDocument doc(text, fileName);
  const JsonValue root = doc.root();
  root.keys({"roads", "ground", "streets", "blocks", "crossings", "parking"});
  TownSpec spec;

  const JsonValue roads = root.member("roads");
  roads.keys({"width", "pavement", "extent", "northSouth", "eastWest"});
  spec.width = roads.member("width").real(6.f, 14.f);
  spec.pavement = roads.member("pavement").real(1.f, 5.f);
  spec.extent = roads.member("extent").real(50.f, 1000.f);
  // A block must leave room for a building between its building lines.
  const float minGap = 2.f * spec.setback() + 12.f;
  spec.ns = readLines(roads, "northSouth", spec.extent, minGap);
  spec.ew = readLines(roads, "eastWest", spec.extent, minGap);
  std::set<std::string> names;
  // Both directions go into one set, because findRoad looks a name up without knowing the
  // direction.
  for (const auto* lines : {&spec.ns, &spec.ew})
    for (const Line& l : *lines)
      if (!names.insert(l.name).second) roads.fail("two roads are named \"" + l.name + "\"");

  if (const auto g = root.find("ground")) {
    g->keys({"size", "grass"});
    const JsonValue size = g->member("size");
    spec.groundSize = size.real(400.f, 4000.f);
    // The size is the full width of the ground, hence twice the extent: roads reaching 250 m need
    // at least 520.
    if (spec.groundSize < 2.f * spec.extent + 20.f) size.fail("must reach at least 10 m beyond the ends of the roads");
    if (const auto c = g->find("grass")) spec.grass = c->vec3(0.f, 1.f);
  }
  if (const auto s = root.find("streets")) {
    s->keys({"treeSpacing", "lightSpacing"});
    spec.treeSpacing = s->realOr("treeSpacing", spec.treeSpacing, 5.f, 100.f);
    spec.lightSpacing = s->realOr("lightSpacing", spec.lightSpacing, 8.f, 200.f);
  }

  // Lives across the whole loop so that a cell given twice is caught.
  std::map<std::pair<int, int>, std::string> seen;
  for (const JsonValue& v : root.member("blocks").list()) spec.blocks.push_back(readBlock(v, spec, seen));

  if (const auto cs = root.find("crossings"))
    for (const JsonValue& v : cs->list()) {
      v.keys({"road", "at"});
      CrossingSpec c;
      c.road = findRoad(spec, v.member("road"));
      const JsonValue at = v.member("at");
      c.at = at.real(-spec.extent + 10.f, spec.extent - 10.f);
      // A crossing is a point, so it is passed as both ends of the stretch.
      checkClearOfJunctions(spec, c.road, c.at, c.at, at);
      spec.crossings.push_back(c);
    }
  if (const auto ps = root.find("parking")) {
    const std::vector<JsonValue> list = ps->list();
    for (std::size_t i = 0; i < list.size(); ++i) spec.parking.push_back(readParking(list[i], i, spec));
  }
  return spec;
}

// The path doubles as the document's name.
TownSpec loadTown(const std::filesystem::path& file) { return parseTown(lw::readContentFile(file), file.string()); }

}  // namespace kit
