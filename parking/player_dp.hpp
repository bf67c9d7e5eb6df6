#pragma once
// The handler on each vehicle of the first parking course: turns the tagged
// volumes it enters into the course's events (the bay "complet", the hurdles
// "pull", "carup", "slibox", "door", the rewards "revard1".."revard3", the
// marker strikes "onetimefail") and collisions with "levelfail" objects into
// strikes; the third strike loses the attempt. Its state lives in the manager.
#include <string>

#include "engine/behaviour.hpp"

namespace lw {
class Rigidbody;
}

class GamemanagerDP;

class PlayerDP : public lw::Behaviour {
  LW_BEHAVIOUR(PlayerDP)
 public:
  static constexpr float kBayDrag = 5.f;
  static constexpr float kLiftHoldDrag = 10000.f;
  static constexpr float kAfterLiftDrag = 0.1f;
  static constexpr float kSlideDrag = 10.f;
  static constexpr float kAfterSlideDrag = 0.5f;
  static constexpr float kLostDrag = 10.f;
  static constexpr double kSlideSeconds = 8.2;
  static constexpr double kLiftSeconds = 2.0;
  static constexpr double kPullSeconds = 4.0;
  static constexpr double kRewardPopSeconds = 2.0;
  static constexpr int kReward1 = 100;
  static constexpr int kReward2 = 150;
  static constexpr int kReward3 = 200;

  GamemanagerDP* game = nullptr;
  lw::GameObject* particals = nullptr;  // the vehicle's own celebration

  void start() override;
  void onTriggerEnter(lw::Collider& other) override;
  void onTriggerExit(lw::Collider& other) override;
  void onCollisionEnter(const lw::Collision& c) override;
  void remap(const lw::ObjectRemap& map) override;

  // One strike; the siren only for a marker.
  void strike(bool siren);

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::Sequence entry(lw::GameObject* zone, std::string tag);
  lw::Sequence bay(lw::GameObject* zone);
  lw::Sequence reward(lw::GameObject* zone, int pay, lw::GameObject* popup, const char* what);
  lw::Sequence Fdly();
  GamemanagerDP& manager() const;
  lw::Rigidbody& body() const;
  void setDrag(float drag);
};
