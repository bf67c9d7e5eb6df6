#pragma once
// The handler on each vehicle of the second parking course: the bay
// "complet" starts the celebration and the completion, a marker volume
// "onetimefail" loses the attempt at once, and a collision with a
// "levelfail" object is a strike; the third strike loses the attempt.
#include "engine/behaviour.hpp"

class Gamemanager1Dp;

class Player1DP : public lw::Behaviour {
  LW_BEHAVIOUR(Player1DP)
 public:
  static constexpr float kBayDrag = 10.f;
  static constexpr float kLostDrag = 10.f;

  Gamemanager1Dp* game1 = nullptr;

  void start() override;
  void onTriggerEnter(lw::Collider& other) override;
  void onCollisionEnter(const lw::Collision& c) override;
  void remap(const lw::ObjectRemap& map) override;

  // One "levelfail" strike.
  void strike();

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::Sequence bay();
  lw::Sequence marker();
  lw::Sequence Dly();
  Gamemanager1Dp& manager() const;
  void setDrag(float drag);
};
