#pragma once
// Small props that react to the player's vehicle (tag "Player"): a cash
// pick-up that pays 100 straight into "TotalCash" once, and a knock-over prop
// that animates, warns and vibrates for 3 s on each hit.
#include "engine/behaviour.hpp"

namespace lw {
class SoundSource;
}

class Chakpoint : public lw::Behaviour {
  LW_BEHAVIOUR(Chakpoint)
 public:
  static constexpr int kPay = 100;

  lw::GameObject* outer = nullptr;
  lw::GameObject* inner = nullptr;
  lw::GameObject* ectiveeffect = nullptr;
  lw::GameObject* triger = nullptr;  // carries the trigger volume

  void start() override;
  void onTriggerEnter(lw::Collider& other) override;
  void remap(const lw::ObjectRemap& map) override;

  bool collected() const { return collected_; }

 private:
  bool collected_ = false;
};

class Popp : public lw::Behaviour {
  LW_BEHAVIOUR(Popp)
 public:
  static constexpr double kKnockSeconds = 3.0;

  lw::SoundSource* wrongway = nullptr;
  lw::GameObject* wrongimg = nullptr;

  void onCollisionEnter(const lw::Collision& c) override;
  void remap(const lw::ObjectRemap& map) override;

 private:
  lw::Sequence knockOver();
};
