#pragma once
// "GamePlay": the first parking course on its own parking ground, built from
// assets/parking.json; the level selection's choice is played.
namespace lw {
class Scene;
class SceneRegistry;
}  // namespace lw

void buildParkingGamePlay(lw::Scene& s);
void registerParkingScene(lw::SceneRegistry& registry, int buildIndex = 12);
