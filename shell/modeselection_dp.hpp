#pragma once
// The mode selection ("Modeselection"): sends the player to one of the four
// courses and reports the choice, or back to the garage.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/log.hpp"

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

class ModeselectionDP : public lw::Behaviour {
  LW_BEHAVIOUR(ModeselectionDP)
 public:
  lw::SoundSource* btnsound = nullptr;
  std::vector<lw::GameObject*> Profile_Pic;
  lw::UiText* TotalCoins = nullptr;
  lw::UiText* NAME = nullptr;
  lw::UiText* level1 = nullptr;
  lw::GameObject* Loading = nullptr;  // shown while the advanced course is entered

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& m) override;

  void Parking();
  void Parking_Crativ();
  // Shows Loading; 3 s later opens "School_Pro" and reports it.
  void Pro_Driving();
  void nd_gamePlay();
  void Back();
  void BtnSound();
  void ads();

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  // Asks for the scene; only when that is accepted is the event sent.
  void leave(const char* scene, const char* event);
  lw::Sequence Dlay();
  void EventCall(const std::string& eventToCall);

  bool leaving_ = false;  // a choice has been made
  lw::LogOnChange courseLog_;  // the parking course followed and its level
};
