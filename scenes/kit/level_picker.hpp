#pragma once
// Pieces every course's level picker and loading panel share.
#include <vector>

#include "engine/scene.hpp"

class UiLayout;

namespace kit {

// The loading panel's traffic light, cycling red, red and yellow, green, yellow.
void animateLoadingLight(lw::GameObject& light);

// Ends a level picker's build: the focus starts on the furthest level open to
// the player ("Level0Button", or `levelButtons[k]` for the highest k whose
// level is done), the layout's calls go to `manager`, the Back key presses
// "BackButton" and no key acts while `loading` shows.
void finishLevelPicker(lw::Scene& s, UiLayout& ui, lw::Behaviour& manager,
                       const std::vector<lw::GameObject*>& levelButtons, lw::GameObject& loading);

}  // namespace kit
