// What fills the blocks: rows of houses and shops, towers on a plaza, the
// school with its hall and playground, and the park.
#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/math.hpp"
#include "engine/render/meshes.hpp"
#include "scenes/kit/buildings.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/street_props.hpp"
#include "scenes/kit/town_palette.hpp"
#include "scenes/kit/town_plan.hpp"

namespace kit {

using namespace palette;

namespace {

// Facing's numeric values count quarter turns from yaw 0, so changing the order of the enum would
// turn the buildings.
float yawOf(Facing f) { return static_cast<float>(static_cast<int>(f)) * lw::kPi * 0.5f; }

}  // namespace

// Block (col, row) lies between lines col and col + 1 on each axis, so both must exist. `room` is
// what remains for building: with lines at -50 and 50 and a setback of 10, the centre is 0, half
// is 50 and room 40.
Town::BlockFrame Town::frame(const BlockSpec& b) const {
  const glm::vec2 lo{spec_.ns[static_cast<std::size_t>(b.col)].at, spec_.ew[static_cast<std::size_t>(b.row)].at};
  const glm::vec2 hi{spec_.ns[static_cast<std::size_t>(b.col) + 1].at, spec_.ew[static_cast<std::size_t>(b.row) + 1].at};
  const glm::vec2 half = (hi - lo) * 0.5f;
  return {(lo + hi) * 0.5f, half, half - spec_.setback()};
}

void Town::addBuilding(const BlockFrame& f, ItemType type, glm::vec2 local, glm::vec3 size, Facing facing,
                 std::optional<glm::vec3> color, Rng& rng) {
  // The building is modelled round the origin and unturned, then turned and moved into the shared
  // mesh in one step.
  MeshData tmp;
  std::string name;
  switch (type) {
    case ItemType::House:
      // value_or evaluates its argument even when a colour is given, so a fixed colour still draws
      // from the generator and leaves later random choices as they were.
      house(tmp, size, color.value_or(rng.pick(kHouseWalls)), rng);
      name = "House";
      break;
    case ItemType::Shop:
      shop(tmp, size, color.value_or(rng.pick(kHouseWalls)), rng);
      name = "Shop";
      break;
    case ItemType::Tower:
      tower(tmp, size, color.value_or(rng.pick(kTowerWalls)), rng);
      name = "Tower";
      break;
    case ItemType::Hall:
      hall(tmp, size, color.value_or(glm::vec3(0.86f, 0.62f, 0.45f)));
      name = "School";
      break;
    default:
      school(tmp, size, color.value_or(glm::vec3(0.8f, 0.45f, 0.34f)));
      name = "School";
      break;
  }
  const glm::vec3 base{f.centre.x + local.x, 0.f, f.centre.y + local.y};
  lw::mesh::append(m_.buildings, tmp, placed(base, yawOf(facing), glm::vec3(1.f)));
  // Solids are boxes without a yaw, so a building turned sideways needs its footprint worked out
  // for the way it faces.
  const glm::vec2 h = footprintHalf(size, facing);
  solids_.push_back({name, base, {h.x * 2.f, size.y, h.y * 2.f}});
}

void Town::addItem(const BlockFrame& f, const Item& it, Rng& rng) {
  // Item positions are offsets from the block's centre, not world coordinates.
  const glm::vec3 p{f.centre.x + it.at.x, 0.f, f.centre.y + it.at.y};
  switch (it.type) {
    case ItemType::Tree:
      tree(p, rng.range(0.9f, 1.15f), rng);
      break;
    case ItemType::Bench:
      bench(p, yawOf(it.facing), false);
      break;
    case ItemType::Fountain:
      fountain(p);
      break;
    default:
      addBuilding(f, it.type, it.at, it.size, it.facing, it.color, rng);
      break;
  }
}

void Town::block(const BlockSpec& b) {
  const BlockFrame f = frame(b);
  Rng rng(b.seed);
  // Listed items replace the generated filling altogether. Parks and towers still get their paving
  // over the whole room, while other kinds keep the grass.
  if (b.hasItems) {
    if (b.kind == BlockKind::Park || b.kind == BlockKind::Tower)
      groundQuad(m_.yards, f.centre - f.room, f.centre + f.room, kYardLift, b.kind == BlockKind::Park ? kPath : kPlaza);
    for (const Item& it : b.items) addItem(f, it, rng);
    return;
  }
  switch (b.kind) {
    case BlockKind::Houses: houses(f, rng); break;
    case BlockKind::Shops: shops(f, rng); break;
    case BlockKind::Tower: towers(f, rng); break;
    case BlockKind::School: schoolBlock(f, b.corner, rng); break;
    case BlockKind::Park: park(f, rng); break;
  }
}

// Buildings side by side along each street front of the block, facing out.
// North and south rows take the full width, east and west ones the middle.
template <class Size>
void Town::rows(const BlockFrame& f, ItemType type, Rng& rng, float maxDepth, float gapLo, float gapHi, Size size) {
  const glm::vec2 r = f.room;
  for (int side = 0; side < 4; ++side) {
    const bool northSouth = side == 0 || side == 2;  // rows facing north or south
    const Facing facing = side == 0 ? Facing::North : side == 1 ? Facing::East : side == 2 ? Facing::South : Facing::West;
    // East and west rows give up the depth of the corner buildings plus 2 m at both ends. With a
    // room of 40 and a depth of 10 they run from -28 to 28.
    const float span0 = northSouth ? -r.x : -r.y + maxDepth + 2.f, span1 = northSouth ? r.x : r.y - maxDepth - 2.f;
    float cur = span0 + rng.range(0.f, 1.5f);
    while (span1 - cur > 6.f) {
      glm::vec3 s = size(rng);
      // The inset of the side rows counts on maxDepth, so no building may be deeper than that.
      s.z = std::min(s.z, maxDepth);
      // The last building is narrowed to the space left, which the loop has already found to be
      // over 6 m. The check after it stops a row whose size function gives something narrower.
      if (cur + s.x > span1) s.x = span1 - cur;
      if (s.x < 6.f) break;
      const float u = cur + s.x * 0.5f;
      // Puts the street wall on the edge of the room whatever the depth, so the fronts line up and
      // the uneven depths show at the back.
      const float front = (northSouth ? r.y : r.x) - s.z * 0.5f;
      // Each case is the one before turned by a quarter: (u, front), (front, -u), (-u, -front),
      // (-front, u).
      glm::vec2 local = side == 0 ? glm::vec2(u, front) : side == 1 ? glm::vec2(front, -u)
                      : side == 2 ? glm::vec2(-u, -front) : glm::vec2(-front, u);
      addBuilding(f, type, local, s, facing, std::nullopt, rng);
      cur += s.x + rng.range(gapLo, gapHi);
    }
  }
}

void Town::houses(const BlockFrame& f, Rng& rng) {
  // Slightly fewer than half of the houses are of the taller kind, 5.8 to 6.4 m against 3.2 to 3.8
  // m.
  rows(f, ItemType::House, rng, 10.f, 2.5f, 5.f, [](Rng& r) {
    return glm::vec3(r.range(8.f, 11.5f), r.chance(0.45f) ? r.range(5.8f, 6.4f) : r.range(3.2f, 3.8f), r.range(7.5f, 10.f));
  });
  // Back gardens.
  const glm::vec2 inner = f.room - 12.f;
  const int n = 2 + rng.below(3);
  for (int i = 0; i < n; ++i)
    tree({f.centre.x + rng.range(-inner.x, inner.x), 0.f, f.centre.y + rng.range(-inner.y, inner.y)},
           rng.range(0.8f, 1.1f), rng);
}

void Town::shops(const BlockFrame& f, Rng& rng) {
  rows(f, ItemType::Shop, rng, 11.f, 0.4f, 1.6f, [](Rng& r) {
    return glm::vec3(r.range(9.f, 14.f), r.chance(0.5f) ? r.range(6.5f, 8.f) : r.range(4.6f, 5.4f), r.range(9.f, 11.f));
  });
  // A paved square in the middle with trees and benches.
  const glm::vec2 inner = f.room - 12.5f;
  groundQuad(m_.yards, f.centre - inner, f.centre + inner, kYardLift, kPlaza);
  for (float sx : {-1.f, 1.f})
    tree({f.centre.x + sx * inner.x * 0.5f, 0.f, f.centre.y + rng.range(-2.f, 2.f)},
           rng.range(0.85f, 1.05f), rng);
  bench({f.centre.x, 0.f, f.centre.y - 2.f}, 0.f, true);
}

void Town::towers(const BlockFrame& f, Rng& rng) {
  groundQuad(m_.yards, f.centre - f.room, f.centre + f.room, kYardLift, kPlaza);
  // The signs choose the corner for the big tower; the small one takes the opposite corner and
  // faces the other street. The rest of the layout is mirrored by the same signs.
  const glm::vec2 sgn{rng.chance(0.5f) ? 1.f : -1.f, rng.chance(0.5f) ? 1.f : -1.f};
  const glm::vec3 big{rng.range(15.f, 18.f), rng.range(28.f, 42.f), rng.range(14.f, 17.f)};
  const glm::vec3 small{rng.range(12.f, 14.f), rng.range(16.f, 24.f), rng.range(12.f, 14.f)};
  const Facing faceZ = sgn.y > 0.f ? Facing::North : Facing::South;
  const Facing faceOther = sgn.y > 0.f ? Facing::South : Facing::North;
  addBuilding(f, ItemType::Tower, {sgn.x * (f.room.x - big.x * 0.5f), sgn.y * (f.room.y - big.z * 0.5f)}, big, faceZ,
              std::nullopt, rng);
  addBuilding(f, ItemType::Tower, {-sgn.x * (f.room.x - small.x * 0.5f), -sgn.y * (f.room.y - small.z * 0.5f)}, small,
              faceOther, std::nullopt, rng);
  // A low row of shops along the rest of one front.
  const float shopW = f.room.x * 2.f - big.x - 2.f;
  if (shopW > 8.f) {
    const glm::vec3 s{std::min(shopW, 20.f), rng.range(5.f, 6.f), 10.f};
    const float x = -sgn.x * (f.room.x - s.x * 0.5f);
    addBuilding(f, ItemType::Shop, {x, sgn.y * (f.room.y - s.z * 0.5f)}, s, faceZ, std::nullopt, rng);
  }
  // Trees in planters and benches on the plaza.
  for (int i = 0; i < 3; ++i) {
    // Relative to the centre, the trees fall 0 to 10 m away from the big tower's side in X, and
    // between 2 m behind and 6 m towards its front in Z.
    const glm::vec3 p{f.centre.x + sgn.x * rng.range(-6.f, 4.f) - sgn.x * 4.f,
                      0.f, f.centre.y - sgn.y * rng.range(-4.f, 4.f) + sgn.y * 2.f};
    slab(m_.furniture, {p.x - 1.2f, p.z - 1.2f}, {p.x + 1.2f, p.z + 1.2f}, 0.f, 0.5f, {0.35f, 0.28f, 0.2f}, kStone);
    // Raised by the height of the planter so that the trunk starts at its top.
    tree(p + glm::vec3(0, 0.5f, 0), rng.range(0.8f, 1.f), rng);
  }
  // The bench is 4 m off the centre on the side of the small tower's street and turned to look
  // across the middle.
  bench({f.centre.x - sgn.x * 2.f, kYardLift, f.centre.y - sgn.y * 4.f}, sgn.y > 0 ? 0.f : lw::kPi, true);
}


// The school on the street corner, its sports hall along the side
// street and a playground behind.
void Town::schoolBlock(const BlockFrame& f, glm::vec2 corner, Rng& rng) {
  const glm::vec2 r = f.room;
  const glm::vec3 main{std::min(32.f, r.x * 2.f - 2.f), 7.6f, 12.f};
  // The hall is turned to face the side street, so its depth lies along X. The limit keeps 20 m of
  // the room's width free beside it.
  const glm::vec3 gym{14.f, 7.f, std::min(18.f, r.x * 2.f - 20.f)};
  const Facing front = corner.y > 0 ? Facing::North : Facing::South;
  const Facing side = corner.x > 0 ? Facing::East : Facing::West;
  addBuilding(f, ItemType::School, {corner.x * (r.x - main.x * 0.5f), corner.y * (r.y - main.z * 0.5f)}, main, front,
              std::nullopt, rng);
  const glm::vec2 gh = footprintHalf(gym, side);
  // The hall stands 3 m behind the school. With a room of 40, a corner sign of 1 and a half
  // footprint of 7, its centre is at 40 - 12 - 3 - 7 = 18.
  const float gymZ = corner.y * (r.y - main.z - 3.f - gh.y);
  addBuilding(f, ItemType::Hall, {corner.x * (r.x - gh.x), gymZ}, gym, side, std::nullopt, rng);
  // A span of `len` from the far side (sign < 0 mirrors it).
  auto span = [](float sign, float total, float len) {
    return sign > 0.f ? glm::vec2(-total, -total + len) : glm::vec2(total - len, total);
  };
  // The playground runs from the far side to 3 m short of the hall, and in Z to 3 m short of the
  // school. A room of 40 and a hall half of 9 give a length of 59, from -40 to 19, with the hall
  // starting at 22.
  const glm::vec2 yx = span(corner.x, r.x, r.x * 2.f - gh.x * 2.f - 3.f);
  const glm::vec2 yz = span(corner.y, r.y, r.y * 2.f - main.z - 3.f);
  const glm::vec2 lo = f.centre + glm::vec2(yx.x, yz.x), hi = f.centre + glm::vec2(yx.y, yz.y);
  groundQuad(m_.yards, lo, hi, kYardLift, {0.42f, 0.44f, 0.48f});
  const glm::vec2 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f - 2.f;
  // The court lines lie 1 cm above the yard, since surfaces at one height would flicker.
  const float y = kYardLift + 0.01f;
  const glm::vec3 court{0.95f, 0.85f, 0.3f};
  for (float s : {-1.f, 1.f}) {
    groundQuad(m_.yards, {mid.x - half.x, mid.y + s * half.y - 0.08f}, {mid.x + half.x, mid.y + s * half.y + 0.08f}, y, court);
    groundQuad(m_.yards, {mid.x + s * half.x - 0.08f, mid.y - half.y}, {mid.x + s * half.x + 0.08f, mid.y + half.y}, y, court);
  }
  groundQuad(m_.yards, {mid.x - half.x, mid.y - 0.08f}, {mid.x + half.x, mid.y + 0.08f}, y, court);
  // The flag at the playground's corner by the school door.
  const glm::vec3 flag{corner.x > 0 ? hi.x - 1.f : lo.x + 1.f, 0.f, corner.y > 0 ? hi.y - 1.f : lo.y + 1.f};
  lw::mesh::append(m_.furniture, units().cyl8, placed(flag + glm::vec3(0, 4.5f, 0), 0.f, {0.12f, 9.f, 0.12f}), kFrame);
  // The cloth hangs from the pole towards the playground, away from the hall, and reaches up to
  // 8.75 m on the 9 m pole.
  box(m_.furniture, flag + glm::vec3(-corner.x * 0.8f, 8.3f, 0), {1.5f, 0.9f, 0.04f}, {0.2f, 0.45f, 0.8f});
  bench({mid.x, kYardLift, corner.y > 0 ? lo.y + 1.f : hi.y - 1.f}, corner.y > 0 ? 0.f : lw::kPi,
          false);
  // Trees beyond the hall.
  const float gz0 = gymZ - gh.y, gz1 = gymZ + gh.y;
  // The free stretch between the hall's rear and the far edge of the room, with 3 m and 2 m kept
  // clear. Where it is 2 m or shorter, the loop plants nothing.
  const float tz0 = corner.y > 0 ? -r.y + 2.f : gz1 + 3.f, tz1 = corner.y > 0 ? gz0 - 3.f : r.y - 2.f;
  for (int i = 0; i < 3 && tz1 - tz0 > 2.f; ++i)
    treeAt(m_.trees,
           {f.centre.x + corner.x * (r.x - gh.x) + rng.range(-gh.x + 2.f, gh.x - 2.f), 0.f,
            f.centre.y + rng.range(tz0, tz1)},
           rng.range(0.8f, 1.f), rng);
}

void Town::fountain(glm::vec3 p) {
  fountainAt(m_.furniture, p);
  // Goes into solids_ and not props_, so buildTown gives it a collider of its own, tagged and
  // view-blocking like a building's.
  solids_.push_back({"Fountain", p, {7.f, 0.6f, 7.f}});
}

void Town::park(const BlockFrame& f, Rng& rng) {
  const glm::vec2 c = f.centre;
  // Measured from the block's half size instead of its room, so the paths cross the setback and
  // meet the pavement.
  const float reach = f.half.x - spec_.strip(), reachZ = f.half.y - spec_.strip();
  // Paths from the middle of each side to a round plaza.
  groundQuad(m_.yards, c + glm::vec2(-reach, -1.5f), c + glm::vec2(reach, 1.5f), kYardLift, kPath);
  // The second path is laid in two halves that stop at the first one's borders, so the paths do
  // not overlap in the middle.
  groundQuad(m_.yards, c + glm::vec2(-1.5f, -reachZ), c + glm::vec2(1.5f, -1.5f), kYardLift, kPath);
  groundQuad(m_.yards, c + glm::vec2(-1.5f, 1.5f), c + glm::vec2(1.5f, reachZ), kYardLift, kPath);
  const int seg = 16;
  for (int i = 0; i < seg; ++i) {
    const float a0 = lw::kTwoPi * static_cast<float>(i) / seg, a1 = lw::kTwoPi * static_cast<float>(i + 1) / seg;
    // The plaza covers the inner ends of the paths and is raised 5 mm above them to keep the
    // surfaces apart.
    const glm::vec3 o{c.x, kYardLift + 0.005f, c.y};
    triangle(m_.yards, o, o + 8.f * glm::vec3(std::cos(a0), 0, std::sin(a0)), o + 8.f * glm::vec3(std::cos(a1), 0, std::sin(a1)),
             kUp, kPath);
  }
  fountain({c.x, 0.f, c.y});
  for (int i = 0; i < 4; ++i) {
    // Starting at 45 degrees puts the benches between the four paths. Each is 6.6 m out, on the 8
    // m plaza, and turned towards the fountain.
    const float a = lw::kPi * 0.25f + lw::kPi * 0.5f * static_cast<float>(i);
    const glm::vec3 p{c.x + std::cos(a) * 6.6f, kYardLift, c.y + std::sin(a) * 6.6f};
    bench(p, std::atan2(c.x - p.x, c.y - p.z), false);
  }
  // Flower beds by the paths, trees everywhere else.
  for (int i = 0; i < 4; ++i) {
    const float a = lw::kPi * 0.5f * static_cast<float>(i);
    const glm::vec2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
    // `d` runs along a path and `n` to its side. The bed's near edge is 3.6 - 1.6 = 2 m from the
    // path's middle, half a metre off its border.
    const glm::vec2 p = c + d * 13.f + n * 3.6f;
    slab(m_.furniture, p - glm::vec2(1.6f, 1.6f), p + glm::vec2(1.6f, 1.6f), 0.f, 0.3f, rng.pick(kFlowers),
         {0.45f, 0.33f, 0.22f});
  }
  int placedTrees = 0;
  // Random places are tried and refused if unsuitable. The limit on attempts ends the search in a
  // small park, which then gets fewer than 26 trees.
  for (int attempt = 0; attempt < 200 && placedTrees < 26; ++attempt) {
    const glm::vec2 p{rng.range(-reach + 4.f, reach - 4.f), rng.range(-reachZ + 4.f, reachZ - 4.f)};
    // Keeps trunks 4 m from the middle of the paths and 3 m outside the plaza.
    if (std::abs(p.x) < 4.f || std::abs(p.y) < 4.f || glm::length(p) < 11.f) continue;
    // Keeps trees off the flower beds beside the X path, and the next test does so for the Z path.
    // Taking absolute values covers both beds of a path at once, along with their mirrored places.
    if (std::abs(std::abs(p.x) - 13.f) < 3.f && std::abs(std::abs(p.y) - 3.6f) < 3.f) continue;
    if (std::abs(std::abs(p.y) - 13.f) < 3.f && std::abs(std::abs(p.x) - 3.6f) < 3.f) continue;
    tree({c.x + p.x, 0.f, c.y + p.y}, rng.range(0.9f, 1.3f), rng);
    ++placedTrees;
  }
  // Lamps along the paths.
  for (int i = 0; i < 4; ++i) {
    const float a = lw::kPi * 0.5f * static_cast<float>(i);
    const glm::vec3 d{std::cos(a), 0.f, std::sin(a)}, n{-d.z, 0.f, d.x};
    // The post stands 0.7 m off the path's border, and -n turns its arm back over the path.
    lamp(glm::vec3(c.x, 0.f, c.y) + d * 16.f + n * 2.2f, -n);
  }
}

}  // namespace kit
