// Text as assets/parking.json. Bad data is a ContentError; an accepted course
// has fifteen levels whose segments join from the start to a bay inside the lot.
#include <cmath>

#include "scenes/parking/course.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ParkingCourse course;
  try {
    course = parseParkingCourse(fuzz::text(data, size), "parking.json");
  } catch (const lw::ContentError&) {
    return 0;
  }
  fuzz::require(course.levels.size() == static_cast<std::size_t>(kParkingLevels), "not fifteen levels");
  // Every level's first segment is joined to the end of this one shared start, so it is checked
  // once before the loop.
  fuzz::require(finite(course.start.from) && finite(course.start.to) && course.start.length > 0.f, "a start of no length");
  for (std::size_t i = 0; i < course.levels.size(); ++i) {
    const ParkingLevel& l = course.levels[i];
    const std::string name = "level " + std::to_string(i);
    fuzz::require(l.segments.size() >= static_cast<std::size_t>(kParkingLeastSegments) &&
                      l.segments.size() <= static_cast<std::size_t>(kParkingMostSegments),
                  name + ": a segment count out of range");
    // Holds the point where the next segment must begin, and moves to each segment's end once that
    // segment passes.
    glm::vec2 at = course.start.to;
    for (const ParkingSegment& s : l.segments) {
      // The join is exact float equality, with no tolerance: after a segment ending at (5, 10),
      // the next must start at exactly (5, 10). Since each end is checked finite, each start is
      // too.
      fuzz::require(s.from == at && finite(s.to), name + ": segments that do not join");
      fuzz::require(s.length >= kParkingLeastRun && s.length <= kParkingMostRun, name + ": a segment out of length");
      // The lot is a square centred on the origin, and its edge is excluded: with lotHalf 50, x
      // may be -49 but not 50.
      fuzz::require(std::abs(s.to.x) < course.lotHalf && std::abs(s.to.y) < course.lotHalf, name + ": a segment off the lot");
      fuzz::require(s.reward >= 0 && s.reward <= 3, name + ": an unknown reward");
      at = s.to;
    }
    // The index counts from zero, so four segments allow 0 to 3.
    fuzz::require(l.hurdleSegment >= 0 && l.hurdleSegment < static_cast<int>(l.segments.size()), name + ": no hurdle segment");
    fuzz::require(std::isfinite(l.bay.x) && std::isfinite(l.bay.z), name + ": a bay nowhere");
  }
  return 0;
}
