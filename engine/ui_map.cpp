#include "engine/ui_map.hpp"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {

glm::vec2 headingVector(float degrees) {
  const float r = glm::radians(degrees);
  return {std::sin(r), std::cos(r)};
}

}  // namespace

glm::vec2 UiMap::directionOnMap(glm::vec2 d) const {
  // Map up is the way the map is turned to; map right is to its right.
  const glm::vec2 up = headingVector(rotationDegrees());
  const glm::vec2 right{up.y, -up.x};
  return {glm::dot(d, right), glm::dot(d, up)};
}

glm::vec2 UiMap::toMap(glm::vec2 world) const {
  const float half = std::max(span, 1e-3f) * 0.5f;
  return directionOnMap(world - centre) / half;
}

glm::vec2 UiMap::arrowDirection() const { return directionOnMap(headingVector(heading)); }

}  // namespace lw
