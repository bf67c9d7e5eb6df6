/*
 * Turns the player's choice of course into a scene change and an event. Most choices go straight
 * through leave(), while Pro_Driving() shows the loading object and lets the Dlay() sequence open
 * the scene later. Both ways share leaving_, so a second choice is ignored once one is under way.
 * update() keeps the level counter current and logs the course followed.
 */
#include "shell/modeselection_dp.hpp"

#include "core/ad_flag.hpp"
#include "core/event_call.hpp"
#include "core/keys.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "shell/shell_view.hpp"

void ModeselectionDP::start() {
  runtime().device().setSleepTimeout(lw::kSleepNever);
  runtime().time().timeScale = 1.f;
  lw::checkedNotNull(TotalCoins, "TotalCoins").text = std::to_string(progress::totalCash());
  lw::checkedNotNull(NAME, "NAME").text = progress::name();
  ShellView::showPicture(Profile_Pic);
}

void ModeselectionDP::update() {
  ShellView::refreshCounter(level1);
  if (progress::levelTx2Unlock() == 1)
    courseLog_.write("mode2 " + std::to_string(progress::levelnok2mode2()));
  else
    courseLog_.write("mode1 " + std::to_string(progress::levelnok1()));
}

void ModeselectionDP::EventCall(const std::string& eventToCall) { ::EventCall(eventToCall); }

void ModeselectionDP::leave(const char* scene, const char* event) {
  // The flag is set and the event sent only after the scene is accepted, so a refused choice can
  // be made again.
  if (leaving_ || !runtime().loadScene(scene)) return;
  leaving_ = true;
  if (event) EventCall(event);
}

void ModeselectionDP::Parking() { leave("level_Driving", "sCHOOL_DRIVING_ONE"); }
void ModeselectionDP::Parking_Crativ() { leave("LevelSelection", "PARKING_ONE"); }
void ModeselectionDP::nd_gamePlay() { leave("Levels_secoend", "PARKING_TWO"); }
// Null means that going back reports no event.
void ModeselectionDP::Back() { leave("Garage", nullptr); }

void ModeselectionDP::Pro_Driving() {
  if (leaving_) return;
  lw::checkedNotNull(Loading, "Loading").setActive(true);
  // Set before the wait, not after the load as in leave(), so no other choice gets in during the
  // three seconds.
  leaving_ = true;
  startSequence(Dlay(), "Dlay");
}

lw::Sequence ModeselectionDP::Dlay() {
  co_await lw::wait(3.0);
  if (runtime().loadScene("School_Pro")) EventCall("sCHOOL_DRIVING_TWO");
}

void ModeselectionDP::BtnSound() { lw::checkedNotNull(btnsound, "btnsound").play(); }

// A name before :: is looked up among namespaces and types, so this reaches the ads namespace
// although the method has the same name.
void ModeselectionDP::ads() { ads::interstitial(); }

void ModeselectionDP::remap(const lw::ObjectRemap& m) {
  btnsound = m.component(btnsound);
  ShellView::remapAll(Profile_Pic, m);
  TotalCoins = m.component(TotalCoins);
  NAME = m.component(NAME);
  level1 = m.component(level1);
  Loading = m(Loading);
}

void ModeselectionDP::declareActions(lw::ActionTable& t) {
  t.add("Parking", [this] { Parking(); });
  t.add("Parking_Crativ", [this] { Parking_Crativ(); });
  t.add("Pro_Driving", [this] { Pro_Driving(); });
  t.add("nd_gamePlay", [this] { nd_gamePlay(); });
  t.add("Back", [this] { Back(); });
  t.add("BtnSound", [this] { BtnSound(); });
  t.add("ads", [this] { ads(); });
}
