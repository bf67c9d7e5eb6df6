#pragma once
namespace lw {
class SceneRegistry;
}
// "TestDrive": flat ground, roads, "levelfail" boxes, tagged trigger volumes
// and the four vehicles; the bed for driving and physics checks.
void registerTestDriveScene(lw::SceneRegistry& registry, int buildIndex);
