#pragma once
// What both parking courses' HUDs share: the driving group (the shared
// driving HUD with its brake buttons), the pause and music buttons, the
// hearts, the profile picture, the loss display, the fail, pause and
// completion panels and the loading panel (assets/screens/parking_drive_hud
// and parking_panels, included by each course's layout), and the course's
// sounds. Fills the manager fields both course managers name alike.
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/scene.hpp"

class DrivingHud;
class UiLayout;

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

struct ParkingHudFields {
  lw::Behaviour& manager;
  lw::GameObject& drive;  // the driving group the layout names
  lw::GameObject*& loding;
  lw::GameObject*& youlos;
  lw::GameObject*& Heart1;
  lw::GameObject*& Heart2;
  lw::GameObject*& Heart3;
  lw::UiText*& TotalCoins;
  std::vector<lw::GameObject*>& panels;  // fail, pause, completion
  std::vector<lw::GameObject*>& Profile_Pic;
  const std::vector<lw::GameObject*>& Player;  // the brake buttons hold them
};

// One of the course's sounds, made as a child of "ParkingSounds".
struct ParkingHudSound {
  lw::SoundSource*& field;
  const char* name;
  const char* clip;
  bool loop = false;
};

// Call after the course has taken its own objects from `ui`: fills `f`,
// makes the sounds, puts the driving HUD on `f.drive`, connects the layout's
// calls (to the manager, "hud" and "brake") and sets Esc to pause and resume,
// blocked while loading. Returns the driving HUD.
DrivingHud& wireParkingCourseHud(lw::Scene& s, UiLayout& ui, const ParkingHudFields& f,
                                 std::initializer_list<ParkingHudSound> sounds, const std::string& loadingTip);
