#pragma once
namespace lw {
class SceneRegistry;
}

// Registers every scene the game can open, by name and build number.
void registerScenes(lw::SceneRegistry& registry);

namespace lw {
class ScriptRunner;
}
// Adds the game's own script commands (driving and the like).
void registerScriptCommands(lw::ScriptRunner& runner);
