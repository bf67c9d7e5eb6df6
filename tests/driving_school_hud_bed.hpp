#pragma once
// A scene holding only the first driving school's HUD, wired to a course
// manager that never starts (it has no level to build).
#include <string>
#include <vector>

#include "engine/runtime.hpp"
#include "scenes/school/driving_school_hud.hpp"
#include "school/gameplay.hpp"

namespace test {

// Ten instructions, the longest first.
inline const std::vector<std::string>& bedInstructions() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t{
        "Drive to the end of the road and wait at the crossing until everyone has reached the pavement. Then "
        "signal left, turn at the junction and keep below the limit."};
    for (int n = 1; n < 10; ++n) t.push_back("Follow the arrows to the finish of lesson " + std::to_string(n + 1) + ".");
    return t;
  }();
  return texts;
}

struct DrivingSchoolHudBed {
  Gameplay* manager = nullptr;
  DrivingSchoolHudLinks links;
};

inline DrivingSchoolHudBed& hudBed() {
  static DrivingSchoolHudBed bed;
  return bed;
}

inline void registerDrivingSchoolHudBed(lw::Runtime& rt, const std::string& name = "DrivingSchoolHudBed") {
  rt.scenes().add(name, 95, [](lw::Scene& s) {
    auto& holder = s.create("CourseManager");
    holder.setActive(false);
    auto& mgr = holder.add<Gameplay>();
    s.setManager(&mgr);
    hudBed().manager = &mgr;
    hudBed().links = wireDrivingSchoolHud(s, mgr, bedInstructions());
  });
}

}  // namespace test
