#pragma once
// The manager of the first driving-school course ("Driving_School"): builds
// the chosen level at scene start (the vehicle at its start, the level's
// root, its traffic), runs the opening routine (engine, seat belt, the
// level's instruction), serves the HUD's controls (brake help, pause,
// control type, restart, next, home), holds the speed limit of two levels,
// shows the cash and pays the completion. The rule handler on the vehicle
// and the rule zones reach it through `instance()` for every sound, image
// and panel they switch.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "props/car_list.hpp"

namespace lw {
class Animator;
class SoundSource;
class UiText;
class VehicleController;
}  // namespace lw

class Gameplay : public lw::Behaviour, public CarList {
  LW_BEHAVIOUR(Gameplay)
 public:
  // Drag of the vehicle.
  static constexpr float kFreeDrag = 0.01f;
  static constexpr float kCrossingDrag = 1.f;
  static constexpr float kHoldDrag = 2.f;  // instruction up; from the finish on
  static constexpr float kBrakeHelpDrag = 3.f;
  static constexpr float kPausedDrag = 10.f;
  static constexpr float kSpeedLimitKmh = 48.f;
  static constexpr int kCompletionPay = 500;

  // Sounds.
  lw::SoundSource* Checkpoint = nullptr;
  lw::SoundSource* turn_Left = nullptr;
  lw::SoundSource* turn_Right = nullptr;
  lw::SoundSource* good_Job = nullptr;
  lw::SoundSource* stop = nullptr;
  lw::SoundSource* signal = nullptr;
  lw::SoundSource* slowDown = nullptr;
  lw::SoundSource* engine_Sound = nullptr;
  lw::SoundSource* click = nullptr;
  lw::SoundSource* wrong_way = nullptr;

  // Objects.
  lw::GameObject* City = nullptr;  // the town template, copied once at start
  lw::GameObject* Checkpoint_img = nullptr;
  lw::GameObject* ui = nullptr;  // the driving HUD
  lw::GameObject* followCamera = nullptr;
  lw::GameObject* red_img = nullptr;
  lw::GameObject* signal_CP = nullptr;
  lw::GameObject* signal_CP0 = nullptr;
  lw::GameObject* uturn_img = nullptr;
  lw::GameObject* yield_img = nullptr;
  lw::GameObject* warning = nullptr;
  lw::GameObject* SeatBelt = nullptr;
  lw::GameObject* Engine_Satrt = nullptr;
  lw::GameObject* signalimg = nullptr;
  lw::GameObject* slowDown1 = nullptr;
  lw::GameObject* signalTraffic0 = nullptr;
  lw::GameObject* signalTraffic1 = nullptr;
  lw::GameObject* victory = nullptr;
  lw::GameObject* loading = nullptr;

  // Lists.
  std::vector<lw::GameObject*> player;  // by VehicleSelectionNDp._index
  std::vector<lw::GameObject*> start_Position;
  std::vector<lw::GameObject*> Drop_Pos;
  std::vector<lw::GameObject*> panels;  // 0 level complete, 1 pause
  std::vector<lw::GameObject*> levels;
  std::vector<lw::GameObject*> finishPoint;
  std::vector<lw::GameObject*> arrow;
  std::vector<lw::GameObject*> trafffic;  // templates, copied by level
  std::vector<lw::GameObject*> lvl_inst;  // each with a SoundSource

  // Animations.
  lw::Animator* Signal_Traffic = nullptr;
  lw::Animator* Signal_Traffic1 = nullptr;
  lw::Animator* signal0 = nullptr;
  lw::Animator* signal1 = nullptr;

  lw::UiText* totalCoins = nullptr;

  // The manager of the running course scene; set at its start, and null
  // once that manager is gone.
  static Gameplay* instance();

  // Where the traffic copies go (the scene root when null).
  lw::GameObject* trafficParent = nullptr;

  void start() override;
  void update() override;
  void fixedUpdate() override;
  void remap(const lw::ObjectRemap& map) override;

  // CarList, for the camera rig.
  const std::vector<lw::GameObject*>& carObjects() const override { return player; }

  // Controls.
  void StartBtn();
  void SeatBelt0();
  void InstHide();
  void SpeedDown();
  void SpeedRelease();
  void Pause();
  void Resume();
  void Retsart();
  void Next();
  void Home();
  void SetMobileController(int index);

  // The rule handler, at the end of its finish sequence.
  void Complete_Level();

  // The level number in effect (LevelSelection.LevelNo, 0 when out of range).
  int levelNo() const;
  // The vehicle (player[VehicleSelectionNDp._index]) and its parts; null
  // before the start or when missing.
  lw::GameObject* vehicle() const;
  lw::VehicleController* controller() const;
  float speedKmh() const;
  void setDrag(float drag);
  float drag() const;
  void vibrate();
  // The traffic templates copied for a level, in copy order.
  static std::vector<int> trafficFor(int level);

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  // A destroyed manager is no longer the instance.
  void onDestroy() override;
  // Delayed calls.
  void Traffic_Delay();
  void Load0();
  void InstDelay();
  // Timed sequences.
  lw::Sequence InstHide0();
  lw::Sequence BrackHelp();
  lw::Sequence R_Dly();
  lw::Sequence N_DLy();
  lw::Sequence H_Dly();
  // Starts a scene change unless one is already under way.
  void leave(lw::Sequence seq, const char* name);
  lw::SoundSource& instructionSound() const;

  bool begun_ = false;
  bool leaving_ = false;
  mutable bool levelWarned_ = false;
  mutable bool vehicleWarned_ = false;
};
