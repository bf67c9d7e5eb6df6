/*
 * Builds the second course's picker through `buildParkingPicker`, which fills the manager's
 * `LevelButton1` and `SLCT` lists in place; the sister game's link goes in as a layout variable.
 */
#include "scenes/parking/levels_secoend_scene.hpp"

#include "core/keys.hpp"
#include "parking/levels2_dp.hpp"
#include "scenes/parking/level_selection_scene.hpp"
#include "shell/outside_links.hpp"

void buildLevelsSecoend(lw::Scene& s) {
  UiLayout ui(s);
  auto& m = s.create("LevelManager").add<Levels2DP>();
  s.setManager(&m);
  buildParkingPicker(s, ui, m, m.LevelButton1, m.SLCT,
                     {"levels_secoend", "LevelButton1", "SLCT", "Tip: look out for the cones: a touch ends the try.",
                      progress::levelsUnlocked, {{"sisterGame", OutsideLinks::fromAssets().sisterGame}}});
}
