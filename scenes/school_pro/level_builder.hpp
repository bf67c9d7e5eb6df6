#pragma once
// One level of the course as scene objects: under its root the driving set
// (the route's guide chevrons and a trigger volume per rule zone, each with
// its scenery and props) and the demo set (the lesson's volume, the demo car
// with its camera and viewpoint, and whatever crosses in front of it).
#include <string>
#include <vector>

#include "engine/render/renderable.hpp"
#include "engine/scene.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/school_pro/course.hpp"

class demoManagerDP;

struct LevelContext {
  lw::Scene& s;
  kit::RoadGrid roads;
  // The HUD's traffic-light display.
  lw::GameObject& uiRed;
  lw::GameObject& uiYellow;
  lw::GameObject& uiGreen;
  const std::vector<lw::VehicleSpec>& specs;
  demoManagerDP* demo;
  const SchoolProRules& rules;
  float hw() const { return roads.halfWidth(); }
  float lane() const { return roads.lane(); }
};

class LevelBuilder {
 public:
  LevelBuilder(LevelContext& c, const SchoolProLevel& l) : c_(c), l_(l), route_(l.route) {}

  void build(lw::GameObject& root);

  // People who cross in front of the car at a zebra or from a bus stop.
  static constexpr int kWalkers = 4;

 private:
  RoutePose at(float s, float lateral) const { return route_.pose(s, lateral); }
  glm::vec3 onPavement(float s) const { return at(s, c_.hw() + 1.2f).position + glm::vec3(0, 0.15f, 0); }
  void guide(lw::GameObject& holder);
  lw::GameObject& zone(const SchoolProZone& z, lw::GameObject& drive, int index);
  void stopLine(lw::MeshData& m, float s);

  // The scenery of each kind of zone.
  void turn(const SchoolProZone& z, lw::GameObject& v);
  void stop(const SchoolProZone& z, lw::GameObject& v);
  void lights(const SchoolProZone& z, lw::GameObject& v);
  void speedLimit(const SchoolProZone& z, lw::GameObject& v);
  void zebra(const SchoolProZone& z, lw::GameObject& v);
  void bump(const SchoolProZone& z, lw::GameObject& v);
  void school(const SchoolProZone& z, lw::GameObject& v);
  void blocker(const SchoolProZone& z, lw::GameObject& v);
  void checkpoint(const SchoolProZone& z, lw::GameObject& v);
  void finishScenery(const SchoolProZone& z, lw::GameObject& drive);
  void noUTurn(const SchoolProZone& z, lw::GameObject& v);
  void testMark(const SchoolProZone& z, lw::GameObject& v);

  // The demo set (demo_set.cpp).
  void demo(lw::GameObject& root);
  void demoSet(lw::GameObject& root, const SchoolProDemo& d);
  lw::GameObject& crossTraffic(lw::GameObject& set, const SchoolProZone& z);
  lw::GameObject& schoolChildren(lw::GameObject& set, const SchoolProZone& z);
  lw::GameObject& schoolBus(lw::GameObject& set, const SchoolProZone& z, const SchoolProDemo& d);

  LevelContext& c_;
  const SchoolProLevel& l_;
  kit::Route route_;
};
