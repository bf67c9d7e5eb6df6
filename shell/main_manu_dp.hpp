#pragma once
// The main menu ("MainManu"): cash, name, picture and progress counter; play,
// settings (master volume, control type), exit, profile edit and the outside
// links.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "shell/outside_links.hpp"

namespace lw {
class UiSlider;
class UiText;
}  // namespace lw

class MainManuDP : public lw::Behaviour {
  LW_BEHAVIOUR(MainManuDP)
 public:
  lw::GameObject* Settingpnl = nullptr;
  lw::GameObject* MainManupnl = nullptr;
  lw::GameObject* Exitpnl = nullptr;
  lw::GameObject* music = nullptr;  // holds the menu music's sound source
  lw::UiText* TotalCoins = nullptr;
  lw::UiText* NAME = nullptr;
  lw::UiText* level1 = nullptr;
  std::vector<lw::GameObject*> Profile_Pic;
  lw::UiSlider* Volime_Slider = nullptr;

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& m) override;

  void Play();
  void Setting();
  void Back();
  void Exit();
  void No();
  void yes();
  // Control type: stored as "MobileControl" 0 wheel, 1 buttons, 2 tilt.
  void steeering();
  void Bouttons();
  void Titlt();
  void Change_Volme();
  void Save_volime();
  void Lode_Volime();
  void Edit();
  void PPolicy();
  void Rateus();
  void Moregame();
  void ADs();

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  void UpdateVolumeSettings();
  void EventCall(const std::string& eventToCall);

  OutsideLinks links_;
  bool leaving_ = false;  // a scene change has been asked for
};
