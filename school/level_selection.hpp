#pragma once
// The level picker of the first driving-school course ("level_Driving"):
// cash, name and picture, the level buttons unlocked by the shared "Level"
// keys, and the choice, which opens "Driving_School" after 3 s of loading.
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {
class UiText;
}

class LevelSelection : public lw::Behaviour {
  LW_BEHAVIOUR(LevelSelection)
 public:
  static constexpr float kLoadingSeconds = 3.f;

  std::vector<lw::GameObject*> LevelButton;  // entry k: level k + 1, child 0 its lock
  lw::GameObject* Loading = nullptr;
  lw::UiText* totalCoins = nullptr;
  lw::UiText* NAME = nullptr;
  std::vector<lw::GameObject*> Profile_Pic;

  // The chosen level, counted from 0; outlives scene changes.
  static int& LevelNo();

  void start() override;
  void remap(const lw::ObjectRemap& map) override;

  void SelectLevel(int LevelS);
  void Back();
  void Next_Scene();

 protected:
  void declareActions(lw::ActionTable& t) override;
};
