/*
 * Ties the shared level picker to the second course through its own table and action names, and
 * adds an action that opens a web address.
 */
#include "parking/levels2_dp.hpp"

#include "core/keys.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/services/device.hpp"

namespace {

// With a null instance the base class skips both registering and clearing the running screen.
constexpr PickerCourse kCourseTwo{
    .done = &progress::levelsUnlocked,
    .level = &GameStatics::Levels2DP_LevelNo1,
    .instance = nullptr,
    .counterMode = 0,
    .loadingSeconds = Levels2DP::kLoadingSeconds,
    .scene = "GamePlay 1",
};

}  // namespace

Levels2DP::Levels2DP() : ParkingLevelPicker(kCourseTwo) {}

int& Levels2DP::LevelNo1() { return statics().Levels2DP_LevelNo1; }

void Levels2DP::SLevel(int level) { pick(level); }

void Levels2DP::Disableallselecters1() { hideHighlights(); }

// The device opens only http and https addresses, without a shell.
void Levels2DP::ad(const std::string& link) {
  // A refused address leaves the screen as it is and only adds a line to the log.
  if (!runtime().device().openUrl(link)) lw::logLine("Levels2DP: could not open " + link);
}

void Levels2DP::declareActions(lw::ActionTable& t) {
  ParkingLevelPicker::declareActions(t);
  t.addInt("SLevel", [this](int n) { SLevel(n); });
  t.add("Disableallselecters1", [this] { Disableallselecters1(); });
  t.addText("ad", [this](const std::string& link) { ad(link); });
}
