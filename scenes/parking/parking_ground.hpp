#pragma once
// The parking ground the first parking course is played on, on its own away
// from the town: a fenced asphalt lot with kerbs, painted bays round its
// edge (some with parked cars), lamps, and grass and trees beyond the fence.
// The middle is left open for the roads a level lays.
#include <functional>
#include <vector>

#include "engine/scene.hpp"
#include "kit/car_recovery.hpp"

struct ParkingGroundSpec {
  float lotHalf = 90.f;  // the lot spans -lotHalf..lotHalf along x and z
  // Where a stuck car is put back: spots near a place, nearest first.
  std::function<std::vector<kit::LaneSpot>(glm::vec3 from, glm::vec3 heading)> laneSpots;
};

// Builds the ground under `parent`; scripts that move the car put it down
// inside the fence.
void buildParkingGround(lw::Scene& s, lw::GameObject& parent, const ParkingGroundSpec& spec);

// The bay rows along each side: how far in from the lot's edge they start
// and how deep they are.
inline constexpr float kParkingBayRowIn = 2.5f;
inline constexpr float kParkingBayDepth = 5.5f;
