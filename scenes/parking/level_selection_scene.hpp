#pragma once
// The level pickers of both parking courses, laid out from
// assets/screens/parking_picker.json: fifteen level cards, the header with
// the "n/15" counter, back and the loading panel.
#include <string>
#include <vector>

#include "engine/scene.hpp"
#include "scenes/kit/level_picker.hpp"
#include "scenes/ui_layout.hpp"

class ParkingLevelPicker;

// What differs between the courses' pickers.
struct ParkingPickerLook {
  std::string screen;   // its layout, which includes parking_picker
  std::string buttons;  // the cards' names there: BUTTONS[k] for level k + 1
  std::string glow;     // and their highlights' names: GLOW[k] for level k
  std::string tip;      // on the loading panel
  kit::LevelDone done;  // which levels are done
  UiLayout::Vars vars;  // given to the layout
};

// Loads the picker's layout onto `ui` (made before the picker, so the canvas
// comes first in the scene), fills the picker's screen fields and its card
// and highlight lists (levels 1 to 14, levels 0 to 14) and connects the calls.
void buildParkingPicker(lw::Scene& s, UiLayout& ui, ParkingLevelPicker& m, std::vector<lw::GameObject*>& levelButtons,
                        std::vector<lw::GameObject*>& highlights, const ParkingPickerLook& look);

// "LevelSelection", the first course's picker.
void buildParkingLevelSelection(lw::Scene& s);
