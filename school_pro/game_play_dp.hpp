#pragma once
// On every player vehicle of the advanced course: routes the vehicle's
// trigger events by the volume's tag to the course manager, and handles the
// level zones of the town itself.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"

class gameManagerDP;
class levelSelect;

class gamePlayDP : public lw::Behaviour {
  LW_BEHAVIOUR(gamePlayDP)
 public:
  // A level zone slows the car down; a locked one gives the free drag back
  // when the car leaves it, as its message has no button that would.
  static constexpr float kZoneDrag = 5.f;

  gameManagerDP* manager = nullptr;

  void onTriggerEnter(lw::Collider& other) override;
  void onTriggerStay(lw::Collider& other) override;
  void onTriggerExit(lw::Collider& other) override;
  void remap(const lw::ObjectRemap& m) override;

  // The level zone entered last and its completion key.
  levelSelect* lastZone() const { return levelNo; }
  const std::string& prefName() const { return PrefName; }

 private:
  // Level zones do nothing while a level loads or is loaded.
  bool levelInProgress() const;
  void levelZoneEnter(lw::Collider& zone);

  levelSelect* levelNo = nullptr;
  std::string PrefName;
  // Level zones entered mid-level: their exit is ignored too.
  std::vector<const lw::Collider*> ignoredZones_;
  // Locked level zones the car is in.
  std::vector<const lw::Collider*> lockedZones_;
};
