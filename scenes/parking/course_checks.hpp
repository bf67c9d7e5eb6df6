#pragma once
// Checks both parking courses' readers make: faults of a level start with
// "level N: ", and what a level lays out stays on the lot's open ground,
// inside the bays, lamps and fence round its edge.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/content.hpp"

// Parked cars, lamps and the fence stand in this band inside the lot's edge.
inline constexpr float kParkingEdgeBand = 14.f;

// "level N: ", or nothing outside a level (N < 0).
std::string parkingLevelWhere(int level);
[[noreturn]] void parkingLevelFault(const lw::JsonValue& v, int level, const std::string& what);
// How far from the middle the open ground reaches along x and z.
inline float parkingOpenReach(float lotHalf) { return lotHalf - kParkingEdgeBand; }
// The course's level list, failing unless it holds exactly `count` levels.
std::vector<lw::JsonValue> parkingLevelList(const lw::JsonValue& levels, int count);
