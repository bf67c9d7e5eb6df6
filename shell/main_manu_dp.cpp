/*
 * Fills the main menu from the stored progress and answers its buttons. start() sets the labels,
 * picture, volume and control marks, update() refreshes the level counter and drives the link
 * opener, and declareActions() registers the methods the buttons reach by name. Play() and Edit()
 * share leaving_, so once one scene change is accepted the other is ignored. Volume and control
 * choices are stored as they are made, and the four link actions meet in openLink().
 */
#include "shell/main_manu_dp.hpp"

#include "core/ad_flag.hpp"
#include "core/event_call.hpp"
#include "core/keys.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "shell/shell_view.hpp"
#include "kit/checked_parts.hpp"

namespace {

using kit::show;
}  // namespace

void MainManuDP::start() {
  ads::banner(lw::BannerSlot::Top);
  runtime().device().setSleepTimeout(lw::kSleepNever);
  runtime().time().timeScale = 1.f;
  links_ = OutsideLinks::fromAssets();
  UpdateVolumeSettings();

  const std::string name = progress::name();
  lw::checkedNotNull(TotalCoins, "TotalCoins").text = std::to_string(progress::totalCash());
  lw::checkedNotNull(NAME, "NAME").text = name;
  lw::logLine("name" + name);

  ShellView::showPicture(Profile_Pic);
  // With no stored volume, the halfway value is stored first, because Lode_Volime() reads the
  // store to place the slider.
  if (!progress::hasVolime()) progress::setVolime(0.5f);
  Lode_Volime();
  // Must run before showControl(), which marks the setting in effect rather than reading the
  // store.
  progress::loadMobileControl();
  showControl();
}

void MainManuDP::update() {
  counterLog_.write("counter " + std::to_string(ShellView::refreshCounter(level1)) + "/15");
  // Unscaled time lets the link notice run out even if the time scale is changed.
  opener_.update(time().unscaledDeltaTime);
}

void MainManuDP::showControl() {
  // The setting is used as an index: with three marks and setting 1, marks 0 and 2 go off and mark
  // 1 goes on. An index past the end turns every mark off.
  const auto shown = static_cast<std::size_t>(lw::MobileControls::setting());
  for (std::size_t i = 0; i < ControlMarks.size(); ++i)
    lw::checkedNotNull(ControlMarks[i], "ControlMarks entry").setActive(i == shown);
}

void MainManuDP::UpdateVolumeSettings() {
  // Sets the volume of the music source itself; the slider drives the master volume, which is
  // stored separately.
  lw::checkedNotNull(music, "music").require<lw::SoundSource>().volume = progress::musicVolume();
}

// The leading :: picks the free function; without it this method would call itself without end.
void MainManuDP::EventCall(const std::string& eventToCall) { ::EventCall(eventToCall); }

void MainManuDP::Play() {
  // A refused scene load leaves leaving_ false, so the button can be tried again and no event is
  // sent.
  if (leaving_ || !runtime().loadScene("Garage")) return;
  leaving_ = true;
  EventCall("MAIN_PLAY");
}

void MainManuDP::Setting() {
  show(Settingpnl, "Settingpnl", true);
  show(MainManupnl, "MainManupnl", false);
}

void MainManuDP::Back() {
  show(MainManupnl, "MainManupnl", true);
  show(Settingpnl, "Settingpnl", false);
}

void MainManuDP::Exit() {
  // The exit prompt takes the menu's place; No() swaps them back.
  show(Exitpnl, "Exitpnl", true);
  show(MainManupnl, "MainManupnl", false);
}

void MainManuDP::No() {
  show(MainManupnl, "MainManupnl", true);
  show(Exitpnl, "Exitpnl", false);
}

void MainManuDP::yes() {
  runtime().device().quit();
  runtime().device().vibrate();
}

void MainManuDP::steeering() {
  // Set before showControl(), so the mark is drawn from the new setting.
  progress::setMobileControl(lw::MobileControl::SteeringWheel);
  showControl();
}

void MainManuDP::Bouttons() {
  progress::setMobileControl(lw::MobileControl::Buttons);
  showControl();
}

void MainManuDP::Titlt() {
  progress::setMobileControl(lw::MobileControl::Tilt);
  showControl();
}

void MainManuDP::Change_Volme() {
  // Applies the slider's value and then stores the same value, so what is heard and what is stored
  // agree.
  runtime().audio().setMasterVolume(lw::checkedNotNull(Volime_Slider, "Volime_Slider").value);
  Save_volime();
}

void MainManuDP::Save_volime() { progress::setVolime(lw::checkedNotNull(Volime_Slider, "Volime_Slider").value); }

// Moves the slider without a player's change, then applies it as the change
// action would, also when the value was already there.
void MainManuDP::Lode_Volime() {
  lw::checkedNotNull(Volime_Slider, "Volime_Slider").setValueWithoutNotify(progress::volime());
  Change_Volme();
}

void MainManuDP::Edit() {
  if (leaving_ || !runtime().loadScene("Profile")) return;
  leaving_ = true;
  // Reached only after the scene was accepted, so a refused load keeps the banner.
  ads::hide(lw::BannerSlot::Top);
}

void MainManuDP::openLink(const std::string& url, const char* what) {
  // Handed over at each opening, so the opener uses the notice this menu holds now.
  opener_.notice = LinkNotice;
  opener_.open(runtime().device(), url, what);
}

void MainManuDP::PPolicy() { openLink(links_.privacyPolicy, "the privacy policy"); }
void MainManuDP::Rateus() { openLink(links_.storePage, "the store page"); }
void MainManuDP::Moregame() { openLink(links_.makerGames, "the maker's games"); }
void MainManuDP::ADs() { openLink(links_.sisterGame, "the sister game"); }

// Swaps each scene pointer for its counterpart in a copy. A new pointer field needs a line here,
// or the copy would keep using the old object. The opener holds its own notice pointer and is
// remapped too.
void MainManuDP::remap(const lw::ObjectRemap& m) {
  Settingpnl = m(Settingpnl);
  MainManupnl = m(MainManupnl);
  Exitpnl = m(Exitpnl);
  music = m(music);
  TotalCoins = m.component(TotalCoins);
  NAME = m.component(NAME);
  level1 = m.component(level1);
  ShellView::remapAll(Profile_Pic, m);
  Volime_Slider = m.component(Volime_Slider);
  ShellView::remapAll(ControlMarks, m);
  LinkNotice = m(LinkNotice);
  opener_.remap(m);
}

// Each lambda captures this, so the table must not be used after the menu is gone.
void MainManuDP::declareActions(lw::ActionTable& t) {
  t.add("Play", [this] { Play(); });
  t.add("Setting", [this] { Setting(); });
  t.add("Back", [this] { Back(); });
  t.add("Exit", [this] { Exit(); });
  t.add("No", [this] { No(); });
  t.add("yes", [this] { yes(); });
  t.add("steeering", [this] { steeering(); });
  t.add("Bouttons", [this] { Bouttons(); });
  t.add("Titlt", [this] { Titlt(); });
  t.add("Change_Volme", [this] { Change_Volme(); });
  t.add("Save_volime", [this] { Save_volime(); });
  t.add("Lode_Volime", [this] { Lode_Volime(); });
  t.add("Edit", [this] { Edit(); });
  t.add("PPolicy", [this] { PPolicy(); });
  t.add("Rateus", [this] { Rateus(); });
  t.add("Moregame", [this] { Moregame(); });
  t.add("ADs", [this] { ADs(); });
}
