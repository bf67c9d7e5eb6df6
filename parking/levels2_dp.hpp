#pragma once
// The level picker of the second parking course ("Levels_secoend", and the
// same screen as "LevelSelection 1"): button k opens once "Levels" + k is
// set (the level-0 button is outside the list and always open), cash, name,
// picture and the "n/15" counter; a pick opens "GamePlay 1" after 4 s of
// loading. `ad` opens an outside web address.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

class Levels2DP : public lw::Behaviour {
  LW_BEHAVIOUR(Levels2DP)
 public:
  static constexpr float kLoadingSeconds = 4.f;

  lw::SoundSource* btnsound = nullptr;
  // The chosen level, counted from 0; outlives scene changes.
  static int& LevelNo1();
  lw::GameObject* lodingpnl = nullptr;
  // Entry k: child 0 its highlight, child 1 its lock.
  std::vector<lw::GameObject*> LevelButton1;
  std::vector<lw::GameObject*> SLCT;
  std::vector<lw::GameObject*> Profile_Pic;
  lw::UiText* TotalCoins = nullptr;
  lw::UiText* NAME = nullptr;
  lw::UiText* level1 = nullptr;  // "n/15"

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& map) override;

  void SLevel(int Level1);
  void Next();
  void Back();
  void BtnSound();
  void ads();
  void Disableallselecters1();
  // Opens an http or https address in the desktop's browser; anything else
  // is refused and logged.
  void ad(const std::string& link);

 protected:
  void declareActions(lw::ActionTable& t) override;
};
