/*
 * Loads the screen layout, hands its widgets to the manager, then has the shared parking HUD wire
 * the buttons and panels. `mgr.UI` is set before that call because the call takes it. The click is
 * added last, so it goes in front of the bindings the buttons hold by then.
 */
#include "scenes/parking/parking_two_hud.hpp"

#include "engine/ui.hpp"
#include "kit/driving_hud.hpp"
#include "parking/gamemanager1_dp.hpp"
#include "scenes/parking/parking_course_hud.hpp"
#include "scenes/ui_layout.hpp"

namespace {

// `o` and every button below it play the click first.
void addClick(lw::GameObject& o, Gamemanager1Dp& mgr) {
  // Each call inserts another binding, so a button reached twice would click twice.
  if (auto* b = o.get<lw::UiButton>()) b->bindings.insert(b->bindings.begin(), lw::UiBinding{&mgr, "btnton", {}});
  for (lw::GameObject* c : o.children()) addClick(*c, mgr);
}

}  // namespace

ParkingTwoHudLinks wireParkingTwoHud(lw::Scene& s, Gamemanager1Dp& mgr) {
  UiLayout ui(s, "Canvas");
  ui.load("parking_two_hud");

  mgr.UI = &ui.require("UI");
  mgr.champion = &ui.require("champion");
  mgr.chanceText = &ui.require<lw::UiText>("chanceText");

  ParkingTwoHudLinks links;
  links.canvas = &ui.canvas();
  links.hud = &wireParkingCourseHud(s, ui, mgr, *mgr.UI, {{mgr.endsound, "endsound", "success"}},
                                    "Tip: start the engine, then creep into the bay without touching a cone.");
  links.hud->startButton = &ui.require("EngineStart");

  for (lw::GameObject* panel : mgr.panels) addClick(*panel, mgr);
  for (const char* name : {"pauseButton", "musicButton", "EngineStart"}) addClick(ui.require(name), mgr);
  return links;
}
