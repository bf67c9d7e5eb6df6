#pragma once
// A scene holding only the first parking course's HUD, wired to a course
// manager that never starts, over bare stand-ins for its level objects: three
// levels of 3, 6 and 4 segments, three start segments, three figures and
// four vehicles.
#include <string>
#include <vector>

#include "engine/runtime.hpp"
#include "parking/gamemanager_dp.hpp"
#include "scenes/parking/parking_hud.hpp"

namespace test {

inline const std::vector<int>& parkingBedRanges() {
  static const std::vector<int> ranges{3, 6, 4};
  return ranges;
}

struct ParkingHudBed {
  GamemanagerDP* manager = nullptr;
  ParkingHudLinks links;
};

inline ParkingHudBed& parkingBed() {
  static ParkingHudBed bed;
  return bed;
}

// A segment as the course lays it out: child 1 holds one hidden variant per
// hurdle type.
inline lw::GameObject& bedSegment(lw::Scene& s, const std::string& name, lw::GameObject* parent) {
  auto& seg = s.create(name, parent);
  s.create(name + "Base", &seg);
  auto& hurdles = s.create(name + "Hurdles", &seg);
  for (int h = 0; h < GamemanagerDP::kHurdleTypes; ++h)
    s.create(name + "Hurdle" + std::to_string(h), &hurdles).setActive(false);
  seg.setActive(false);
  return seg;
}

inline void registerParkingHudBed(lw::Runtime& rt, const std::string& name = "ParkingHudBed") {
  rt.scenes().add(name, 96, [](lw::Scene& s) {
    auto& holder = s.create("CourseManager");
    holder.setActive(false);
    auto& mgr = holder.add<GamemanagerDP>();
    s.setManager(&mgr);
    auto& world = s.create("World");
    mgr.StartCamera = &s.create("StartCamera", &world);
    mgr.FollowCam = &s.create("FollowCam", &world);
    mgr.LevelRange = parkingBedRanges();
    for (std::size_t n = 0; n < mgr.LevelRange.size(); ++n) {
      const std::string tag = std::to_string(n);
      mgr.levels.push_back(&s.create("levels[" + tag + "]", &world));
      mgr.Finishpoint.push_back(&s.create("Finishpoint[" + tag + "]", &world));
      mgr.Finishpoint.back()->setActive(false);
      ButtonSetting& road = mgr.Roads.emplace_back();
      for (int j = 0; j < mgr.LevelRange[n]; ++j)
        road.LevelRoad.push_back(&bedSegment(s, "road" + tag + "_" + std::to_string(j), mgr.levels.back()));
    }
    for (int sp = 0; sp < 3; ++sp) {
      mgr.Startpoint.push_back(&bedSegment(s, "Startpoint[" + std::to_string(sp) + "]", &world));
      Hurdlessetting& variants = mgr.Startpoints.emplace_back();
      for (lw::GameObject* h : mgr.Startpoint.back()->child(1).children()) variants.Hurdleprop.push_back(h);
      mgr.Driverman.push_back(&s.create("Driverman[" + std::to_string(sp) + "]", &world));
    }
    for (int v = 0; v < 4; ++v) {
      auto& car = s.create("Player[" + std::to_string(v) + "]", &world);
      mgr.Player.push_back(&car);
      mgr.rightindicator.push_back(&s.create("rightindicator", &car));
      mgr.leftindicator.push_back(&s.create("leftindicator", &car));
      mgr.rightindicator.back()->setActive(false);
      mgr.leftindicator.back()->setActive(false);
    }
    parkingBed().manager = &mgr;
    parkingBed().links = wireParkingHud(s, mgr);
    // As the manager's start leaves it: building, the driving controls away.
    mgr.Gameplaybuttons->setActive(false);
  });
}

}  // namespace test
