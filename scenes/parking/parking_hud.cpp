/*
 * Binds the parking screen's layout to the manager: the layout is loaded onto a canvas, its
 * objects are looked up by name, and pointers to them go into the manager's fields. The segment
 * buttons are then trimmed to the level in play, and the driving HUD is wired last, on an object
 * found in the first step. The level ranges must be filled beforehand, because the lock and glow
 * lists are sized from them.
 */
#include "scenes/parking/parking_hud.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "engine/content.hpp"
#include "engine/ui.hpp"
#include "parking/gamemanager_dp.hpp"
#include "scenes/parking/parking_course_hud.hpp"
#include "scenes/ui_layout.hpp"

namespace {

constexpr int kStartButtons = 3;
// The segment column: the caption's band, then one button per step.
constexpr float kRoadCardTop = 80.f;
constexpr float kSegmentStep = 92.f;

// Pairs a manager field with the layout object it points to, so a plain link needs just a row
// here.
const std::pair<lw::GameObject* GamemanagerDP::*, const char*> kObjects[] = {
    {&GamemanagerDP::vectory, "vectory"},   {&GamemanagerDP::CreateButton, "CreateButton"},
    {&GamemanagerDP::Gameplaybuttons, "Gameplaybuttons"},
    {&GamemanagerDP::coinimg1, "coinimg1"}, {&GamemanagerDP::coinimg2, "coinimg2"},
    {&GamemanagerDP::coinimg3, "coinimg3"}};

}  // namespace

ParkingHudLinks wireParkingHud(lw::Scene& s, GamemanagerDP& mgr) {
  UiLayout ui(s, "Canvas");
  ui.load("parking_hud");

  // Runs before the HUD wiring below, which dereferences `Gameplaybuttons`.
  for (const auto& [field, name] : kObjects) mgr.*field = &ui.require(name);
  mgr.levelcoin = &ui.require<lw::UiText>("levelcoin");

  // Cleared before filling, as the other lists are, so a second call would not append duplicates.
  mgr.Start_Glow.clear();
  for (int i = 0; i < kStartButtons; ++i) mgr.Start_Glow.push_back(&ui.require(fmt::format("Start_Glow[{}]", i)));
  mgr.Prop_glow.clear();
  for (int p = 0; p < GamemanagerDP::kHurdleTypes; ++p)
    mgr.Prop_glow.push_back(&ui.require(fmt::format("Prop_glow[{}]", p)));

  // Every level shares the one column of segment buttons, using as many as it
  // has segments; the running level's extra buttons are put away.
  mgr.LockButtons.clear();
  mgr.glow.clear();
  for (std::size_t n = 0; n < mgr.LevelRange.size(); ++n) {
    const int count = mgr.LevelRange[n];
    if (count < 1 || count > kParkingSegmentButtons)
      throw lw::ContentError(fmt::format("parking_hud.json: level {} has {} segments; the screen holds 1 to {}", n,
                                         count, kParkingSegmentButtons));
    RoadSetting& locks = mgr.LockButtons.emplace_back();
    Glowset& glows = mgr.glow.emplace_back();
    for (int j = 0; j < count; ++j) {
      locks.LevelButtons.push_back(&ui.require(fmt::format("LevelButtons[{}]", j)));
      glows.glowbtn.push_back(&ui.require(fmt::format("glowbtn[{}]", j)));
    }
  }
  // A negative level number turns into a huge unsigned value, so this one test covers both ends of
  // the range; out of range, the whole column stays as loaded.
  if (const auto n = static_cast<std::size_t>(mgr.levelNo()); n < mgr.LevelRange.size()) {
    const int shown = mgr.LevelRange[n];
    // With 4 segments, buttons 4 and 5 are hidden and the card becomes 80 + 92 * 4 = 448 high.
    for (int j = shown; j < kParkingSegmentButtons; ++j) {
      ui.require(fmt::format("segmentButton[{}]", j)).setActive(false);
      ui.require(fmt::format("LevelButtons[{}]", j)).setActive(false);
    }
    // The card holds its caption and the buttons in use.
    ui.require<lw::UiRect>("roadCard").size.y = kRoadCardTop + kSegmentStep * static_cast<float>(shown);
  }

  ParkingHudLinks links;
  links.canvas = &ui.canvas();
  links.buildPanel = &ui.require("buildPanel");
  links.hud = &wireParkingCourseHud(s, ui, mgr, *mgr.Gameplaybuttons,
                                    {{mgr.muic, "muic", "success"},
                                     {mgr.revaedcoinsound, "revaedcoinsound", "coin"},
                                     {mgr.doorcoin, "doorcoin", "chime"},
                                     {mgr.sir, "sir", "siren"}},
                                    "Tip: the bay counts the moment you roll into it.");
  return links;
}
