#pragma once
// The manager of the advanced driving-school course ("School_Pro"): level
// load, hand-over from the demo, finish and pay, checkpoints, leaving, pause,
// the small controls, and the traffic-rule checks with their outcomes.
//
// Sequences that other components start take the component to run on
// (`runner`); without one they run on the manager. Rule outcomes always run
// on the manager.
#include <cstdint>
#include <string>
#include <vector>

#include "core/statics.hpp"
#include "engine/behaviour.hpp"
#include "props/car_list.hpp"

namespace lw {
class Animator;
class Camera;
class SoundSource;
class Tweens;
class UiImage;
class UiText;
class VehicleController;
}  // namespace lw

class tweenAnimsDP;
class rotateAround1;

// The course's pay, fines and limits (the "rules" of assets/school_pro.json).
struct SchoolProRules {
  int basePay = 2000;           // paid for a finished level
  int followedPoints = 30;      // added for each rule kept
  int finePoints = 50;          // taken for each rule broken
  float speedLimitKmh = 50.f;   // in speed-limit zones
  float stopKmh = 2.f;          // standing, at a stop sign
  float bumpKmh = 20.f;         // the most over a speed bump
  float crossingWait = 20.f;    // seconds the walkers take at a zebra crossing
  float speedDialTopKmh = 80.f;  // the speed needle's full scale
};

class gameManagerDP : public lw::Behaviour, public CarList {
  LW_BEHAVIOUR(gameManagerDP)
 public:
  static constexpr int kFarClipLevel = 10;
  static constexpr float kFarClipAtStart = 100.f;
  static constexpr float kFarClipLoaded = 80.f;
  // The car's drag when nothing holds it back (dragOff).
  static constexpr float kFreeDrag = 0.01f;

  SchoolProRules rules;

  // Panels (UI objects).
  lw::GameObject* panelInfo = nullptr;
  lw::GameObject* warning = nullptr;  // child 0 followed mark, child 1 broken mark
  lw::GameObject* startEngineButton = nullptr;  // its UiImage picture is swapped
  lw::GameObject* speedBoard = nullptr;
  lw::GameObject* progressPage = nullptr;
  tweenAnimsDP* tweenAnims = nullptr;

  lw::GameObject* followCamera = nullptr;  // carries the FollowCamera
  lw::GameObject* fadeImage = nullptr;
  lw::GameObject* controllerButtons = nullptr;
  lw::GameObject* tutorialPanel = nullptr;
  lw::GameObject* redWarn = nullptr;
  lw::GameObject* redWarnLoop = nullptr;
  lw::GameObject* greenWarn = nullptr;
  lw::GameObject* completePanel = nullptr;
  lw::GameObject* loadingPanel = nullptr;
  lw::GameObject* checkPointScreen = nullptr;
  lw::GameObject* trafficLightUi = nullptr;
  lw::GameObject* driveCanvas = nullptr;
  lw::GameObject* victoeyPanel = nullptr;
  lw::GameObject* screenSpaceCanvas = nullptr;
  lw::GameObject* warningPanel = nullptr;

  std::vector<lw::GameObject*> cars;  // by VehicleSelectionNDp._index
  lw::GameObject* levels = nullptr;          // child n: root of level n
  lw::GameObject* startingPoints = nullptr;  // child n: start pose of level n

  lw::UiText* infoText = nullptr;
  lw::UiText* warningText = nullptr;
  rotateAround1* rotateAroundCam = nullptr;  // disabled until the finish

  std::string engineStartSprite;
  std::string engineOffSprite;
  lw::SoundSource* comSound = nullptr;

  lw::UiText* rulesFollowed = nullptr;
  lw::UiText* fine = nullptr;
  lw::UiText* totalEarned = nullptr;

  lw::Animator* rightIndButton = nullptr;
  lw::Animator* leftIndButton = nullptr;
  lw::UiImage* KMHBar = nullptr;
  lw::UiImage* RPMBar = nullptr;
  lw::GameObject* startbtn = nullptr;
  lw::Camera* mycam = nullptr;

  int Sound_Counter = 0;  // 1 music on, 0 off
  lw::GameObject* BGM = nullptr;

  // Statics, shared by every load of the scene in one run.
  static int& levelNo() { return statics().gameManagerDP_levelNo; }
  static bool& levelLoaded() { return statics().gameManagerDP_levelLoaded; }
  static bool& levelCheckBool() { return statics().gameManagerDP_levelCheckBool; }

  // Hooks.
  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& map) override;

  // CarList, for the orbit camera.
  const std::vector<lw::GameObject*>& carObjects() const override { return cars; }

  // Course flow.
  void loadLevel(lw::Behaviour* runner = nullptr);
  void AfterDemo(lw::Behaviour* runner = nullptr);
  void finishLevel(lw::GameObject* other, lw::Behaviour* runner = nullptr);
  void levelsUnlock();
  void checkpoints();
  void loadCompletedLevel();
  void skipDemo();
  void loadGame(const std::string& sceneName);

  // The router's "completed level" warning: shows warningPanel and remembers
  // the level, so loadCompletedLevel replays that one.
  void completedLevelWarning(int level);
  // A level load has started and not yet ended.
  bool loadingLevel() const { return loading_; }
  // The level's finish was reached in this scene.
  bool finishing() const { return finishing_; }
  // The active player vehicle (null before the scene start).
  lw::GameObject* activeCar() const { return car; }

  // Controls.
  void startEngine();
  void offEngine();
  void dragOff();
  void pause();
  void resume();
  void ads();
  void progresspage();
  void progressout();
  void progressPageFalse();
  void controlChange();
  void Bgm_Ctrl();

  // Traffic-rule checks.
  void instuction(const std::string& instructions);
  void indicatorCheck(const std::string& caseVal, lw::Behaviour* runner = nullptr);
  void indicatorsUi();
  void stopCheckStay(lw::GameObject* other);
  void stopSignCheck();
  void trafficLightsIn(lw::Behaviour* runner = nullptr);
  void trafficLightsOut(lw::GameObject* other);
  void speedLimitIn(lw::Behaviour* runner = nullptr);
  void checkSpeed(lw::Behaviour* runner = nullptr);
  void zebraCrossingIn(lw::GameObject* other, lw::Behaviour* runner = nullptr);
  void zebraCrossingOut();
  void speedBump();

  // Score so far in this scene.
  int rulesFollowedPoints() const { return rulesFollowedCount; }
  int finePoints() const { return fineCount; }

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::Sequence loadLevelSeq();
  lw::Sequence fadeImageTrans();
  lw::Sequence AfterDemoSeq();
  lw::Sequence finishLevelSeq(lw::GameObject* other);
  lw::Sequence checkWait();
  lw::Sequence loadEnum(std::string sceneName);
  lw::Sequence ruleFollowedSeq();
  lw::Sequence ruleNotFollowedSeq();
  lw::Sequence indicatorCheckSeq(std::string caseVal);
  lw::Sequence ind();
  lw::Sequence trafficLightsInSeq();
  lw::Sequence speedLimitInSeq();
  lw::Sequence checkSpeedSeq();
  lw::Sequence zebraCrossingInSeq(lw::GameObject* other);

  void ruleFollowed();
  void ruleNotFollowed();
  void run(lw::Behaviour* runner, lw::Sequence seq, const char* name);

  lw::VehicleController& controller() const;
  lw::Tweens& tweens() const;
  tweenAnimsDP& anims() const;
  float speed() const;

  lw::GameObject* car = nullptr;
  int rulesFollowedCount = 0;
  int fineCount = 0;
  bool oneTime = false;
  bool inFalsae = false;
  bool inRuleNotFollowed = false;
  bool warningSent = false;
  bool crossingBool = false;
  int controlCount = 0;

  bool loading_ = false;
  bool finishing_ = false;
  // The demo has handed the level to the player (a skip can come before the
  // load has hidden the car).
  bool handedOver_ = false;
  bool leaving_ = false;
  int warnedLevel_ = -1;
  std::uint64_t crossingPass_ = 0;  // the zebra zone entered last
  bool stopZoneBroken_ = false;
  bool crossingZoneBroken_ = false;
  std::uint64_t pageTween_ = 0;
};
