#pragma once
// The first parking course's levels and start segments as scene objects. A
// road segment (or a start segment) is an object whose first child is its
// road and whose second child holds one child per hurdle type, in hurdle
// order, all hidden until the player picks that type; its rewards, pick-up
// and knock-over prop follow. A level's root also holds its bay (the
// "complet" volume), its end camera and its bay's sparkle.
#include <string>
#include <vector>

#include "engine/render/renderable.hpp"
#include "engine/scene.hpp"
#include "scenes/parking/course.hpp"

namespace lw {
class Animator;
}

// The tow barrier, lift and platform that work; the manager has one of each,
// on the level in play.
struct ParkingHurdleLinks {
  lw::GameObject* pull = nullptr;       // the barrier lifting and its green lamp
  lw::GameObject* pultriger = nullptr;  // the closed barrier and its volume
  lw::GameObject* picker = nullptr;     // the lift's arms, raised round the car
  lw::GameObject* cube2 = nullptr;      // the platform
  lw::Animator* slid = nullptr;         // on the platform: "slider" moves it
};

struct ParkingLevelObjects {
  std::vector<lw::GameObject*> roads;  // in laying order
  lw::GameObject* finish = nullptr;
  lw::GameObject* endcam = nullptr;
  lw::GameObject* particals = nullptr;
  ParkingHurdleLinks hurdles;
  std::vector<lw::GameObject*> doors;  // the gates, one per segment
};

struct ParkingStartObjects {
  lw::GameObject* segment = nullptr;
  std::vector<lw::GameObject*> hurdles;  // the six previews
};

struct ParkingBuildContext {
  lw::Scene& s;
  lw::Material markerLook;  // a marker volume's normal look
  lw::GameObject* camera = nullptr;  // pictures turn to it
};

// How far the platform carries a car, and the gap it crosses.
inline constexpr float kParkingGapLength = 10.f;
inline constexpr float kParkingRaftLength = 5.f;
inline constexpr int kParkingStartSegments = 3;

// `inPlay` false: the level's objects and volumes without their scenery,
// for a scene that plays another level.
ParkingLevelObjects buildParkingLevel(ParkingBuildContext& c, const ParkingLevel& level, int n, lw::GameObject& root,
                                      bool inPlay = true);
// Start segment `k` of three, each its own surface, its hurdle children
// showing which hurdle the level will carry.
ParkingStartObjects buildParkingStart(ParkingBuildContext& c, const ParkingSegment& seg, int k, lw::GameObject& parent);

// The words the overview shows for each hurdle type.
const char* parkingHurdleTitle(int type);
