#pragma once
namespace lw {
class SceneRegistry;
}
// "RenderDemo": a street corner with cars and people, for looking at the renderer.
void registerRenderDemoScene(lw::SceneRegistry& registry, int buildIndex);
