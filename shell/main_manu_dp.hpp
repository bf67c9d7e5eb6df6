#pragma once
// The main menu ("MainManu"): cash, name, picture and progress counter; play,
// settings (master volume, control type), exit, profile edit and the outside
// links. The stored control type is put in effect when the menu starts, and
// the settings show it.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/log.hpp"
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
  // The selected look of each control type's button, in lw::MobileControl
  // order; a type past the end has no button.
  std::vector<lw::GameObject*> ControlMarks;
  lw::GameObject* LinkNotice = nullptr;  // "Could not open the link"

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& m) override;

  void Play();
  void Setting();
  void Back();
  void Exit();
  void No();
  void yes();
  // Control type: stored and put in effect, and its button marked.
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
  void showControl();
  void openLink(const std::string& url, const char* what);

  OutsideLinks links_;
  LinkOpener opener_;
  lw::LogOnChange counterLog_;
  bool leaving_ = false;  // a scene change has been asked for
};
