#pragma once
// The manager of the second parking course ("GamePlay 1"): fifteen fixed
// layouts, each with its own start. The chosen vehicle is put at the level's
// start and driven straight away; there is no building phase and no level
// cash. The vehicle handler (Player1DP) counts "levelfail" strikes in
// `failcount` and calls `Complete` and `Fail`. The manager also serves the
// music button, the indicator and control-type buttons, pause and leaving.
#include <string>
#include <vector>

#include "parking/parking_manager.hpp"

class Gamemanager1Dp : public ParkingManager {
  LW_BEHAVIOUR(Gamemanager1Dp)
 public:
  static constexpr float kRaceDownDrag = 0.01f;
  static constexpr double kNextWait = 4.5;

  Gamemanager1Dp();

  int CsePostion = 1;  // music cursor, 1 to 3

  // The manager of the running scene; set at its start, null once it is gone.
  static Gamemanager1Dp* instancee();

  lw::SoundSource* endsound = nullptr;
  std::vector<lw::GameObject*> StartPos;   // per level: start place and heading
  std::vector<lw::GameObject*> paplution;  // per level: late celebration
  std::vector<lw::GameObject*> firwork;    // per level: fireworks at the bay
  lw::UiText* chanceText = nullptr;
  std::vector<lw::GameObject*> levelstwo;  // layout root per level
  lw::GameObject* UI = nullptr;            // the driving controls
  lw::GameObject* champion = nullptr;

  void start() override;
  void fixedUpdate() override;
  void remap(const lw::ObjectRemap& map) override;

  void btnton();
  void Complete() override;

 protected:
  int& musicCursor() override { return CsePostion; }
  const std::vector<lw::GameObject*>& levelRoots() const override { return levelstwo; }
  void declareActions(lw::ActionTable& t) override;
};
