/*
 * Declares the call that adds the runner's test scenes to a registry.
 */
#pragma once
namespace lw {
class SceneRegistry;
}
void registerRunnerTestScenes(lw::SceneRegistry& registry, int firstBuildIndex);
