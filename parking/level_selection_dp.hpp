#pragma once
// The level picker of the first parking course ("LevelSelection"): the level
// buttons opened by the shared "Level" keys (button k opens once level k is
// done; the level-0 button is outside the list and always open), cash, name,
// picture and the "n/15" counter; a pick opens "GamePlay" after 6 s of loading.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

class LevelSelectionDp : public lw::Behaviour {
  LW_BEHAVIOUR(LevelSelectionDp)
 public:
  static constexpr float kLoadingSeconds = 6.f;

  lw::SoundSource* btnsound = nullptr;
  // The chosen level, counted from 0; outlives scene changes.
  static int& LevelNo();
  lw::GameObject* lodingpnl = nullptr;
  // Entry k: child 0 its highlight, child 1 its lock.
  std::vector<lw::GameObject*> LevelButton;
  std::vector<lw::GameObject*> SELECTEDIMG;
  // The screen of the running scene; set at its start, null once it is gone.
  static LevelSelectionDp* Instance();
  std::vector<lw::GameObject*> Profile_Pic;
  lw::UiText* TotalCoins = nullptr;
  lw::UiText* NAME = nullptr;
  lw::UiText* level1 = nullptr;  // "n/15"

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& map) override;

  void Level(int Level);
  void Next();
  void Back();
  void BtnSound();
  void ads();
  void Disableallselecters();

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  void onDestroy() override;
  std::string lastCounter_;
};
