#pragma once
// The level picker of the first driving-school course ("level_Driving"):
// assets/screens/level_driving.json, ten lesson cards and the loading panel.
#include <string>
#include <vector>

#include "engine/scene.hpp"

void buildLevelDriving(lw::Scene& s);

// The lesson names of assets/driving_school.json, in level order; empty when
// the file is missing.
std::vector<std::string> drivingSchoolLessonNames();
