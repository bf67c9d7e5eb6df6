#pragma once
// "Driving_School": the first driving school's ten levels, built from
// assets/driving_school.json in a copy of the town; the level selection's
// choice is played.
namespace lw {
class Scene;
class SceneRegistry;
}  // namespace lw

void buildDrivingSchool(lw::Scene& s);
void registerDrivingSchoolScene(lw::SceneRegistry& registry, int buildIndex = 11);
