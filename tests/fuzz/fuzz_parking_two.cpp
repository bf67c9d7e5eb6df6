// Text as assets/parking_two.json. Bad data is a ContentError; an accepted
// course has fifteen layouts on the lot's open ground, each with a bay wide
// enough and clear of its markers and obstacles, and a start clear of them.
#include <cmath>

#include "scenes/parking/course_checks.hpp"
#include "scenes/parking/parking_two_course.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

bool finite(const ParkingTwoArea& a) {
  return std::isfinite(a.at.x) && std::isfinite(a.at.y) && std::isfinite(a.heading) && std::isfinite(a.size.x) &&
         std::isfinite(a.size.y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ParkingTwoCourse course;
  try {
    course = parseParkingTwoCourse(fuzz::text(data, size), "parking_two.json");
  } catch (const lw::ContentError&) {
    return 0;
  }
  fuzz::require(course.levels.size() == static_cast<std::size_t>(kParkingTwoLevels), "not fifteen levels");
  const float reach = parkingOpenReach(course.lotHalf) + 1e-3f;
  for (std::size_t i = 0; i < course.levels.size(); ++i) {
    const ParkingTwoLevel& l = course.levels[i];
    const std::string name = "level " + std::to_string(i);
    fuzz::require(finite(l.start) && finite(l.bay), name + ": a start or bay nowhere");
    fuzz::require(!l.manoeuvres.empty(), name + ": no manoeuvre");
    fuzz::require(l.bay.size.x >= kParkingTwoLeastBayWidth && l.bay.size.y >= kParkingTwoLeastBayLength,
                  name + ": a bay too small");
    fuzz::require(std::abs(l.bay.at.x) <= reach && std::abs(l.bay.at.y) <= reach, name + ": a bay off the lot");
    fuzz::require(!l.bay.overlaps(l.start), name + ": the car starts in the bay");
    for (const ParkingTwoMarkerSpec& m : l.markers)
      fuzz::require(finite(m.area) && !m.area.overlaps(l.bay) && !m.area.overlaps(l.start), name + ": a marker in the way");
    for (const ParkingTwoObstacleSpec& o : l.obstacles)
      fuzz::require(finite(o.area) && !o.area.overlaps(l.bay) && !o.area.overlaps(l.start), name + ": an obstacle in the way");
    fuzz::require(std::isfinite(l.bayHeight) && l.bayHeight >= 0.f, name + ": a bay at no height");
  }
  return 0;
}
