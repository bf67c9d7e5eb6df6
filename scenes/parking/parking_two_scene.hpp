#pragma once
// "GamePlay 1": the second parking course's fixed layouts, built from
// assets/parking_two.json on the same parking ground as "GamePlay"; the
// level picked on "Levels_secoend" is played.
namespace lw {
class Scene;
class SceneRegistry;
}  // namespace lw

void buildParkingTwoGamePlay(lw::Scene& s);
void registerParkingTwoScene(lw::SceneRegistry& registry, int buildIndex = 13);
