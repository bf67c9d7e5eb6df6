/*
 * Fills a level screen from stored progress and turns a pick into a scene change. start() opens
 * the buttons of finished levels and shows cash, picture and name. pick() stores the choice, shows
 * the loading panel and schedules Next(), which loads the scene named in the course table.
 * Subclasses supply that table and the button and highlight lists.
 */
#include "parking/parking_level_picker.hpp"

#include "ads/banners.hpp"
#include "core/ad_flag.hpp"
#include "core/keys.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/services/device.hpp"
#include "engine/ui.hpp"

void ParkingLevelPicker::start() {
  runtime().device().setSleepTimeout(lw::kSleepNever);
  runtime().time().timeScale = 1.f;
  const std::vector<lw::GameObject*>& list = buttons();
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (!course_->done(static_cast<int>(k))) continue;
    lw::GameObject& button = lw::checkedNotNull(list[k], "level button");
    button.require<lw::UiButton>().interactable = true;
    button.child(1).setActive(false);
    // Clearing inside the loop leaves only the last finished level marked: with levels 0 to 2
    // done, button 2 stays lit. This relies on highlights() listing the buttons' own child 0
    // objects.
    hideHighlights();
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
  if (course_->instance) statics().*(course_->instance) = this;
}

void ParkingLevelPicker::onDestroy() {
  // Cleared only while it still points here, so a screen that has registered since keeps its
  // entry.
  if (course_->instance && statics().*(course_->instance) == this) statics().*(course_->instance) = nullptr;
}

void ParkingLevelPicker::update() {
  const bool first = progress::levelTx2Unlock() == 1;
  const std::string text = progress::counterText();
  // The label is set on every frame; only the log lines further down wait for a change.
  lw::checkedNotNull(level1, "level1").text = text;
  // Written when it changes, not every frame.
  if (text == lastCounter_) return;
  lastCounter_ = text;
  lw::logLine(std::to_string(first ? progress::levelnok2() : progress::levelnok1()));
  lw::logLine(first ? "mode2" : "mode1");
}

void ParkingLevelPicker::hideHighlights() {
  for (lw::GameObject* s : highlights()) lw::checkedNotNull(s, "highlight").setActive(false);
}

void ParkingLevelPicker::pick(int level) {
  progress::setLevelTx2Unlock(course_->counterMode);
  // Stored before the wait, so a second pick during loading replaces the level. With a 6 s wait,
  // picking level 2 and then level 5 four seconds later opens level 5 at the sixth second.
  statics().*(course_->level) = level;
  lw::checkedNotNull(lodingpnl, "lodingpnl").setActive(true);
  ads();
  ad_banners::showGameplay();
  invoke("Next", course_->loadingSeconds);
}

void ParkingLevelPicker::ads() {
  if (::ads::enabled()) ::ads::interstitial();
}

void ParkingLevelPicker::Next() {
  // A later pick's call is still waiting; this one opens the course for it.
  cancelInvoke("Next");
  runtime().loadScene(course_->scene);
  ad_banners::showMenu();
}

void ParkingLevelPicker::Back() { runtime().loadScene("Modeselection"); }

void ParkingLevelPicker::BtnSound() { lw::checkedNotNull(btnsound, "btnsound").play(); }

void ParkingLevelPicker::remap(const lw::ObjectRemap& m) {
  btnsound = m.component(btnsound);
  lodingpnl = m(lodingpnl);
  // The lists come through the virtual getters, so a subclass's own buttons and highlights are
  // mapped without an override.
  for (std::vector<lw::GameObject*>* list : {&buttons(), &highlights(), &Profile_Pic})
    for (lw::GameObject*& o : *list) o = m(o);
  TotalCoins = m.component(TotalCoins);
  NAME = m.component(NAME);
  level1 = m.component(level1);
}

void ParkingLevelPicker::declareActions(lw::ActionTable& t) {
  t.add("Next", [this] { Next(); });
  t.add("Back", [this] { Back(); });
  t.add("BtnSound", [this] { BtnSound(); });
  t.add("ads", [this] { ads(); });
}
