#pragma once
// Moves its object along a path of waypoints at a steady speed, turning it
// (about world Y only) to face where it is going; forward is +Z.
#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {

class WaypointFollower : public Behaviour {
  LW_BEHAVIOUR(WaypointFollower)
 public:
  WaypointFollower() = default;
  // Copies the path and settings; the copy starts from the first waypoint.
  WaypointFollower(const WaypointFollower& other);

  // The path: waypoint objects (their world positions, read every frame) or,
  // when there are none, fixed world points. Null objects are skipped.
  std::vector<GameObject*> waypoints;
  std::vector<glm::vec3> points;
  float speed = 2.f;          // metres per scaled second
  float rotationSpeed = 0.f;  // degrees per scaled second; 0 snaps to face the way
  bool loop = false;
  // A waypoint counts as reached within this distance and the follower heads
  // on to the next. The last one of a path that does not loop is reached
  // exactly.
  float closeEnough = 0.1f;

  std::size_t waypointCount() const { return waypoints.empty() ? points.size() : waypoints.size(); }
  // The waypoint it is heading for (the last one once finished).
  std::size_t currentIndex() const { return index_; }
  // Reached the end of a path that does not loop.
  bool finished() const { return finished_; }
  // Heads for the first waypoint again, from wherever the object is.
  void reset();

  void update() override;
  void remap(const ObjectRemap& map) override;

 private:
  const GameObject* waypointObject(std::size_t i) const;
  glm::vec3 waypointPosition(std::size_t i) const;
  bool isLast(std::size_t i) const { return !loop && i + 1 >= waypointCount(); }
  // Moves on past waypoint `index_`; false when the path has ended.
  bool advance();
  void face(glm::vec3 direction, float dt);

  std::size_t index_ = 0;
  bool finished_ = false;
};

}  // namespace lw
