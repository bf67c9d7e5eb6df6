#include "scenes/parking/level_selection_scene.hpp"

#include <fmt/format.h>

#include "ads/loding.hpp"
#include "core/keys.hpp"
#include "engine/audio.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "parking/level_selection_dp.hpp"
#include "scenes/kit/level_picker.hpp"
#include "scenes/ui_layout.hpp"

namespace {

constexpr int kLevels = 15;

}  // namespace

void buildParkingLevelSelection(lw::Scene& s) {
  UiLayout ui(s);
  ui.load("level_selection");

  auto& m = s.create("LevelManager").add<LevelSelectionDp>();
  s.setManager(&m);
  auto& click = s.create("btnsound", &s.require("LevelManager")).add<lw::SoundSource>();
  click.clip = "click";
  m.btnsound = &click;
  // Level 0's card is outside the list and always open.
  m.SELECTEDIMG.push_back(&ui.require("SELECTEDIMG[0]"));
  for (int k = 0; k + 1 < kLevels; ++k) {
    m.LevelButton.push_back(&ui.require(fmt::format("LevelButton[{}]", k)));
    m.SELECTEDIMG.push_back(&ui.require(fmt::format("SELECTEDIMG[{}]", k + 1)));
  }
  m.TotalCoins = &ui.require<lw::UiText>("TotalCoins");
  m.NAME = &ui.require<lw::UiText>("NAME");
  m.level1 = &ui.require<lw::UiText>("level1");
  // Hidden until the start shows the player's own.
  m.Profile_Pic = ui.requireList("Profile_Pic", kProfilePictures);
  for (lw::GameObject* pic : m.Profile_Pic) pic->setActive(false);
  m.lodingpnl = &ui.require("lodingpnl");
  m.lodingpnl->add<loding>();
  ui.require<lw::UiText>("lodingpnl/LoadingTip").text = "Tip: lay every segment, then drive slowly into the bay.";
  kit::animateLoadingLight(ui.require("lodingpnl/LoadingLight"));

  kit::finishLevelPicker(s, ui, m, m.LevelButton, *m.lodingpnl);
}
