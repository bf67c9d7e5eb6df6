/*
 * Keeps the map's markers, centre, heading and route line up to date. Boards and the finish share
 * one marker list and are told apart by id, with the finish last so that it lies on top. setRoute
 * stores the whole route with running distances; each late update then passes the car's place to
 * follow, which moves progress_ forward and trims the drawn line, leaving route_ whole.
 */
#include "kit/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/checked.hpp"
#include "engine/scene_keys.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace kit {

namespace {

constexpr int kFinishId = -1;

lw::UiMapMark markOf(BoardState s) {
  switch (s) {
    case BoardState::Locked:
      return lw::UiMapMark::Locked;
    case BoardState::Open:
      return lw::UiMapMark::Open;
    case BoardState::Done:
      break;
  }
  return lw::UiMapMark::Done;
}

}  // namespace

lw::UiMap& Minimap::need() const { return lw::checkedNotNull(map, "map"); }

void Minimap::setBoard(int id, glm::vec2 position, BoardState state) {
  // Negative ids are refused because -1 marks the finish in the same list.
  if (id < 0) throw lw::CheckedError("board id " + std::to_string(id) + ": ids start at 0");
  auto& markers = need().markers;
  const auto it = std::find_if(markers.begin(), markers.end(), [&](const lw::UiMapMarker& m) { return m.id == id; });
  const lw::UiMapMarker marker{id, position, markOf(state)};
  if (it != markers.end()) {
    *it = marker;
    return;
  }
  // Boards go under the finish mark.
  const auto finish = std::find_if(markers.begin(), markers.end(), [](const lw::UiMapMarker& m) { return m.id == kFinishId; });
  // With no finish mark the search returns end(), and the board is appended.
  markers.insert(finish, marker);
}

void Minimap::clearBoards() {
  std::erase_if(need().markers, [](const lw::UiMapMarker& m) { return m.id != kFinishId; });
}

bool Minimap::boardState(int id, BoardState* state) const {
  if (!map || id < 0) return false;
  for (const lw::UiMapMarker& m : map->markers) {
    if (m.id != id) continue;
    if (state)
      *state = m.mark == lw::UiMapMark::Locked ? BoardState::Locked
               : m.mark == lw::UiMapMark::Open ? BoardState::Open
                                               : BoardState::Done;
    return true;
  }
  return false;
}

void Minimap::setRoute(std::vector<glm::vec2> points) {
  lw::UiMap& m = need();
  std::erase_if(m.markers, [](const lw::UiMapMarker& k) { return k.id == kFinishId; });
  // A single point has no length to follow, so it counts as no route and gets no finish mark.
  if (points.size() < 2) points.clear();
  if (!points.empty()) m.markers.push_back({kFinishId, points.back(), lw::UiMapMark::Finish});
  route_ = std::move(points);
  // Points (0,0), (3,4) and (3,10) give distances 0, 5 and 11.
  along_.assign(route_.size(), 0.f);
  for (std::size_t i = 1; i < route_.size(); ++i) along_[i] = along_[i - 1] + glm::length(route_[i] - route_[i - 1]);
  progress_ = 0.f;
  m.route = route_;
}

void Minimap::follow(glm::vec2 position, float heading) {
  lw::UiMap& m = need();
  m.centre = position;
  m.heading = heading;
  if (route_.size() < 2) return;
  // The nearest point of the route within reach ahead.
  float best = kOnRoute, at = progress_;
  for (std::size_t i = 0; i + 1 < route_.size(); ++i) {
    const float len = along_[i + 1] - along_[i];
    // Skips segments wholly behind the car's progress or wholly beyond reach. Those without length
    // go too, as the next line divides by len.
    if (along_[i + 1] < progress_ || along_[i] > progress_ + kReach || len <= 0.f) continue;
    const glm::vec2 a = route_[i], d = (route_[i + 1] - a) / len;
    const float t = std::clamp(glm::dot(position - a, d), 0.f, len);
    const float s = along_[i] + t;
    // A segment can straddle either limit, so the point found on it is checked again.
    if (s < progress_ || s > progress_ + kReach) continue;
    const float off = glm::length(position - (a + d * t));
    // best starts at kOnRoute, so a car 12 m or more off the route changes nothing. On equal
    // distances the earlier place wins.
    if (off < best) best = off, at = s;
  }
  // No advance leaves the drawn route as it is, so driving back does not restore the part already
  // passed.
  if (at <= progress_) return;
  progress_ = at;
  // The rest of the route from there.
  std::size_t next = 1;
  while (next + 1 < route_.size() && along_[next] <= progress_) ++next;
  const std::size_t seg = next - 1;
  const float len = along_[next] - along_[seg];
  // Finds the point at progress_ inside the segment. At 7 along (0,0), (3,4), (3,10), that is 2 of
  // the 6 metres past (3,4), giving (3,6); the line drawn is then (3,6), (3,10).
  const glm::vec2 from =
      len > 0.f ? route_[seg] + (route_[next] - route_[seg]) * ((progress_ - along_[seg]) / len) : route_[next];
  m.route.assign(1, from);
  m.route.insert(m.route.end(), route_.begin() + static_cast<std::ptrdiff_t>(next), route_.end());
}

// The map key turns the map while it is on screen.
void Minimap::onEnable() { scene().system<lw::SceneKeys>().set(lw::GameKey::Map, [this] { toggleHeadingUp(); }); }

void Minimap::onDisable() {
  if (auto* keys = scene().findSystem<lw::SceneKeys>()) keys->clear(lw::GameKey::Map);
}

void Minimap::toggleHeadingUp() {
  lw::UiMap& m = need();
  m.headingUp = !m.headingUp;
}

lw::VehicleController* Minimap::vehicle() const { return lw::playerVehicle(scene()); }

void Minimap::lateUpdate() {
  if (!map) return;
  const lw::VehicleController* v = vehicle();
  if (!v) return;
  const lw::GameObject& car = v->gameObject();
  const glm::vec3 p = car.position();
  const glm::vec3 f = car.forward();
  // Pointing straight up or down keeps the last heading.
  const float heading = f.x * f.x + f.z * f.z > 1e-6f ? glm::degrees(std::atan2(f.x, f.z)) : map->heading;
  follow({p.x, p.z}, heading);
}

void Minimap::remap(const lw::ObjectRemap& m) { map = m.component(map); }

void Minimap::declareActions(lw::ActionTable& t) { t.add("toggleHeadingUp", [this] { toggleHeadingUp(); }); }

}  // namespace kit
