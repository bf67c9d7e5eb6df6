#include "kit/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/checked.hpp"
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
  if (points.size() < 2) points.clear();
  if (!points.empty()) m.markers.push_back({kFinishId, points.back(), lw::UiMapMark::Finish});
  m.route = std::move(points);
}

bool Minimap::hasRoute() const { return map && !map->route.empty(); }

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
  map->centre = {p.x, p.z};
  const glm::vec3 f = car.forward();
  // Pointing straight up or down keeps the last heading.
  if (f.x * f.x + f.z * f.z > 1e-6f) map->heading = glm::degrees(std::atan2(f.x, f.z));
}

void Minimap::remap(const lw::ObjectRemap& m) { map = m.component(map); }

void Minimap::declareActions(lw::ActionTable& t) { t.add("toggleHeadingUp", [this] { toggleHeadingUp(); }); }

}  // namespace kit
