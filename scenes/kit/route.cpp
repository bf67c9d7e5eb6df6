/*
 * Turns a list of ground points into straight segments measured by running distance, and checks
 * such lists against the town's roads. Route stores each segment with the distance at which it
 * starts; segmentAt finds the one for a distance, and pose, lanePath and straightBetween build on
 * it. routeFault works on the raw list, so it can be asked before a Route is made; Route itself
 * checks nothing. RoadGrid holds only a reference to the town, which must outlive it.
 */
#include "scenes/kit/route.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace kit {

namespace {
// As fmt prints a float: 60, 2.5.
std::string fmtNumber(float v) { return fmt::format("{}", v); }
}  // namespace

glm::vec3 flat(glm::vec2 p) { return {p.x, 0.f, p.y}; }
// The sign convention behind lanes and turns: +z gives +x, and +x gives -z.
glm::vec3 rightOf(glm::vec3 d) { return {d.z, 0.f, -d.x}; }
float yawDegrees(glm::vec3 d) { return glm::degrees(std::atan2(d.x, d.z)); }
glm::quat facing(glm::vec3 d) { return glm::angleAxis(glm::radians(yawDegrees(d)), glm::vec3(0.f, 1.f, 0.f)); }

float pointSegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  return glm::length(p - (a + ab * t));
}

const char* turnName(RouteTurn t) {
  switch (t) {
    case RouteTurn::Straight: return "goes straight on";
    case RouteTurn::Right: return "turns right";
    case RouteTurn::Left: return "turns left";
    case RouteTurn::Reverse: return "turns back";
  }
  return "";
}

// ---------------------------------------------------------------- routes

Route::Route(const std::vector<glm::vec2>& points) {
  // Fewer than two points leave segs_ empty, and length, segmentAt and pose then have nothing to
  // read.
  float s = 0.f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const glm::vec3 a = flat(points[i]), b = flat(points[i + 1]);
    const float len = glm::length(b - a);
    // A repeated point still gets a segment, of length 0 and facing +z, so that segment i starts
    // at point i.
    segs_.push_back({a, b, len > 0.f ? (b - a) / len : glm::vec3(0, 0, 1), s, len});
    s += len;
  }
}

const RouteSegment& Route::segmentAt(float s, bool later) const {
  for (std::size_t i = 0; i < segs_.size(); ++i) {
    const float end = segs_[i].s0 + segs_[i].length;
    // With points at 0, 50 and 90, s = 50 gives the first segment, or the second when `later`;
    // past 90 the last one is returned.
    if (s < end || (!later && s <= end)) return segs_[i];
  }
  return segs_.back();
}

RoutePose Route::pose(float s, float lateral) const {
  const RouteSegment& g = segmentAt(s);
  const float t = std::clamp(s - g.s0, 0.f, g.length);
  return {g.a + g.dir * t + rightOf(g.dir) * lateral, g.dir};
}

RouteTurn Route::turnAt(int point) const {
  const glm::vec3 in = segs_[static_cast<std::size_t>(point) - 1].dir, out = segs_[static_cast<std::size_t>(point)].dir;
  // On a grid dot is 1, 0 or -1, so 0.5 parts the cases with room for rounding.
  const float dot = glm::dot(in, out);
  if (dot > 0.5f) return RouteTurn::Straight;
  if (dot < -0.5f) return RouteTurn::Reverse;
  return glm::dot(out, rightOf(in)) > 0.5f ? RouteTurn::Right : RouteTurn::Left;
}

std::vector<glm::vec3> Route::lanePath(float from, float to, float lane, float lift, float cornerReach) const {
  // An end within cornerReach of a joint, on either side, moves back to where the rounding would
  // begin: with a reach of 6 and a joint at 50, 53 becomes 44.
  for (std::size_t i = 1; i < segs_.size(); ++i)
    if (std::abs(to - segs_[i].s0) < cornerReach) to = segs_[i].s0 - cornerReach;
  std::vector<glm::vec3> pts;
  const glm::vec3 up = glm::vec3(0.f, 1.f, 0.f) * lift;
  pts.push_back(pose(from, lane).position + up);
  for (std::size_t i = 1; i < segs_.size(); ++i) {
    const float sj = segs_[i].s0;
    if (sj <= from || sj >= to) continue;
    const glm::vec3 j = segs_[i].a, a = segs_[i - 1].dir, b = segs_[i].dir;
    const glm::vec3 p0 = j - a * cornerReach + rightOf(a) * lane;
    const glm::vec3 p3 = j + b * cornerReach + rightOf(b) * lane;
    glm::vec3 c1, c2;
    // For a U-turn the `reach` used below would be 0 and flatten the curve, so the handles run on
    // past the centre; with cornerReach 6 the curve peaks 3 m beyond it.
    if (glm::dot(a, b) < -0.5f) {
      c1 = p0 + a * (cornerReach + 6.f);
      c2 = p3 - b * (cornerReach + 6.f);
    } else {
      // With cornerReach 6 and lane 2 this is 4 for a right turn and 8 for a left; 0.552 of it
      // brings the cubic close to a quarter circle.
      const float reach = glm::dot(p3 - p0, a);  // to where the two lanes meet
      c1 = p0 + a * (reach * 0.552f);
      c2 = p3 - b * (reach * 0.552f);
    }
    const int steps = 14;
    for (int k = 0; k <= steps; ++k) {
      const float t = static_cast<float>(k) / steps, u = 1.f - t;
      pts.push_back(u * u * u * p0 + 3.f * u * u * t * c1 + 3.f * u * t * t * c2 + t * t * t * p3 + up);
    }
  }
  pts.push_back(pose(to, lane).position + up);
  return pts;
}

bool Route::straightBetween(float from, float to) const {
  // Taking the later segment at `from` and the earlier at `to` leaves out those that only touch
  // the ends. When both are the same joint, a lies after b, the loop does not run and the answer
  // is true. The pointer walk relies on segs_ being contiguous.
  const RouteSegment& a = segmentAt(from, true);
  const RouteSegment& b = segmentAt(to);
  for (const RouteSegment* g = &a; g <= &b; ++g)
    if (glm::dot(g->dir, a.dir) < 0.99f) return false;
  return true;
}

// ---------------------------------------------------------------- the grid

std::optional<glm::vec3> RoadGrid::junctionOn(const Route& route, float from, float to, float reach) const {
  // The first match in the town's list is returned, which need not be the first along the route.
  for (const glm::vec3& j : town_.junctions)
    for (const RouteSegment& g : route.segments()) {
      const glm::vec3 rel = j - g.a;
      const float along = glm::dot(rel, g.dir);
      if (glm::length(rel - g.dir * along) > 0.5f || along < -0.5f || along > g.length + 0.5f) continue;
      const float s = g.s0 + along;
      if (s + reach > from && s - reach < to) return j;
    }
  return std::nullopt;
}

std::optional<RoadGrid::RouteFault> RoadGrid::routeFault(const std::vector<glm::vec2>& route) const {
  auto pt = [](glm::vec2 p) { return "(" + fmtNumber(p.x) + ", " + fmtNumber(p.y) + ")"; };
  // Points between the ends must be junctions; the first and last need not be. A fault in a leg is
  // laid on its far point, i + 1. Fewer than two points give no fault.
  for (std::size_t i = 0; i + 1 < route.size(); ++i) {
    const glm::vec2 a = route[i], b = route[i + 1];
    if (i > 0 && !isJunction(a)) return RouteFault{i, pt(a) + " is not a junction: routes turn only at junctions"};
    if (glm::length(b - a) < 1.f) return RouteFault{i + 1, "repeats the point before it"};
    if (std::abs(a.x - b.x) > 1e-3f && std::abs(a.y - b.y) > 1e-3f)
      return RouteFault{i + 1, "does not follow the road from " + pt(a) + ": go along x or z"};
    if (!alongOneRoad(a, b)) return RouteFault{i + 1, "the way from " + pt(a) + " to " + pt(b) + " is not along one road"};
  }
  return std::nullopt;
}

bool RoadGrid::alongOneRoad(glm::vec2 a, glm::vec2 b) const {
  for (const TownRoad& r : town_.roads) {
    // Starting `along` as true when a == b lets onCentreLine ask about a single point. The flags
    // start afresh for each road, so a and b on two different roads do not pass.
    bool hasA = false, hasB = false, along = a == b;
    for (std::size_t i = 0; i + 1 < r.centreline.size(); ++i) {
      const glm::vec2 p{r.centreline[i].x, r.centreline[i].z}, q{r.centreline[i + 1].x, r.centreline[i + 1].z};
      hasA = hasA || pointSegmentDistance(a, p, q) < 0.01f;
      hasB = hasB || pointSegmentDistance(b, p, q) < 0.01f;
      if (a != b && glm::length(q - p) > 0.f)
        along = along || std::abs(glm::dot(glm::normalize(b - a), glm::normalize(q - p))) > 0.999f;
    }
    if (hasA && hasB && along) return true;
  }
  return false;
}

bool RoadGrid::onAsphalt(glm::vec2 a) const {
  for (const TownRoad& r : town_.roads)
    for (std::size_t i = 0; i + 1 < r.centreline.size(); ++i)
      if (pointSegmentDistance(a, {r.centreline[i].x, r.centreline[i].z}, {r.centreline[i + 1].x, r.centreline[i + 1].z}) <=
          r.width * 0.5f)
        return true;
  return false;
}

bool RoadGrid::isJunction(glm::vec2 p) const {
  return std::any_of(town_.junctions.begin(), town_.junctions.end(),
                     [&](const glm::vec3& j) { return glm::length(glm::vec2(j.x, j.z) - p) < 0.5f; });
}

bool RoadGrid::inJunction(glm::vec3 p, float margin) const {
  const float reach = halfWidth() + margin;
  return std::any_of(town_.junctions.begin(), town_.junctions.end(), [&](const glm::vec3& j) {
    return std::abs(p.x - j.x) < reach && std::abs(p.z - j.z) < reach;
  });
}

bool RoadGrid::northSouthAt(glm::vec2 p) const {
  for (const TownRoad& r : town_.roads)
    for (std::size_t i = 0; i + 1 < r.centreline.size(); ++i)
      if (std::abs(r.centreline[i].x - r.centreline[i + 1].x) < 1e-3f && std::abs(r.centreline[i].x - p.x) < 0.01f)
        return true;
  return false;
}

std::optional<glm::vec3> RoadGrid::junctionAhead(glm::vec3 from, glm::vec3 dir, float after, float within) const {
  std::optional<glm::vec3> found;
  float best = 1e9f;
  for (const glm::vec3& j : town_.junctions) {
    const glm::vec3 rel = j - from;
    const float along = glm::dot(rel, dir);
    // dir must be of unit length, or `along` is not in metres and the sideways distance comes out
    // wrong.
    if (along > after && glm::length(rel - dir * along) < within && along < best) {
      best = along;
      found = j;
    }
  }
  return found;
}

}  // namespace kit
