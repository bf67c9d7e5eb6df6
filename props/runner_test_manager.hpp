#pragma once
// The manager of the runner's own small scenes: a counter, a status line set
// after two seconds, a volume slider, a name field, a panel and a click.
#include <string>

#include "engine/behaviour.hpp"

namespace lw {
class SoundSource;
class UiInputField;
class UiSlider;
class UiText;
}  // namespace lw

class RunnerTestManager : public lw::Behaviour {
  LW_BEHAVIOUR(RunnerTestManager)
 public:
  lw::UiText* counterText = nullptr;
  lw::UiText* statusText = nullptr;
  lw::UiSlider* volumeSlider = nullptr;
  lw::UiInputField* nameField = nullptr;
  lw::SoundSource* click = nullptr;
  lw::GameObject* panel = nullptr;
  int count = 0;

  void start() override;

  void Add(int n);
  void Save();
  void Volume();
  void Load(const std::string& scene);
  void Pause();
  void Resume();
  void Toggle();

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  lw::Sequence Dlay();
};
