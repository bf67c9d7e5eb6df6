#pragma once
// "Levels_secoend" and "LevelSelection 1", one screen: the second parking
// course's level picker (assets/screens/levels_secoend.json), built like the
// first course's, with a button to the sister game's store page.
#include "engine/scene.hpp"

void buildLevelsSecoend(lw::Scene& s);
