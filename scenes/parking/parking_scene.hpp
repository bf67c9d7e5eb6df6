#pragma once
#include "engine/scene.hpp"

// "GamePlay": the first parking course on its own parking ground.
void buildParkingGamePlay(lw::Scene& s);
void registerParkingScene(lw::SceneRegistry& registry, int buildIndex);
