/*
 * Ties the shared level picker to the first course: the table names its progress check, statics
 * and scene, and the named actions forward to the base class.
 */
#include "parking/level_selection_dp.hpp"

#include "core/keys.hpp"

namespace {

// A pick stores counterMode 1, which makes the picker's update() log levelnok2 under "mode2".
constexpr PickerCourse kCourseOne{
    .done = &progress::levelUnlocked,
    .level = &GameStatics::LevelSelectionDp_LevelNo,
    .instance = &GameStatics::LevelSelectionDp_Instance,
    .counterMode = 1,
    .loadingSeconds = LevelSelectionDp::kLoadingSeconds,
    .scene = "GamePlay",
};

}  // namespace

LevelSelectionDp::LevelSelectionDp() : ParkingLevelPicker(kCourseOne) {}

int& LevelSelectionDp::LevelNo() { return statics().LevelSelectionDp_LevelNo; }

LevelSelectionDp* LevelSelectionDp::Instance() {
  return dynamic_cast<LevelSelectionDp*>(statics().LevelSelectionDp_Instance);
}

void LevelSelectionDp::Level(int level) { pick(level); }

void LevelSelectionDp::Disableallselecters() { hideHighlights(); }

void LevelSelectionDp::declareActions(lw::ActionTable& t) {
  ParkingLevelPicker::declareActions(t);
  t.addInt("Level", [this](int n) { Level(n); });
  t.add("Disableallselecters", [this] { Disableallselecters(); });
}
