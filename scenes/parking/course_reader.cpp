// Reads assets/parking.json and checks every level's path.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/content.hpp"
#include "scenes/parking/course.hpp"
#include "scenes/parking/course_checks.hpp"

namespace {

using lw::JsonValue;

// Two roads that do not meet keep this far apart, kerb to kerb.
constexpr float kRoadGap = 3.f;

// Projects p onto the line through a and b and clamps the result to the segment. With a (0, 0), b
// (0, 10) and p (3, 14), t clamps from 1.4 to 1 and the distance is 5. A segment of no length
// counts as the point a, which avoids a division by zero.
float pointSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  return glm::length(p - (a + ab * t));
}

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// True when each segment's ends lie strictly on opposite sides of the other. Touching or collinear
// segments give false; segmentGap still finds those, as an end point at distance 0.
bool crosses(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
  const float d1 = cross2(b - a, c - a), d2 = cross2(b - a, d - a);
  const float d3 = cross2(d - c, a - c), d4 = cross2(d - c, b - c);
  return ((d1 > 0.f && d2 < 0.f) || (d1 < 0.f && d2 > 0.f)) && ((d3 > 0.f && d4 < 0.f) || (d3 < 0.f && d4 > 0.f));
}

// Two straight segments that do not cross are nearest at an end of one of them, so four point
// distances are enough.
float segmentGap(const ParkingSegment& x, const ParkingSegment& y) {
  if (crosses(x.from, x.to, y.from, y.to)) return 0.f;
  return std::min({pointSegment(x.from, y.from, y.to), pointSegment(x.to, y.from, y.to),
                   pointSegment(y.from, x.from, x.to), pointSegment(y.to, x.from, x.to)});
}

// Reads one course from top to bottom. level_ stays at -1 until the first level, so faults in the
// lot or the start segment carry no level number.
class CourseReader {
 public:
  explicit CourseReader(std::string file) : file_(std::move(file)) {}

  ParkingCourse read(const std::string& text) {
    const lw::JsonDocument doc(text, file_);
    const JsonValue root = doc.root();
    root.keys({"name", "lot", "start", "levels"});
    ParkingCourse c;
    c.name = root.member("name").text();
    c.lotHalf = root.member("lot").real(60.f, 200.f);
    const JsonValue start = root.member("start");
    start.keys({"from", "to"});
    c.start = run(start.member("from").vec2(-1e4f, 1e4f), start.member("to"), kParkingHurdleAt * 2.f);
    // The lot size must be read by now, since inside() works from it.
    inside(c, c.start.from, start.member("from"));
    inside(c, c.start.to, start.member("to"));
    c.carStart = c.start.at(4.f, 0.f);
    const JsonValue levels = root.member("levels");
    const std::vector<JsonValue> list = parkingLevelList(levels, kParkingLevels);
    for (std::size_t n = 0; n < list.size(); ++n) c.levels.push_back(level(c, list[n], static_cast<int>(n)));
    return c;
  }

 private:
  [[noreturn]] void fault(const JsonValue& v, const std::string& what) const { parkingLevelFault(v, level_, what); }

  // A straight run from `from` to the point at `to`.
  ParkingSegment run(glm::vec2 from, const JsonValue& to, float least) const {
    ParkingSegment s;
    s.from = from;
    s.to = to.vec2(-1e4f, 1e4f);
    const glm::vec2 d = s.to - s.from;
    const bool alongX = std::abs(d.y) < 1e-3f, alongZ = std::abs(d.x) < 1e-3f;
    const std::string where = parkingLevelWhere(level_);
    // Equal flags mean either a slanting run (both false) or one of no length (both true).
    // Refusing both here also keeps the division by s.length below from dividing by zero.
    if (alongX == alongZ) to.fail(where + "a segment runs along x or along z, from the end of the one before");
    s.length = glm::length(d);
    if (s.length < least || s.length > kParkingMostRun)
      to.fail(where + fmt::format("a segment is {} m long; it must be {} to {} m", s.length, least, kParkingMostRun));
    s.heading = glm::vec3(d.x, 0.f, d.y) / s.length;
    return s;
  }

  void inside(const ParkingCourse& c, glm::vec2 p, const JsonValue& v) const {
    // With lotHalf 80 the open ground reaches 66, so a centre line may go to 62. Checking the ends
    // alone is enough, as a straight run between two points of a square stays in it.
    const float reach = parkingOpenReach(c.lotHalf) - kParkingRoadHalf;
    if (std::abs(p.x) > reach || std::abs(p.y) > reach) {
      v.fail(parkingLevelWhere(level_) + fmt::format("the road leaves the lot's open ground (|x| and |z| up to {})", reach));
    }
  }

  ParkingLevel level(const ParkingCourse& c, const JsonValue& v, int n) {
    level_ = n;
    v.keys({"name", "segments", "hurdleSegment"});
    ParkingLevel l;
    l.name = v.member("name").text();
    const JsonValue segs = v.member("segments");
    const std::vector<JsonValue> entries = segs.list();
    if (entries.size() < static_cast<std::size_t>(kParkingLeastSegments) ||
        entries.size() > static_cast<std::size_t>(kParkingMostSegments))
      fault(segs, fmt::format("a level has {} to {} segments, not {}", kParkingLeastSegments, kParkingMostSegments,
                              entries.size()));
    // These pointers, and `before` below, point into l.segments. The reserve keeps them valid,
    // because push_back then never moves the elements.
    std::vector<const ParkingSegment*> laid{&c.start};
    l.segments.reserve(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const JsonValue& e = entries[k];
      e.keys({"to", "reward", "chakpoint", "popp"});
      const ParkingSegment& before = k == 0 ? c.start : l.segments.back();
      ParkingSegment s = run(before.to, e.member("to"), kParkingLeastRun);
      // Headings follow the axes, so the dot product is about 1, 0 or -1, and only a reversal
      // falls below -0.5.
      if (glm::dot(s.heading, before.heading) < -0.5f) fault(e.member("to"), "a segment turns straight back");
      inside(c, s.to, e.member("to"));
      // Stops short of the last one laid, which shares a corner with this segment and so has gap
      // 0. The others must be at least 2 * 4 + 3 = 11 m away, centre line to centre line.
      for (std::size_t j = 0; j + 1 < laid.size(); ++j)
        if (segmentGap(s, *laid[j]) < 2.f * kParkingRoadHalf + kRoadGap)
          fault(e.member("to"), fmt::format("segment {} runs into {}", k,
                                             j == 0 ? std::string("the start segment") : fmt::format("segment {}", j - 1)));
      s.reward = static_cast<int>(e.integerOr("reward", 0, 0, 3));
      s.chakpoint = e.booleanOr("chakpoint", false);
      s.popp = e.booleanOr("popp", false);
      if (k + 1 == entries.size() && (s.reward != 0 || s.chakpoint || s.popp))
        fault(e, "the last segment holds the bay: no reward, pick-up or prop on it");
      l.segments.push_back(s);
      laid.push_back(&l.segments.back());
    }
    l.hurdleSegment = static_cast<int>(v.member("hurdleSegment").integer(0, static_cast<long long>(entries.size()) - 1));
    const ParkingSegment& last = l.segments.back();
    l.bayHeading = last.heading;
    l.bay = last.at(last.length - kParkingBayShort, 0.f);
    return l;
  }

  std::string file_;
  int level_ = -1;
};

}  // namespace

glm::vec3 ParkingSegment::at(float along, float lateral) const {
  // For a heading of +z this gives -x, and for +x it gives +z. A positive lateral is therefore to
  // the driver's right.
  const glm::vec3 right{-heading.z, 0.f, heading.x};
  return glm::vec3(from.x, 0.f, from.y) + heading * along + right * lateral;
}

ParkingCourse parseParkingCourse(const std::string& text, const std::string& fileName) {
  return CourseReader(fileName).read(text);
}

ParkingCourse loadParkingCourse(const std::filesystem::path& file) {
  return parseParkingCourse(lw::readContentFile(file), file.string());
}

// Measured to the centre line, so a point is on a road's width when the result is at most
// kParkingRoadHalf.
float parkingPathDistance(const ParkingCourse& c, const ParkingLevel& l, glm::vec2 p) {
  float d = pointSegment(p, c.start.from, c.start.to);
  for (const ParkingSegment& s : l.segments) d = std::min(d, pointSegment(p, s.from, s.to));
  return d;
}
