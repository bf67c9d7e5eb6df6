/*
 * Shared last steps of a level menu: the loading light's frames, then the starting focus, calls
 * and keys once the buttons exist.
 */
#include "scenes/kit/level_picker.hpp"

#include "core/keys.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "props/gif_file.hpp"
#include "scenes/ui_layout.hpp"

namespace kit {

void animateLoadingLight(lw::GameObject& light) {
  auto& gif = light.add<gifFile>();
  gif.animatedImageObj = &light.require<lw::UiImage>();
  // Each picture fills four entries in a row, so one cycle is 16 entries and yellow comes up
  // twice.
  for (const char* p : {"light_red", "light_yellow", "light_green", "light_yellow"})
    for (int i = 0; i < 4; ++i) gif.animatedImages.emplace_back(p);
}

void finishLevelPicker(lw::Scene& s, UiLayout& ui, lw::Behaviour& manager,
                       const std::vector<lw::GameObject*>& levelButtons, lw::GameObject& loading,
                       LevelDone done) {
  if (!done) done = progress::levelUnlocked;
  // The last done level wins, gaps or not: with 0 and 2 done but not 1, the focus goes to
  // `levelButtons[2]`.
  lw::GameObject* furthest = &ui.require("Level0Button");
  for (std::size_t k = 0; k < levelButtons.size(); ++k)
    if (done(static_cast<int>(k))) furthest = levelButtons[k];
  furthest->require<lw::UiButton>().focusFirst = true;

  ui.connect({{"", &manager}});
  auto& keys = s.system<lw::SceneKeys>();
  keys.setPressFirst(lw::GameKey::Back, {"BackButton"});
  keys.blockWhileShown(loading);
}

}  // namespace kit
