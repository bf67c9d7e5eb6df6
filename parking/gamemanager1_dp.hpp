#pragma once
// The manager of the second parking course ("GamePlay 1"): fifteen fixed
// layouts, each with its own start. The chosen vehicle is put at the level's
// start and driven straight away; there is no building phase and no level
// cash. The vehicle handler (Player1DP) counts "levelfail" strikes in
// `failcount` and calls `Complete` and `Fail`. The manager also serves the
// music button, the indicator and control-type buttons, pause and leaving.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "props/car_list.hpp"

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

class Gamemanager1Dp : public lw::Behaviour, public CarList {
  LW_BEHAVIOUR(Gamemanager1Dp)
 public:
  static constexpr int kCompletionPay = 500;
  static constexpr int kHearts = 3;
  static constexpr float kRaceUpDrag = 2.f;
  static constexpr float kRaceDownDrag = 0.01f;
  static constexpr double kLeaveWait = 3.0;
  static constexpr double kNextWait = 4.5;

  int CsePostion = 1;  // music cursor, 1 to 3
  lw::SoundSource* sound0 = nullptr;
  lw::SoundSource* sound1 = nullptr;
  lw::SoundSource* sound2 = nullptr;

  // The manager of the running scene; set at its start, null once it is gone.
  static Gamemanager1Dp* instancee();

  lw::SoundSource* endsound = nullptr;
  lw::SoundSource* btnsound = nullptr;
  std::vector<lw::GameObject*> rightindicator;  // by vehicle
  std::vector<lw::GameObject*> leftindicator;   // by vehicle
  std::vector<lw::GameObject*> StartPos;        // per level: start place and heading
  std::vector<lw::GameObject*> paplution;       // per level: late celebration
  std::vector<lw::GameObject*> firwork;         // per level: fireworks at the bay
  int chance = 3;
  int failcount = 0;  // strikes this attempt (Player1DP)
  lw::UiText* chanceText = nullptr;
  lw::UiText* TotalCoins = nullptr;
  std::vector<lw::GameObject*> panels;     // 0 fail, 1 pause, 2 completion
  std::vector<lw::GameObject*> levelstwo;  // layout root per level
  std::vector<lw::GameObject*> Player;     // by vehicle
  std::vector<lw::GameObject*> Profile_Pic;
  lw::GameObject* UI = nullptr;  // the driving controls
  lw::GameObject* loding = nullptr;
  lw::GameObject* youlos = nullptr;
  lw::GameObject* Heart1 = nullptr;
  lw::GameObject* Heart2 = nullptr;
  lw::GameObject* Heart3 = nullptr;
  lw::GameObject* champion = nullptr;

  void start() override;
  void fixedUpdate() override;
  void remap(const lw::ObjectRemap& map) override;

  // CarList, for the camera rig.
  const std::vector<lw::GameObject*>& carObjects() const override { return Player; }

  void SoundChanger();
  void btnton();

  // Driving.
  void RaceUp();
  void RaceDown();
  void RI();
  void LI();
  void indicatoroff();
  void steeering();
  void Bouttons();
  void Titlt();

  // Panels.
  void Pause();
  void Resume();
  void HAP();
  void Fail();
  void Complete();

  // Leaving; the first of these wins.
  void Next();
  void Restart();
  void Home();
  void levelscene();

  // One outcome per attempt: the bay or the loss, whichever comes first.
  enum class Outcome { None, Parked, Lost };
  Outcome outcome() const;
  // Claims the attempt's outcome; false when it is already decided.
  bool claimOutcome(Outcome o);

  // The level in effect (Levels2DP.LevelNo1, 0 when out of range).
  int levelNo() const;
  // The vehicle in effect (VehicleSelectionNDp._index, 0 when out of range).
  int vehicleIndex() const;
  // Player[vehicleIndex()]; null when the list is empty.
  lw::GameObject* vehicle() const;
  void setDrag(float drag);
  void vibrate();

 protected:
  void declareActions(lw::ActionTable& t) override;
};
