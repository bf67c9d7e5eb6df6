/*
 * Spends a distance budget of speed times frame time along the path, passing several waypoints in
 * one frame if the budget allows. The object's position is written once after the loop, and it
 * then turns toward the last leg it moved on. A frame without movement leaves both position and
 * rotation alone.
 */
#include "engine/waypoint_follower.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/time.hpp"

namespace lw {

// Progress is left out of the list on purpose of a fresh start: `index_` and `finished_` take
// their initial values. A new setting must be added here or copies will lose it.
WaypointFollower::WaypointFollower(const WaypointFollower& other)
    : Behaviour(other),
      waypoints(other.waypoints),
      points(other.points),
      speed(other.speed),
      rotationSpeed(other.rotationSpeed),
      loop(other.loop),
      closeEnough(other.closeEnough) {}

void WaypointFollower::reset() {
  index_ = 0;
  finished_ = false;
}

void WaypointFollower::remap(const ObjectRemap& map) {
  for (GameObject*& w : waypoints) w = map(w);
}

const GameObject* WaypointFollower::waypointObject(std::size_t i) const {
  return waypoints.empty() ? nullptr : waypoints[i];
}

// The caller must have ruled out a null waypoint object at `i`; update() does so before asking.
glm::vec3 WaypointFollower::waypointPosition(std::size_t i) const {
  return waypoints.empty() ? points[i] : waypoints[i]->position();
}

bool WaypointFollower::advance() {
  // On the last waypoint the index stays put, which is what currentIndex() reports once finished.
  if (isLast(index_)) {
    finished_ = true;
    return false;
  }
  index_ = (index_ + 1) % waypointCount();
  return true;
}

void WaypointFollower::update() {
  const std::size_t n = waypointCount();
  if (n == 0 || finished_) return;
  if (index_ >= n) index_ = 0;  // the path was shortened
  const float dt = time().deltaTime();
  GameObject& self = gameObject();
  glm::vec3 pos = self.position();
  float budget = std::max(0.f, speed) * dt;
  glm::vec3 heading{0.f};
  bool moved = false;
  // Each pass moves toward one waypoint; a whole lap of passes ends the frame
  // so that a loop of coincident points cannot spin forever.
  for (std::size_t pass = 0; pass <= n; ++pass) {
    if (!waypoints.empty() && !waypointObject(index_)) {
      if (!advance()) break;
      continue;
    }
    const glm::vec3 to = waypointPosition(index_) - pos;
    const float dist = glm::length(to);
    // The last point of an open path gets no tolerance, so the object stops on it, not
    // `closeEnough` short.
    const float reach = isLast(index_) ? 0.f : std::max(0.f, closeEnough);
    if (dist > reach) {
      if (budget <= 0.f) break;
      // With 0.5 m of budget, a waypoint 0.2 m away and the next 1 m beyond it, the first pass
      // lands on the near one and the second goes 0.3 m toward the far one.
      const float stepLen = std::min(budget, dist);
      // Land exactly on the point rather than a rounding error short of it.
      pos = stepLen >= dist ? waypointPosition(index_) : pos + to * (stepLen / dist);
      budget -= stepLen;
      heading = to;
      moved = true;
      if (dist - stepLen > reach) break;
    }
    if (!advance()) break;
  }
  if (!moved) return;
  self.setPosition(pos);
  face(heading, dt);
}

void WaypointFollower::face(glm::vec3 direction, float dt) {
  // A purely vertical move has no direction on the ground, so the object keeps its rotation.
  if (direction.x * direction.x + direction.z * direction.z < 1e-12f) return;
  GameObject& self = gameObject();
  const float want = std::atan2(direction.x, direction.z);
  float yaw = want;
  if (rotationSpeed > 0.f) {
    const glm::vec3 f = self.forward();
    const float now = std::atan2(f.x, f.z);
    float diff = want - now;
    // From 170 to -170 degrees the plain difference is -340; the remainder makes it 20, so the
    // object turns through 180 instead of all the way back.
    diff = std::remainder(diff, 2.f * glm::pi<float>());  // shortest way round
    const float maxTurn = glm::radians(rotationSpeed) * dt;
    yaw = now + std::clamp(diff, -maxTurn, maxTurn);
  }
  // Replaces the whole rotation, so any pitch or roll the object had is dropped.
  self.setRotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
}

}  // namespace lw
