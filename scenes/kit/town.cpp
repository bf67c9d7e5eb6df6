/*
 * Turns a town's spec into merged meshes and collision boxes, then hands them to the scene.
 * buildTown loads the file, runs Town::build, moves the finished meshes into scene objects and
 * makes colliders from the boxes gathered on the way. Road geometry is worked out as a distance
 * along a line and an offset to its side, which onRoad and rect turn into world space. The steps
 * add to shared meshes, boxes and walks without clearing them, so build must run once per Town.
 * The returned layout also tells the car recovery where lanes and edge are.
 */
#include "scenes/kit/town.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.hpp"
#include "engine/render/meshes.hpp"
#include "engine/vehicle/ground.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/street_props.hpp"
#include "scenes/kit/town_palette.hpp"
#include "scenes/kit/town_plan.hpp"

namespace kit {

using namespace palette;

namespace {

// How far the visible ground reaches beyond the collider, for the horizon.
constexpr float kHorizon = 700.f;

}  // namespace

// A trunk, and a block at crown height for rays from the camera.
void Town::tree(glm::vec3 base, float scale, Rng& rng) {
  treeAt(m_.trees, base, scale, rng);
  // At scale 1 the trunk box spans heights 0 to 3 m and the crown box 2.3 to 4.3 m, so they
  // overlap and leave no gap between them.
  props_.box(base + glm::vec3(0, 1.5f * scale, 0), glm::vec3(0.4f, 3.f, 0.4f) * scale);
  props_.box(base + glm::vec3(0, 3.3f * scale, 0), glm::vec3(2.2f, 2.f, 2.2f) * scale);
}

void Town::bench(glm::vec3 base, float yaw, bool bin) {
  benchAt(m_.furniture, base, yaw, bin);
  // The same transform that places the mesh carries the box centres from bench space to the world;
  // the yaw is passed as well so the boxes turn with the bench.
  const glm::mat4 f = placed(base, yaw);
  props_.box(glm::vec3(f * glm::vec4(0, 0.5f, -0.05f, 1.f)), {1.7f, 1.f, 0.56f}, yaw);
  if (bin) props_.box(glm::vec3(f * glm::vec4(1.4f, 0.4f, 0, 1.f)), {0.45f, 0.8f, 0.45f}, yaw);
}

void Town::lamp(glm::vec3 base, glm::vec3 towardsRoad) {
  // The lit underside goes to a mesh of its own because buildTown gives that whole mesh an
  // emissive material. Only the post gets a box, from the ground to 5.8 m; the arm has none.
  lampAt(m_.lamps, m_.glow, base, towardsRoad);
  props_.box(base + glm::vec3(0, 2.9f, 0), {0.24f, 5.8f, 0.24f});
}

// pavements() records the walks and furnishes them itself, so it needs nothing from the blocks.
// Each block draws from its own seed, so the order of the blocks does not change their look.
void Town::build() {
  ground();
  roads();
  pavements();
  crossings();
  for (const BlockSpec& b : spec_.blocks) block(b);
  parking();
  outskirts();
}

TownLayout Town::layout() const {
  TownLayout out;
  const float e = spec_.extent;
  for (const Line& l : spec_.ns) {
    // A centreline runs from edge to edge with a point at each crossing road: extent 150 and cross
    // roads at -50 and 50 give -150, -50, 50, 150. The points follow the order of the spec's
    // lines, which must ascend for the line not to double back.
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
  for (const Line& z : spec_.ew)
    for (const Line& x : spec_.ns) out.junctions.push_back({x.at, 0.f, z.at});
  // A quarter of the width is the middle of one of the two lanes: 2 m on an 8 m road.
  out.laneOffset = spec_.width * 0.25f;
  out.halfExtent = glm::vec2(std::max(spec_.groundSize * 0.5f, groundHalf()));
  out.fence = fenceLine();
  return out;
}

// Positions along one axis where cells begin and end: the town's edge and
// the road lines.
std::vector<float> Town::cellEdges(const std::vector<Line>& lines) const {
  // n lines give n + 2 edges and n + 1 cells, the first and last of them lying outside the
  // outermost roads. Callers take neighbouring entries as a span, so the lines must ascend within
  // the extent.
  std::vector<float> v{-spec_.extent};
  for (const Line& l : lines) v.push_back(l.at);
  v.push_back(spec_.extent);
  return v;
}

// Null means that no block is planned for the cell. The result points into spec_.blocks, and walks
// keep it, so that vector must not change while they are in use.
const BlockSpec* Town::blockAt(int col, int row) const {
  for (const BlockSpec& b : spec_.blocks)
    if (b.col == col && b.row == row) return &b;
  return nullptr;
}

glm::vec3 Town::blockGrass(const BlockSpec& b) const {
  // The changed seed gives the tint a random stream apart from the one block() starts from b.seed.
  // A fresh generator on each call also means that a block gets the same colour whenever it is
  // asked for.
  Rng rng(b.seed ^ 0xA5A5u);
  glm::vec3 c = spec_.grass * glm::vec3(rng.range(0.95f, 1.05f), rng.range(0.96f, 1.04f), rng.range(0.94f, 1.06f));
  if (b.kind == BlockKind::Park) c *= glm::vec3(0.9f, 1.05f, 0.85f);
  return glm::clamp(c, 0.f, 1.f);
}

// Grass everywhere the roads and pavements are not, so nothing overlaps.
void Town::ground() {
  // Cuts the plane at both borders of each road strip, at the town's edge and at the horizon, then
  // fills the cells that are not road. Since all strip borders are cuts, a cell lies wholly inside
  // or outside a strip, and testing its middle is enough.
  const float strip = spec_.strip(), e = spec_.extent, g = std::max(kHorizon, spec_.groundSize);
  auto edges = [&](const std::vector<Line>& lines) {
    std::vector<float> v{-g, -e, e, g};
    for (const Line& l : lines) v.insert(v.end(), {l.at - strip, l.at + strip});
    std::sort(v.begin(), v.end());
    // Borders that coincide exactly would otherwise make cells of no width.
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  const std::vector<float> xs = edges(spec_.ns), zs = edges(spec_.ew);
  const glm::vec3 outer = shade(spec_.grass, 0.96f);
  for (std::size_t i = 0; i + 1 < xs.size(); ++i)
    for (std::size_t j = 0; j + 1 < zs.size(); ++j) {
      const float mx = (xs[i] + xs[i + 1]) * 0.5f, mz = (zs[j] + zs[j + 1]) * 0.5f;
      // Roads end at the extent, so beyond it the strips count as grass. With a line at 0 and a
      // strip of 7, the cell from -7 to 7 has its middle at 0 and is left out inside the town but
      // filled outside.
      const bool inside = std::abs(mx) < e && std::abs(mz) < e;
      bool road = false;
      for (const Line& l : spec_.ns) road |= inside && std::abs(mx - l.at) < strip;
      for (const Line& l : spec_.ew) road |= inside && std::abs(mz - l.at) < strip;
      if (road) continue;
      glm::vec3 c = outer;
      const int col = cellIndex(spec_.ns, mx), row = cellIndex(spec_.ew, mz);
      if (const BlockSpec* b = col >= 0 && row >= 0 ? blockAt(col, row) : nullptr) c = blockGrass(*b);
      groundQuad(m_.ground, {xs[i], zs[j]}, {xs[i + 1], zs[j + 1]}, 0.f, c);
    }
}

// The block column (or row) a coordinate falls in, or -1 outside the grid.
int Town::cellIndex(const std::vector<Line>& lines, float v) {
  // Both comparisons are strict, so a point exactly on a line belongs to no cell. With lines at
  // -60, 0 and 60, a value of 20 gives 1 and 80 gives -1.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (v > lines[i].at && v < lines[i + 1].at) return static_cast<int>(i);
  return -1;
}

// A point on a road: `s` along it, `lateral` to the right of its direction
// of travel (+Z for north-south roads, +X for east-west ones).
glm::vec3 Town::onRoad(bool northSouth, float line, float s, float lateral, float y) {
  // The minus sign keeps `lateral` on the right for both directions: right of +Z is +X, right of
  // +X is -Z. laneSpotsNear gets the same sides from cross(kUp, travel).
  return northSouth ? glm::vec3(line + lateral, y, s) : glm::vec3(s, y, line - lateral);
}

void Town::rect(MeshData& m, bool ns, float line, float s0, float s1, float l0, float l1, float y, glm::vec3 c) {
  // onRoad flips the lateral axis on east-west roads, so the two corners may come out in the wrong
  // order; min and max restore low and high corners for groundQuad.
  const glm::vec3 a = onRoad(ns, line, s0, l0, y), b = onRoad(ns, line, s1, l1, y);
  groundQuad(m, glm::min(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)), glm::max(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)),
             y, c);
}

// `reach` is half the window looked at, and a crossing at exactly that distance does not count.
bool Town::crossingAt(bool ns, int index, float s, float reach) const {
  for (const CrossingSpec& c : spec_.crossings)
    if (c.road.northSouth == ns && c.road.index == index && std::abs(c.at - s) < reach) return true;
  return false;
}

// Asphalt between the junction squares, then the squares; lines stop at
// the mouths of the junctions.
void Town::roads() {
  const float hw = spec_.halfRoad(), strip = spec_.strip(), lineW = 0.15f, lift = lw::mesh::kMarkingLift;
  // Centre of the edge line, whose outer side stays 0.3 m from the kerb. With a half width of 4 m
  // this is 3.625, and the paint covers 3.55 to 3.7.
  const float edge = hw - 0.3f - lineW * 0.5f;
  for (int dir = 0; dir < 2; ++dir) {
    const bool ns = dir == 0;
    const auto& lines = ns ? spec_.ns : spec_.ew;
    const auto& across = ns ? spec_.ew : spec_.ns;
    const std::vector<float> stops = cellEdges(across);
    for (std::size_t li = 0; li < lines.size(); ++li) {
      const float line = lines[li].at;
      for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
        // The outermost spans start or end at the town's edge instead of a junction. Two cross
        // roads give four stops and three spans: the first has a junction only at its end, the
        // last only at its start.
        const bool j0 = k > 0, j1 = k + 2 < stops.size();  // ends at a junction
        // Asphalt stops half a road short of the crossing line, where the junction square begins,
        // so the two surfaces meet without lying on top of each other.
        const float a0 = stops[k] + (j0 ? hw : 0.f), a1 = stops[k + 1] - (j1 ? hw : 0.f);
        rect(m_.asphalt, ns, line, a0, a1, -hw, hw, 0.f, kAsphalt);
        // Markings stop farther back than the asphalt, at the strip of the crossing road, which
        // keeps paint out of the junction's mouth.
        const float s0 = stops[k] + (j0 ? strip : 0.f), s1 = stops[k + 1] - (j1 ? strip : 0.f);
        // Edge lines, broken at crossings.
        std::vector<float> cuts;
        for (const CrossingSpec& c : spec_.crossings)
          if (c.road.northSouth == ns && c.road.index == static_cast<int>(li) && c.at > s0 && c.at < s1)
            cuts.push_back(c.at);
        // The loop below splits the last run each time, which is right only if the cuts come in
        // ascending order.
        std::sort(cuts.begin(), cuts.end());
        std::vector<std::pair<float, float>> runs{{s0, s1}};
        for (float c : cuts) {
          const float end = runs.back().second;
          // A crossing at 50 turns the run 10 to 100 into 10 to 48.2 and 51.8 to 100. Crossings
          // closer together than 3.6 m leave a run of negative length, which lineStrip drops.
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
          // Dashes begin 1.5 m after the solid part: with s0 at 7 the solid line covers 7 to 16
          // and the first dash starts at 17.5.
          d0 = s0 + solid + 1.5f;
          // Traffic reaching the low end of a span travels against the road's direction, hence
          // lane -1 here and +1 at the high end.
          stopLine(ns, line, s0 + 0.5f, -1.f);
        }
        if (j1) {
          lineStrip(ns, line, s1 - solid, s1, 0.f, lineW, lift);
          d1 = s1 - solid - 1.5f;
          stopLine(ns, line, s1 - 0.5f, 1.f);
        }
        // Dashes are 3 m long with 3 m gaps. The small tolerance saves a last dash that fits
        // exactly but misses by rounding, and on a short span d0 passes d1 and no dash is laid.
        for (float t = d0; t + 3.f <= d1 + 1e-3f; t += 6.f)
          if (!crossingAt(ns, static_cast<int>(li), t + 1.5f, 4.f)) lineStrip(ns, line, t, t + 3.f, 0.f, lineW, lift);
      }
    }
  }
  // Each junction square is laid once here, outside the loop over directions, because both roads
  // share it.
  for (const Line& z : spec_.ew)
    for (const Line& x : spec_.ns) groundQuad(m_.asphalt, {x.at - hw, z.at - hw}, {x.at + hw, z.at + hw}, 0.f, kAsphalt);
}

void Town::lineStrip(bool ns, float line, float s0, float s1, float lateral, float width, float y) {
  // roads() relies on this to discard runs that crossings have made empty or negative.
  if (s1 - s0 < 0.05f) return;
  rect(m_.markings, ns, line, s0, s1, lateral - width * 0.5f, lateral + width * 0.5f, y, kMarking);
}

// Across the lane that arrives at a junction: `lane` is +1 for traffic
// travelling the road's way, -1 for the other.
void Town::stopLine(bool ns, float line, float s, float lane) {
  const float hw = spec_.halfRoad();
  // Positive lateral is the right-hand lane for the road's own direction. With a half width of 4
  // m, lane +1 spans 0.1 to 3.7 and lane -1 spans -3.7 to -0.1.
  const float l0 = lane > 0.f ? 0.1f : -hw + 0.3f, l1 = lane > 0.f ? hw - 0.3f : -0.1f;
  rect(m_.markings, ns, line, s - 0.2f, s + 0.2f, l0, l1, lw::mesh::kMarkingLift, kMarking);
}

void Town::pavements() {
  const float hw = spec_.halfRoad(), pav = spec_.pavement, kw = kKerbWidth, kh = kKerbHeight;
  const std::vector<float> xe = cellEdges(spec_.ns), ze = cellEdges(spec_.ew);
  for (std::size_t i = 0; i + 1 < xe.size(); ++i)
    for (std::size_t j = 0; j + 1 < ze.size(); ++j) {
      const float a = xe[i], b = xe[i + 1], c = ze[j], d = ze[j + 1];
      // Tell on which sides a road borders the cell: L and R in X, B and T in Z. Outer cells lack
      // at least one, and no pavement is laid there.
      const bool L = i > 0, R = i + 2 < xe.size(), B = j > 0, T = j + 2 < ze.size();
      // Only a cell with roads on all four sides can hold a block. The index drops by one because
      // cellEdges puts an outer cell before the first road.
      const BlockSpec* blk = (L && R && B && T) ? blockAt(static_cast<int>(i) - 1, static_cast<int>(j) - 1) : nullptr;
      // North-south pavements run the full length, round the corners.
      const float z0 = B ? c + hw : c, z1 = T ? d - hw : d;
      if (L) {
        slab(m_.pavement, {a + hw, z0}, {a + hw + kw, z1}, 0.f, kh, kKerbStone, kKerbStone);
        walkSlabs(a + hw + kw, a + hw + pav, z0, z1, B, T);
        // Edge i of the list is road line i - 1, since the first edge is the town's border. Side 1
        // means the walk lies on the positive side of its road.
        walks_.push_back({true, static_cast<int>(i) - 1, a, 1.f, z0, z1, B, T, blk});
      }
      if (R) {
        slab(m_.pavement, {b - hw - kw, z0}, {b - hw, z1}, 0.f, kh, kKerbStone, kKerbStone);
        walkSlabs(b - hw - pav, b - hw - kw, z0, z1, B, T);
        walks_.push_back({true, static_cast<int>(i), b, -1.f, z0, z1, B, T, blk});
      }
      // The north-south walks already cover the corners, so these begin behind them, a full
      // pavement farther in. Their walks are recorded without corners for the same reason.
      const float x0 = L ? a + hw + pav : a, x1 = R ? b - hw - pav : b;
      if (B) {
        slab(m_.pavement, {x0, c + hw}, {x1, c + hw + kw}, 0.f, kh, kKerbStone, kKerbStone);
        slab(m_.pavement, {x0, c + hw + kw}, {x1, c + hw + pav}, 0.f, kh, kPavement, kPavement);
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
void Town::walkSlabs(float x0, float x1, float z0, float z1, bool corner0, bool corner1) {
  const float kw = kKerbWidth, kh = kKerbHeight;
  // At a corner the end faces the other road, so a strip of kerb width is taken off the paving
  // there.
  const float p0 = corner0 ? z0 + kw : z0, p1 = corner1 ? z1 - kw : z1;
  if (corner0) slab(m_.pavement, {x0, z0}, {x1, p0}, 0.f, kh, kKerbStone, kKerbStone);
  if (corner1) slab(m_.pavement, {x0, p1}, {x1, z1}, 0.f, kh, kKerbStone, kKerbStone);
  slab(m_.pavement, {x0, p0}, {x1, p1}, 0.f, kh, kPavement, kPavement);
}

// Lamps near the kerb, trees in the verge and benches by the busier blocks.
void Town::streetFurniture(const Walk& w) {
  const float hw = spec_.halfRoad(), pav = spec_.pavement, strip = spec_.strip();
  // Lateral offsets measured from the road centre line, towards the walk.
  const float sideSign = w.ns ? w.side : -w.side;  // onRoad's lateral points +X or -Z
  auto point = [&](float s, float off, float y) { return onRoad(w.ns, w.line, s, sideSign * off, y); };
  const glm::vec3 towardsRoad = w.ns ? glm::vec3(-w.side, 0, 0) : glm::vec3(0, 0, -w.side);
  // Keeps furniture a pavement's width and 1 m away from a corner, but just 1 m from an open end.
  const float from = w.s0 + (w.corner0 ? pav + 1.f : 1.f), to = w.s1 - (w.corner1 ? pav + 1.f : 1.f);
  const float len = to - from;
  if (len < 4.f) return;
  const bool busy = w.block && w.block->kind != BlockKind::Houses;
  const int lineIdx = w.lineIndex;
  auto nearCrossing = [&](float s, float reach) { return lineIdx >= 0 && crossingAt(w.ns, lineIdx, s, reach); };
  // Lamps: staggered between the two sides of a road.
  const float spacing = spec_.lightSpacing;
  // The spacing is stretched so that the lamps fill the walk, with one at least. A length of 70
  // and spacing of 30 give two lamps 35 m apart, at 8.75 and 43.75 on one side of the road and
  // 26.25 and 61.25 on the other.
  const int lamps = std::max(1, static_cast<int>(len / spacing));
  const float step = len / static_cast<float>(lamps);
  const float phase = w.side > 0.f ? 0.25f : 0.75f;
  std::vector<float> lampAtS;
  for (int i = 0; i < lamps; ++i) {
    const float s = from + step * (static_cast<float>(i) + phase);
    if (nearCrossing(s, 3.f)) continue;
    lamp(point(s, hw + 0.5f, kKerbHeight), towardsRoad);
    lampAtS.push_back(s);
  }
  // Trees in the verge, a little irregular.
  Rng rng(static_cast<std::uint64_t>(std::abs(w.line * 131.f + w.s0 * 7.f + w.side * 3.f)) + (w.ns ? 17u : 29u));
  const bool park = w.block && w.block->kind == BlockKind::Park;
  const float mid = (w.s0 + w.s1) * 0.5f;
  for (float s = from + rng.range(1.f, spec_.treeSpacing * 0.5f); s < to; s += spec_.treeSpacing * rng.range(0.85f, 1.15f)) {
    if (park && std::abs(s - mid) < 3.5f) continue;  // the park's path
    // About one place in eight stays empty; the loop still steps on, so a gap appears in the row.
    if (rng.chance(0.12f)) continue;
    tree(point(s, strip + 1.7f, 0.f), rng.range(0.85f, 1.1f), rng);
  }
  // A bench (and bin) midway between two lamps.
  if (busy && len > 20.f) {
    float s = mid;
    // Half a step past the middle lamp lands between two neighbours; a lone lamp gets its bench 4
    // m on. The walk's midpoint serves when crossings have ruled out all lamps.
    if (!lampAtS.empty()) s = lampAtS[lampAtS.size() / 2] + (lampAtS.size() > 1 ? step * 0.5f : 4.f);
    if (s > to - 2.f) s = from + 3.f;
    if (!nearCrossing(s, 4.f)) {
      // Yaw 0 faces +Z, so atan2 takes x before z. The bench stands at the back of the pavement
      // and looks at the road.
      const float yaw = std::atan2(towardsRoad.x, towardsRoad.z);
      bench(point(s, hw + pav - 0.55f, kKerbHeight), yaw, true);
    }
  }
}


// Zebra stripes with a lit beacon on each pavement.
void Town::crossings() {
  const float hw = spec_.halfRoad();
  for (const CrossingSpec& c : spec_.crossings) {
    const bool ns = c.road.northSouth;
    // The crossing's road index must lie within the list of its direction, as it is used here
    // directly.
    const float line = (ns ? spec_.ns : spec_.ew)[static_cast<std::size_t>(c.road.index)].at;
    lw::mesh::append(m_.markings, lw::mesh::zebraCrossing(onRoad(ns, line, c.at, 0.f), roadDir(ns), spec_.width - 0.8f));
    for (float side : {-1.f, 1.f}) {
      // `side` sets both offsets, so the two beacons stand diagonally opposite: one before the
      // crossing on the left, one after it on the right.
      const glm::vec3 p = onRoad(ns, line, c.at + side * 2.2f, side * (hw + 0.45f), kKerbHeight);
      // Far away the striped pole is one four-sided one of the mean shade.
      std::size_t from = m_.furniture.indices.size();
      // Four pieces of 0.6 m, centred at 0.3, 0.9, 1.5 and 2.1, make a 2.4 m pole of dark and
      // light bands.
      for (int k = 0; k < 4; ++k)
        lw::mesh::append(m_.furniture, units().pole,
                         placed(p + glm::vec3(0, 0.3f + 0.6f * static_cast<float>(k), 0), 0.f, {0.12f, 0.6f, 0.12f}),
                         k % 2 == 0 ? glm::vec3(0.12f) : glm::vec3(0.95f));
      lw::mesh::markNearOnly(m_.furniture, from);
      // Taken again so that the far-only mark covers just the plain pole and not the banded one
      // before it.
      from = m_.furniture.indices.size();
      lw::mesh::append(m_.furniture, units().trunk, placed(p + glm::vec3(0, 1.2f, 0), 0.f, {0.12f, 2.4f, 0.12f}),
                       glm::vec3(0.53f));
      lw::mesh::markFarOnly(m_.furniture, from);
      lw::mesh::append(m_.beacons, units().ball, placed(p + glm::vec3(0, 2.6f, 0), 0.f, glm::vec3(0.42f)),
                       {1.f, 0.65f, 0.15f});
      props_.box(p + glm::vec3(0, 1.3f, 0), {0.2f, 2.6f, 0.2f});
    }
  }
}

std::vector<LaneSpot> laneSpotsNear(const TownLayout& town, glm::vec3 from, glm::vec3 heading) {
  constexpr float kEndRoom = 14.f, kStep = 6.f, kReach = 60.f, kTurnCost = 12.f;
  struct Ranked {
    float distance;
    LaneSpot spot;
  };
  std::vector<Ranked> ranked;
  for (const TownRoad& r : town.roads) {
    if (r.centreline.size() < 2) continue;
    // Uses only the ends of the centreline, so roads are taken as straight.
    const glm::vec3 a = r.centreline.front(), b = r.centreline.back();
    const float length = glm::length(b - a);
    if (length < 2.f * kEndRoom) continue;
    const glm::vec3 dir = (b - a) / length;
    // Picks the direction of travel within a right angle of the heading. `right` is derived from
    // it, so the lane offset changes sides along with the direction.
    const glm::vec3 travel = glm::dot(heading, dir) >= 0.f ? dir : -dir;
    const glm::vec3 right = glm::cross(kUp, travel);
    // The clamp keeps the search centre on the road when `from` lies past its end; candidates then
    // follow every 6 m up to 60 m either way.
    const float s = std::clamp(glm::dot(from - a, dir), kEndRoom, length - kEndRoom);
    for (float k = -kReach; k <= kReach; k += kStep) {
      const float at = s + k;
      if (at < kEndRoom || at > length - kEndRoom) continue;
      const glm::vec3 p = a + dir * at + right * town.laneOffset;
      // A lane that turns the car round counts as farther away.
      const float turn = kTurnCost * (1.f - glm::dot(heading, travel));
      // With a level heading of unit length the extra cost is 0 along the road and 12 across it,
      // so a spot 5 m away on a road at right angles ranks as 17.
      ranked.push_back({glm::length(glm::vec2(p.x - from.x, p.z - from.z)) + turn, {{p.x, 0.f, p.z}, travel}});
    }
  }
  // A stable sort keeps the order of the roads for equal distances, so the same call gives the
  // same list.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) { return x.distance < y.distance; });
  std::vector<LaneSpot> out;
  out.reserve(ranked.size());
  for (const Ranked& r : ranked) out.push_back(r.spot);
  return out;
}

}  // namespace kit

TownLayout buildTown(lw::Scene& scene, lw::GameObject& parent, const std::filesystem::path& file) {
  using kit::staticMesh;
  // Loading comes before any object is created, so bad data throws with the scene unchanged.
  const kit::TownSpec spec = kit::loadTown(file);
  kit::Town town(spec);
  town.build();
  // The meshes are moved out of the town below and must not be read from it afterwards; its solids
  // and layout stay usable.
  kit::TownMeshes& m = town.meshes();

  auto& ground = scene.create("Ground", &parent);
  lw::addGroundCollider(ground, 2.f * town.groundHalf());
  m.ground.revision = 1;
  lw::addMesh(ground, std::move(m.ground), true, false).releaseMesh = true;
  staticMesh(scene, parent, "Roads", std::move(m.asphalt), false);
  staticMesh(scene, parent, "RoadMarkings", std::move(m.markings), false);
  staticMesh(scene, parent, "Pavements", std::move(m.pavement), false);
  staticMesh(scene, parent, "Yards", std::move(m.yards), false);
  staticMesh(scene, parent, "StreetTrees", std::move(m.trees), true);
  staticMesh(scene, parent, "StreetLights", std::move(m.lamps), true);
  staticMesh(scene, parent, "LampGlow", std::move(m.glow), false).material.emissive = {0.85f, 0.78f, 0.55f};
  staticMesh(scene, parent, "BeaconGlow", std::move(m.beacons), false).material.emissive = {0.8f, 0.45f, 0.05f};
  staticMesh(scene, parent, "StreetFurniture", std::move(m.furniture), true);
  staticMesh(scene, parent, "ParkedCars", std::move(m.cars), true);
  auto& buildings = staticMesh(scene, parent, "Buildings", std::move(m.buildings), true).gameObject();
  // Each solid a box standing on its footprint, numbered across both sets.
  int n = 0;
  // `n` is captured by reference and runs on from buildings to edge walls, which keeps the numbers
  // in their names unique.
  const auto boxes = [&](const std::vector<kit::Solid>& solids, lw::GameObject& under, const char* tag, bool view) {
    for (const kit::Solid& s : solids) {
      auto& o = scene.create(s.name + "[" + std::to_string(n++) + "]", &under);
      o.setTag(tag);
      o.setLocalPosition(s.base);
      auto& c = o.add<lw::BoxCollider>(s.size);
      // The object sits at the foot of the solid, so the box is raised by half its height: a 6 m
      // one is centred at 3 m.
      c.center = {0.f, s.size.y * 0.5f, 0.f};
      c.blocksView = view;
    }
  };
  boxes(town.solids(), buildings, "building", true);
  // What a car cannot drive through besides the buildings.
  kit::solidObject(scene, "StreetSolids", parent, town.propSolids(), false);
  auto& edge = scene.create("TownEdge", &parent);
  boxes(town.edgeWalls(), edge, "edge", false);
  // The collider is made only when there are road ends to put in it.
  if (!town.roadEndSolids().empty()) {
    const kit::SolidBoxes& ends = town.roadEndSolids();
    auto& o = scene.create("RoadEnds", &edge);
    o.add<lw::MeshCollider>(ends.vertices, ends.indices).blocksView = false;
  }
  // Scripts that move the car put it down on asphalt only.
  const TownLayout layout = town.layout();
  // The lambdas hold copies of the layout because the scene calls them after this function has
  // returned.
  lw::setRoadTest(scene, [layout](glm::vec3 p) { return kit::RoadGrid(layout).onAsphalt({p.x, p.z}); });
  auto& area = scene.system<kit::RecoveryArea>();
  area.edge = layout.fence + 5.f;  // a car pressed into the wall is not lost
  area.laneSpots = [layout](glm::vec3 from, glm::vec3 heading) { return kit::laneSpotsNear(layout, from, heading); };
  return layout;
}
