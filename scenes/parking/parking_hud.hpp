#pragma once
// The screen side of the first parking course: the building phase (start
// segments, hurdle types, figures, the level's segment buttons with their
// locks and glows, the create button), the driving HUD, hearts, the level
// cash, the music button, the pause, fail and completion panels, the loss
// and victory displays, the reward pop-ups, the loading panel and the
// course's sounds. Loads assets/screens/parking_hud.json, sets the manager's
// screen and sound fields and connects the buttons.
#include "engine/scene.hpp"

class DrivingHud;
class GamemanagerDP;

struct ParkingHudLinks {
  lw::GameObject* canvas = nullptr;      // the HUD's canvas root
  lw::GameObject* buildPanel = nullptr;  // the building phase's buttons; the create button hides it
  DrivingHud* hud = nullptr;             // on `Gameplaybuttons`
};

// The segment buttons the layout holds; no level may have more segments.
inline constexpr int kParkingSegmentButtons = 6;

// Call once `mgr.LevelRange` and `mgr.Player` are set: each level gets the
// locks and glows of its first LevelRange[n] segment buttons, the buttons
// past the running level's count are hidden, and the brake buttons hold the
// four vehicles. A LevelRange entry outside 1..6 is a ContentError.
ParkingHudLinks wireParkingHud(lw::Scene& s, GamemanagerDP& mgr);
