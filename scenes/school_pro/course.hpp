#pragma once
// assets/school_pro.json as read and checked against the town's roads: the
// spawn, the rules, eleven levels (each a route with rule zones placed by
// distance along it, the level's zone in the town and its guided demo) and
// the HUD's description.
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "scenes/kit/route.hpp"
#include "scenes/kit/town.hpp"
#include "school_pro/game_manager_dp.hpp"

// Zones are boxes aligned with the roads, this tall and centred this high
// above them.
inline constexpr float kSchoolProZoneHeight = 3.f;
inline constexpr float kSchoolProZoneY = 1.f;
// A demo car's path rounds corners from this far before a junction's centre.
inline constexpr float kSchoolProDemoCornerReach = 6.f;

// One rule zone of a level, as placed in the world.
struct SchoolProZone {
  std::string tag;
  int junction = -1;         // route point the zone belongs to, or -1
  float from = 0.f;          // distances along the route's centre line
  float to = 0.f;
  glm::vec3 centre{0.f};     // on the ground
  glm::vec2 size{0.f};       // extents along x and z
  glm::vec3 heading{0.f, 0.f, 1.f};  // the way the route runs through it
  float at = 0.f;            // the point the zone is about (a stop line, a bump)
};

// The guided demo of a level: a computer-driven car on the lane of its own
// route (the level's unless given) from `start` to `end`, through one
// lesson volume.
struct SchoolProDemo {
  std::vector<glm::vec2> route;
  float length = 0.f;
  float start = 0.f;
  float end = 0.f;
  SchoolProZone lesson;
};

struct SchoolProLevel {
  std::string name;
  std::string teaches;           // the rule tag this level is about
  std::vector<glm::vec2> route;  // (x, z) points on road centre lines
  float length = 0.f;            // along the centre line
  glm::vec2 levelZone{0.f};      // where its zone stands in the town
  std::vector<SchoolProZone> zones;  // in route order, the finish last
  SchoolProDemo demo;
};

struct SchoolProCourse {
  glm::vec2 spawn{0.f};  // where the car stands in the town, (x, z)
  float spawnYaw = 0.f;  // degrees, 0 faces +z
  SchoolProRules rules;
  std::vector<SchoolProLevel> levels;
  std::string hud;  // the HUD screen description (UI layout JSON)
};

// Reads and checks the course against the town's roads. Bad data is an
// lw::ContentError naming the file, the place in it and the fault.
SchoolProCourse parseSchoolPro(const std::string& text, const std::string& fileName, const TownLayout& town);
SchoolProCourse loadSchoolPro(const std::filesystem::path& file, const TownLayout& town);

// A point of a level's route `s` metres along its centre line, moved
// `lateral` metres to the right of the way it runs (the lane is at the
// town's lane offset).
RoutePose routePose(const SchoolProLevel& level, float s, float lateral);
// Where a car starts the level: on the lane at the start, facing along it.
RoutePose levelStart(const SchoolProLevel& level, float laneOffset);
