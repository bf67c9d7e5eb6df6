/*
 * Fills a course picker's screen from its layout: one shared routine loads the layout, stores the
 * widgets it finds in the manager and its lists, then passes them to the kit to finish. The first
 * course's scene calls it with its own manager, names, tip and done test.
 */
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

void buildParkingPicker(lw::Scene& s, UiLayout& ui, ParkingLevelPicker& m, std::vector<lw::GameObject*>& levelButtons,
                        std::vector<lw::GameObject*>& highlights, const ParkingPickerLook& look) {
  // The layout comes first because the `require` lookups below search for what it holds.
  ui.load(look.screen, nullptr, look.vars);

  auto& click = s.create("btnsound", &m.gameObject()).add<lw::SoundSource>();
  click.clip = "click";
  m.btnsound = &click;
  // Level 0's card is outside the list and always open.
  highlights.push_back(&ui.require(fmt::format("{}[0]", look.glow)));
  // k runs from 0 to 13, giving 14 buttons but 15 highlights: button 13 and highlight 14 both
  // belong to level 14.
  for (int k = 0; k + 1 < kLevels; ++k) {
    levelButtons.push_back(&ui.require(fmt::format("{}[{}]", look.buttons, k)));
    highlights.push_back(&ui.require(fmt::format("{}[{}]", look.glow, k + 1)));
  }
  m.TotalCoins = &ui.require<lw::UiText>("TotalCoins");
  m.NAME = &ui.require<lw::UiText>("NAME");
  m.level1 = &ui.require<lw::UiText>("level1");
  // Hidden until the start shows the player's own.
  m.Profile_Pic = ui.requireList("Profile_Pic", kProfilePictures);
  for (lw::GameObject* pic : m.Profile_Pic) pic->setActive(false);
  m.lodingpnl = &ui.require("lodingpnl");
  m.lodingpnl->add<loding>();
  ui.require<lw::UiText>("lodingpnl/LoadingTip").text = look.tip;
  kit::animateLoadingLight(ui.require("lodingpnl/LoadingLight"));

  // Last, because it is handed the filled lists and the loading panel.
  kit::finishLevelPicker(s, ui, m, levelButtons, *m.lodingpnl, look.done);
}

void buildParkingLevelSelection(lw::Scene& s) {
  UiLayout ui(s);
  auto& m = s.create("LevelManager").add<LevelSelectionDp>();
  s.setManager(&m);
  buildParkingPicker(s, ui, m, m.LevelButton, m.SELECTEDIMG,
                     {"level_selection", "LevelButton", "SELECTEDIMG",
                      "Tip: lay every segment, then drive slowly into the bay.", progress::levelUnlocked});
}
