/*
 * Runs the action a scene has set for a game key, unless a blocking panel is active; runSceneKey()
 * looks the table up without creating it.
 */
#include "engine/scene_keys.hpp"

#include <algorithm>
#include <exception>

#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"

namespace lw {

bool SceneKeys::blocked() const {
  return std::any_of(blockers_.begin(), blockers_.end(), [](const GameObject* o) { return o->activeInHierarchy(); });
}

// Keeps blocked() from reading a freed panel.
void SceneKeys::objectDestroyed(GameObject& o) { std::erase(blockers_, &o); }

bool SceneKeys::run(GameKey key) {
  // Reported as handled, so the caller does not fall back to the key's default.
  if (blocked()) return true;
  // Copied because the action may replace or clear its own entry while running.
  const std::function<void()> fn = actions_[index(key)];
  if (!fn) return false;
  try {
    fn();
  } catch (const std::exception& e) {
    scene_->runtime().log().write(std::string("key action failed: ") + e.what());
  }
  return true;
}

void SceneKeys::setPressFirst(GameKey key, std::vector<std::string> buttons) {
  set(key, [s = scene_, names = std::move(buttons)] {
    // Names are looked up at each press, so buttons may be created after the entry is set.
    for (const std::string& name : names) {
      GameObject* o = s->find(name);
      UiButton* b = o ? o->get<UiButton>() : nullptr;
      if (b && uiButtonShown(*b)) {
        b->click();
        return;
      }
    }
  });
}

bool runSceneKey(Scene& scene, GameKey key) {
  SceneKeys* keys = scene.findSystem<SceneKeys>();
  return keys && keys->run(key);
}

}  // namespace lw
