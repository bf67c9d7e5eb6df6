#pragma once
// The level picker of the second parking course ("Levels_secoend", and the
// same screen as "LevelSelection 1"): button k opens once "Levels" + k is
// set (the level-0 button is outside the list and always open), cash, name,
// picture and the "n/15" counter; a pick opens "GamePlay 1" after 4 s of
// loading. `ad` opens an outside web address.
#include <string>
#include <vector>

#include "parking/parking_level_picker.hpp"

class Levels2DP : public ParkingLevelPicker {
  LW_BEHAVIOUR(Levels2DP)
 public:
  static constexpr float kLoadingSeconds = 4.f;

  Levels2DP();

  // The chosen level, counted from 0; outlives scene changes.
  static int& LevelNo1();
  // Entry k: child 0 its highlight, child 1 its lock.
  std::vector<lw::GameObject*> LevelButton1;
  std::vector<lw::GameObject*> SLCT;

  void SLevel(int Level1);
  void Disableallselecters1();
  // Opens an http or https address in the desktop's browser; anything else
  // is refused and logged.
  void ad(const std::string& link);

 protected:
  std::vector<lw::GameObject*>& buttons() override { return LevelButton1; }
  std::vector<lw::GameObject*>& highlights() override { return SLCT; }
  void declareActions(lw::ActionTable& t) override;
};
