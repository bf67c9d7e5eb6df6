#pragma once
// The garage ("Garage"): browse the vehicles, buy one with the cash balance,
// take an owned one into the mode selection. The chosen vehicle's number is
// the static _index, which every course reads.
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/log.hpp"

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

class VehicleSelectionNDp : public lw::Behaviour {
  LW_BEHAVIOUR(VehicleSelectionNDp)
 public:
  std::vector<lw::GameObject*> Panel;  // 0: not enough cash, 1: the vehicle is yours
  std::vector<lw::GameObject*> Vehicle;
  std::vector<lw::GameObject*> Spec;
  std::vector<int> VehiclePrice;
  lw::GameObject* buyButton = nullptr;
  lw::GameObject* selectButton = nullptr;
  lw::UiText* totalCoins = nullptr;
  lw::UiText* price = nullptr;
  lw::UiText* NAME = nullptr;
  lw::UiText* level1 = nullptr;
  lw::SoundSource* btnsound = nullptr;
  std::vector<lw::GameObject*> Profile_Pic;

  // The vehicle on display, and on leaving the garage the chosen one.
  static int& _index();

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& m) override;

  void Left();
  void Right();
  void Buy();
  void Ok();
  void SelectVehicle();
  void Back();
  void BtnSound();
  void ads();

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  void SetVehicle();
  void DisableAllVehicles();

  lw::LogOnChange counterLog_;
};
