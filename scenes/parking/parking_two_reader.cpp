// Reads assets/parking_two.json and checks every layout against the lot.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/content.hpp"
#include "scenes/parking/course_checks.hpp"
#include "scenes/parking/parking_two_course.hpp"

namespace {

using lw::JsonValue;

// A word the file may use and its enum value, held as an int so that one lookup serves both enums;
// the caller casts it back.
struct Kind {
  const char* name;
  int value;
};
constexpr Kind kMarkerKinds[] = {{"line", static_cast<int>(ParkingTwoMarker::Line)},
                                 {"cones", static_cast<int>(ParkingTwoMarker::Cones)},
                                 {"kerb", static_cast<int>(ParkingTwoMarker::Kerb)}};
constexpr Kind kObstacleKinds[] = {{"barrel", static_cast<int>(ParkingTwoObstacle::Barrel)},
                                   {"barrier", static_cast<int>(ParkingTwoObstacle::Barrier)},
                                   {"bollard", static_cast<int>(ParkingTwoObstacle::Bollard)},
                                   {"car", static_cast<int>(ParkingTwoObstacle::Car)},
                                   {"wall", static_cast<int>(ParkingTwoObstacle::Wall)}};

// Compares whole words exactly, so "Wall" does not match "wall". An unknown word fails with a list
// built from the table itself, so the message stays in step when a kind is added.
template <std::size_t N>
int kindOf(const JsonValue& v, const Kind (&kinds)[N]) {
  const std::string word = v.text();
  for (const Kind& k : kinds)
    if (word == k.name) return k.value;
  std::string names;
  for (const Kind& k : kinds) names += (names.empty() ? "" : ", ") + std::string(k.name);
  v.fail(fmt::format("expected one of {}, found \"{}\"", names, word));
}

// Reads one course from top to bottom. `reach_` and `level_` carry the lot's limit and the current
// layout's index to the checks, so read() sets the first before it calls level(), and level() sets
// the second before it reads anything.
class TwoReader {
 public:
  explicit TwoReader(std::string file) : file_(std::move(file)) {}

  ParkingTwoCourse read(const std::string& text) {
    const lw::JsonDocument doc(text, file_);
    const JsonValue root = doc.root();
    root.keys({"name", "lot", "levels"});
    ParkingTwoCourse c;
    c.name = root.member("name").text();
    c.lotHalf = root.member("lot").real(60.f, 200.f);
    reach_ = parkingOpenReach(c.lotHalf);
    const std::vector<JsonValue> list = parkingLevelList(root.member("levels"), kParkingTwoLevels);
    for (std::size_t n = 0; n < list.size(); ++n) c.levels.push_back(level(list[n], static_cast<int>(n)));
    return c;
  }

 private:
  [[noreturn]] void fault(const JsonValue& v, const std::string& what) const { parkingLevelFault(v, level_, what); }

  // The caller passes the size, since for the start and for most obstacle kinds it does not come
  // from the file. The wide range on `at` is only a coarse limit; inside() holds the area to the
  // lot.
  ParkingTwoArea area(const JsonValue& v, glm::vec2 size) const {
    ParkingTwoArea a;
    a.at = v.member("at").vec2(-1e4f, 1e4f);
    a.heading = v.realOr("heading", 0.f, -360.f, 360.f);
    a.size = size;
    return a;
  }

  // Testing the four corners is enough: the open ground is a square about the origin, so a
  // rectangle with its corners inside lies inside whole, turned or not. A wall 80 long at z = 30
  // and heading 0 reaches z = 70, and it is that 70 which must be within reach.
  void inside(const ParkingTwoArea& a, const JsonValue& v, const std::string& what) const {
    for (float f : {-0.5f, 0.5f})
      for (float s : {-0.5f, 0.5f}) {
        const glm::vec3 p = a.point(f * a.size.y, s * a.size.x);
        if (std::abs(p.x) > reach_ || std::abs(p.z) > reach_)
          fault(v, fmt::format("{} leaves the lot's open ground (|x| and |z| up to {})", what, reach_));
      }
  }

  // The start and the bay are read first because the ramp, markers and obstacles are each tested
  // against them.
  ParkingTwoLevel level(const JsonValue& v, int n) {
    level_ = n;
    v.keys({"name", "manoeuvres", "start", "bay", "markers", "obstacles", "ramp"});
    ParkingTwoLevel l;
    l.name = v.member("name").text();
    const JsonValue moves = v.member("manoeuvres");
    for (const JsonValue& m : moves.list()) {
      const std::string word = m.text();
      if (std::find_if(std::begin(kParkingTwoManoeuvres), std::end(kParkingTwoManoeuvres),
                       [&](const char* k) { return word == k; }) == std::end(kParkingTwoManoeuvres))
        fault(m, fmt::format("\"{}\" is not a manoeuvre", word));
      l.manoeuvres.push_back(word);
    }
    if (l.manoeuvres.empty()) fault(moves, "a layout names at least one manoeuvre");

    const JsonValue start = v.member("start");
    start.keys({"at", "heading"});
    // The footprint is the fixed one, so a layout's clearance does not depend on which car is
    // driven.
    l.start = area(start, kParkingTwoCarFootprint);
    inside(l.start, start, "the start");

    const JsonValue bay = v.member("bay");
    bay.keys({"at", "heading", "size"});
    // This range covers both numbers loosely, so a bay 3 m wide gets past it to the clearer
    // message below.
    l.bay = area(bay, bay.member("size").vec2(0.5f, 40.f));
    if (l.bay.size.x < kParkingTwoLeastBayWidth)
      fault(bay.member("size"), fmt::format("the bay is {} m wide; it must be at least {} m", l.bay.size.x,
                                            kParkingTwoLeastBayWidth));
    if (l.bay.size.y < kParkingTwoLeastBayLength)
      fault(bay.member("size"), fmt::format("the bay is {} m long; it must be at least {} m", l.bay.size.y,
                                            kParkingTwoLeastBayLength));
    inside(l.bay, bay, "the bay");
    if (l.bay.overlaps(l.start)) fault(bay, "the car starts in the bay");

    if (v.has("ramp")) ramp(l, v.member("ramp"));
    if (v.has("markers")) {
      const std::vector<JsonValue> list = v.member("markers").list();
      for (std::size_t k = 0; k < list.size(); ++k) l.markers.push_back(marker(l, list[k], k));
    }
    if (v.has("obstacles")) {
      const std::vector<JsonValue> list = v.member("obstacles").list();
      for (std::size_t k = 0; k < list.size(); ++k) l.obstacles.push_back(obstacle(l, list[k], k));
    }
    return l;
  }

  // Needs `l.start` and `l.bay` already read. The size covers slope and deck together: with a
  // slope of 8 the area must be at least 14 long, to leave 6 of deck.
  void ramp(ParkingTwoLevel& l, const JsonValue& v) const {
    v.keys({"at", "heading", "size", "slope", "rise"});
    l.hasRamp = true;
    l.ramp.area = area(v, v.member("size").vec2(3.f, 60.f));
    l.ramp.slope = v.member("slope").real(4.f, 20.f);
    l.ramp.rise = v.member("rise").real(0.2f, 2.f);
    if (l.ramp.slope + kParkingTwoLeastBayLength > l.ramp.area.size.y)
      fault(v.member("slope"), "the ramp's deck is shorter than a bay");
    // Length over rise: 8 / 1 = 8 passes, 8 / 2 = 4 is refused. The rise is at least 0.2 by now,
    // so this never divides by zero.
    if (l.ramp.slope / l.ramp.rise < 5.f) fault(v.member("rise"), "the ramp is steeper than 1 in 5");
    inside(l.ramp.area, v, "the ramp");
    if (l.ramp.area.overlaps(l.start)) fault(v, "the car starts on the ramp");
    // A bay touching the ramp lies on its deck, and is as high.
    if (l.bay.overlaps(l.ramp.area)) {
      // Each corner of the bay is taken relative to the deck's centre and measured along the
      // deck's own two axes. The millimetre of slack lets a bay flush with the deck's edge pass
      // despite rounding.
      const ParkingTwoArea deck = l.ramp.deck();
      for (float f : {-0.5f, 0.5f})
        for (float s : {-0.5f, 0.5f}) {
          const glm::vec3 p = l.bay.point(f * l.bay.size.y, s * l.bay.size.x);
          const glm::vec3 rel = p - glm::vec3(deck.at.x, 0.f, deck.at.y);
          if (std::abs(glm::dot(rel, deck.along())) > deck.size.y * 0.5f + 1e-3f ||
              std::abs(glm::dot(rel, deck.right())) > deck.size.x * 0.5f + 1e-3f)
            fault(v, "the bay lies partly off the ramp's deck");
        }
      l.bayHeight = l.ramp.rise;
    }
  }

  // A marker, in the ramp's deck height when it stands on the deck.
  ParkingTwoMarkerSpec marker(const ParkingTwoLevel& l, const JsonValue& v, std::size_t k) const {
    v.keys({"kind", "at", "heading", "size"});
    ParkingTwoMarkerSpec m;
    m.kind = static_cast<ParkingTwoMarker>(kindOf(v.member("kind"), kMarkerKinds));
    m.area = area(v, v.member("size").vec2(0.1f, 80.f));
    const std::string what = fmt::format("marker {}", k);
    inside(m.area, v, what);
    if (m.area.overlaps(l.start)) fault(v, fmt::format("the start touches {}", what));
    // Areas that only share an edge do not overlap, so a painted line may run right along the
    // bay's side.
    if (m.area.overlaps(l.bay)) fault(v, fmt::format("{} lies in the bay", what));
    return m;
  }

  ParkingTwoObstacleSpec obstacle(const ParkingTwoLevel& l, const JsonValue& v, std::size_t k) const {
    v.keys({"kind", "at", "heading", "size", "height"});
    ParkingTwoObstacleSpec o;
    o.kind = static_cast<ParkingTwoObstacle>(kindOf(v.member("kind"), kObstacleKinds));
    // A wall must give a size, a barrier may, and the other kinds keep their standard one. A
    // barrier without a size is 2.4 by 0.5.
    const bool sized = o.kind == ParkingTwoObstacle::Wall || o.kind == ParkingTwoObstacle::Barrier;
    if (o.kind == ParkingTwoObstacle::Wall && !v.has("size")) fault(v, "a wall needs its size");
    if (!sized && v.has("size")) fault(v.member("size"), "only walls and barriers take a size");
    o.area = area(v, sized && v.has("size") ? v.member("size").vec2(0.1f, 80.f) : parkingTwoObstacleSize(o.kind));
    o.height = v.realOr("height", o.kind == ParkingTwoObstacle::Wall ? 2.2f : 1.f, 0.3f, 4.f);
    const std::string what = fmt::format("obstacle {}", k);
    inside(o.area, v, what);
    if (o.area.overlaps(l.start)) fault(v, fmt::format("the start touches {}", what));
    if (o.area.overlaps(l.bay)) fault(v, fmt::format("{} stands in the bay", what));
    return o;
  }

  std::string file_;
  // Index of the layout being read, passed on with each fault; -1 until the first one starts.
  int level_ = -1;
  float reach_ = 0.f;
};

// The corners come out row by row, not in order round the edge. That is enough for the projections
// in overlaps(), but joining them in this order would not trace the outline.
std::array<glm::vec2, 4> corners(const ParkingTwoArea& a) {
  std::array<glm::vec2, 4> out;
  int i = 0;
  for (float f : {-0.5f, 0.5f})
    for (float s : {-0.5f, 0.5f}) {
      const glm::vec3 p = a.point(f * a.size.y, s * a.size.x);
      out[static_cast<std::size_t>(i++)] = {p.x, p.z};
    }
  return out;
}

}  // namespace

// A unit vector that turns from +Z towards +X as the heading grows: 30 degrees gives about (0.5,
// 0, 0.87).
glm::vec3 ParkingTwoArea::along() const {
  const float r = glm::radians(heading);
  return {std::sin(r), 0.f, std::cos(r)};
}

// along() turned a quarter about the vertical: heading 0 looks along +Z and has -X on its right,
// heading 90 looks along +X and has +Z on its right.
glm::vec3 ParkingTwoArea::right() const {
  const glm::vec3 d = along();
  return {-d.z, 0.f, d.x};
}

// `at.y` is the world z. The result is at height 0 even on a deck, so heights have to come from
// elsewhere.
glm::vec3 ParkingTwoArea::point(float fwd, float side) const {
  return glm::vec3(at.x, 0.f, at.y) + along() * fwd + right() * side;
}

// Two rectangles overlap unless one of their four edge directions parts them.
bool ParkingTwoArea::overlaps(const ParkingTwoArea& o) const {
  const auto a = corners(*this), b = corners(o);
  for (const ParkingTwoArea* r : {this, &o})
    for (const glm::vec3 axis3 : {r->along(), r->right()}) {
      const glm::vec2 axis(axis3.x, axis3.z);
      // The spans start inside out, beyond the coordinates the reader accepts, so the first corner
      // sets both ends.
      float aLo = 1e9f, aHi = -1e9f, bLo = 1e9f, bHi = -1e9f;
      for (const glm::vec2& p : a) {
        aLo = std::min(aLo, glm::dot(p, axis));
        aHi = std::max(aHi, glm::dot(p, axis));
      }
      for (const glm::vec2& p : b) {
        bLo = std::min(bLo, glm::dot(p, axis));
        bHi = std::max(bHi, glm::dot(p, axis));
      }
      // One axis that parts the spans settles it, and spans that only meet count as parted: -1.6
      // to 1.6 against 1.6 to 1.7 gives false.
      if (aHi <= bLo || bHi <= aLo) return false;
    }
  return true;
}

// The deck is the far end of the area. With an area 20 long and a slope of 8 it is 12 long,
// centred 10 - 6 = 4 ahead of the area's centre; heading and width stay the same.
ParkingTwoArea ParkingTwoRamp::deck() const {
  ParkingTwoArea d = area;
  const float deckLength = area.size.y - slope;
  const glm::vec3 c = area.point(area.size.y * 0.5f - deckLength * 0.5f, 0.f);
  d.at = {c.x, c.z};
  d.size.y = deckLength;
  return d;
}

float ParkingTwoLevel::groundAt(glm::vec2 p) const {
  if (!hasRamp) return 0.f;
  const ParkingTwoArea& a = ramp.area;
  const glm::vec3 rel = glm::vec3(p.x - a.at.x, 0.f, p.y - a.at.y);
  // Shifted to count from the foot of the slope: 0 there, `size.y` at the deck's far edge.
  const float fwd = glm::dot(rel, a.along()) + a.size.y * 0.5f;
  if (std::abs(glm::dot(rel, a.right())) > a.size.x * 0.5f || fwd < 0.f || fwd > a.size.y) return 0.f;
  // Rises evenly up the slope, then stays flat. With a slope of 8 and a rise of 1, 2 m in gives
  // 0.25 and 8 m or more gives 1.
  return fwd >= ramp.slope ? ramp.rise : ramp.rise * fwd / ramp.slope;
}

ParkingTwoArea ParkingTwoLevel::bayVolume() const {
  ParkingTwoArea v = bay;
  // In a bay 6 long the centre lies 3 - 0.6 - 0.4 = 2 ahead of the bay's own, so the volume runs
  // from 1.6 to 2.4 and ends 0.6 short of the far end. Its width leaves half a metre free on each
  // side.
  const glm::vec3 c = bay.point(bay.size.y * 0.5f - kParkingTwoBayVolumeShort - kParkingTwoBayVolumeDepth * 0.5f, 0.f);
  v.at = {c.x, c.z};
  v.size = {bay.size.x - 1.f, kParkingTwoBayVolumeDepth};
  return v;
}

glm::vec2 parkingTwoObstacleSize(ParkingTwoObstacle kind) {
  switch (kind) {
    case ParkingTwoObstacle::Barrel: return {0.8f, 0.8f};
    case ParkingTwoObstacle::Barrier: return {2.4f, 0.5f};
    case ParkingTwoObstacle::Bollard: return {0.3f, 0.3f};
    case ParkingTwoObstacle::Car: return {1.8f, 4.4f};
    case ParkingTwoObstacle::Wall: return {0.3f, 4.f};
  }
  // Reached only by a value outside the enum.
  return {1.f, 1.f};
}

ParkingTwoCourse parseParkingTwoCourse(const std::string& text, const std::string& fileName) {
  return TwoReader(fileName).read(text);
}

ParkingTwoCourse loadParkingTwoCourse(const std::filesystem::path& file) {
  return parseParkingTwoCourse(lw::readContentFile(file), file.string());
}
