#pragma once
// The test-drive bed's behaviours: a probe on the player's car that logs what
// it meets, and the scene's manager.
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {
class VehicleController;
}  // namespace lw

// Writes what the player's car meets to the log: one line per enter, exit
// (with the physics steps spent inside) and hit.
class TestDriveProbe : public lw::Behaviour {
  LW_BEHAVIOUR(TestDriveProbe)
 public:
  void onTriggerEnter(lw::Collider& c) override;
  void onTriggerStay(lw::Collider&) override { ++stays_; }
  void onTriggerExit(lw::Collider& c) override;
  void onCollisionEnter(const lw::Collision& c) override;

 private:
  int stays_ = 0;
};

// Holds the cars; ResetCar puts the player's back at the start.
class TestDriveManager : public lw::Behaviour {
  LW_BEHAVIOUR(TestDriveManager)
 public:
  std::vector<lw::VehicleController*> cars;
  lw::VehicleController* player = nullptr;

  void start() override;

 protected:
  void declareActions(lw::ActionTable& t) override;
};
