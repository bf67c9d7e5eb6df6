#pragma once
// Brake buttons: raise and restore the drag of the four vehicles.
#include <vector>

#include "engine/behaviour.hpp"

class brake : public lw::Behaviour {
  LW_BEHAVIOUR(brake)
 public:
  std::vector<lw::GameObject*> Car;

  void BrakeStart() { setDrag(2.5f); }
  void BrakeEnd() { setDrag(0.5f); }
  void remap(const lw::ObjectRemap& map) override;

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  void setDrag(float drag);
};
