#pragma once
// The level picker of the first parking course ("LevelSelection"):
// assets/screens/level_selection.json, fifteen level cards, the header with
// the "n/15" counter, back and the loading panel.
#include "engine/scene.hpp"

void buildParkingLevelSelection(lw::Scene& s);
