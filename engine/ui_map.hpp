#pragma once
// A round map on a UI element: the ground seen from above around a centre
// point, north-up or turned so that a heading points up. World points are
// (x, z) on the ground; +z is north and +x east, to the right of a car
// facing north. Nothing here draws; the UI renderer reads the element and
// draws it clipped to the circle inscribed in the element's rect.
//
// Map space: the circle's centre is (0, 0), its rim at radius 1, +y up the
// screen and +x to the right.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/behaviour.hpp"

namespace lw {

// A road or any other line on the ground: `width` metres wide.
struct UiMapLine {
  std::vector<glm::vec2> points;
  float width = 8.f;
};

enum class UiMapMark { Locked, Open, Done, Finish };

struct UiMapMarker {
  int id = 0;
  glm::vec2 position{0.f};
  UiMapMark mark = UiMapMark::Open;
};

class UiMap : public Behaviour {
  LW_BEHAVIOUR(UiMap)
 public:
  std::vector<UiMapLine> roads;
  std::vector<UiMapMarker> markers;
  // The way to go, drawn over the roads; empty for none.
  std::vector<glm::vec2> route;

  glm::vec2 centre{0.f};  // the world point at the map's centre
  float heading = 0.f;    // degrees about +y from +z (north), as kit::yawDegrees
  bool headingUp = false;
  float span = 160.f;     // metres across the map

  glm::vec4 background{0.27f, 0.46f, 0.3f, 0.9f};
  glm::vec4 roadColour{0.93f, 0.93f, 0.9f, 1.f};
  glm::vec4 routeColour{0.1f, 0.56f, 1.f, 1.f};
  glm::vec4 rimColour{1.f, 1.f, 1.f, 1.f};
  // The arrow at the centre for the car; off for a map without one.
  bool showArrow = true;

  // The map's turn: the heading when heading-up, else 0.
  float rotationDegrees() const { return headingUp ? heading : 0.f; }
  // A world point in map space (see above); points beyond the rim lie
  // beyond radius 1.
  glm::vec2 toMap(glm::vec2 world) const;
  // A direction on the ground (not normalised) as it points on the map.
  glm::vec2 directionOnMap(glm::vec2 worldDirection) const;
  // The car's arrow on the map: up when heading-up.
  glm::vec2 arrowDirection() const;
};

}  // namespace lw
