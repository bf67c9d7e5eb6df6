#pragma once
// The second parking course's layouts as scene objects. A level's root holds
// its start object, its painted bay with the "complet" volume, its marker
// volumes ("onetimefail": painted lines, cones and kerbs), its obstacles
// ("levelfail": barrels, barriers, bollards, parked cars and walls, each
// solid on its own), its ramp and deck, the fireworks over the bay and the
// balloons and confetti that follow them.
#include "engine/scene.hpp"
#include "scenes/parking/parking_two_course.hpp"

struct ParkingTwoLevelObjects {
  lw::GameObject* start = nullptr;      // StartPos[n]: where the car stands and faces
  lw::GameObject* firwork = nullptr;    // hidden until the bay is reached
  lw::GameObject* paplution = nullptr;  // hidden until late in the bay sequence
  lw::GameObject* bay = nullptr;        // the "complet" volume
};

// How high above the ground the car's origin is put at the start.
inline constexpr float kParkingTwoStartLift = 1.f;

// `inPlay` false: the start, the bay volume and empty celebrations only, for
// a scene that plays another level.
ParkingTwoLevelObjects buildParkingTwoLevel(lw::Scene& s, const ParkingTwoLevel& level, int n, lw::GameObject& root,
                                            bool inPlay = true);
