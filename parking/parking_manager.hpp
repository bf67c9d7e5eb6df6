#pragma once
// What the managers of both parking courses share: the vehicles and their
// indicator lamps, hearts and strikes, the music button, the control-type
// buttons, the panels, the one outcome of an attempt, the completion pay and
// leaving the scene once. A course names its level static, keys, scenes and
// waits in a ParkingCourseRules.
#include <string>
#include <vector>

#include "core/statics.hpp"
#include "engine/behaviour.hpp"
#include "props/car_list.hpp"

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

struct ParkingCourseRules {
  const char* owner;                      // the manager's name, for the log
  int GameStatics::*level;                // the chosen level
  lw::Behaviour* GameStatics::*instance;  // the running manager
  const char* levels;                     // the layout roots' field
  std::string (*levelKey)(int n);         // set to 1 when level n is done
  const char* counter;                    // this course's "n/15" key
  const char* otherCounter;               // deleted when the course starts
  bool logCounter;                        // completion logs the counter
  const char* eventPrefix;                // the completion event, before n
  float raceDownDrag;
  const char* restartName;  // the restart sequence
  double nextWait;
  const char* afterLast;   // opened by Next after the last level
  const char* levelScene;  // the course's level selection
};

class ParkingManager : public lw::Behaviour, public CarList {
 public:
  static constexpr int kCompletionPay = 500;
  static constexpr int kHearts = 3;
  static constexpr float kRaceUpDrag = 2.f;
  static constexpr double kLeaveWait = 3.0;
  // "Levelnok" counts levels up to this one; later ones leave it alone.
  static constexpr int kCountedLevels = 15;

  lw::SoundSource* sound0 = nullptr;
  lw::SoundSource* sound1 = nullptr;
  lw::SoundSource* sound2 = nullptr;
  lw::SoundSource* btnsound = nullptr;
  std::vector<lw::GameObject*> rightindicator;  // by vehicle
  std::vector<lw::GameObject*> leftindicator;   // by vehicle
  int chance = 3;
  int failcount = 0;  // strikes this attempt
  lw::UiText* TotalCoins = nullptr;
  std::vector<lw::GameObject*> panels;  // 0 fail, 1 pause, 2 completion
  std::vector<lw::GameObject*> Player;  // by vehicle
  std::vector<lw::GameObject*> Profile_Pic;
  lw::GameObject* loding = nullptr;
  lw::GameObject* youlos = nullptr;
  lw::GameObject* Heart1 = nullptr;
  lw::GameObject* Heart2 = nullptr;
  lw::GameObject* Heart3 = nullptr;

  explicit ParkingManager(const ParkingCourseRules& course) : course_(&course) {}

  void remap(const lw::ObjectRemap& map) override;

  // CarList, for the camera rig.
  const std::vector<lw::GameObject*>& carObjects() const override { return Player; }

  // Music: plays the track under the cursor and moves it on (1, 2, 3, 1...).
  void SoundChanger();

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
  virtual void Complete() = 0;

  // Leaving; the first of these wins.
  void Next();
  void Restart();
  void Home();
  void levelscene();

  // One outcome per attempt: the bay or the loss, whichever comes first.
  enum class Outcome { None, Parked, Lost };
  Outcome outcome() const { return outcome_; }
  // Claims the attempt's outcome; false when it is already decided.
  bool claimOutcome(Outcome o);

  // The level in effect (the course's level static, 0 when out of range).
  int levelNo() const;
  // The vehicle in effect (VehicleSelectionNDp._index, 0 when out of range).
  int vehicleIndex() const;
  // Player[vehicleIndex()]; null when the list is empty.
  lw::GameObject* vehicle() const;
  void setDrag(float drag);
  void vibrate();

  // One strike: a heart goes; the third loses the attempt, shows the loss
  // display and puts the driving controls away, and returns true. A parked
  // attempt, or one lost otherwise, takes no strikes.
  bool strikeHeart(lw::SoundSource* siren, lw::GameObject* controls);
  // The loss display for `first` + `second` seconds, then the fail panel.
  lw::Sequence lossDisplay(double first, double second);

 protected:
  // The music cursor of the course, 1 to 3.
  virtual int& musicCursor() = 0;
  // The layout roots, one per level.
  virtual const std::vector<lw::GameObject*>& levelRoots() const = 0;

  // Start of an attempt: the other course's counter goes, the screen stays
  // on, the manager registers, the music starts and the hearts are full.
  void beginAttempt();
  // The chosen level's layout and the chosen vehicle.
  void showCourse();
  // Every physics step: the stored profile picture.
  void refreshProfilePic();
  // The completion panel, the level's key, the pay, the counter and the
  // event; `celebration[n]` goes. Once per attempt.
  void completeLevel(const std::vector<lw::GameObject*>& celebration, const char* what);
  void EventCall(const std::string& eventToCall);

  void declareActions(lw::ActionTable& t) override;

 private:
  void onDestroy() override;
  // Shows the loading panel and starts a scene change unless one is under way.
  bool leave(lw::Sequence seq, const char* name);
  lw::Sequence NDly();
  lw::Sequence RDly();
  lw::Sequence HDly();

  const ParkingCourseRules* course_;
  Outcome outcome_ = Outcome::None;
  bool completed_ = false;
  bool leaving_ = false;
  mutable bool levelWarned_ = false;
  mutable bool vehicleWarned_ = false;
};
