#pragma once
// The level picker of the first parking course ("LevelSelection"): the level
// buttons opened by the shared "Level" keys (button k opens once level k is
// done; the level-0 button is outside the list and always open), cash, name,
// picture and the "n/15" counter; a pick opens "GamePlay" after 6 s of loading.
#include <string>
#include <vector>

#include "parking/parking_level_picker.hpp"

class LevelSelectionDp : public ParkingLevelPicker {
  LW_BEHAVIOUR(LevelSelectionDp)
 public:
  static constexpr float kLoadingSeconds = 6.f;

  LevelSelectionDp();

  // The chosen level, counted from 0; outlives scene changes.
  static int& LevelNo();
  // Entry k: child 0 its highlight, child 1 its lock.
  std::vector<lw::GameObject*> LevelButton;
  std::vector<lw::GameObject*> SELECTEDIMG;
  // The screen of the running scene; set at its start, null once it is gone.
  static LevelSelectionDp* Instance();

  void Level(int Level);
  void Disableallselecters();

 protected:
  std::vector<lw::GameObject*>& buttons() override { return LevelButton; }
  std::vector<lw::GameObject*>& highlights() override { return SELECTEDIMG; }
  void declareActions(lw::ActionTable& t) override;
};
