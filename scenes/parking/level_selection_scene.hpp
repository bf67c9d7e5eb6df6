#pragma once
// The level pickers of both parking courses, laid out from
// assets/screens/parking_picker.json: fifteen level cards, the header with
// the "n/15" counter, back and the loading panel.
#include <string>
#include <vector>

#include "engine/scene.hpp"
#include "scenes/kit/level_picker.hpp"
#include "scenes/ui_layout.hpp"

namespace lw {
class SoundSource;
class UiText;
}  // namespace lw

// The fields of a course's picker behaviour that the layout fills.
struct ParkingPickerFields {
  lw::Behaviour& manager;
  lw::SoundSource*& btnsound;
  lw::GameObject*& loading;
  std::vector<lw::GameObject*>& levelButtons;  // levels 1 to 14
  std::vector<lw::GameObject*>& highlights;    // levels 0 to 14
  std::vector<lw::GameObject*>& pictures;
  lw::UiText*& cash;
  lw::UiText*& name;
  lw::UiText*& counter;
};

// What differs between the courses' pickers.
struct ParkingPickerLook {
  std::string screen;   // its layout, which includes parking_picker
  std::string buttons;  // the cards' names there: BUTTONS[k] for level k + 1
  std::string glow;     // and their highlights' names: GLOW[k] for level k
  std::string tip;      // on the loading panel
  kit::LevelDone done;  // which levels are done
  UiLayout::Vars vars;  // given to the layout
};

// Loads the picker's layout onto `ui` (built before the manager, so the
// canvas comes first in the scene), fills `f` and connects the calls.
void buildParkingPicker(lw::Scene& s, UiLayout& ui, const ParkingPickerFields& f, const ParkingPickerLook& look);

// "LevelSelection", the first course's picker.
void buildParkingLevelSelection(lw::Scene& s);
