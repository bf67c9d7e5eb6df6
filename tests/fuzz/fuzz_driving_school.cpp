// Text as assets/driving_school.json, read against the game's own town. Bad
// data is a ContentError; an accepted course keeps its volumes and bays on
// the ground.
#include <cmath>

#include "scenes/school/course.hpp"
#include "tests/fuzz/town_bed.hpp"

namespace {

using fuzz::finite;

// Both sizes must be above zero, so a flat volume is refused, while from may equal to. A NaN in
// from or to fails the comparison.
void requireBox(const SchoolVolume& z, const std::string& name) {
  fuzz::require(z.from <= z.to && finite(z.centre) && std::isfinite(z.size.x) && std::isfinite(z.size.y) &&
                    z.size.x > 0.f && z.size.y > 0.f,
                name + ": a volume " + z.tag + " that is no box");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TownBed bed;
  DrivingSchoolCourse course;
  try {
    course = parseDrivingSchool(fuzz::text(data, size), "driving_school.json", bed.town);
  } catch (const lw::ContentError&) {
    return 0;
  }
  fuzz::require(course.levels.size() == static_cast<std::size_t>(kSchoolLevels), "not ten levels");
  fuzz::require(course.traffic.size() >= 6, "fewer than six traffic loops");
  // A loop closes by repeating its first point exactly as its last, so five entries mean four
  // points before the repeat: A B C D A passes, A B C A is too short.
  for (const SchoolTraffic& t : course.traffic)
    fuzz::require(t.loop.size() >= 5 && t.loop.front() == t.loop.back(), "a traffic loop that does not close");
  for (std::size_t i = 0; i < course.levels.size(); ++i) {
    const SchoolLevel& l = course.levels[i];
    const std::string name = "level " + std::to_string(i);
    fuzz::require(!l.instruction.empty() && !l.lesson.empty(), name + ": no instruction");
    fuzz::require(l.route.size() >= 2 && std::isfinite(l.length) && l.length > 0.f, name + ": a route of no length");
    // This also guards the later check of the drop, which calls back() on the same volumes.
    fuzz::require(!l.volumes.empty() && l.volumes.back().kind == SchoolVolumeKind::Finish, name + ": does not end at a finish");
    for (const SchoolVolume& z : l.volumes) requireBox(z, name);
    for (const SchoolVolume& z : l.offRoute) requireBox(z, name);
    // The checkpoint is tested only when hasSignal is set; without a signal its contents do not
    // matter here.
    if (l.hasSignal) requireBox(l.signalCheckpoint, name);
    // The comparison is strict: with the last volume at 120, a drop of 120 fails and 121 passes.
    fuzz::require(finite(l.dropPose.position) && l.drop > l.volumes.back().at, name + ": a bay that is not past the finish");
    const RoutePose start = schoolLevelStart(l, bed.town.laneOffset);
    fuzz::requireFinite(start, name + ": a start");
  }
  return 0;
}
