/*
 * Lets the player browse, buy and choose a vehicle. Left(), Right() and Buy() end in SetVehicle(),
 * which redraws the price, buttons, balance and model from the shared index and the progress
 * store. Vehicle, Spec and VehiclePrice are parallel lists: one index must mean the same vehicle
 * in each.
 */
#include "shell/vehicle_selection_n_dp.hpp"

#include <string>

#include "core/ad_flag.hpp"
#include "core/keys.hpp"
#include "core/statics.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "shell/shell_view.hpp"

namespace {
lw::GameObject& entry(const std::vector<lw::GameObject*>& list, int i, const char* what) {
  return lw::checkedNotNull(lw::at(list, i, what), what);
}
}  // namespace

// Returned by reference, so assigning to _index() changes the shared static, which outlives this
// screen.
int& VehicleSelectionNDp::_index() { return statics().VehicleSelectionNDp_index; }

void VehicleSelectionNDp::start() {
  runtime().time().timeScale = 1.f;
  // Each visit starts at the first vehicle, whatever was chosen before.
  _index() = 0;
  runtime().device().setSleepTimeout(lw::kSleepNever);
  // The first vehicle is given to the player, and before SetVehicle() reads who owns what.
  progress::setVehicleOwned(0);
  lw::checkedNotNull(totalCoins, "totalCoins").text = std::to_string(progress::totalCash());
  if (progress::unlockAllCars())
    for (int i = 0; i < static_cast<int>(Vehicle.size()); ++i) progress::setVehicleOwned(i);
  SetVehicle();
  lw::checkedNotNull(NAME, "NAME").text = progress::name();
  ShellView::showPicture(Profile_Pic);
}

void VehicleSelectionNDp::update() {
  counterLog_.write("counter " + std::to_string(ShellView::refreshCounter(level1)) + "/15");
}

void VehicleSelectionNDp::SetVehicle() {
  const int i = _index();
  const bool owned = progress::vehicleOwned(i);
  // The price list is read only for a vehicle not yet owned; an owned one shows "0".
  lw::checkedNotNull(price, "price").text = owned ? "0" : std::to_string(lw::at(VehiclePrice, i, "VehiclePrice"));
  lw::checkedNotNull(buyButton, "buyButton").setActive(!owned);
  lw::checkedNotNull(selectButton, "selectButton").setActive(owned);
  lw::checkedNotNull(totalCoins, "totalCoins").text = std::to_string(progress::totalCash());
  // Everything is hidden first, so only the current vehicle and its spec remain visible.
  DisableAllVehicles();
  entry(Vehicle, i, "Vehicle").setActive(true);
  entry(Spec, i, "Spec").setActive(true);
}

void VehicleSelectionNDp::DisableAllVehicles() {
  // The loop counts vehicles but also indexes Spec, so Spec needs at least as many entries.
  for (int i = 0; i < static_cast<int>(Vehicle.size()); ++i) {
    entry(Vehicle, i, "Vehicle").setActive(false);
    entry(Spec, i, "Spec").setActive(false);
  }
}

void VehicleSelectionNDp::Left() {
  const int last = static_cast<int>(Vehicle.size()) - 1;
  if (last < 0) return;
  // Wraps at the start: with five vehicles, 0 goes to 4 and 3 goes to 2.
  _index() = _index() <= 0 ? last : _index() - 1;
  SetVehicle();
}

void VehicleSelectionNDp::Right() {
  const int last = static_cast<int>(Vehicle.size()) - 1;
  // An empty list gives -1 here, and the index is left alone.
  if (last < 0) return;
  // Wraps at the end: with five vehicles, 4 goes to 0.
  _index() = _index() < last ? _index() + 1 : 0;
  SetVehicle();
}

void VehicleSelectionNDp::Buy() {
  const int i = _index();
  // A vehicle already owned is not charged again.
  if (!progress::vehicleOwned(i)) {
    const int cost = lw::at(VehiclePrice, i, "VehiclePrice");
    // An exact balance is enough: 500 buys a vehicle at 500 and leaves 0, while 499 opens the "not
    // enough" panel.
    if (progress::totalCash() < cost) {
      entry(Panel, 0, "Panel").setActive(true);
    } else {
      // Paid and owned in the same frame, so both land in one commit.
      progress::addCash(-std::int64_t{cost});
      progress::setVehicleOwned(i);
      entry(Panel, 1, "Panel").setActive(true);
    }
  }
  // Redraws after either outcome, so a purchase swaps the buttons and lowers the shown balance at
  // once.
  SetVehicle();
}

void VehicleSelectionNDp::Ok() {
  // Closes both panels, as nothing records which one Buy() opened.
  entry(Panel, 0, "Panel").setActive(false);
  entry(Panel, 1, "Panel").setActive(false);
}

// The index stays as it is, and that is how the choice reaches the next scenes.
void VehicleSelectionNDp::SelectVehicle() { runtime().loadScene("Modeselection"); }

void VehicleSelectionNDp::Back() { runtime().loadScene("MainManu"); }

void VehicleSelectionNDp::BtnSound() { lw::checkedNotNull(btnsound, "btnsound").play(); }

void VehicleSelectionNDp::ads() { ads::interstitial(); }

// VehiclePrice holds plain numbers, so it needs no remapping.
void VehicleSelectionNDp::remap(const lw::ObjectRemap& m) {
  ShellView::remapAll(Panel, m);
  ShellView::remapAll(Vehicle, m);
  ShellView::remapAll(Spec, m);
  buyButton = m(buyButton);
  selectButton = m(selectButton);
  totalCoins = m.component(totalCoins);
  price = m.component(price);
  NAME = m.component(NAME);
  level1 = m.component(level1);
  btnsound = m.component(btnsound);
  ShellView::remapAll(Profile_Pic, m);
}

void VehicleSelectionNDp::declareActions(lw::ActionTable& t) {
  t.add("Left", [this] { Left(); });
  t.add("Right", [this] { Right(); });
  t.add("Buy", [this] { Buy(); });
  t.add("Ok", [this] { Ok(); });
  t.add("SelectVehicle", [this] { SelectVehicle(); });
  t.add("Back", [this] { Back(); });
  t.add("BtnSound", [this] { BtnSound(); });
  t.add("ads", [this] { ads(); });
}
