/*
 * Builds the place in the town that stands for one level. Everything hangs from a group set at the
 * level's zone, so the parts are placed in local coordinates. The trigger carries the levelSelect
 * component, which is given the level's index and pointers to the padlock, board and tick.
 */
#include "scenes/school_pro/level_zones.hpp"

#include <fmt/format.h>

#include <map>

#include "engine/physics/collider.hpp"
#include "engine/render/pictures.hpp"
#include "scenes/kit/boards.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/route.hpp"
#include "school_pro/level_select.hpp"

namespace {

// Shared by the trigger and the painted pad, so the area that reacts matches the one drawn.
constexpr float kLevelZoneSize = 8.f;

// The sign a level's board shows for the rule it teaches; none for the exam.
std::string boardPicture(const std::string& rule, const SchoolProRules& rules) {
  static const std::map<std::string, std::string> signs = {
      {"rightTurn", "sign_turn_right"},       {"leftTurn", "sign_turn_left"},   {"stopSign", "sign_stop"},
      {"trafficLights", "sign_traffic_light"}, {"zebraCrossing", "sign_zebra"},  {"uTurn", "sign_uturn"},
      {"speedBump", "sign_speed_bump"},       {"schoolWait", "sign_school_bus"}, {"roadBloker", "sign_school_bus"},
      {"checkPoint", "sign_checkpoint"}};
  // Kept out of the table because its picture depends on the rules' number. A rule found in
  // neither place gives an empty name.
  if (rule == "speedLimit") return lw::speedLimitPicture(static_cast<int>(rules.speedLimitKmh));
  const auto it = signs.find(rule);
  return it == signs.end() ? std::string() : it->second;
}

}  // namespace

void levelZone(lw::Scene& s, lw::GameObject& parent, const SchoolProLevel& l, int n, const TownLayout& town,
               const SchoolProRules& rules) {
  const kit::RoadGrid roads(town);
  auto& group = s.create(fmt::format("levelZone[{}]", n), &parent);
  group.setPosition(kit::flat(l.levelZone));
  auto& trigger = s.create(fmt::format("levelTrigger[{}]", n), &group);
  trigger.setTag("levelSelect");
  trigger.setLocalPosition({0.f, kSchoolProZoneY, 0.f});
  trigger.add<lw::BoxCollider>(glm::vec3(kLevelZoneSize, kSchoolProZoneHeight, kLevelZoneSize)).isTrigger = true;
  auto& select = trigger.add<levelSelect>();
  // Indices count from 0 while the board shows n + 1, so levelZone[0] reads as level 1.
  select.levelNo = n;

  kit::meshObject(s, "pad", &group, kit::padRing(kLevelZoneSize, {1.f, 0.8f, 0.15f}), true, {0.5f, 0.4f, 0.05f}, false);
  // Which way the road runs here: the board faces along it.
  const glm::vec3 along = roads.northSouthAt(l.levelZone) ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
  const float height = 5.2f;
  // Filled by the gantry call below, so the solid object has to be made after it.
  kit::SolidBoxes legs;
  kit::meshObject(s, "gantry", &group, kit::gantry(kit::rightOf(along), roads.halfWidth(), height, &legs), true);
  auto& signs =
      kit::meshObject(s, "signGroup", &group, kit::levelBoard(n + 1, boardPicture(l.teaches, rules), along, height + 0.1f), true);
  const glm::quat facing = kit::facing(-along);
  // The padlock and the tick hang almost in the same place, at heights 2.6 and 2.7, and would
  // overlap if both were shown.
  auto& lock = kit::meshObject(s, "lockModel", &group, kit::padlockMesh(), true);
  lock.setLocalPosition({0.f, 2.6f, 0.f});
  lock.setLocalRotation(facing);
  auto& done = kit::meshObject(s, "completedImage", &group, kit::tickMesh(), true);
  done.setLocalPosition({0.f, 2.7f, 0.f});
  done.setLocalRotation(facing);
  select.lockModel = &lock;
  select.signGroup = &signs;
  select.completedImage = &done;
  kit::solidObject(s, "gantryLegs", group, legs, false);
}
