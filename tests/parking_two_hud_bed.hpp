#pragma once
// A scene holding only the second parking course's HUD, wired to a course
// manager that never starts, over bare stand-ins for its four vehicles.
#include <string>

#include "engine/runtime.hpp"
#include "parking/gamemanager1_dp.hpp"
#include "scenes/parking/parking_two_hud.hpp"

namespace test {

struct ParkingTwoHudBed {
  Gamemanager1Dp* manager = nullptr;
  ParkingTwoHudLinks links;
};

inline ParkingTwoHudBed& parkingTwoBed() {
  static ParkingTwoHudBed bed;
  return bed;
}

inline void registerParkingTwoHudBed(lw::Runtime& rt, const std::string& name = "ParkingTwoHudBed") {
  rt.scenes().add(name, 95, [](lw::Scene& s) {
    auto& holder = s.create("CourseManager");
    holder.setActive(false);
    auto& mgr = holder.add<Gamemanager1Dp>();
    s.setManager(&mgr);
    auto& world = s.create("World");
    for (int v = 0; v < 4; ++v) mgr.Player.push_back(&s.create("Player[" + std::to_string(v) + "]", &world));
    parkingTwoBed().manager = &mgr;
    parkingTwoBed().links = wireParkingTwoHud(s, mgr);
  });
}

}  // namespace test
