#pragma once
// The levels' zones in the town: driving onto one starts its level. Each has
// a trigger volume with its levelSelect, a pad on the road, a gantry with the
// level's board, and the padlock and tick its progress shows.
#include "engine/scene.hpp"
#include "scenes/kit/town.hpp"
#include "scenes/school_pro/course.hpp"

void levelZone(lw::Scene& s, lw::GameObject& parent, const SchoolProLevel& l, int n, const TownLayout& town,
               const SchoolProRules& rules);
