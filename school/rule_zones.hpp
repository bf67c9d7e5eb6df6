#pragma once
// The zones along the first driving-school course's routes. Each watches
// the player's vehicle (colliders tagged "Player") from its own trigger
// volume and gives feedback through the course manager: the indicator zones
// before a turn, the stop-and-wait zone at a crossing, the yield zone before
// joining traffic and the checkpoint. Nothing is scored or failed. And the
// count-up text of the completion panel.
#include <cstdint>
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {
class UiText;
}

// Judges the indicator read on entry; leaving switches the indicator off
// and the zone's box collider with it.
class IndicatorZone : public lw::Behaviour {
 public:
  lw::GameObject* indicatorOnImage = nullptr;
  lw::GameObject* indicatorOffImage = nullptr;

  void onTriggerEnter(lw::Collider& other) override;
  void onTriggerExit(lw::Collider& other) override;
  void remap(const lw::ObjectRemap& map) override;

 protected:
  // The indicator state the zone asks for: 1 right, 2 left.
  virtual int required() const = 0;

 private:
  lw::Sequence judge(int state);
};

class LeftIndicator_dP : public IndicatorZone {
  LW_BEHAVIOUR(LeftIndicator_dP)
 protected:
  int required() const override { return 2; }
};

class RightIndicatord_p : public IndicatorZone {
  LW_BEHAVIOUR(RightIndicatord_p)
 protected:
  int required() const override { return 1; }
};

// The vehicle waits 3 s; then the HUD hides and the walkers cross for 5 s.
class StayTriggerd_p : public lw::Behaviour {
  LW_BEHAVIOUR(StayTriggerd_p)
 public:
  static constexpr float kWait = 3.f;
  static constexpr float kCrossing = 5.f;
  std::vector<lw::GameObject*> Cross_passengers;  // each with an Animator and a WaypointFollower

  void onTriggerEnter(lw::Collider& other) override;
  void onTriggerStay(lw::Collider& other) override;
  void onTriggerExit(lw::Collider& other) override;
  void remap(const lw::ObjectRemap& map) override;

  float waited() const { return timer; }

 private:
  lw::Sequence PerformAction();
  lw::Sequence exitSequence();
  float timer = 0.f;
  bool actionPerformed = false;
};

// The vehicle lingers 2 s before joining traffic.
class YieldTrigger : public lw::Behaviour {
  LW_BEHAVIOUR(YieldTrigger)
 public:
  static constexpr float kWait = 2.f;
  lw::GameObject* indicatorOffImage = nullptr;
  lw::GameObject* indicatorOnImage = nullptr;

  void onTriggerEnter(lw::Collider& other) override;
  void onTriggerStay(lw::Collider& other) override;
  void onTriggerExit(lw::Collider& other) override;
  void remap(const lw::ObjectRemap& map) override;

 private:
  lw::Sequence PerformAction();
  lw::Sequence exitSequence();
  float timer = 0.f;
  bool actionPerformed = false;
};

// A sound and a short flash of the checkpoint image, once.
class CheckpointD_p : public lw::Behaviour {
  LW_BEHAVIOUR(CheckpointD_p)
 public:
  void onTriggerEnter(lw::Collider& other) override;
  void CheckpointOff();

 protected:
  void declareActions(lw::ActionTable& t) override;
};

// Counts its text up from 0 to `targetNumber` at `countSpeed` a second.
class CountingScriptD_p : public lw::Behaviour {
  LW_BEHAVIOUR(CountingScriptD_p)
 public:
  int targetNumber = 0;
  float countSpeed = 0.f;

  void start() override;
  void update() override;

  int shown() const { return currentNumber; }

 private:
  int currentNumber = 0;
  float progress_ = 0.f;  // the exact count, of which the whole part shows
  lw::UiText* countingText = nullptr;
};
