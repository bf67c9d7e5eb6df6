#include "parking/level_selection_dp.hpp"

#include <string>

#include "ads/banners.hpp"
#include "core/ad_flag.hpp"
#include "core/keys.hpp"
#include "core/statics.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/services/device.hpp"
#include "engine/ui.hpp"

int& LevelSelectionDp::LevelNo() { return statics().LevelSelectionDp_LevelNo; }

LevelSelectionDp* LevelSelectionDp::Instance() {
  return dynamic_cast<LevelSelectionDp*>(statics().LevelSelectionDp_Instance);
}

void LevelSelectionDp::start() {
  runtime().device().setSleepTimeout(lw::kSleepNever);
  runtime().time().timeScale = 1.f;
  for (std::size_t k = 0; k < LevelButton.size(); ++k) {
    if (!progress::levelUnlocked(static_cast<int>(k))) continue;
    lw::GameObject& button = lw::checkedNotNull(LevelButton[k], "LevelButton entry");
    button.require<lw::UiButton>().interactable = true;
    button.child(1).setActive(false);
    Disableallselecters();
    button.child(0).setActive(true);
  }
  lw::checkedNotNull(TotalCoins, "TotalCoins").text = std::to_string(progress::totalCash());
  // A stored picture the list does not have shows picture 0; the key stays.
  for (lw::GameObject* p : Profile_Pic) lw::checkedNotNull(p, "Profile_Pic entry").setActive(false);
  if (!Profile_Pic.empty()) {
    const int shown = progress::picIndexFor(static_cast<int>(Profile_Pic.size()));
    lw::checkedNotNull(lw::at(Profile_Pic, shown, "Profile_Pic"), "Profile_Pic entry").setActive(true);
  }
  lw::checkedNotNull(NAME, "NAME").text = progress::name();
  statics().LevelSelectionDp_Instance = this;
}

void LevelSelectionDp::onDestroy() {
  if (statics().LevelSelectionDp_Instance == this) statics().LevelSelectionDp_Instance = nullptr;
}

void LevelSelectionDp::update() {
  const bool first = progress::levelTx2Unlock() == 1;
  const std::string text = progress::counterText();
  lw::checkedNotNull(level1, "level1").text = text;
  // Written when it changes, not every frame.
  if (text == lastCounter_) return;
  lastCounter_ = text;
  lw::logLine(std::to_string(first ? progress::levelnok2() : progress::levelnok1()));
  lw::logLine(first ? "mode2" : "mode1");
}

void LevelSelectionDp::Disableallselecters() {
  for (lw::GameObject* s : SELECTEDIMG) lw::checkedNotNull(s, "SELECTEDIMG entry").setActive(false);
}

void LevelSelectionDp::Level(int level) {
  progress::setLevelTx2Unlock(1);
  LevelNo() = level;
  lw::checkedNotNull(lodingpnl, "lodingpnl").setActive(true);
  ads();
  ad_banners::showGameplay();
  invoke("Next", kLoadingSeconds);
}

void LevelSelectionDp::ads() {
  if (::ads::enabled()) ::ads::interstitial();
}

void LevelSelectionDp::Next() {
  // A later pick's call is still waiting; this one opens the course for it.
  cancelInvoke("Next");
  runtime().loadScene("GamePlay");
  ad_banners::showMenu();
}

void LevelSelectionDp::Back() { runtime().loadScene("Modeselection"); }

void LevelSelectionDp::BtnSound() { lw::checkedNotNull(btnsound, "btnsound").play(); }

void LevelSelectionDp::remap(const lw::ObjectRemap& m) {
  btnsound = m.component(btnsound);
  lodingpnl = m(lodingpnl);
  for (std::vector<lw::GameObject*>* list : {&LevelButton, &SELECTEDIMG, &Profile_Pic})
    for (lw::GameObject*& o : *list) o = m(o);
  TotalCoins = m.component(TotalCoins);
  NAME = m.component(NAME);
  level1 = m.component(level1);
}

void LevelSelectionDp::declareActions(lw::ActionTable& t) {
  t.addInt("Level", [this](int n) { Level(n); });
  t.add("Next", [this] { Next(); });
  t.add("Back", [this] { Back(); });
  t.add("BtnSound", [this] { BtnSound(); });
  t.add("ads", [this] { ads(); });
  t.add("Disableallselecters", [this] { Disableallselecters(); });
}
