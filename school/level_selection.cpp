/*
 * Fills the level picker from saved progress, then carries a pick into the course scene.
 * SelectLevel stores the level where it outlives the scene and queues Next_Scene by name, so the
 * string given to invoke must match the one in declareActions.
 */
#include "school/level_selection.hpp"

#include <string>

#include "ads/banners.hpp"
#include "core/ad_flag.hpp"
#include "core/keys.hpp"
#include "core/statics.hpp"
#include "engine/checked.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"

int& LevelSelection::LevelNo() { return statics().LevelSelection_LevelNo; }

void LevelSelection::start() {
  lw::checkedNotNull(totalCoins, "totalCoins").text = std::to_string(progress::totalCash());
  runtime().time().timeScale = 1.f;
  for (std::size_t i = 0; i < LevelButton.size(); ++i) {
    // The loop only unlocks: a locked button stays as the scene set it up, so its off state and
    // visible lock must come from there.
    if (!progress::levelUnlocked(static_cast<int>(i))) continue;
    lw::GameObject& button = lw::checkedNotNull(LevelButton[i], "LevelButton entry");
    button.require<lw::UiButton>().interactable = true;
    button.child(0).setActive(false);
  }
  // A stored picture the list does not have shows picture 0; the key stays.
  if (!Profile_Pic.empty()) {
    const int shown = progress::picIndexFor(static_cast<int>(Profile_Pic.size()));
    lw::checkedNotNull(lw::at(Profile_Pic, shown, "Profile_Pic"), "Profile_Pic entry").setActive(true);
  }
  lw::checkedNotNull(NAME, "NAME").text = progress::name();
}

void LevelSelection::SelectLevel(int LevelS) {
  runtime().time().timeScale = 1.f;
  lw::checkedNotNull(Loading, "Loading").setActive(true);
  ad_banners::showGameplay();
  LevelNo() = LevelS;
  // Each pick queues its own call while LevelNo keeps the last one. With picks at 0 s and 2 s, the
  // first call fires at 3 s and opens the second pick's level.
  invoke("Next_Scene", kLoadingSeconds);
}

void LevelSelection::Next_Scene() {
  // A later pick's call is still waiting; this one opens the course for it.
  cancelInvoke("Next_Scene");
  ad_banners::showMenu();
  runtime().loadScene("Driving_School");
}

void LevelSelection::Back() {
  // The ad depends on loadScene reporting success, so a refused change shows none.
  if (runtime().loadScene("Modeselection")) ads::interstitial();
}

void LevelSelection::remap(const lw::ObjectRemap& map) {
  for (lw::GameObject*& b : LevelButton) b = map(b);
  for (lw::GameObject*& p : Profile_Pic) p = map(p);
  Loading = map(Loading);
  totalCoins = map.component(totalCoins);
  NAME = map.component(NAME);
}

void LevelSelection::declareActions(lw::ActionTable& t) {
  t.addInt("SelectLevel", [this](int n) { SelectLevel(n); });
  t.add("Back", [this] { Back(); });
  t.add("Next_Scene", [this] { Next_Scene(); });
}
