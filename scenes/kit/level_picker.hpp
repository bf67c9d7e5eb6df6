#pragma once
// Pieces every course's level picker and loading panel share.
#include <vector>

#include "engine/scene.hpp"

class UiLayout;

namespace kit {

// The loading panel's traffic light, cycling red, red and yellow, green, yellow.
void animateLoadingLight(lw::GameObject& light);

// Whether level k of a course is done.
using LevelDone = bool (*)(int k);

// Ends a level picker's build: the focus starts on the furthest level open to
// the player ("Level0Button", or `levelButtons[k]` for the highest k whose
// level is done, by the shared "Level" keys unless `done` says otherwise),
// the layout's calls go to `manager`, the Back key presses "BackButton" and
// no key acts while `loading` shows.
void finishLevelPicker(lw::Scene& s, UiLayout& ui, lw::Behaviour& manager,
                       const std::vector<lw::GameObject*>& levelButtons, lw::GameObject& loading,
                       LevelDone done = nullptr);

}  // namespace kit
