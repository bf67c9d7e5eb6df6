#pragma once
// What the level pickers of both parking courses share: button k opens once
// the course's key for level k is set, cash, name, picture, the "n/15"
// counter of the course picked last, and a pick that shows the loading panel
// and opens the course after a few seconds. A course names its keys, level
// static, wait and scene in a PickerCourse.
#include <string>
#include <vector>

#include "core/statics.hpp"
#include "engine/behaviour.hpp"

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

struct PickerCourse {
  bool (*done)(int level);                // level k completed
  int GameStatics::*level;                // the chosen level
  lw::Behaviour* GameStatics::*instance;  // the running picker, or null
  int counterMode;                        // "level_tx2unlock" after a pick
  float loadingSeconds;
  const char* scene;  // the course
};

class ParkingLevelPicker : public lw::Behaviour {
 public:
  lw::SoundSource* btnsound = nullptr;
  lw::GameObject* lodingpnl = nullptr;
  std::vector<lw::GameObject*> Profile_Pic;
  lw::UiText* TotalCoins = nullptr;
  lw::UiText* NAME = nullptr;
  lw::UiText* level1 = nullptr;  // "n/15"

  explicit ParkingLevelPicker(const PickerCourse& course) : course_(&course) {}

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& map) override;

  void Next();
  void Back();
  void BtnSound();
  void ads();

 protected:
  // Entry k: child 0 its highlight, child 1 its lock.
  virtual std::vector<lw::GameObject*>& buttons() = 0;
  virtual std::vector<lw::GameObject*>& highlights() = 0;
  void pick(int level);
  void hideHighlights();
  void declareActions(lw::ActionTable& t) override;

 private:
  void onDestroy() override;
  const PickerCourse* course_;
  std::string lastCounter_;
};
