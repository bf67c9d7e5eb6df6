// Text as assets/driving_school.json, read against the game's own town. Bad
// data is a ContentError; an accepted course keeps its volumes and bays on
// the ground.
#include <cmath>

#include "engine/runtime.hpp"
#include "scenes/kit/town.hpp"
#include "scenes/school/course.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Bed {
  lw::Runtime rt;
  TownLayout town;
  Bed() {
    rt.scenes().add("T", 0, [this](lw::Scene& s) {
      town = buildTown(s, s.create("Town"), fuzz::assets() / "town.json");
    });
    rt.startScene("T");
  }
};

void requireBox(const SchoolVolume& z, const std::string& name) {
  fuzz::require(z.from <= z.to && finite(z.centre) && std::isfinite(z.size.x) && std::isfinite(z.size.y) &&
                    z.size.x > 0.f && z.size.y > 0.f,
                name + ": a volume " + z.tag + " that is no box");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bed bed;
  DrivingSchoolCourse course;
  try {
    course = parseDrivingSchool(fuzz::text(data, size), "driving_school.json", bed.town);
  } catch (const lw::ContentError&) {
    return 0;
  }
  fuzz::require(course.levels.size() == static_cast<std::size_t>(kSchoolLevels), "not ten levels");
  fuzz::require(course.traffic.size() >= 6, "fewer than six traffic loops");
  for (const SchoolTraffic& t : course.traffic)
    fuzz::require(t.loop.size() >= 5 && t.loop.front() == t.loop.back(), "a traffic loop that does not close");
  for (std::size_t i = 0; i < course.levels.size(); ++i) {
    const SchoolLevel& l = course.levels[i];
    const std::string name = "level " + std::to_string(i);
    fuzz::require(!l.instruction.empty() && !l.lesson.empty(), name + ": no instruction");
    fuzz::require(l.route.size() >= 2 && std::isfinite(l.length) && l.length > 0.f, name + ": a route of no length");
    fuzz::require(!l.volumes.empty() && l.volumes.back().kind == SchoolVolumeKind::Finish, name + ": does not end at a finish");
    for (const SchoolVolume& z : l.volumes) requireBox(z, name);
    for (const SchoolVolume& z : l.offRoute) requireBox(z, name);
    if (l.hasSignal) requireBox(l.signalCheckpoint, name);
    fuzz::require(finite(l.dropPose.position) && l.drop > l.volumes.back().at, name + ": a bay that is not past the finish");
    const RoutePose start = schoolLevelStart(l, bed.town.laneOffset);
    fuzz::require(finite(start.position) && finite(start.heading), name + ": a start that is not a number");
  }
  return 0;
}
