#pragma once
// The on-screen driving controls every course HUD includes from
// assets/screens/drive_controls.json: the pedals, the left/right buttons,
// the tilt hint, the steering wheel and the joystick, each type in its group
// under "controllerButtons".
#include "props/on_screen_controls.hpp"

class DrivingHud;
class UiLayout;

namespace lw {
class GameObject;
}

namespace kit {

// The controls of a layout that includes drive_controls; a missing one is a
// ContentError naming the layout's files.
OnScreenControls driveControls(const UiLayout& ui);

// A course's driving HUD on `on`: the controls, the two needles (speed to
// 80 km/h), the speed, gear and control-type texts and the indicator lamps,
// by the names the course HUD layouts give them.
DrivingHud& courseDrivingHud(lw::GameObject& on, const UiLayout& ui);

}  // namespace kit
