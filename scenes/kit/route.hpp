#pragma once
// Routes along the town's road grid: points on road centre lines joined by
// straight runs, measured by distance along the centre line, with poses on
// its lanes, how it turns at its junctions and a drivable path with rounded
// corners; and the grid itself as a course checks routes against it.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <vector>

#include "scenes/kit/town.hpp"

// A point of a route `s` metres along its centre line, moved `lateral`
// metres to the right of the way it runs, and that way.
struct RoutePose {
  glm::vec3 position{0.f};
  glm::vec3 heading{0.f, 0.f, 1.f};
};

namespace kit {

glm::vec3 flat(glm::vec2 p);
glm::vec3 rightOf(glm::vec3 d);
// Degrees about +Y from +Z to `d`.
float yawDegrees(glm::vec3 d);
// The turn about +Y that faces +Z along `d`.
glm::quat facing(glm::vec3 d);
float pointSegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b);

struct RouteSegment {
  glm::vec3 a, b, dir;
  float s0, length;
};

enum class RouteTurn { Straight, Right, Left, Reverse };
// "turns right" and so on.
const char* turnName(RouteTurn t);

class Route {
 public:
  explicit Route(const std::vector<glm::vec2>& points);

  const std::vector<RouteSegment>& segments() const { return segs_; }
  float length() const { return segs_.back().s0 + segs_.back().length; }
  // The segment holding `s`; at a point between two, the later one when
  // `later`.
  const RouteSegment& segmentAt(float s, bool later = false) const;
  RoutePose pose(float s, float lateral) const;
  // How the route turns at its point `point` (1 to points - 2), and how far
  // along it that point is.
  RouteTurn turnAt(int point) const;
  float distanceTo(int point) const { return segs_[static_cast<std::size_t>(point)].s0; }
  // The way the route comes into its point `point`.
  glm::vec3 wayInto(int point) const { return segs_[static_cast<std::size_t>(point) - 1].dir; }
  glm::vec3 point(int point) const { return segs_[static_cast<std::size_t>(point)].a; }

  // The lane `lane` metres right of the centre line from `from` to `to`,
  // `lift` above the road, corners rounded off from `cornerReach` before a
  // junction's centre (a U-turn swings round in the junction); it ends short
  // of a corner it cannot finish.
  std::vector<glm::vec3> lanePath(float from, float to, float lane, float lift, float cornerReach) const;
  // Whether [from, to] lies on segments all running one way.
  bool straightBetween(float from, float to) const;

 private:
  std::vector<RouteSegment> segs_;
};

// The town's roads, as courses check their routes and place things by them.
class RoadGrid {
 public:
  explicit RoadGrid(const TownLayout& town) : town_(town) {}

  const TownLayout& town() const { return town_; }
  float halfWidth() const { return town_.roads.empty() ? 4.f : town_.roads.front().width * 0.5f; }
  float lane() const { return town_.laneOffset; }

  // One straight road holds both points, and runs the way from one to the
  // other.
  bool alongOneRoad(glm::vec2 a, glm::vec2 b) const;
  bool onCentreLine(glm::vec2 a) const { return alongOneRoad(a, a); }
  // Within a road's kerbs.
  bool onAsphalt(glm::vec2 a) const;
  bool isJunction(glm::vec2 p) const;
  // Within `margin` of a junction's square.
  bool inJunction(glm::vec3 p, float margin) const;
  // Whether a north-south road's centre line runs through `p`.
  bool northSouthAt(glm::vec2 p) const;
  // The nearest junction ahead of `from` along `dir`, more than `after`
  // metres on and within `within` of the line.
  std::optional<glm::vec3> junctionAhead(glm::vec3 from, glm::vec3 dir, float after, float within) const;
  // A junction the route crosses within `reach` of the stretch [from, to].
  std::optional<glm::vec3> junctionOn(const Route& route, float from, float to, float reach) const;

  // Why `points` is not a route along the roads (straight runs along x or z
  // on one road each, turning only at junctions), and at which point; empty
  // when it is one.
  struct RouteFault {
    std::size_t point = 0;
    std::string what;
  };
  std::optional<RouteFault> routeFault(const std::vector<glm::vec2>& points) const;

 private:
  const TownLayout& town_;
};

}  // namespace kit
