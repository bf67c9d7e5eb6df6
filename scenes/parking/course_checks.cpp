/*
 * Words the faults of a level and checks the level count, failing on the JSON value concerned.
 */
#include "scenes/parking/course_checks.hpp"

#include <fmt/format.h>

std::string parkingLevelWhere(int level) { return level < 0 ? std::string() : fmt::format("level {}: ", level); }

void parkingLevelFault(const lw::JsonValue& v, int level, const std::string& what) {
  v.fail(parkingLevelWhere(level) + what);
}

std::vector<lw::JsonValue> parkingLevelList(const lw::JsonValue& levels, int count) {
  std::vector<lw::JsonValue> list = levels.list();
  // The count must match exactly, so too many levels fail as well.
  if (list.size() != static_cast<std::size_t>(count))
    levels.fail(fmt::format("the course has {} levels, not {}", count, list.size()));
  return list;
}
