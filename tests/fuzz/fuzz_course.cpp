// Text as assets/school_pro.json, read against the game's own town. Bad data
// is a ContentError; an accepted course keeps its levels on the ground.
#include <cmath>

#include "scenes/school_pro/course.hpp"
#include "tests/fuzz/town_bed.hpp"

using fuzz::finite;

// The town is built on the first input and reused for all later ones. Only ContentError is caught,
// so any other exception leaves the function and libFuzzer reports a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TownBed bed;
  SchoolProCourse course;
  try {
    course = parseSchoolPro(fuzz::text(data, size), "school_pro.json", bed.town);
  } catch (const lw::ContentError&) {
    return 0;
  }
  fuzz::require(std::isfinite(course.spawn.x) && std::isfinite(course.spawn.y), "a spawn that is not a number");
  for (std::size_t i = 0; i < course.levels.size(); ++i) {
    const SchoolProLevel& l = course.levels[i];
    const std::string name = "level " + std::to_string(i);
    fuzz::require(l.route.size() >= 2, name + ": a route of fewer than two points");
    fuzz::require(std::isfinite(l.length) && l.length > 0.f, name + ": a route of no length");
    // The emptiness test must come first, since back() on an empty vector is undefined.
    fuzz::require(!l.zones.empty() && l.zones.back().tag == "finish", name + ": does not end at a finish");
    // A zone may have from equal to to, but a NaN in either fails, because comparisons with NaN
    // are false.
    for (const SchoolProZone& z : l.zones)
      fuzz::require(z.from <= z.to && finite(z.centre) && std::isfinite(z.size.x) && std::isfinite(z.size.y),
                    name + ": a zone " + z.tag + " that is no box");
    const RoutePose start = levelStart(l, bed.town.laneOffset);
    fuzz::requireFinite(start, name + ": a start");
    // Asking for the pose at the full length tests the route's far end too.
    const RoutePose end = routePose(l, l.length, bed.town.laneOffset);
    fuzz::requireFinite(end, name + ": an end");
  }
  return 0;
}
