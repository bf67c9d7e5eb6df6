#pragma once
// What both parking courses' HUDs share: the driving group (the shared
// driving HUD with its brake buttons), the pause and music buttons, the
// hearts, the profile picture, the loss display, the fail, pause and
// completion panels and the loading panel (assets/screens/parking_drive_hud
// and parking_panels, included by each course's layout), and the course's
// sounds. Fills the fields of the managers' shared base.
#include <initializer_list>
#include <string>

#include "engine/scene.hpp"

class DrivingHud;
class ParkingManager;
class UiLayout;

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

// One of the course's sounds, made as a child of "ParkingSounds".
struct ParkingHudSound {
  lw::SoundSource*& field;
  const char* name;
  const char* clip;
  bool loop = false;
};

// Call once `mgr.Player` is set and the course has taken its own objects
// from `ui`: fills the shared fields, makes the three music tracks, the click
// and the course's `extraSounds`, puts the driving HUD on `drive` (its brake
// buttons holding `mgr.Player`), connects the layout's calls (to the
// manager, "hud" and "brake") and sets Esc to pause and resume, blocked while
// loading. Returns the driving HUD.
DrivingHud& wireParkingCourseHud(lw::Scene& s, UiLayout& ui, ParkingManager& mgr, lw::GameObject& drive,
                                 std::initializer_list<ParkingHudSound> extraSounds, const std::string& loadingTip);
