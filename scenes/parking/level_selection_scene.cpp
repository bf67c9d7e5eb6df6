#include "scenes/parking/level_selection_scene.hpp"

#include <fmt/format.h>

#include "ads/loding.hpp"
#include "core/keys.hpp"
#include "engine/audio.hpp"
#include "engine/ui.hpp"
#include "parking/level_selection_dp.hpp"

namespace {

constexpr int kLevels = 15;

}  // namespace

void buildParkingPicker(lw::Scene& s, UiLayout& ui, const ParkingPickerFields& f, const ParkingPickerLook& look) {
  ui.load(look.screen, nullptr, look.vars);

  auto& click = s.create("btnsound", &f.manager.gameObject()).add<lw::SoundSource>();
  click.clip = "click";
  f.btnsound = &click;
  // Level 0's card is outside the list and always open.
  f.highlights.push_back(&ui.require(fmt::format("{}[0]", look.glow)));
  for (int k = 0; k + 1 < kLevels; ++k) {
    f.levelButtons.push_back(&ui.require(fmt::format("{}[{}]", look.buttons, k)));
    f.highlights.push_back(&ui.require(fmt::format("{}[{}]", look.glow, k + 1)));
  }
  f.cash = &ui.require<lw::UiText>("TotalCoins");
  f.name = &ui.require<lw::UiText>("NAME");
  f.counter = &ui.require<lw::UiText>("level1");
  // Hidden until the start shows the player's own.
  f.pictures = ui.requireList("Profile_Pic", kProfilePictures);
  for (lw::GameObject* pic : f.pictures) pic->setActive(false);
  f.loading = &ui.require("lodingpnl");
  f.loading->add<loding>();
  ui.require<lw::UiText>("lodingpnl/LoadingTip").text = look.tip;
  kit::animateLoadingLight(ui.require("lodingpnl/LoadingLight"));

  kit::finishLevelPicker(s, ui, f.manager, f.levelButtons, *f.loading, look.done);
}

void buildParkingLevelSelection(lw::Scene& s) {
  UiLayout ui(s);
  auto& m = s.create("LevelManager").add<LevelSelectionDp>();
  s.setManager(&m);
  buildParkingPicker(s, ui, {m, m.btnsound, m.lodingpnl, m.LevelButton, m.SELECTEDIMG, m.Profile_Pic, m.TotalCoins, m.NAME, m.level1},
                     {"level_selection", "LevelButton", "SELECTEDIMG",
                      "Tip: lay every segment, then drive slowly into the bay.", progress::levelUnlocked});
}
