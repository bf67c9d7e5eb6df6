#pragma once
// The round map on a driving HUD. Each frame it centres the map on the
// player's car and turns it with the car's heading; the course tells it
// where its boards stand and in what state, and the route to drive.
// Operation: toggleHeadingUp (the map's button).
#include <vector>

#include <glm/vec2.hpp>

#include "engine/behaviour.hpp"
#include "engine/ui_map.hpp"

namespace lw {
class VehicleController;
}

namespace kit {

enum class BoardState { Locked, Open, Done };

class Minimap : public lw::Behaviour {
  LW_BEHAVIOUR(Minimap)
 public:
  lw::UiMap* map = nullptr;

  // A board by id (0 and up): added, or moved and restated.
  void setBoard(int id, glm::vec2 position, BoardState state);
  void clearBoards();
  // The state of board `id`; false when there is none.
  bool boardState(int id, BoardState* state) const;

  // The route to drive, (x, z) points; its end gets the finish mark. An
  // empty list clears it. The map shows the part still ahead of the car.
  void setRoute(std::vector<glm::vec2> points);
  void clearRoute() { setRoute({}); }
  bool hasRoute() const { return !route_.empty(); }
  // How far along the route the car has come: it only moves on, to where
  // the car is within kOnRoute metres of the route and at most kReach
  // metres past the last place (so a route that doubles back is not cut
  // short).
  float routeProgress() const { return progress_; }
  static constexpr float kOnRoute = 12.f;
  static constexpr float kReach = 60.f;

  // Puts the car at `position` facing `heading` (degrees, as the map's).
  void follow(glm::vec2 position, float heading);

  void toggleHeadingUp();

  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;
  void remap(const lw::ObjectRemap& m) override;

 protected:
  // The car the map follows: the scene's player vehicle.
  virtual lw::VehicleController* vehicle() const;
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::UiMap& need() const;

  std::vector<glm::vec2> route_;
  std::vector<float> along_;  // distance of each route point from its start
  float progress_ = 0.f;
};

}  // namespace kit
