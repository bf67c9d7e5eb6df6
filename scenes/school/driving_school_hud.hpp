#pragma once
// The screen side of the first driving-school course: the driving HUD and
// its controls, the opening controls (engine start, seat belt), the level
// instructions, brake help, the rule images and the warning panel, the
// pause and completion panels, the loading panel and the course's sounds
// (cues as voice lines). Loads assets/screens/driving_school_hud.json,
// sets the manager's screen fields and connects the buttons.
#include <string>
#include <vector>

#include "engine/scene.hpp"

class Gameplay;

// Images the route's zones show (UI objects), shared by every level.
struct DrivingSchoolHudLinks {
  lw::GameObject* indicatorOnImage = nullptr;   // indicator zones: right side used
  lw::GameObject* indicatorOffImage = nullptr;  // indicator zones: wrong or no indicator
  lw::GameObject* yieldOnImage = nullptr;       // yield zone: waited
  lw::GameObject* yieldOffImage = nullptr;      // yield zone: left too soon
  lw::GameObject* canvas = nullptr;             // the HUD's canvas root
};

// `instructions[n]` is level n's instruction text, shown on `lvl_inst[n]`
// and spoken as its sound. Sets every screen and sound field of `mgr`
// (`ui`, `panels`, `lvl_inst`, `loading`, `warning`, the images and the ten
// sounds, `totalCoins`).
DrivingSchoolHudLinks wireDrivingSchoolHud(lw::Scene& s, Gameplay& mgr, const std::vector<std::string>& instructions);
