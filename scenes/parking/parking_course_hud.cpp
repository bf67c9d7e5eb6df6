#include "scenes/parking/parking_course_hud.hpp"

#include "engine/audio.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "kit/driving_hud.hpp"
#include "props/brake.hpp"
#include "scenes/kit/drive_controls.hpp"
#include "scenes/kit/level_picker.hpp"
#include "scenes/ui_layout.hpp"

DrivingHud& wireParkingCourseHud(lw::Scene& s, UiLayout& ui, const ParkingHudFields& f,
                                 std::initializer_list<ParkingHudSound> sounds, const std::string& loadingTip) {
  f.loding = &ui.require("loding");
  f.youlos = &ui.require("youlos");
  f.Heart1 = &ui.require("Heart1");
  f.Heart2 = &ui.require("Heart2");
  f.Heart3 = &ui.require("Heart3");
  f.TotalCoins = &ui.require<lw::UiText>("TotalCoins");
  f.panels = {&ui.require("failPanel"), &ui.require("pausePanel"), &ui.require("completePanel")};
  f.Profile_Pic = ui.requireList("Profile_Pic", kProfilePictures);

  auto& holder = s.create("ParkingSounds");
  for (const ParkingHudSound& sound : sounds) {
    auto& src = s.create(sound.name, &holder).add<lw::SoundSource>();
    src.clip = sound.clip;
    src.loop = sound.loop;
    sound.field = &src;
  }

  DrivingHud& hud = kit::courseDrivingHud(f.drive, ui);
  auto& stop = f.drive.add<brake>();
  stop.Car = f.Player;

  ui.require<lw::UiText>("loding/LoadingTip").text = loadingTip;
  kit::animateLoadingLight(ui.require("loding/LoadingLight"));

  ui.connect({{"", &f.manager}, {"hud", &hud}, {"brake", &stop}});

  // Esc pauses and resumes; nothing while loading.
  auto& keys = s.system<lw::SceneKeys>();
  keys.setPressFirst(lw::GameKey::Back, {"pausePanel/resumeButton", "pauseButton"});
  keys.blockWhileShown(*f.loding);
  return hud;
}
