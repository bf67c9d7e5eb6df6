/*
 * Ties a course's manager to its loaded layout and gives it sounds, a driving HUD and a brake.
 * Lookups fill the manager's fields first, then the sounds and drive controls are made, and last
 * the layout's calls and the Esc key are bound to them.
 */
#include "scenes/parking/parking_course_hud.hpp"

#include "engine/audio.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "kit/driving_hud.hpp"
#include "parking/parking_manager.hpp"
#include "props/brake.hpp"
#include "scenes/kit/drive_controls.hpp"
#include "scenes/kit/level_picker.hpp"
#include "scenes/ui_layout.hpp"

namespace {

// `field` refers to the owner's own pointer, so the last line sets that member itself.
void addSound(lw::GameObject& holder, const ParkingHudSound& sound) {
  auto& src = holder.scene().create(sound.name, &holder).add<lw::SoundSource>();
  src.clip = sound.clip;
  src.loop = sound.loop;
  sound.field = &src;
}

}  // namespace

DrivingHud& wireParkingCourseHud(lw::Scene& s, UiLayout& ui, ParkingManager& mgr, lw::GameObject& drive,
                                 std::initializer_list<ParkingHudSound> extraSounds, const std::string& loadingTip) {
  mgr.loding = &ui.require("loding");
  mgr.youlos = &ui.require("youlos");
  mgr.Heart1 = &ui.require("Heart1");
  mgr.Heart2 = &ui.require("Heart2");
  mgr.Heart3 = &ui.require("Heart3");
  mgr.TotalCoins = &ui.require<lw::UiText>("TotalCoins");
  mgr.panels = {&ui.require("failPanel"), &ui.require("pausePanel"), &ui.require("completePanel")};
  mgr.Profile_Pic = ui.requireList("Profile_Pic", kProfilePictures);

  auto& holder = s.create("ParkingSounds");
  // The click leaves `loop` at its default of false, while the three tracks repeat.
  for (const ParkingHudSound& sound : {ParkingHudSound{mgr.sound0, "sound0", "music0", true},
                                       ParkingHudSound{mgr.sound1, "sound1", "music1", true},
                                       ParkingHudSound{mgr.sound2, "sound2", "music2", true},
                                       ParkingHudSound{mgr.btnsound, "btnsound", "click"}})
    addSound(holder, sound);
  for (const ParkingHudSound& sound : extraSounds) addSound(holder, sound);

  DrivingHud& hud = kit::courseDrivingHud(drive, ui);
  auto& stop = drive.add<brake>();
  // Read here, so `mgr.Player` must be set before the call.
  stop.Car = mgr.Player;

  ui.require<lw::UiText>("loding/LoadingTip").text = loadingTip;
  kit::animateLoadingLight(ui.require("loding/LoadingLight"));

  // The HUD and the brake must exist by now, as the layout's calls reach them by these names; the
  // empty name stands for the manager.
  ui.connect({{"", &mgr}, {"hud", &hud}, {"brake", &stop}});

  // Esc pauses and resumes; nothing while loading.
  auto& keys = s.system<lw::SceneKeys>();
  keys.setPressFirst(lw::GameKey::Back, {"pausePanel/resumeButton", "pauseButton"});
  keys.blockWhileShown(*mgr.loding);
  return hud;
}
