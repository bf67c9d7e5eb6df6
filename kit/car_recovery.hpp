#pragma once
// Brings the player's car back when it cannot go on: fallen below the
// ground, outside the town, or lying on its side or roof for a while. The
// car is stood upright on the nearest free stretch of road, facing along the
// lane nearest its heading, at rest. `resetNow` (also the operation
// "resetNow") does the same at once.
//
// Where the roads are comes from the scene's RecoveryArea, which the town
// fills in; without one the car is stood on the nearest level ground the
// scene's road test accepts, keeping its heading.
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/behaviour.hpp"
#include "engine/scene.hpp"

namespace lw {
class VehicleController;
}

namespace kit {

// A place on a lane and the way its traffic goes.
struct LaneSpot {
  glm::vec3 position{0.f};  // on the ground
  glm::vec3 forward{0.f, 0.f, 1.f};
};

struct RecoveryArea : lw::SceneSystem {
  explicit RecoveryArea(lw::Scene&) {}
  // Spots on lanes near `from`, nearest first, each on the lane of its road
  // whose direction is nearest `heading`.
  std::function<std::vector<LaneSpot>(glm::vec3 from, glm::vec3 heading)> laneSpots;
  // A car whose centre is further than this from the origin along X or Z has
  // left the town.
  float edge = std::numeric_limits<float>::infinity();
  // A car whose centre is below this has fallen through the ground.
  static constexpr float kDefaultFloorY = -5.f;
  float floorY = kDefaultFloorY;
};

class CarRecovery : public lw::Behaviour {
  LW_BEHAVIOUR(CarRecovery)
 public:
  // How long the car may lie tipped over (its up axis more than 60 degrees
  // from the vertical) before it is reset.
  float tippedSeconds = 3.f;

  // Puts the car back on the road at once. Returns false when no place was
  // found (the car is then left where it is).
  bool resetNow();

  int resets() const { return resets_; }
  float tippedFor() const { return tipped_; }

  void fixedUpdate() override;

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::VehicleController* car() const;
  std::vector<LaneSpot> candidates(const lw::VehicleController& v) const;
  std::optional<float> clearGround(const lw::VehicleController& v, const LaneSpot& spot) const;

  float tipped_ = 0.f;
  float retryIn_ = 0.f;
  int resets_ = 0;
};

}  // namespace kit
