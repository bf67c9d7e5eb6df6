#include "engine/scene_keys.hpp"

#include <exception>

#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"

namespace lw {

bool SceneKeys::run(GameKey key) {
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
