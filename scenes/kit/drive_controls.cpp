/*
 * Looks up the driving widgets of a built layout by node name and hands their addresses to the
 * HUD, which then reads and updates them without searching again. The HUD owns none of them, so
 * the layout's nodes must outlive it, and renaming a node in the layout means renaming it here.
 */
#include "scenes/kit/drive_controls.hpp"

#include "engine/ui.hpp"
#include "kit/driving_hud.hpp"
#include "scenes/ui_layout.hpp"

namespace kit {

OnScreenControls driveControls(const UiLayout& ui) {
  OnScreenControls c;
  c.gasPedal = &ui.require<lw::UiButton>("gasPedal");
  c.brakePedal = &ui.require<lw::UiButton>("brakePedal");
  c.leftButton = &ui.require<lw::UiButton>("steerLeftButton");
  c.rightButton = &ui.require<lw::UiButton>("steerRightButton");
  c.wheel = &ui.require<lw::UiButton>("wheelButton");
  c.joystickUp = &ui.require<lw::UiButton>("joystickUp");
  c.joystickDown = &ui.require<lw::UiButton>("joystickDown");
  c.wheelMarker = &ui.require<lw::UiRect>("wheelMarker");
  c.joystickBase = &ui.require<lw::UiRect>("joystickBase");
  c.joystickKnob = &ui.require<lw::UiRect>("joystickKnob");
  // Groups are fetched as whole nodes with no element type, unlike the widgets above.
  c.buttonsGroup = &ui.require("buttonsGroup");
  c.tiltGroup = &ui.require("tiltGroup");
  c.wheelGroup = &ui.require("wheelGroup");
  c.joystickGroup = &ui.require("joystickGroup");
  c.pedalsGroup = &ui.require("pedalsGroup");
  return c;
}

DrivingHud& courseDrivingHud(lw::GameObject& on, const UiLayout& ui) {
  auto& hud = on.add<DrivingHud>();
  hud.controls = driveControls(ui);
  hud.speedNeedle = &ui.require<lw::UiImage>("speedNeedle");
  hud.rpmNeedle = &ui.require<lw::UiImage>("rpmNeedle");
  hud.dialTopKmh = 80.f;
  hud.speedText = &ui.require<lw::UiText>("speedText");
  hud.gearText = &ui.require<lw::UiText>("gearText");
  hud.controlName = &ui.require<lw::UiText>("controlName");
  // The indicator nodes are named as buttons but fetched as images, because the lamp is the
  // picture on them.
  hud.leftLamp = &ui.require<lw::UiImage>("leftIndButton");
  hud.rightLamp = &ui.require<lw::UiImage>("rightIndButton");
  return hud;
}

}  // namespace kit
