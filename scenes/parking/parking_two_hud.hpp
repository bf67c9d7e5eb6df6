#pragma once
// The screen side of the second parking course ("GamePlay 1"): the shared
// parking HUD (the driving group as `UI`, hearts, the music and pause
// buttons, the loss display, the fail, pause and completion panels, the
// loading panel), the start-engine prompt, the champion display and the
// course's sounds. Loads assets/screens/parking_two_hud.json, sets every
// screen and sound field of the manager and connects the buttons; every
// button of the panels and the pause, music and start buttons also plays the
// click (`btnton`).
#include "engine/scene.hpp"

class DrivingHud;
class Gamemanager1Dp;

struct ParkingTwoHudLinks {
  lw::GameObject* canvas = nullptr;  // the HUD's canvas root
  DrivingHud* hud = nullptr;         // on `UI`
};

// Call once `mgr.Player` is set: the brake buttons hold those vehicles.
ParkingTwoHudLinks wireParkingTwoHud(lw::Scene& s, Gamemanager1Dp& mgr);
