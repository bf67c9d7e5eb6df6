#pragma once
// "School_Pro": the advanced driving-school course. The town, the four
// player cars, the level zones of the town, and eleven levels built from
// assets/school_pro.json, each a route along the lanes of the road grid with
// rule zones placed by distance along it; the HUD comes from the same file.
#include "scenes/school_pro/course.hpp"

namespace lw {
class Scene;
class SceneRegistry;
}  // namespace lw

inline constexpr int kSchoolProBuildIndex = 9;

void buildSchoolPro(lw::Scene& scene);
void registerSchoolProScene(lw::SceneRegistry& registry, int buildIndex = kSchoolProBuildIndex);
