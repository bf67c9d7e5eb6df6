/*
 * Appends simple buildings to a mesh, standing on y = 0, centred on the origin with the front
 * towards +Z. Each builder lays down plain walls and a roof, then adds windows, doors and signs as
 * thin rectangles lifted slightly off the wall. wallRect() underlies this flat detail, so the lift
 * values decide what covers what. house(), shop() and tower() also draw from the caller's rng, so
 * adding or reordering draws changes the results that follow.
 */
#include "scenes/kit/buildings.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/meshes.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/town_palette.hpp"

namespace kit {

using namespace palette;

namespace {

// A rectangle on one wall of a w x d footprint: side 0 front (+Z), 1 right
// (+X), 2 back, 3 left. `u` runs along the wall from its middle.
void wallRect(MeshData& m, glm::vec2 footprint, int side, float u0, float u1, float v0, float v1, float lift,
              glm::vec3 color) {
  const float hw = footprint.x * 0.5f, hd = footprint.y * 0.5f;
  glm::vec3 n, c, along;
  // In each case along crossed with up gives n, so u grows to the right as seen from outside and
  // the corners run anticlockwise.
  switch (side) {
    case 0: n = {0, 0, 1}; c = {0, 0, hd}; along = {1, 0, 0}; break;
    case 1: n = {1, 0, 0}; c = {hw, 0, 0}; along = {0, 0, -1}; break;
    case 2: n = {0, 0, -1}; c = {0, 0, -hd}; along = {-1, 0, 0}; break;
    default: n = {-1, 0, 0}; c = {-hw, 0, 0}; along = {0, 0, 1}; break;
  }
  // The lift keeps a rectangle from flickering against the wall behind it; where two overlap, the
  // larger lift is in front.
  c += n * lift;
  lw::mesh::appendQuad(m, c + along * u0 + kUp * v0, c + along * u1 + kUp * v0, c + along * u1 + kUp * v1,
                       c + along * u0 + kUp * v1, n, color);
}

// Even sides face along Z and so run the width; odd ones run the depth.
float wallLength(glm::vec2 footprint, int side) { return side % 2 == 0 ? footprint.x : footprint.y; }

// Four sides only, with no top or bottom: the callers add the roof.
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
  // One window at least. A 10 m wall with per 2.6 gives 3 windows 3.33 m apart, so the spacing
  // comes out wider than per.
  const int n = std::max(1, static_cast<int>((len - 1.f) / per));
  const float step = len / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float u = -len * 0.5f + step * (static_cast<float>(i) + 0.5f);
    // Leaves a gap in the middle of the wall, for a door. The default of 0 skips nothing, as the
    // test is strict.
    if (std::abs(u) < skipHalf) continue;
    const std::size_t from = m.indices.size();
    wallRect(m, fp, side, u - w * 0.5f - 0.1f, u + w * 0.5f + 0.1f, y - 0.1f, y + h + 0.1f, 0.03f, kFrame);
    // from was taken before the frame was appended, so only the frame is marked; the glass comes
    // after and is not.
    lw::mesh::markNearOnly(m, from);
    wallRect(m, fp, side, u - w * 0.5f, u + w * 0.5f, y, y + h, 0.05f, glass);
  }
}

void flatRoof(MeshData& m, glm::vec2 fp, float h, glm::vec3 roof, glm::vec3 rim) {
  groundQuad(m, -fp * 0.5f, fp * 0.5f, h, roof);
  const float t = 0.3f, rh = 0.45f;
  box(m, {0, h + rh * 0.5f, fp.y * 0.5f - t * 0.5f}, {fp.x, rh, t}, rim);
  box(m, {0, h + rh * 0.5f, -fp.y * 0.5f + t * 0.5f}, {fp.x, rh, t}, rim);
  // Shortened by the thickness of the front and back rims, so the corners do not overlap.
  box(m, {fp.x * 0.5f - t * 0.5f, h + rh * 0.5f, 0}, {t, rh, fp.y - 2.f * t}, rim);
  box(m, {-fp.x * 0.5f + t * 0.5f, h + rh * 0.5f, 0}, {t, rh, fp.y - 2.f * t}, rim);
}

}  // namespace

// size is width, height to the top of the walls, and depth; the roof rises above it.
void house(MeshData& m, glm::vec3 size, glm::vec3 wall, Rng& rng) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y, hw = size.x * 0.5f, hd = size.z * 0.5f;
  const glm::vec3 roof = rng.pick(kRoofs);
  walls(m, fp, 0.f, h, wall);
  // Gabled roof with its ridge along the frontage and eaves over the walls.
  const float rise = std::min(size.z * 0.36f, 3.4f), o = 0.4f, slope = rise / hd;
  // Carries the roof's slope on past the wall: 8 m deep gives a rise of 2.88 and a slope of 0.72,
  // so the eaves hang 0.29 below the wall top.
  const float eave = h - o * slope;
  // The same s picks a roof slope, front or back, and a gable end, right or left.
  for (float s : {-1.f, 1.f}) {
    const glm::vec3 a{-hw - o, eave, s * (hd + o)}, b{hw + o, eave, s * (hd + o)}, c{hw + o, h + rise, 0},
        d{-hw - o, h + rise, 0};
    // The normal is at right angles to the slope, which falls by rise over a run of hd.
    lw::mesh::appendQuad(m, a, b, c, d, glm::normalize(glm::vec3(0, hd, s * rise)), roof);
    triangle(m, {s * hw, h, -hd}, {s * hw, h, hd}, {s * hw, h + rise, 0}, {s, 0, 0}, wall);
  }
  // The underside of the eaves.
  lw::mesh::appendQuad(m, {-hw - o, eave, -hd - o}, {hw + o, eave, -hd - o}, {hw + o, eave, hd + o},
                       {-hw - o, eave, hd + o}, -kUp, shade(wall, 0.75f));
  if (rng.chance(0.6f)) {
    const float cx = rng.range(-hw * 0.5f, hw * 0.5f);
    // Starts inside the roof, a tenth of the way up the rise, and ends 1 m above the ridge.
    box(m, {cx, h + rise * 0.55f + 0.5f, -hd * 0.45f}, {0.7f, rise * 0.9f + 1.f, 0.7f}, shade(roof, 0.8f));
  }
  // Door, a step and windows; two storeys when tall enough.
  const float doorU = rng.range(-hw * 0.4f, hw * 0.4f);
  const glm::vec3 door = rng.chance(0.5f) ? kDoor : shade(rng.pick(kAwnings), 0.8f);
  wallRect(m, fp, 0, doorU - 0.55f, doorU + 0.55f, 0.f, 2.1f, 0.04f, door);
  const std::size_t step = m.indices.size();
  // The step reaches from the wall to 0.7 m in front of it.
  box(m, {doorU, 0.08f, hd + 0.35f}, {1.6f, 0.16f, 0.7f}, kStone);
  lw::mesh::markNearOnly(m, step);
  // The upper row's glass ends at 4.95, so it needs walls over 5 m.
  const int storeys = h > 5.f ? 2 : 1;
  for (int f = 0; f < storeys; ++f) {
    const float y = 0.95f + 2.8f * static_cast<float>(f);
    for (int s = 0; s < 4; ++s) {
      // Used as a switch: 0 on the front's ground floor, where the door is, and -1 elsewhere.
      const float skip = (s == 0 && f == 0) ? 0.f : -1.f;
      const float len = wallLength(fp, s);
      const int n = std::max(1, static_cast<int>(len / 3.2f));
      const float step = len / static_cast<float>(n);
      for (int i = 0; i < n; ++i) {
        const float wu = -len * 0.5f + step * (static_cast<float>(i) + 0.5f);
        // Door and glass half widths add up to 1.11, so windows that remain keep about half a
        // metre clear of the door.
        if (skip >= 0.f && std::abs(wu - doorU) < 1.6f) continue;
        const std::size_t from = m.indices.size();
        // The frame shows 0.12 at each side and 0.1 above and below the glass, which lies 0.02 in
        // front.
        wallRect(m, fp, s, wu - 0.68f, wu + 0.68f, y - 0.1f, y + 1.3f, 0.03f, kFrame);
        lw::mesh::markNearOnly(m, from);
        wallRect(m, fp, s, wu - 0.56f, wu + 0.56f, y, y + 1.2f, 0.05f, kGlass);
      }
    }
  }
}

// The front's fittings sit at fixed heights, up to the awning's 3.45 m, whatever the size, so
// walls must be taller than that.
void shop(MeshData& m, glm::vec3 size, glm::vec3 wall, Rng& rng) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y, hw = size.x * 0.5f, hd = size.z * 0.5f;
  const glm::vec3 accent = rng.pick(kAwnings);
  walls(m, fp, 0.f, h, wall);
  flatRoof(m, fp, h, shade(wall, 0.62f), shade(wall, 0.85f));
  // Shop window and door under a striped awning, a sign above.
  const float sw = hw - 0.6f;
  wallRect(m, fp, 0, -sw - 0.12f, sw + 0.12f, 0.35f, 3.05f, 0.03f, shade(accent, 0.6f));
  wallRect(m, fp, 0, -sw, sw, 0.45f, 2.95f, 0.05f, kGlass);
  const float du = rng.range(-sw * 0.5f, sw * 0.5f);
  // The door overlaps the shop window, so its lift of 0.08 puts it in front of the glass at 0.05.
  wallRect(m, fp, 0, du - 0.7f, du + 0.7f, 0.f, 2.6f, 0.08f, kDarkGlass);
  // Whole stripes fill the width exactly: a 12 m shop has 10.8 m of awning, hence 9 stripes of 1.2
  // m. There are at least two, so both colours show.
  const int stripes = std::max(2, static_cast<int>(sw * 2.f / 1.1f));
  const float step = sw * 2.f / static_cast<float>(stripes);
  for (int i = 0; i < stripes; ++i) {
    const float x0 = -sw + step * static_cast<float>(i), x1 = x0 + step;
    const glm::vec3 c = i % 2 == 0 ? accent : kFrame;
    // The awning falls from 3.45 at the wall to 3 at 1.3 m out.
    const glm::vec3 a{x0, 3.45f, hd}, b{x1, 3.45f, hd}, cc{x1, 3.f, hd + 1.3f}, d{x0, 3.f, hd + 1.3f};
    lw::mesh::appendQuad(m, a, b, cc, d, glm::normalize(glm::vec3(0, 1.3f, 0.45f)), c);
    // A flap hanging 0.3 from the front edge, in the stripe's own colour.
    lw::mesh::appendQuad(m, d, cc, cc - glm::vec3(0, 0.3f, 0), d - glm::vec3(0, 0.3f, 0), {0, 0, 1}, c);
  }
  // A separate underside, 0.05 below the stripes and facing down, so the awning has a surface when
  // seen from beneath.
  lw::mesh::appendQuad(m, {-sw, 3.4f, hd}, {sw, 3.4f, hd}, {sw, 2.95f, hd + 1.3f}, {-sw, 2.95f, hd + 1.3f},
                       glm::normalize(glm::vec3(0, -1.3f, -0.45f)), shade(accent, 0.55f));
  // Keeps the sign 0.3 below the wall top. The pale panel starts at 3.9 and ends 0.25 under
  // signTop, so it needs walls over 4.45 m to have any height.
  const float signTop = std::min(h - 0.3f, 4.6f);
  wallRect(m, fp, 0, -sw * 0.8f, sw * 0.8f, 3.65f, signTop, 0.06f, shade(accent, 1.15f));
  wallRect(m, fp, 0, -sw * 0.5f, sw * 0.5f, 3.9f, signTop - 0.25f, 0.08f, kFrame);
  if (h > 6.f) {
    windowRow(m, fp, 0, 5.f, 1.2f, 1.3f, 2.6f, kGlass);
    windowRow(m, fp, 2, 5.f, 1.2f, 1.3f, 2.6f, kGlass);
  }
  windowRow(m, fp, 1, 1.2f, 1.1f, 1.3f, 3.5f, kGlass);
  windowRow(m, fp, 3, 1.2f, 1.1f, 1.3f, 3.5f, kGlass);
  if (rng.chance(0.5f)) box(m, {rng.range(-hw * 0.5f, hw * 0.5f), h + 0.6f, -hd * 0.4f}, {1.6f, 1.2f, 1.4f}, kStone);
}

// Floors follow from the height, while the lobby and its canopy keep fixed heights.
void tower(MeshData& m, glm::vec3 size, glm::vec3 wall, Rng& rng) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y, hw = size.x * 0.5f, hd = size.z * 0.5f;
  walls(m, fp, 0.f, h, wall);
  flatRoof(m, fp, h, shade(wall, 0.6f), shade(wall, 0.8f));
  // A glass lobby, then a band of windows round every floor.
  const glm::vec3 glass = rng.chance(0.5f) ? kGlass : kDarkGlass;
  wallRect(m, fp, 0, -hw * 0.6f, hw * 0.6f, 0.f, 3.2f, 0.04f, glass);
  // The canopy's underside is at 3.375, just clear of the lobby glass, and its back edge meets the
  // wall.
  box(m, {0, 3.5f, hd + 1.f}, {hw * 1.3f, 0.25f, 2.f}, shade(wall, 0.7f));
  const float floor = 3.3f;
  // Bands start at 4.2, above the canopy, and stop short of the roof: a 20 m tower gets five, the
  // last at 17.4.
  for (float y = floor + 0.9f; y + 1.6f < h - 0.4f; y += floor)
    for (int s = 0; s < 4; ++s) {
      // Each band ends 0.5 short of the corner, where the pier, reaching 0.6 in, hides the end.
      const float len = wallLength(fp, s) * 0.5f - 0.5f;
      wallRect(m, fp, s, -len, len, y, y + 1.55f, 0.04f, glass);
    }
  // Corner piers break the bands up.
  for (float sx : {-1.f, 1.f})
    for (float sz : {-1.f, 1.f})
      box(m, {sx * (hw - 0.25f), h * 0.5f, sz * (hd - 0.25f)}, {0.7f, h, 0.7f}, shade(wall, 0.9f));
  // The cap at half the width and depth keeps the block on the roof wherever it lands: at most 0.3
  // off centre plus 0.25 to 0.5 of its own. Braced values are evaluated left to right, so x is
  // drawn before z.
  box(m, {rng.range(-hw * 0.3f, hw * 0.3f), h + 1.2f, rng.range(-hd * 0.3f, hd * 0.3f)},
        {std::min(5.f, hw), 2.4f, std::min(4.f, hd)}, shade(wall, 0.75f));
  if (rng.chance(0.6f)) box(m, {hw * 0.5f, h + 0.7f, -hd * 0.5f}, {2.f, 1.4f, 2.f}, kStone);
}

// The sports hall beside a school: high windows and wide doors.
void hall(MeshData& m, glm::vec3 size, glm::vec3 wall) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y;
  walls(m, fp, 0.f, h, wall);
  flatRoof(m, fp, h, {0.5f, 0.5f, 0.52f}, kFrame);
  for (int s = 0; s < 4; ++s) {
    const float len = wallLength(fp, s) * 0.5f - 1.f;
    // The windows are measured down from the roof, so they move up with a taller hall.
    wallRect(m, fp, s, -len, len, h - 2.4f, h - 1.f, 0.04f, kGlass);
    wallRect(m, fp, s, -len - 0.3f, len + 0.3f, 0.f, 0.6f, 0.03f, shade(wall, 0.7f));
  }
  // A lift of 0.05 puts the doors in front of the darker strip along the foot of the wall, at
  // 0.03.
  wallRect(m, fp, 0, -1.8f, 1.8f, 0.f, 3.f, 0.05f, {0.2f, 0.45f, 0.8f});
}

void school(MeshData& m, glm::vec3 size, glm::vec3 wall) {
  const glm::vec2 fp{size.x, size.z};
  const float h = size.y, hd = size.z * 0.5f;
  walls(m, fp, 0.f, h, wall);
  flatRoof(m, fp, h, {0.5f, 0.5f, 0.52f}, kFrame);
  // White band under each row of windows, a porch and a sign over the door.
  for (int f = 0; f * 3.5f + 3.f < h; ++f) {
    // A floor is added only if its windows end at least 0.4 below the wall top: 8 m gives two
    // rows, at 1 and 4.5.
    const float y = 1.f + 3.5f * static_cast<float>(f);
    for (int s = 0; s < 4; ++s) {
      const float len = wallLength(fp, s) * 0.5f - 0.3f;
      // Ends at y - 0.1, where the window frames begin, so the two do not overlap.
      wallRect(m, fp, s, -len, len, y - 0.35f, y - 0.1f, 0.03f, kFrame);
    }
    // On the front's ground floor 2.4 keeps the doorway free: the door's half width of 1.6 plus a
    // window's 0.8.
    for (int s = 0; s < 4; ++s) windowRow(m, fp, s, y, 1.6f, 1.6f, 2.6f, kGlass, s == 0 && f == 0 ? 2.4f : 0.f);
  }
  // Lifted more than the white band, which runs across the doorway behind it.
  wallRect(m, fp, 0, -1.6f, 1.6f, 0.f, 2.6f, 0.05f, kDarkGlass);
  box(m, {0, 3.f, hd + 1.5f}, {5.f, 0.3f, 3.f}, kFrame);
  // The posts run from the ground to 2.9, slightly into the porch roof, whose underside is at
  // 2.85.
  for (float s : {-1.f, 1.f}) box(m, {s * 2.2f, 1.45f, hd + 2.8f}, {0.25f, 2.9f, 0.25f}, kFrame);
  // Its lower edge at h + 0.4 sits just below the rim's top at h + 0.45, so no gap shows from the
  // front.
  box(m, {0, h + 1.2f, hd - 0.4f}, {7.f, 1.6f, 0.3f}, {0.98f, 0.8f, 0.2f});
  // The panel's back meets the yellow board's front at hd - 0.25, so it stands out in full.
  box(m, {0, h + 1.2f, hd - 0.2f}, {5.6f, 0.7f, 0.1f}, {0.16f, 0.35f, 0.7f});
}

}  // namespace kit
