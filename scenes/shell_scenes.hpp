#pragma once
// Builders of the shell screens: start-up, profile, splash, main menu,
// garage, mode selection, loading screen, and stand-ins for courses that are
// not built yet. Their looks come from assets/screens/*.json.
#include <string>

#include "engine/runtime.hpp"

void buildSplashtwo(lw::Scene& s);      // the first scene
void buildProfile(lw::Scene& s);        // "Profile"
void buildSplash(lw::Scene& s);         // "Splash"
void buildMainManu(lw::Scene& s);       // "MainManu"
void buildGarage(lw::Scene& s);         // "Garage"
void buildModeselection(lw::Scene& s);  // "Modeselection"
// A loading screen that opens the scene named `target` in the background.
lw::SceneBuilder loadingScene(std::string target);
// A "coming soon" screen titled `title` whose back button opens "Modeselection".
lw::SceneBuilder placeholderScene(std::string title);
