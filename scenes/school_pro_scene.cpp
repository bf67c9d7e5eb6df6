/*
 * Turns a JSON course description into a playable scene in two passes, checking and then building.
 * CourseReader measures zones in metres along a route, compares them with the town's roads and
 * throws at the first problem, so the building code can rely on ranges, order and straight zones.
 * LevelBuilder places triggers and scenery with the same segment arithmetic, and runs a second
 * time on a temporary level for the demo. buildSchoolPro fixes the order: the town comes before
 * the course that is checked against it, and the HUD before the levels whose signals point at its
 * lamps.
 */
#include "scenes/school_pro_scene.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/figure.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/models.hpp"
#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "engine/waypoint_follower.hpp"
#include "props/rotate_around1.hpp"
#include "props/traffic_signal.hpp"
#include "school_pro/demo_car_play.hpp"
#include "school_pro/demo_manager_dp.hpp"
#include "school_pro/demo_props.hpp"
#include "school_pro/game_manager_dp.hpp"
#include "school_pro/game_play_dp.hpp"
#include "school_pro/hud_controls.hpp"
#include "school_pro/level_page_progress.hpp"
#include "school_pro/level_select.hpp"
#include "school_pro/tween_anims_dp.hpp"
#include "scenes/ui_layout.hpp"

namespace {

using nlohmann::json;
using lw::MeshData;

constexpr float kPi = 3.14159265358979f;
const glm::vec3 kUp{0.f, 1.f, 0.f};

// ---------------------------------------------------------------- zone shapes

// Zones at a junction cover it and a little of each approach.
constexpr float kJunctionZone = 12.f;
// Stop signs and traffic lights: the approach from this far before the
// junction's centre up to the stop line.
constexpr float kApproachFrom = 14.f;
// Measured back from the junction's centre like kApproachFrom. For a junction 100 m along the
// route the approach zone runs from 86 m to 94 m, and the stop line is painted at its far end, 94
// m.
constexpr float kStopLine = 6.f;
// Lane-wide zones; checkpoints and the finish span the road.
constexpr float kLaneZone = 4.f;
constexpr float kRoadZone = 8.f;
// Trigger boxes are 3 m high and centred 1 m up (kZoneY), so they reach from 0.5 m below the road
// to 2.5 m above it.
constexpr float kZoneHeight = 3.f;
constexpr float kZoneY = 1.f;
// Along the route: back (before `at`) and ahead (after it).
struct Extent {
  // Metres, both given as positive numbers. The zebra crossing's {9, 1.5} placed at 50 m covers 41
  // m to 51.5 m: mostly the way up to the crossing and little beyond it.
  float back, ahead;
};
// Mid-road zones keep clear of crossing roads by this much past the kerb.
constexpr float kJunctionMargin = 1.f;
// A route passing a zone before reaching it keeps a car's half width and a
// little more away.
constexpr float kPassClearance = 1.2f;
// Level zones stand this far from every route, and this far apart.
constexpr float kLevelZoneSize = 8.f;
constexpr float kLevelZoneClear = 16.f;
// Two axis-aligned 8 m pads can overlap at centre distances up to about 11.3 m, when they touch
// corner to corner, so 12 m keeps them apart in any direction. Raising kLevelZoneSize means
// raising this too.
constexpr float kLevelZoneSpacing = 12.f;
constexpr int kMaxLevels = 12;
// Sizes the shirt arrays of the zebra walkers and of the school children, so their four colours
// have to change with it. zebra() also puts the first two walkers on one side and the rest on the
// other.
constexpr int kWalkers = 4;
// How fast the demo car drives its path, m/s.
constexpr float kDemoSpeed = 7.f;

// Decides which keys a zone takes in the file and how CourseReader::zone works out its extent.
// Turn and Approach name a route point, Stretch gives two distances, and Spot gives one distance
// and takes the rest from the tag table.
enum class Kind { Turn, Approach, Stretch, Spot };

// The tag is a plain pointer to a string literal so that the tables can be constexpr; compare it
// with a std::string, as tagInfo does, and not pointer with pointer.
struct TagInfo {
  const char* tag;
  Kind kind;
  Extent extent;  // Spot zones
  bool road;      // spans the road rather than the lane
};

// A tag is both the word accepted in the file and the tag set on the trigger object, so a changed
// spelling must also change in the file and in the comparisons in LevelBuilder::zone. An exam
// level needs a zone for each row, so a new row makes new demands on existing exams.
constexpr std::array<TagInfo, 12> kTags = {{
    {"rightTurn", Kind::Turn, {}, false},
    {"leftTurn", Kind::Turn, {}, false},
    {"uTurn", Kind::Turn, {}, false},
    {"stopSign", Kind::Approach, {}, false},
    {"trafficLights", Kind::Approach, {}, false},
    {"speedLimit", Kind::Stretch, {}, false},
    {"zebraCrossing", Kind::Spot, {9.f, 1.5f}, false},
    {"speedBump", Kind::Spot, {4.f, 4.f}, false},
    {"schoolWait", Kind::Spot, {6.f, 6.f}, false},
    {"roadBloker", Kind::Spot, {3.f, 3.f}, false},
    {"checkPoint", Kind::Spot, {2.f, 2.f}, true},
    {"finish", Kind::Spot, {3.f, 3.f}, false},
}};

// Lessons only a demo plays.
constexpr std::array<TagInfo, 2> kDemoTags = {{
    {"noUturn", Kind::Turn, {}, false},
    {"test", Kind::Spot, {3.f, 3.f}, false},
}};
// Tags a demo's lesson volume can carry.
constexpr std::array<const char*, 11> kLessonTags = {"rightTurn",     "leftTurn",  "uTurn",      "stopSign",
                                                     "trafficLights", "speedLimit", "zebraCrossing", "speedBump",
                                                     "schoolWait",    "noUturn",   "test"};

// Gives a pointer into the constexpr table, valid for the whole run, or nullptr for an unknown
// tag. The reader turns that into an error that lists the accepted tags.
const TagInfo* tagInfo(const std::string& tag) {
  for (const TagInfo& t : kTags)
    if (tag == t.tag) return &t;
  return nullptr;
}

// kLessonTags is a filter without shapes: a tag must be in it, and its shape then comes from
// kDemoTags or, failing that, from kTags. So checkPoint, roadBloker and finish are refused as
// lessons although kTags knows them.
const TagInfo* lessonInfo(const std::string& tag) {
  if (std::find(kLessonTags.begin(), kLessonTags.end(), tag) == kLessonTags.end()) return nullptr;
  for (const TagInfo& t : kDemoTags)
    if (tag == t.tag) return &t;
  return tagInfo(tag);
}

// A demo car's lane ahead of a lesson: where it sets off by default, and
// how far it keeps from the level's start (where the player's car stands).
constexpr float kDemoLeadIn = 30.f;
// Applies when the demo borrows the level's own route. A demo with a route of its own may start at
// 0 m.
constexpr float kDemoClearOfStart = 10.f;
constexpr float kDemoRunOut = 60.f;
// A demo path rounds corners from this far before a junction's centre.
constexpr float kDemoCornerReach = 6.f;

std::string tagList() {
  std::string out;
  for (const TagInfo& t : kTags) out += (out.empty() ? "" : ", ") + std::string(t.tag);
  return out;
}

// ---------------------------------------------------------------- geometry

glm::vec3 flat(glm::vec2 p) { return {p.x, 0.f, p.y}; }
// For a flat heading of +z this gives +x, and for +x it gives -z. Lateral offsets are measured
// along this vector, so a positive offset is on the right-hand side of travel, and that is where
// the lane lies.
glm::vec3 rightOf(glm::vec3 d) { return {d.z, 0.f, -d.x}; }
// Degrees about the up axis: 0 for +z, 90 for +x. The vector need not have unit length, as atan2
// depends on the ratio alone; walkers and path steps pass plain differences of positions.
float yawOf(glm::vec3 d) { return glm::degrees(std::atan2(d.x, d.z)); }

// One straight leg of a route. s0 is the distance along the route where the leg begins, so
// segs[i].s0 is also the distance of route point i, and s0 + length of the last leg is the length
// of the route.
struct Segment {
  glm::vec3 a, b, dir;
  float s0, length;
};

std::vector<Segment> segmentsOf(const std::vector<glm::vec2>& route) {
  std::vector<Segment> out;
  float s = 0.f;
  for (std::size_t i = 0; i + 1 < route.size(); ++i) {
    const glm::vec3 a = flat(route[i]), b = flat(route[i + 1]);
    const float len = glm::length(b - a);
    // A repeated point would divide by zero, so such a leg gets the direction +z. checkRoute
    // refuses legs shorter than 1 m before the reader measures any zone on them.
    out.push_back({a, b, len > 0.f ? (b - a) / len : glm::vec3(0, 0, 1), s, len});
    s += len;
  }
  return out;
}

// The segment holding `s`; at a point between two, the later one when
// `later`.
const Segment& segmentAt(const std::vector<Segment>& segs, float s, bool later = false) {
  // With legs 0 to 50 and 50 to 80, s = 50 gives the first leg by default and the second when
  // later is set. A distance past the end falls through to the last leg, so the list must not be
  // empty. The result refers into segs and lives no longer than it.
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const float end = segs[i].s0 + segs[i].length;
    if (s < end || (!later && s <= end)) return segs[i];
  }
  return segs.back();
}

// Distances below 0 or past the end are held at the route's ends, so a sign asked for at -5 m
// stands at the start. At a corner the heading, and the lateral offset with it, jumps from one leg
// to the next, which is why lanePath rounds corners by itself.
RoutePose poseOn(const std::vector<Segment>& segs, float s, float lateral) {
  const Segment& g = segmentAt(segs, s);
  const float t = std::clamp(s - g.s0, 0.f, g.length);
  return {g.a + g.dir * t + rightOf(g.dir) * lateral, g.dir};
}

// An axis-aligned rectangle on the ground, where y stands for the world's z. That is enough for
// zones because checkRoute keeps the legs parallel to x or z.
struct Box2 {
  glm::vec2 lo, hi;
  bool overlaps(const Box2& o) const {
    // The millimetre of slack lets two zones share an edge: one ending at 40 m and the next
    // starting at 40 m do not count as overlapping, even with rounding in the sums.
    return lo.x < o.hi.x - 1e-3f && o.lo.x < hi.x - 1e-3f && lo.y < o.hi.y - 1e-3f && o.lo.y < hi.y - 1e-3f;
  }
  // Zero for a point inside. For a box from (0, 0) to (4, 4) and the point (7, 8) the excess is
  // (3, 4), so the distance is 5.
  float distance(glm::vec2 p) const {
    const glm::vec2 d = glm::max(glm::max(lo - p, p - hi), glm::vec2(0.f));
    return glm::length(d);
  }
};

Box2 boxOf(const SchoolProZone& z) {
  const glm::vec2 c{z.centre.x, z.centre.z};
  return {c - z.size * 0.5f, c + z.size * 0.5f};
}

// Projects p onto the line through a and b and holds the projection between the ends, so beyond an
// end the distance is to that end. If a equals b, t stays 0 and the result is the distance to that
// single point.
float pointSegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  return glm::length(p - (a + ab * t));
}

// ---------------------------------------------------------------- reading

struct Reader {
  // Put in front of each message, followed by the JSON path of the faulty value, for example
  // "/levels/2/route/1". The callers build that path as they descend, so a new nested reader has
  // to extend it too.
  std::string file;

  // Throws and never returns, so code after a failed check may assume the check passed. An empty
  // path stands for the document itself and is written as "/".
  [[noreturn]] void fail(const std::string& at, const std::string& what) const {
    throw lw::ContentError(file + ": " + (at.empty() ? std::string("/") : at) + ": " + what);
  }
  // Catches misspelt keys. A missing required key is found by member() instead, so an optional
  // key, such as a demo's route, is listed here and looked up with find().
  void keys(const json& v, const std::string& at, std::initializer_list<const char*> allowed) const {
    if (!v.is_object()) fail(at, "expected an object");
    for (auto it = v.begin(); it != v.end(); ++it)
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
        fail(at + "/" + it.key(), "unknown key");
  }
  // Returns a reference into the parsed document, which has to stay alive while it is used; read()
  // keeps the document until the course is complete.
  const json& member(const json& obj, const std::string& at, const char* key) const {
    auto it = obj.find(key);
    if (it == obj.end()) fail(at + "/" + key, "missing");
    return *it;
  }
  // Both limits are allowed values. The range is checked on the double before it is narrowed, so a
  // huge number is refused instead of turning into an infinite float.
  float number(const json& v, const std::string& at, float lo, float hi) const {
    if (!v.is_number()) fail(at, "expected a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) fail(at, fmt::format("expected a number from {} to {}", lo, hi));
    return static_cast<float>(d);
  }
  std::string text(const json& v, const std::string& at) const {
    if (!v.is_string() || v.get<std::string>().empty()) fail(at, "expected a text");
    return v.get<std::string>();
  }
  glm::vec2 point(const json& v, const std::string& at) const {
    if (!v.is_array() || v.size() != 2) fail(at, "expected a point [x, z]");
    return {number(v[0], at + "/0", -1e4f, 1e4f), number(v[1], at + "/1", -1e4f, 1e4f)};
  }
};

std::string pt(glm::vec2 p) { return fmt::format("({}, {})", p.x, p.y); }

struct Roads {
  // A reference, not a copy: the layout must outlive the reader that holds this.
  const TownLayout& town;

  // One straight road holds both points.
  bool onRoad(glm::vec2 a, glm::vec2 b) const {
    // For each road, a and b may lie on different pieces of its centreline, within 1 cm, and some
    // piece must run parallel to the line from a to b, in either direction. When a equals b there
    // is no direction to compare, so along starts out true; onAnyRoad depends on that.
    for (const TownRoad& r : town.roads) {
      bool hasA = false, hasB = false, along = a == b;
      for (std::size_t i = 0; i + 1 < r.centreline.size(); ++i) {
        const glm::vec2 p{r.centreline[i].x, r.centreline[i].z}, q{r.centreline[i + 1].x, r.centreline[i + 1].z};
        hasA = hasA || pointSegmentDistance(a, p, q) < 0.01f;
        hasB = hasB || pointSegmentDistance(b, p, q) < 0.01f;
        if (a != b && glm::length(q - p) > 0.f)
          along = along || std::abs(glm::dot(glm::normalize(b - a), glm::normalize(q - p))) > 0.999f;
      }
      if (hasA && hasB && along) return true;
    }
    return false;
  }
  bool onAnyRoad(glm::vec2 a) const { return onRoad(a, a); }
  // Within a road's kerbs.
  bool onAsphalt(glm::vec2 a) const {
    // Distance is taken to the pieces of the centreline, so beyond a road's last point the asphalt
    // counts as a half circle of the same half width.
    for (const TownRoad& r : town.roads)
      for (std::size_t i = 0; i + 1 < r.centreline.size(); ++i)
        if (pointSegmentDistance(a, {r.centreline[i].x, r.centreline[i].z}, {r.centreline[i + 1].x, r.centreline[i + 1].z}) <=
            r.width * 0.5f)
          return true;
    return false;
  }
  // Compares ground positions and allows half a metre, so route points in the file need not repeat
  // a junction's coordinates to the last digit.
  bool isJunction(glm::vec2 p) const {
    return std::any_of(town.junctions.begin(), town.junctions.end(),
                       [&](const glm::vec3& j) { return glm::length(glm::vec2(j.x, j.z) - p) < 0.5f; });
  }
  // Takes the first road's width for the whole town, and 4 m when there are no roads. Ctx::hw
  // works it out the same way, so the junction margins checked here match the kerbs the builder
  // uses.
  float halfWidth() const { return town.roads.empty() ? 4.f : town.roads.front().width * 0.5f; }
};

// How the route turns at one of its points.
enum class Turn { Straight, Right, Left, Reverse };

// The point needs a leg on both sides, so it must lie from 1 to segs.size() - 1; zone() checks
// this before calling. Coming in along +z and leaving along +x gives a dot of 0 and a right-hand
// part of 1, hence Right; leaving along -z gives -1, hence Reverse.
Turn turnAt(const std::vector<Segment>& segs, int point) {
  const glm::vec3 in = segs[static_cast<std::size_t>(point) - 1].dir, out = segs[static_cast<std::size_t>(point)].dir;
  const float dot = glm::dot(in, out);
  if (dot > 0.5f) return Turn::Straight;
  if (dot < -0.5f) return Turn::Reverse;
  return glm::dot(out, rightOf(in)) > 0.5f ? Turn::Right : Turn::Left;
}

const char* turnName(Turn t) {
  switch (t) {
    case Turn::Straight: return "goes straight on";
    case Turn::Right: return "turns right";
    case Turn::Left: return "turns left";
    case Turn::Reverse: return "turns back";
  }
  return "";
}

// Reads and checks in the same walk, so later checks can lean on earlier ones: zones assume a
// checked route, and demos assume a finished level. The first problem throws ContentError and no
// partial course comes back.
class CourseReader {
 public:
  CourseReader(const std::string& file, const TownLayout& town) : r_{file}, roads_{town} {}

  SchoolProCourse read(const std::string& text) {
    json doc;
    try {
      doc = json::parse(text);
    } catch (const json::parse_error& e) {
      r_.fail("", std::string("not valid JSON: ") + e.what());
    }
    r_.keys(doc, "", {"spawn", "levels", "hud"});
    SchoolProCourse c;
    const json& spawn = r_.member(doc, "", "spawn");
    r_.keys(spawn, "/spawn", {"at", "heading"});
    c.spawn = r_.point(r_.member(spawn, "/spawn", "at"), "/spawn/at");
    c.spawnYaw = r_.number(r_.member(spawn, "/spawn", "heading"), "/spawn/heading", -360.f, 360.f);
    if (!roads_.onAsphalt(c.spawn)) r_.fail("/spawn/at", pt(c.spawn) + " is not on a road");

    const json& levels = r_.member(doc, "", "levels");
    if (!levels.is_array() || levels.empty() || levels.size() > static_cast<std::size_t>(kMaxLevels))
      r_.fail("/levels", fmt::format("expected a list of 1 to {} levels", kMaxLevels));
    for (std::size_t i = 0; i < levels.size(); ++i)
      c.levels.push_back(level(levels[i], "/levels/" + std::to_string(i)));
    // Compares each level zone with the routes of all the levels, so it has to wait until the
    // whole list has been read.
    checkLevelZones(c);

    const json& hud = r_.member(doc, "", "hud");
    if (!hud.is_object()) r_.fail("/hud", "expected a screen description");
    // Kept as text, because UiLayout::build takes the HUD description in that form. Here it is
    // checked no further than being an object.
    c.hud = hud.dump();
    return c;
  }

 private:
  // The order matters: the route is checked first, then measured, then the zones are placed along
  // it, and the demo comes last because it may borrow the route. Changing it would make zone()
  // work with a length of zero or an unchecked route.
  SchoolProLevel level(const json& v, const std::string& at) {
    r_.keys(v, at, {"name", "teaches", "levelZone", "route", "zones", "demo"});
    SchoolProLevel l;
    l.name = r_.text(r_.member(v, at, "name"), at + "/name");
    l.teaches = r_.text(r_.member(v, at, "teaches"), at + "/teaches");
    if (l.teaches != "all" && (!tagInfo(l.teaches) || l.teaches == "finish"))
      r_.fail(at + "/teaches", "unknown rule " + l.teaches + " (expected all or one of " + tagList() + ")");
    l.levelZone = r_.point(r_.member(v, at, "levelZone"), at + "/levelZone");
    if (!roads_.onAnyRoad(l.levelZone))
      r_.fail(at + "/levelZone", pt(l.levelZone) + " is not on a road's centre line");

    const json& route = r_.member(v, at, "route");
    if (!route.is_array() || route.size() < 2) r_.fail(at + "/route", "expected a list of at least two points");
    for (std::size_t i = 0; i < route.size(); ++i)
      l.route.push_back(r_.point(route[i], at + "/route/" + std::to_string(i)));
    checkRoute(l, at + "/route");
    const auto segs = segmentsOf(l.route);
    // Must be set before the zones are read: zone() uses it as the upper limit for distances and
    // to keep spot zones on the route.
    l.length = segs.back().s0 + segs.back().length;

    const json& zones = r_.member(v, at, "zones");
    if (!zones.is_array() || zones.empty()) r_.fail(at + "/zones", "expected a list of zones");
    for (std::size_t i = 0; i < zones.size(); ++i) {
      const std::string zat = at + "/zones/" + std::to_string(i);
      l.zones.push_back(zone(zones[i], zat, l, segs));
      const SchoolProZone& z = l.zones.back();
      if (i > 0 && z.from < l.zones[i - 1].from)
        r_.fail(zat, "comes before the zone listed ahead of it: zones go in route order");
      if (z.tag == "finish" && i + 1 != zones.size()) r_.fail(zat + "/tag", "the finish must be the last zone");
      // The boxes are compared on the ground, not by distance along the route, so zones at 50 m
      // and 400 m still clash if the route comes back over the same stretch of lane. Testing
      // against the earlier zones covers each pair once.
      for (std::size_t k = 0; k < i; ++k)
        if (boxOf(l.zones[k]).overlaps(boxOf(z)))
          r_.fail(zat, fmt::format("overlaps zone {} ({})", k, l.zones[k].tag));
    }
    if (l.zones.back().tag != "finish") r_.fail(at + "/zones", "the last zone must be the finish");
    // An exam ("all") has a zone of every tag.
    for (const TagInfo& t : kTags) {
      if (l.teaches != "all" && l.teaches != t.tag) continue;
      if (std::none_of(l.zones.begin(), l.zones.end(), [&](const SchoolProZone& z) { return z.tag == t.tag; }))
        r_.fail(at + "/teaches", std::string("the level has no ") + t.tag + " zone");
    }
    // Needs the complete list of zones with their boxes, so it runs after the loop above.
    checkPassing(l, segs, at + "/zones");
    l.demo = demo(r_.member(v, at, "demo"), at + "/demo", l);
    return l;
  }

  // Works out where the demo car starts and stops around its lesson. With a lesson from 62 m to 74
  // m on a long route the car starts at 62 - 30 = 32 m and ends at 74 + 60 = 134 m. The temporary
  // level carries just a route and a length, which is what checkRoute and zone() need from it.
  SchoolProDemo demo(const json& v, const std::string& at, const SchoolProLevel& l) {
    r_.keys(v, at, {"route", "start", "lesson"});
    SchoolProDemo d;
    SchoolProLevel own;
    if (const auto it = v.find("route"); it != v.end()) {
      if (!it->is_array() || it->size() < 2) r_.fail(at + "/route", "expected a list of at least two points");
      for (std::size_t i = 0; i < it->size(); ++i) own.route.push_back(r_.point((*it)[i], at + "/route/" + std::to_string(i)));
      checkRoute(own, at + "/route");
    } else {
      own.route = l.route;
    }
    const auto segs = segmentsOf(own.route);
    own.length = segs.back().s0 + segs.back().length;
    d.route = own.route;
    d.length = own.length;
    d.lesson = zone(r_.member(v, at, "lesson"), at + "/lesson", own, segs, true);
    // On the level's own route a lesson starting at 25 m would give a start of -5 m, which this
    // lifts to 10 m. A start given in the file replaces the default but has to respect the same
    // lower limit.
    const float earliest = v.contains("route") ? 0.f : kDemoClearOfStart;
    d.start = std::max(earliest, d.lesson.from - kDemoLeadIn);
    if (const auto it = v.find("start"); it != v.end()) d.start = r_.number(*it, at + "/start", earliest, own.length);
    // The run-out is cut at the end of the route. The check below then makes sure that at least 8
    // m are left after the lesson.
    d.end = std::min(own.length, d.lesson.to + kDemoRunOut);
    if (d.start > d.lesson.from - 4.f) r_.fail(at + "/start", "the demo car must start before its lesson");
    if (d.end < d.lesson.to + 8.f) r_.fail(at + "/lesson", "the demo car must pass right through its lesson");
    // Corners need room to round off.
    for (std::size_t i = 1; i < segs.size(); ++i)
      if (std::abs(segs[i].s0 - d.start) < kDemoCornerReach + 2.f)
        r_.fail(at + "/start", fmt::format("starts too close to the junction at {}", pt(own.route[i])));
    return d;
  }

  // The first and last points may lie anywhere along a road; the points between them must be
  // junctions. Each leg is compared with the one point before it, so messages name the later point
  // of the pair.
  void checkRoute(const SchoolProLevel& l, const std::string& at) const {
    for (std::size_t i = 0; i + 1 < l.route.size(); ++i) {
      const glm::vec2 a = l.route[i], b = l.route[i + 1];
      const std::string where = at + "/" + std::to_string(i + 1);
      if (i > 0 && !roads_.isJunction(a))
        r_.fail(at + "/" + std::to_string(i), pt(a) + " is not a junction: routes turn only at junctions");
      if (glm::length(b - a) < 1.f) r_.fail(where, "repeats the point before it");
      // Legs must run along x or z. Zone sizes are stored as plain x and z extents, and Box2 has
      // no rotation, so a slanting leg would give boxes that do not cover the lane.
      if (std::abs(a.x - b.x) > 1e-3f && std::abs(a.y - b.y) > 1e-3f)
        r_.fail(where, "does not follow the road from " + pt(a) + ": go along x or z");
      if (!roads_.onRoad(a, b)) r_.fail(where, "the way from " + pt(a) + " to " + pt(b) + " is not along one road");
    }
  }

  // The straight run of segments holding [from, to], or fails.
  void checkStraight(const std::vector<Segment>& segs, float from, float to, const std::string& at) const {
    // The start looks up the later leg and the end the earlier one, so a zone may begin or end
    // exactly on a corner. With a corner at 50 m, both 40 to 50 and 50 to 60 pass while 45 to 55
    // fails. The pointer loop works because both references lie in the same vector. Points passed
    // straight on do not count as corners.
    const Segment& a = segmentAt(segs, from, true);
    const Segment& b = segmentAt(segs, to);
    for (const Segment* g = &a; g <= &b; ++g)
      if (glm::dot(g->dir, a.dir) < 0.99f) r_.fail(at, fmt::format("runs round a corner between {} and {} m", from, to));
  }

  // Crossing roads met between two distances.
  void checkClearOfJunctions(const std::vector<Segment>& segs, float from, float to, const std::string& at) const {
    // On an 8 m wide road this is 4 + 1 = 5 m. A crossing road 100 m along the route then rules
    // out the stretch from 95 m to 105 m for spot zones, while zones ending at 95 m or starting at
    // 105 m pass.
    const float reach = roads_.halfWidth() + kJunctionMargin;
    for (const glm::vec3& j : roads_.town.junctions)
      for (const Segment& g : segs) {
        const glm::vec3 rel = j - g.a;
        const float along = glm::dot(rel, g.dir);
        // Keeps junctions on this leg: no more than half a metre off its line and no more than
        // that beyond its ends. All legs are tried, because a route may cross the same junction
        // several times at different distances.
        if (glm::length(rel - g.dir * along) > 0.5f || along < -0.5f || along > g.length + 0.5f) continue;
        const float s = g.s0 + along;
        if (s + reach > from && s - reach < to)
          r_.fail(at, fmt::format("reaches into the junction at ({}, {})", j.x, j.z));
      }
  }

  // Fills in the zone for a tag: from, to and at along the route, and centre, heading and size on
  // the ground. With lesson set, the tag comes from the lesson list and the distances count along
  // the demo's route, which the caller passes in as l and segs.
  SchoolProZone zone(const json& v, const std::string& at, const SchoolProLevel& l, const std::vector<Segment>& segs,
                     bool lesson = false) {
    if (!v.is_object()) r_.fail(at, "expected an object");
    const std::string tag = r_.text(r_.member(v, at, "tag"), at + "/tag");
    const TagInfo* info = lesson ? lessonInfo(tag) : tagInfo(tag);
    if (!info && lesson) {
      std::string known;
      for (const char* t : kLessonTags) known += (known.empty() ? "" : ", ") + std::string(t);
      r_.fail(at + "/tag", "unknown lesson " + tag + " (expected one of " + known + ")");
    }
    if (!info) r_.fail(at + "/tag", "unknown tag " + tag + " (expected one of " + tagList() + ")");
    SchoolProZone z;
    z.tag = tag;
    const float lane = roads_.town.laneOffset;
    // Places a box over one straight stretch, centred on the lane or, for zones that span the
    // road, on the centre line. It also checks that the stretch has no corner, so the pose at its
    // middle holds for the whole box.
    auto laneBox = [&](float from, float to, bool road) {
      checkStraight(segs, from, to, at);
      const RoutePose p = poseOn(segs, (from + to) * 0.5f, road ? 0.f : lane);
      const float across = road ? kRoadZone : kLaneZone;
      z.from = from;
      z.to = to;
      z.centre = p.position;
      z.heading = p.heading;
      // The size is in world x and z: a 12 m stretch along x in the lane is 12 by 4, and the same
      // stretch along z is 4 by 12.
      z.size = std::abs(p.heading.x) > 0.5f ? glm::vec2(to - from, across) : glm::vec2(across, to - from);
    };
    auto distance = [&](const char* key) {
      return r_.number(r_.member(v, at, key), at + "/" + key, 0.f, l.length);
    };

    switch (info->kind) {
      case Kind::Turn:
      case Kind::Approach: {
        r_.keys(v, at, {"tag", "junction"});
        const json& j = r_.member(v, at, "junction");
        // A turn needs a leg before and after the point, so neither the first nor the last point
        // qualifies. The integer test has to stand before the conversions, which would accept a
        // fraction and cut it off.
        if (!j.is_number_integer() || j.get<long long>() < 1 || j.get<long long>() + 1 >= static_cast<long long>(l.route.size()))
          r_.fail(at + "/junction", fmt::format("expected a route point from 1 to {}", l.route.size() - 2));
        z.junction = j.get<int>();
        const Turn turn = turnAt(segs, z.junction);
        const float sj = segs[static_cast<std::size_t>(z.junction)].s0;
        const glm::vec2 jp = l.route[static_cast<std::size_t>(z.junction)];
        if (info->kind == Kind::Turn) {
          if (tag == "noUturn") {
            // The no-U-turn lesson has no turn to match: any way through the junction will do
            // except turning back.
            if (turn == Turn::Reverse) r_.fail(at + "/junction", "the route turns back at " + pt(jp));
          } else {
            const Turn wanted = tag == "rightTurn" ? Turn::Right : tag == "leftTurn" ? Turn::Left : Turn::Reverse;
            if (turn != wanted)
              r_.fail(at + "/junction", fmt::format("the route {} at {}, so it is no {}", turnName(turn), pt(jp), tag));
          }
          // A junction at 100 m gives a zone from 94 m to 106 m and a 12 m square centred on the
          // junction. laneBox is not used, because its straightness check would refuse a zone with
          // a corner in it.
          z.from = sj - kJunctionZone * 0.5f;
          z.to = sj + kJunctionZone * 0.5f;
          z.at = sj;
          z.centre = flat(jp);
          // The direction of arrival, not of departure, so scenery for the turn is set up for a
          // driver who is still approaching.
          z.heading = segs[static_cast<std::size_t>(z.junction) - 1].dir;
          z.size = glm::vec2(kJunctionZone);
        } else {
          if (turn == Turn::Reverse) r_.fail(at + "/junction", "the route turns back at " + pt(jp));
          // The whole approach has to fit on the leg leading into the junction. Going straight on
          // or turning are both allowed here; just turning back is refused.
          const float from = sj - kApproachFrom, to = sj - kStopLine;
          if (from < segs[static_cast<std::size_t>(z.junction) - 1].s0)
            r_.fail(at + "/junction", fmt::format("the approach to {} is shorter than {} m", pt(jp), kApproachFrom));
          laneBox(from, to, false);
          z.at = to;
        }
        break;
      }
      case Kind::Stretch: {
        r_.keys(v, at, {"tag", "from", "to"});
        const float from = distance("from"), to = distance("to");
        // Crossing junctions inside the stretch are allowed, as laneBox refuses corners alone.
        if (to - from < 20.f) r_.fail(at + "/to", "a speed-limit stretch is at least 20 m long");
        laneBox(from, to, false);
        z.at = from;
        break;
      }
      case Kind::Spot: {
        r_.keys(v, at, {"tag", "at"});
        const float s = distance("at");
        // Checked before the box is placed, because poseOn holds distances at the route's ends and
        // would otherwise put the middle of an overhanging zone in the wrong place without any
        // error.
        if (s - info->extent.back < 0.f || s + info->extent.ahead > l.length)
          r_.fail(at + "/at", "the zone reaches past the end of the route");
        laneBox(s - info->extent.back, s + info->extent.ahead, info->road);
        // Uses the from and to that laneBox has just stored, so it has to follow that call.
        checkClearOfJunctions(segs, z.from, z.to, at + "/at");
        z.at = s;
        break;
      }
    }
    return z;
  }

  // A route must not run through a zone before it reaches it.
  void checkPassing(const SchoolProLevel& l, const std::vector<Segment>& segs, const std::string& at) const {
    // Boxes stand in the town for the whole level, so a route that crosses its own path could
    // enter a late zone early. Each zone is tested against the car's line from the start.
    const float lane = roads_.town.laneOffset;
    for (std::size_t i = 0; i < l.zones.size(); ++i) {
      const SchoolProZone& z = l.zones[i];
      const Box2 box = boxOf(z);
      // Sampled every metre and stopped 4 m short of the zone. There a car on the normal straight
      // approach is still 4 m from the box, well over the 1.2 m clearance, so the proper way in
      // does not raise an error.
      for (float s = 0.f; s < z.from - 4.f; s += 1.f) {
        const glm::vec3 p = poseOn(segs, s, lane).position;
        if (box.distance({p.x, p.z}) < kPassClearance)
          r_.fail(at + "/" + std::to_string(i), fmt::format("the route runs through this zone {} m along, before it gets there", s));
      }
    }
  }

  void checkLevelZones(const SchoolProCourse& c) const {
    const float lane = roads_.town.laneOffset;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      const std::string at = "/levels/" + std::to_string(i) + "/levelZone";
      const glm::vec2 p = c.levels[i].levelZone;
      // The cars start in the town at this point, and a pad there would have its trigger around or
      // right beside a car from the outset.
      if (glm::length(p - c.spawn) < kLevelZoneSpacing) r_.fail(at, "stands where the car starts in the town");
      for (std::size_t k = 0; k < i; ++k)
        if (glm::length(p - c.levels[k].levelZone) < kLevelZoneSpacing)
          r_.fail(at, fmt::format("is too close to the zone of level {}", k));
      // Each level zone is tested against the routes of every level, its own included, since all
      // the pads stand in the same town as the routes. The lane is sampled each metre, much finer
      // than the 16 m clearance.
      for (std::size_t k = 0; k < c.levels.size(); ++k) {
        const auto segs = segmentsOf(c.levels[k].route);
        for (float s = 0.f; s <= c.levels[k].length; s += 1.f) {
          const glm::vec3 q = poseOn(segs, s, lane).position;
          if (glm::length(glm::vec2(q.x, q.z) - p) < kLevelZoneClear)
            r_.fail(at, fmt::format("is on the route of level {}, {} m along: keep level zones away from routes", k, s));
        }
      }
    }
  }

  Reader r_;
  Roads roads_;
};

}  // namespace

// The file name is used for messages alone, so text from elsewhere can be checked with any name.
// Throws lw::ContentError on the first problem.
SchoolProCourse parseSchoolPro(const std::string& text, const std::string& fileName, const TownLayout& town) {
  return CourseReader(fileName, town).read(text);
}

// An unreadable file raises the same exception type as bad content, so callers have one kind of
// failure to handle.
SchoolProCourse loadSchoolPro(const std::filesystem::path& file, const TownLayout& town) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw lw::ContentError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parseSchoolPro(ss.str(), file.string(), town);
}

// Rebuilds the segment list on each call, which suits occasional use. LevelBuilder keeps its own
// list and calls poseOn directly because it asks for many poses.
RoutePose routePose(const SchoolProLevel& level, float s, float lateral) {
  return poseOn(segmentsOf(level.route), s, lateral);
}

// Distance 0 in the right-hand lane, facing along the first leg.
RoutePose levelStart(const SchoolProLevel& level, float laneOffset) { return routePose(level, 0.f, laneOffset); }

namespace {

// ---------------------------------------------------------------- meshes

const glm::vec3 kWhite{0.96f, 0.96f, 0.94f};
const glm::vec3 kBlack{0.08f, 0.08f, 0.09f};
const glm::vec3 kSignRed{0.82f, 0.1f, 0.12f};
const glm::vec3 kSignBlue{0.1f, 0.33f, 0.75f};
const glm::vec3 kSignYellow{0.98f, 0.8f, 0.1f};
const glm::vec3 kPostGrey{0.55f, 0.57f, 0.6f};
const glm::vec3 kBackGrey{0.62f, 0.63f, 0.66f};
const glm::vec3 kGreen{0.16f, 0.72f, 0.3f};
const glm::vec3 kGold{0.95f, 0.72f, 0.16f};
const glm::vec3 kGuide{0.15f, 0.75f, 1.f};

// Unit shapes that boxPart, cylPart and the lamp code scale to size, so dimensions in the code
// below read directly as metres.
struct Units {
  MeshData box = lw::mesh::box(glm::vec3(1.f));
  MeshData cyl = lw::mesh::cylinder(1.f, 1.f, 16);
  MeshData sphere = lw::mesh::sphere(1.f, 12, 8);
};
// Built on first use and shared afterwards; append works from these meshes with a transform, so
// nothing here may be changed by a caller.
const Units& units() {
  static const Units u;
  return u;
}

// Turns first and then moves, so the frame's +z ends up looking along yawDeg and its +x to the
// right of that. Sizes given inside such a frame are therefore across, up and along.
glm::mat4 placed(glm::vec3 pos, float yawDeg = 0.f) {
  return glm::rotate(glm::translate(glm::mat4(1.f), pos), glm::radians(yawDeg), kUp);
}

void boxPart(MeshData& m, const glm::mat4& frame, glm::vec3 centre, glm::vec3 size, glm::vec3 colour) {
  lw::mesh::append(m, units().box, glm::scale(glm::translate(frame, centre), size), colour);
}

// Takes the foot of the cylinder, not its middle, so posts can be given by the spot where they
// stand: half the height is added before scaling.
void cylPart(MeshData& m, const glm::mat4& frame, glm::vec3 base, float diameter, float height, glm::vec3 colour) {
  lw::mesh::append(m, units().cyl, glm::scale(glm::translate(frame, base + glm::vec3(0, height * 0.5f, 0)),
                                              {diameter, height, diameter}),
                   colour);
}

// Accepts the corners in either order and swaps two of them when their winding disagrees with the
// normal. That lets mirrored shapes, such as left and right arrows, use the same calls. The
// vertices are not shared, so each triangle keeps its own flat normal and colour.
void addTri(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 n, glm::vec3 colour) {
  if (glm::dot(glm::cross(b - a, c - a), n) < 0.f) std::swap(b, c);
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (const glm::vec3& p : {a, b, c}) m.vertices.push_back({p, n, colour});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// Flat drawing on a sign face: face space has x right and y up as a viewer
// in front of it sees them, and the face looks along the frame's +z; each
// shape lies a little in front of the one before.
class Face {
 public:
  Face(MeshData& m, glm::mat4 frame) : m_(m), frame_(frame), normal_(glm::normalize(glm::vec3(frame * glm::vec4(0, 0, 1, 0)))) {}

  // A fan of n triangles round c, with r measured to the corners and not to the edges. Eight sides
  // turned by 22.5 degrees give an octagon with a level top, and four sides turned by 45 degrees
  // give an upright square whose side is about 1.41 times r.
  void poly(glm::vec2 c, float r, int n, float rotDeg, glm::vec3 col) {
    const glm::vec3 mid = at(c);
    for (int i = 0; i < n; ++i) {
      const float a0 = glm::radians(rotDeg) + 2.f * kPi * static_cast<float>(i) / static_cast<float>(n);
      const float a1 = glm::radians(rotDeg) + 2.f * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
      addTri(m_, mid, at(c + r * glm::vec2(std::cos(a0), std::sin(a0))), at(c + r * glm::vec2(std::cos(a1), std::sin(a1))),
             normal_, col);
    }
    z_ += kLayer;
  }
  void disc(glm::vec2 c, float r, glm::vec3 col) { poly(c, r, 28, 0.f, col); }
  // Positive angles turn the rectangle anticlockwise as the viewer sees it, about its own centre.
  void rect(glm::vec2 c, glm::vec2 size, glm::vec3 col, float angleDeg = 0.f) {
    const float a = glm::radians(angleDeg);
    const glm::vec2 u = glm::vec2(std::cos(a), std::sin(a)) * size.x * 0.5f;
    const glm::vec2 v = glm::vec2(-std::sin(a), std::cos(a)) * size.y * 0.5f;
    lw::mesh::appendQuad(m_, at(c - u - v), at(c + u - v), at(c + u + v), at(c - u + v), normal_, col);
    z_ += kLayer;
  }
  void tri(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec3 col) {
    addTri(m_, at(a), at(b), at(c), normal_, col);
    z_ += kLayer;
  }
  // Seven-segment lettering: digits and S, T, O, P, E, L, C, K.
  void text(const std::string& s, glm::vec2 centre, float h, glm::vec3 col) {
    // The line is centred: for height 1 each letter is 0.56 wide with gaps of about 0.12, so two
    // letters take about 1.24. The letters share one layer, as they do not overlap. A character
    // without a glyph leaves its space empty.
    const float w = 0.56f * h, gap = 0.22f * w;
    const float total = static_cast<float>(s.size()) * w + static_cast<float>(s.size() - 1) * gap;
    float x = centre.x - total * 0.5f + w * 0.5f;
    for (char ch : s) {
      glyph(ch, {x, centre.y}, w, h, col);
      x += w + gap;
    }
    z_ += kLayer;
  }

 private:
  // Step towards the viewer after each shape. Without it, shapes would lie in one plane and
  // flicker into each other. It makes the order of calls the painting order: backgrounds and
  // borders first, details last.
  static constexpr float kLayer = 0.004f;
  // Seen from in front, along -z, the face's +x is on the viewer's right:
  // local -x.
  glm::vec3 at(glm::vec2 p) const { return glm::vec3(frame_ * glm::vec4(-p.x, p.y, z_, 1.f)); }

  void glyph(char ch, glm::vec2 c, float w, float h, glm::vec3 col) {
    const float t = 0.16f * h;
    auto seg = [&](glm::vec2 off, glm::vec2 size) {
      const glm::vec2 p = c + off;
      lw::mesh::appendQuad(m_, at(p - size * 0.5f), at(p + glm::vec2(size.x, -size.y) * 0.5f), at(p + size * 0.5f),
                           at(p + glm::vec2(-size.x, size.y) * 0.5f), normal_, col);
    };
    // Segments are a top, b and c the right side from top to bottom, d bottom, e and f the left
    // side from bottom to top, and g the middle. So '7' is a, b and c, and 'L' is d, e and f.
    const std::map<char, const char*> segs = {
        {'0', "abcdef"}, {'1', "bc"},    {'2', "abdeg"}, {'3', "abcdg"},  {'4', "bcfg"}, {'5', "acdfg"},
        {'6', "acdefg"}, {'7', "abc"},   {'8', "abcdefg"}, {'9', "abcdfg"}, {'S', "acdfg"}, {'O', "abcdef"},
        {'P', "abefg"},  {'E', "adefg"}, {'A', "abcefg"}, {'L', "def"},   {'C', "adef"},   {'K', "efgbc"}};
    // Seven segments have no centre stroke, so T is drawn from its own bar and stem. The stem
    // stops below the bar, which leaves the two quads touching instead of overlapping.
    if (ch == 'T') {
      seg({0.f, h * 0.5f - t * 0.5f}, {w, t});
      seg({0.f, -t * 0.5f}, {t, h - t});
      return;
    }
    auto it = segs.find(ch);
    if (it == segs.end()) return;
    for (const char* p = it->second; *p; ++p) switch (*p) {
        case 'a': seg({0.f, h * 0.5f - t * 0.5f}, {w, t}); break;
        case 'd': seg({0.f, -h * 0.5f + t * 0.5f}, {w, t}); break;
        case 'g': seg({0.f, 0.f}, {w, t}); break;
        case 'f': seg({-w * 0.5f + t * 0.5f, h * 0.25f}, {t, h * 0.5f}); break;
        case 'b': seg({w * 0.5f - t * 0.5f, h * 0.25f}, {t, h * 0.5f}); break;
        case 'e': seg({-w * 0.5f + t * 0.5f, -h * 0.25f}, {t, h * 0.5f}); break;
        case 'c': seg({w * 0.5f - t * 0.5f, -h * 0.25f}, {t, h * 0.5f}); break;
        default: break;
      }
  }

  // The mesh is drawn into directly and held by reference, so it must outlive the Face. A second
  // Face on the same mesh, as used for the backs of signs, starts again at its own first layer.
  MeshData& m_;
  glm::mat4 frame_;
  glm::vec3 normal_;
  float z_ = 0.02f;
};

enum class Sign { Stop, Speed50, EndLimit, TurnRight, TurnLeft, UTurn, NoUTurn, Zebra, SpeedBump, School, Lights, Checkpoint };

// Up, over and down: the arrow of the U-turn signs.
void uTurnArrow(Face& f, float d, glm::vec3 col) {
  // The right leg goes up, the bar leads across and the left leg comes down into the arrowhead, so
  // the arrow turns to the viewer's left, the same side as the arrows turn() paints for a U-turn.
  f.rect({0.14f * d, -0.06f * d}, {0.12f * d, 0.46f * d}, col);
  f.rect({0.f, 0.17f * d}, {0.4f * d, 0.12f * d}, col);
  f.rect({-0.14f * d, 0.06f * d}, {0.12f * d, 0.22f * d}, col);
  f.tri({-0.29f * d, -0.04f * d}, {0.01f * d, -0.04f * d}, {-0.14f * d, -0.3f * d}, col);
}

// The face of a sign of width d, drawn round face space's origin.
void signFace(Face& f, Sign sign, float d) {
  // Borders come from painting a larger shape first and a smaller one over it: a red disc of
  // radius 0.5 d under a white one of 0.39 d leaves a red ring 0.11 d wide. Changing the order of
  // the calls would hide the lower shape.
  switch (sign) {
    case Sign::Stop:
      f.poly({0, 0}, d * 0.54f, 8, 22.5f, kWhite);
      f.poly({0, 0}, d * 0.5f, 8, 22.5f, kSignRed);
      f.text("STOP", {0, 0}, d * 0.26f, kWhite);
      break;
    case Sign::Speed50:
      f.disc({0, 0}, d * 0.5f, kSignRed);
      f.disc({0, 0}, d * 0.39f, kWhite);
      f.text("50", {0, 0}, d * 0.36f, kBlack);
      break;
    case Sign::EndLimit:
      f.disc({0, 0}, d * 0.5f, kBlack);
      f.disc({0, 0}, d * 0.47f, kWhite);
      for (int i = -2; i <= 2; ++i)
        f.rect(glm::vec2(1.f, 1.f) * (static_cast<float>(i) * 0.06f * d), {d * 0.9f, d * 0.035f}, kBlack, 45.f);
      break;
    case Sign::TurnRight:
    case Sign::TurnLeft: {
      // Mirrors the horizontal positions, so one drawing serves both directions. The triangle may
      // come out with reversed winding, which addTri puts right.
      const float s = sign == Sign::TurnRight ? 1.f : -1.f;
      f.disc({0, 0}, d * 0.5f, kWhite);
      f.disc({0, 0}, d * 0.47f, kSignBlue);
      f.rect({-0.1f * d * s, -0.1f * d}, {0.13f * d, 0.44f * d}, kWhite);
      f.rect({0.02f * d * s, 0.08f * d}, {0.37f * d, 0.13f * d}, kWhite);
      f.tri({0.18f * d * s, 0.24f * d}, {0.18f * d * s, -0.08f * d}, {0.36f * d * s, 0.08f * d}, kWhite);
      break;
    }
    case Sign::UTurn:
      f.disc({0, 0}, d * 0.5f, kWhite);
      f.disc({0, 0}, d * 0.47f, kSignBlue);
      uTurnArrow(f, d, kWhite);
      break;
    case Sign::NoUTurn:
      f.disc({0, 0}, d * 0.5f, kSignRed);
      f.disc({0, 0}, d * 0.4f, kWhite);
      uTurnArrow(f, d * 0.86f, kBlack);
      f.rect({0, 0}, {0.84f * d, 0.08f * d}, kSignRed, -45.f);
      break;
    case Sign::Zebra:
      f.rect({0, 0}, {d, d}, kWhite);
      f.rect({0, 0}, {d * 0.92f, d * 0.92f}, kSignBlue);
      f.tri({0.f, 0.38f * d}, {-0.38f * d, -0.3f * d}, {0.38f * d, -0.3f * d}, kWhite);
      for (int i = 0; i < 4; ++i)
        f.rect({(-0.21f + 0.14f * static_cast<float>(i)) * d, -0.22f * d}, {0.08f * d, 0.08f * d}, kBlack);
      f.disc({0.02f * d, 0.16f * d}, 0.045f * d, kBlack);
      f.rect({0.f, 0.03f * d}, {0.06f * d, 0.17f * d}, kBlack, -12.f);
      f.rect({-0.05f * d, -0.1f * d}, {0.05f * d, 0.14f * d}, kBlack, 25.f);
      f.rect({0.05f * d, -0.1f * d}, {0.05f * d, 0.14f * d}, kBlack, -25.f);
      break;
    case Sign::SpeedBump:
    case Sign::Lights:
      f.tri({0.f, 0.5f * d}, {-0.55f * d, -0.42f * d}, {0.55f * d, -0.42f * d}, kSignRed);
      f.tri({0.f, 0.34f * d}, {-0.42f * d, -0.34f * d}, {0.42f * d, -0.34f * d}, kWhite);
      if (sign == Sign::SpeedBump) {
        f.rect({0.f, -0.26f * d}, {0.56f * d, 0.05f * d}, kBlack);
        f.poly({0.f, -0.24f * d}, 0.12f * d, 16, 0.f, kBlack);
      } else {
        f.rect({0.f, -0.04f * d}, {0.14f * d, 0.4f * d}, kBlack);
        f.disc({0.f, 0.1f * d}, 0.045f * d, kSignRed);
        f.disc({0.f, -0.04f * d}, 0.045f * d, kSignYellow);
        f.disc({0.f, -0.18f * d}, 0.045f * d, kGreen);
      }
      break;
    case Sign::School:
      f.rect({0, 0}, {d, d}, kBlack);
      f.rect({0, 0}, {d * 0.9f, d * 0.9f}, kSignYellow);
      f.rect({0.f, 0.02f * d}, {0.62f * d, 0.3f * d}, kBlack);
      for (int i = 0; i < 4; ++i)
        f.rect({(-0.21f + 0.12f * static_cast<float>(i)) * d, 0.07f * d}, {0.08f * d, 0.1f * d}, kSignYellow);
      f.disc({-0.18f * d, -0.14f * d}, 0.06f * d, kBlack);
      f.disc({0.18f * d, -0.14f * d}, 0.06f * d, kBlack);
      break;
    case Sign::Checkpoint:
      f.disc({0, 0}, d * 0.5f, kWhite);
      f.disc({0, 0}, d * 0.46f, kGreen);
      f.text("CP", {0, 0}, d * 0.34f, kWhite);
      break;
  }
}

// A sign on a post standing at `base`, its face looking along `facing`.
void signPost(MeshData& m, glm::vec3 base, glm::vec3 facing, Sign sign, float size = 0.9f, float height = 2.4f) {
  cylPart(m, glm::mat4(1.f), base, 0.09f, height + size * 0.3f, kPostGrey);
  // Moves the plate 6 cm forward so that the front clears the 9 cm post. Callers pass the reverse
  // of the driving direction as facing, which turns the sign towards approaching drivers.
  const glm::mat4 frame = placed(base + glm::vec3(0, height, 0), yawOf(facing)) *
                          glm::translate(glm::mat4(1.f), glm::vec3(0, 0, 0.06f));
  // A plain back so the sign reads as one plate from behind.
  Face back(m, glm::rotate(frame, kPi, kUp));
  back.poly({0, 0}, size * 0.56f, sign == Sign::Zebra || sign == Sign::School ? 4 : 24,
            sign == Sign::Zebra || sign == Sign::School ? 45.f : 0.f, kBackGrey);
  Face face(m, frame);
  signFace(face, sign, size);
}

// Lettering painted on the road, read by drivers going along `dir`.
Face word(MeshData& m, glm::vec3 at, glm::vec3 dir) {
  // Yaws the face against the driving direction and then tips it onto its back, so its front looks
  // up and the top of the letters points along dir. An approaching driver therefore sees the foot
  // of each letter first, as on a real road. The returned Face still draws into m.
  return Face(m, glm::rotate(glm::rotate(glm::translate(glm::mat4(1.f), at + kUp * 0.02f), glm::radians(yawOf(-dir)), kUp),
                             -kPi * 0.5f, glm::vec3(1, 0, 0)));
}

// A flat rectangle with its length along the given direction, raised a little above the road so
// that the two surfaces do not flicker. Markings drawn over one another need different lifts.
void groundQuad(MeshData& m, glm::vec3 centre, glm::vec3 along, float length, float width, glm::vec3 colour,
                float lift = 0.025f) {
  const glm::vec3 a = along * (length * 0.5f), b = rightOf(along) * (width * 0.5f), c = centre + kUp * lift;
  lw::mesh::appendQuad(m, c - a - b, c + a - b, c + a + b, c - a + b, kUp, colour);
}

// A painted arrow on the road, pointing along `dir`, turning `turn` (1 right,
// -1 left, 0 straight).
void roadArrow(MeshData& m, glm::vec3 at, glm::vec3 dir, int turn, glm::vec3 colour = kWhite) {
  const glm::vec3 r = rightOf(dir);
  const float lift = 0.026f;
  // The shaft covers the 2.4 m before the given point. A turning arrow then gets a side bar and a
  // head whose tip is 1.5 m to the side; a straight one has its tip 1.2 m ahead.
  groundQuad(m, at - dir * 1.2f, dir, 2.4f, 0.3f, colour, lift);
  if (turn == 0) {
    addTri(m, at + dir * 1.2f + kUp * lift, at - r * 0.6f + kUp * lift, at + r * 0.6f + kUp * lift, kUp, colour);
    return;
  }
  // Multiplying by -1 mirrors the bar and the head to the left, so both turns use the same
  // measures.
  const glm::vec3 side = r * static_cast<float>(turn);
  groundQuad(m, at + side * 0.45f, side, 0.9f, 0.3f, colour, lift);
  const glm::vec3 tip = at + side * 1.5f + kUp * lift;
  addTri(m, tip, at + side * 0.85f + dir * 0.55f + kUp * lift, at + side * 0.85f - dir * 0.55f + kUp * lift, kUp, colour);
}

// The vertices are taken as they stand, in the object's own space, and the object is returned so
// that the caller can place it afterwards. For vertices already in town coordinates use worldMesh.
lw::GameObject& meshObject(lw::Scene& s, const std::string& name, lw::GameObject* parent, MeshData mesh, bool isStatic,
                           glm::vec3 emissive = glm::vec3(0.f), bool shadows = true) {
  auto& o = s.create(name, parent);
  mesh.revision = 1;
  lw::addMesh(o, std::move(mesh), isStatic, shadows).material.emissive = emissive;
  return o;
}

// A child whose mesh is drawn in world coordinates whatever its parent's
// place (the parent is only moved, never turned).
lw::GameObject& worldMesh(lw::Scene& s, const std::string& name, lw::GameObject& parent, MeshData mesh, bool isStatic = true,
                          glm::vec3 emissive = glm::vec3(0.f), bool shadows = true) {
  auto& o = meshObject(s, name, &parent, std::move(mesh), isStatic, emissive, shadows);
  // Zone volumes stand at their zone's centre, so a child would carry that offset. Setting the
  // world position back to zero lets scenery code use route positions directly.
  o.setPosition(glm::vec3(0.f));
  return o;
}

// Built facing +z with its origin on the road under its middle: the wheels are 1 m across with
// their axles at 0.5 m. It is about 10 m long, so the front is 5 m ahead of the origin, which
// matters wherever the bus is parked.
MeshData busMesh() {
  MeshData m;
  const glm::mat4 I(1.f);
  boxPart(m, I, {0.f, 1.55f, 0.f}, {2.5f, 2.3f, 10.f}, kSignYellow);
  boxPart(m, I, {0.f, 0.42f, 0.f}, {2.52f, 0.3f, 10.02f}, kBlack);
  boxPart(m, I, {0.f, 2.05f, 0.f}, {2.54f, 0.7f, 8.6f}, {0.16f, 0.22f, 0.32f});
  boxPart(m, I, {0.f, 1.9f, 5.0f}, {2.3f, 1.0f, 0.04f}, {0.16f, 0.22f, 0.32f});
  boxPart(m, I, {0.f, 1.25f, 5.02f}, {1.6f, 0.3f, 0.02f}, kBlack);
  for (float z : {-3.3f, 3.3f})
    for (float x : {-1.2f, 1.2f}) {
      // Lays the upright unit cylinder on its side so that its axis runs across the bus; the 0.35
      // in the scale below is then the tyre's width.
      const glm::mat4 w = glm::rotate(glm::translate(I, {x, 0.5f, z}), kPi * 0.5f, glm::vec3(0, 0, 1));
      lw::mesh::append(m, units().cyl, glm::scale(w, {1.f, 0.35f, 1.f}), kBlack);
    }
  // The stop arm on the driver's side, and red lamps front and back.
  boxPart(m, I, {-1.45f, 1.6f, 3.6f}, {0.4f, 0.4f, 0.05f}, kSignRed);
  for (float z : {-5.02f, 5.02f})
    for (float x : {-0.9f, 0.9f}) boxPart(m, I, {x, 2.55f, z}, {0.3f, 0.2f, 0.04f}, {1.f, 0.2f, 0.1f});
  return m;
}

// A padlock, a tick mark or a level board for the level zones.
MeshData padlockMesh() {
  MeshData m;
  const glm::mat4 I(1.f);
  boxPart(m, I, {0.f, 0.f, 0.f}, {1.3f, 1.05f, 0.5f}, kGold);
  boxPart(m, I, {0.f, 0.f, 0.26f}, {0.18f, 0.35f, 0.02f}, kBlack);
  boxPart(m, I, {-0.42f, 0.8f, 0.f}, {0.18f, 0.6f, 0.18f}, kPostGrey);
  boxPart(m, I, {0.42f, 0.8f, 0.f}, {0.18f, 0.6f, 0.18f}, kPostGrey);
  boxPart(m, I, {0.f, 1.1f, 0.f}, {1.02f, 0.18f, 0.18f}, kPostGrey);
  return m;
}

MeshData tickMesh() {
  MeshData m;
  Face f(m, glm::mat4(1.f));
  f.disc({0, 0}, 0.8f, kWhite);
  f.disc({0, 0}, 0.72f, kGreen);
  f.rect({-0.2f, -0.08f}, {0.42f, 0.18f}, kWhite, -45.f);
  f.rect({0.16f, 0.06f}, {0.8f, 0.18f}, kWhite, 52.f);
  Face back(m, glm::rotate(glm::mat4(1.f), kPi, kUp));
  back.disc({0, 0}, 0.8f, kGreen);
  return m;
}

// Index 0 is red, 1 yellow and 2 green, in the order of the names and of the lamps from top to
// bottom in lights().
glm::vec3 lampColour(int k) { return k == 0 ? glm::vec3(1.f, 0.12f, 0.08f) : k == 1 ? glm::vec3(1.f, 0.72f, 0.05f) : glm::vec3(0.1f, 1.f, 0.35f); }

}  // namespace

namespace {

// ---------------------------------------------------------------- props that move

// Keeps the drawing camera on the chase camera's pose while that follows
// the car, and lets it go (to orbit or stand) when it does not; the camera's
// fog ends before its far clip.
class CourseCameraRig : public lw::Behaviour {
  LW_BEHAVIOUR(CourseCameraRig)
 public:
  lw::FollowCamera* follow = nullptr;
  gameManagerDP* manager = nullptr;
  lw::Camera* camera = nullptr;
  // Entering the town the camera comes down from above it.
  float introSeconds = 3.f;
  glm::vec3 introFrom{0.f, 240.f, -60.f};
  glm::vec3 introLookAt{0.f, 0.f, 20.f};

  // With a level already loaded there is no fly-in, and the camera begins on the car.
  void start() override {
    if (gameManagerDP::levelLoaded()) introSeconds = 0.f;
  }

  void lateUpdate() override {
    if (!follow) return;
    // Runs each frame, so a change of car in the manager is picked up here. The framing comes from
    // the new car's own specification, since the cars differ in size.
    if (lw::GameObject* car = manager ? manager->activeCar() : nullptr; car && follow->target != car) {
      follow->target = car;
      if (auto* vc = car->get<lw::VehicleController>())
        follow->setThirdPersonFraming(vc->spec.cameraDistance, vc->spec.cameraHeight);
      // Makes the next lines call snap(), so the camera jumps to the new car instead of gliding
      // across from the old one.
      following_ = false;
    }
    const bool live = follow->isActiveAndEnabled();
    if (live) {
      // Also true on the first frame after the follow camera was off, for example after an orbit,
      // when its last pose is out of date.
      if (!following_) follow->snap();
      glm::vec3 pos = follow->gameObject().position();
      glm::quat rot = follow->gameObject().rotation();
      if (intro_ < introSeconds) {
        // Holds the high view for the first quarter of the intro and then eases down. With 3 s,
        // nothing moves until 0.75 s; at 1.875 s, k = (0.625 - 0.25) / 0.75 = 0.5 and the camera
        // is halfway. The polynomial makes both start and stop gentle.
        const float k = std::clamp(intro_ / introSeconds - 0.25f, 0.f, 1.f) / 0.75f;
        const float e = k * k * (3.f - 2.f * k);
        // The first view looks steeply down, 240 m down for 80 m forward, so +z serves as the up
        // direction and puts the far side of the town at the top of the picture.
        const glm::quat from = glm::quatLookAtLH(glm::normalize(introLookAt - introFrom), glm::vec3(0, 0, 1));
        pos = glm::mix(introFrom, pos, e);
        rot = glm::slerp(from, rot, e);
      }
      gameObject().setPosition(pos);
      gameObject().setRotation(rot);
    }
    following_ = live;
    // Unscaled time, so the fly-in keeps its length when the game's clock is slowed or stopped. It
    // also runs on while the follow camera is off.
    intro_ += time().unscaledDeltaTime;
    if (camera) {
      auto& env = scene().system<lw::Environment>();
      // With a far clip of 600 m the fog ends at 360 m and starts at 90 m. If the far clip drops
      // to 200 m they become 190 m and 85.5 m, so distant things fade out before they are cut off.
      env.fogEnd = std::min(kFogEnd, camera->farClip * 0.95f);
      env.fogStart = std::min(kFogStart, env.fogEnd * 0.45f);
    }
  }
  // A pointer to another object or component added to this class needs a line here too, or it
  // would keep pointing at the object from before the mapping.
  void remap(const lw::ObjectRemap& m) override {
    follow = m.component(follow);
    manager = m.component(manager);
    camera = m.component(camera);
  }

 private:
  static constexpr float kFogStart = 90.f;
  static constexpr float kFogEnd = 360.f;
  bool following_ = false;
  float intro_ = 0.f;
};

// The road blocker: once its animation is switched on, the school bus pulls
// away and then the barrier arm lifts.
class RoadBlockerProp : public lw::Behaviour {
  LW_BEHAVIOUR(RoadBlockerProp)
 public:
  lw::GameObject* arm = nullptr;
  lw::WaypointFollower* bus = nullptr;
  float liftAfter = 3.f;
  float liftSeconds = 2.f;

  float elapsed() const { return t_; }

  void update() override {
    // The Animator on the same object serves as the switch: the builder adds it disabled, and
    // nothing here moves until it is enabled. If it is disabled again the clock stops where it is.
    const lw::Animator* anim = gameObject().get<lw::Animator>();
    if (!anim || !anim->enabled()) return;
    // Runs once. The arm's resting turn is read now and not at construction, because the builder
    // sets it after adding this component.
    if (!running_) {
      running_ = true;
      if (arm) rest_ = arm->localRotation();
      if (bus) bus->setEnabled(true);
    }
    t_ += time().deltaTime();
    // The arm waits 3 s while the bus drives off and then takes 2 s to rise. At 4 s, k and eased
    // are both 0.5 and the arm stands at 41 of its 82 degrees; after 5 s it stays up.
    const float k = std::clamp((t_ - liftAfter) / liftSeconds, 0.f, 1.f);
    const float eased = k * k * (3.f - 2.f * k);
    // Multiplied on the right of the resting turn, so the arm lifts about its own z axis whichever
    // way the road runs.
    if (arm) arm->setLocalRotation(rest_ * glm::angleAxis(glm::radians(82.f * eased), glm::vec3(0, 0, 1)));
  }
  void remap(const lw::ObjectRemap& m) override {
    arm = m(arm);
    bus = m.component(bus);
  }

 private:
  bool running_ = false;
  float t_ = 0.f;
  glm::quat rest_{1.f, 0.f, 0.f, 0.f};
};

// ---------------------------------------------------------------- levels

struct Ctx {
  // References and one pointer to things owned by buildSchoolPro or the scene. A Ctx is meant for
  // the time of building and must not be kept by objects that live on.
  lw::Scene& s;
  const TownLayout& town;
  lw::GameObject& uiRed;
  lw::GameObject& uiYellow;
  lw::GameObject& uiGreen;
  const std::vector<lw::VehicleSpec>& specs;
  // Handed to the demo cars, so the demo manager has to exist before the first level is built.
  demoManagerDP* demo;
  float hw() const { return town.roads.empty() ? 4.f : town.roads.front().width * 0.5f; }
  float lane() const { return town.laneOffset; }
};

// The trigger volume of a zone, at its centre a little above the road.
lw::GameObject& volume(lw::Scene& s, const std::string& name, const std::string& tag, glm::vec3 centre, glm::vec2 size,
                       lw::GameObject& parent) {
  // The box is not turned: the zone's size is already given in world x and z. The tag on this
  // object is what tells one kind of zone from another.
  auto& o = s.create(name, &parent);
  o.setTag(tag);
  o.setPosition(centre + glm::vec3(0, kZoneY, 0));
  o.add<lw::BoxCollider>(glm::vec3(size.x, kZoneHeight, size.y)).isTrigger = true;
  return o;
}

class LevelBuilder {
 public:
  // Holds the level by reference but makes its own segment list, so distances are measured along
  // whichever route the level carries. demo() uses this to work on another route with the same
  // code.
  LevelBuilder(Ctx& c, const SchoolProLevel& l) : c_(c), l_(l), segs_(segmentsOf(l.route)) {}

  void build(lw::GameObject& root) {
    // Creation order sets child order under the level's root: the driving set is child 0 and the
    // demo set child 1.
    auto& drive = c_.s.create("drivingSet", &root);
    auto& scenery = c_.s.create("routeGuide", &drive);
    guide(scenery);
    std::map<std::string, int> counts;
    // Numbers zones per tag from 0, so the second stop sign is called stopSign[1] whatever zones
    // lie between.
    for (const SchoolProZone& z : l_.zones) zone(z, drive, counts[z.tag]++);
    // The driving set starts hidden while the demo set does not, so switching the level's root on
    // brings up the demo first.
    drive.setActive(false);
    demo(root);
  }

 private:
  RoutePose at(float s, float lateral) const { return poseOn(segs_, s, lateral); }
  // 1.2 m beyond the right-hand kerb and 15 cm up, the height used for everything that stands on
  // the pavement.
  glm::vec3 onPavement(float s) const { return at(s, c_.hw() + 1.2f).position + glm::vec3(0, 0.15f, 0); }

  // Chevrons along the lane show the way.
  void guide(lw::GameObject& holder) {
    MeshData m;
    // One chevron every 7 m from 8 m after the start to just short of the end. Those within a
    // junction are left out, since the route may turn there and an arrow in the lane of one leg
    // would mislead.
    for (float s = 8.f; s < l_.length - 6.f; s += 7.f) {
      bool inJunction = false;
      for (const glm::vec3& j : c_.town.junctions) {
        const glm::vec3 p = at(s, 0.f).position;
        if (std::abs(p.x - j.x) < c_.hw() + 1.f && std::abs(p.z - j.z) < c_.hw() + 1.f) inJunction = true;
      }
      if (inJunction) continue;
      const RoutePose p = at(s, c_.lane());
      const glm::vec3 r = rightOf(p.heading);
      for (float side : {-1.f, 1.f}) {
        const glm::vec3 a = p.position + p.heading * 0.55f, b = p.position - p.heading * 0.15f + r * side * 0.9f;
        // A quarter turn of the stroke's direction, scaled to 13 cm to either side, which gives
        // each half of the chevron a width of 26 cm.
        const glm::vec3 across = glm::normalize(glm::vec3(-(b - a).z, 0.f, (b - a).x)) * 0.13f;
        lw::mesh::appendQuad(m, a - across + kUp * 0.024f, b - across + kUp * 0.024f, b + across + kUp * 0.024f,
                             a + across + kUp * 0.024f, kUp, kGuide);
      }
    }
    worldMesh(c_.s, "chevrons", holder, std::move(m), true, kGuide * 0.35f, false);
  }

  // Builds the trigger and then the scenery that goes with its tag. Scenery hangs under the
  // trigger, so hiding a zone hides its signs as well. The demo uses the same function for its
  // lesson, which is why noUturn and test appear among the branches.
  lw::GameObject& zone(const SchoolProZone& z, lw::GameObject& drive, int index) {
    const std::string name = z.tag + "[" + std::to_string(index) + "]";
    const std::string& tag = z.tag;
    // The arch hangs under the driving set and not under the trigger, so it stays in place if the
    // trigger alone is switched off.
    if (tag == "finish") {
      finishScenery(z, drive);
      return volume(c_.s, name, tag, z.centre, z.size, drive);
    }
    auto& v = volume(c_.s, name, tag, z.centre, z.size, drive);
    if (tag == "rightTurn" || tag == "leftTurn" || tag == "uTurn")
      turn(z, v);
    else if (tag == "stopSign")
      stop(z, v);
    else if (tag == "trafficLights")
      lights(z, v);
    else if (tag == "speedLimit")
      speedLimit(z, v);
    else if (tag == "zebraCrossing")
      zebra(z, v);
    else if (tag == "speedBump")
      bump(z, v);
    else if (tag == "schoolWait")
      school(z, v);
    else if (tag == "roadBloker")
      blocker(z, v);
    else if (tag == "checkPoint")
      checkpoint(z, v);
    else if (tag == "noUturn")
      noUTurn(z, v);
    else if (tag == "test")
      testMark(z, v);
    return v;
  }

  // The junction's incoming direction and the distance of its centre.
  glm::vec3 inDir(const SchoolProZone& z) const { return segs_[static_cast<std::size_t>(z.junction) - 1].dir; }
  // Equal to the distance of the route point with that index. Valid just for zones with a
  // junction, that is turns, stop signs, traffic lights and the no-U-turn lesson.
  float junctionS(const SchoolProZone& z) const { return segs_[static_cast<std::size_t>(z.junction)].s0; }

  // The sign stands 15 m before the junction's centre and the arrows 20 m and 32 m before it, so
  // the driver meets the arrows first. Near the start of a route these distances may fall below 0,
  // and poseOn then puts them at the start.
  void turn(const SchoolProZone& z, lw::GameObject& v) {
    MeshData m;
    const float sj = junctionS(z);
    const glm::vec3 d = inDir(z);
    const Sign sign = z.tag == "rightTurn" ? Sign::TurnRight : z.tag == "leftTurn" ? Sign::TurnLeft : Sign::UTurn;
    signPost(m, onPavement(sj - 15.f), -d, sign);
    // A U-turn gets left arrows, matching the way its sign turns.
    const int way = z.tag == "rightTurn" ? 1 : -1;
    roadArrow(m, at(sj - 20.f, c_.lane()).position, d, way);
    roadArrow(m, at(sj - 32.f, c_.lane()).position, d, way);
    worldMesh(c_.s, "signs", v, std::move(m));
  }

  void stopLine(MeshData& m, float s) {
    // Twice the lane offset is the lane's width, and 30 cm are left free so that the line does not
    // run into the kerb or the centre line.
    const RoutePose p = at(s, c_.lane());
    lw::mesh::append(m, lw::mesh::stopLine(p.position + kUp * 0.005f, p.heading, c_.lane() * 2.f - 0.3f, 0.45f));
  }

  // The hand sign must be created before the other scenery, as it is found as child 0. It is
  // modelled round its own foot and then placed, unlike the fixed signs, because it is moved later
  // and has to turn about its base.
  void stop(const SchoolProZone& z, lw::GameObject& v) {
    const glm::vec3 d = z.heading;
    // Child 0: the hand sign over the stop line, laid flat once the car has stood.
    const glm::vec3 base = at(z.to - 0.6f, c_.hw() + 0.9f).position + glm::vec3(0, 0.15f, 0);
    MeshData hand;
    cylPart(hand, glm::mat4(1.f), glm::vec3(0.f), 0.08f, 1.5f, kPostGrey);
    Face fh(hand, glm::translate(glm::mat4(1.f), glm::vec3(0, 1.75f, 0.05f)));
    signFace(fh, Sign::Stop, 0.62f);
    Face bh(hand, glm::rotate(glm::translate(glm::mat4(1.f), glm::vec3(0, 1.75f, 0.05f)), kPi, kUp));
    bh.poly({0, 0}, 0.34f, 8, 22.5f, kBackGrey);
    auto& model = meshObject(c_.s, "stopModel", &v, std::move(hand), false);
    model.setPosition(base);
    model.setRotation(glm::angleAxis(glm::radians(yawOf(-d)), kUp));

    MeshData m;
    signPost(m, onPavement(z.to + 0.4f), -d, Sign::Stop, 0.95f);
    stopLine(m, z.to);
    const RoutePose p = at(z.to - 3.f, c_.lane());
    word(m, p.position, d).text("STOP", {0.f, 0.f}, 1.6f, kWhite);
    worldMesh(c_.s, "signs", v, std::move(m));
  }

  void lights(const SchoolProZone& z, lw::GameObject& v) {
    const glm::vec3 d = z.heading, r = rightOf(d);
    const glm::vec3 foot = at(z.to + 0.3f, c_.hw() + 0.8f).position + glm::vec3(0, 0.15f, 0);
    // From the post back to the middle of the lane. With a half width of 4 m and a lane offset of
    // 2 m the arm is 2.8 m long, and the lamps hang right over the car's path.
    const float armOut = c_.hw() + 0.8f - c_.lane();
    MeshData m;
    cylPart(m, glm::mat4(1.f), foot, 0.18f, 5.6f, kPostGrey);
    const glm::vec3 armMid = foot + glm::vec3(0, 5.4f, 0) - r * (armOut * 0.5f);
    boxPart(m, placed(armMid, yawOf(d)), glm::vec3(0.f), {armOut, 0.14f, 0.14f}, kPostGrey);
    const glm::vec3 head = foot + glm::vec3(0, 4.6f, 0) - r * armOut;
    const glm::mat4 hf = placed(head, yawOf(-d));
    boxPart(m, hf, glm::vec3(0.f), {0.5f, 1.45f, 0.36f}, {0.12f, 0.13f, 0.15f});
    boxPart(m, hf, {0.f, 0.78f, 0.05f}, {0.62f, 0.08f, 0.5f}, {0.12f, 0.13f, 0.15f});
    // Dark lenses that are part of the fixed signal. The bright lamps made further down are
    // slightly larger and sit a little further forward, so a lit lamp covers its dark lens
    // completely.
    for (int k = 0; k < 3; ++k)
      lw::mesh::append(m, units().sphere, glm::scale(glm::translate(hf, {0.f, 0.44f - 0.44f * static_cast<float>(k), 0.17f}),
                                                     glm::vec3(0.3f)),
                       lampColour(k) * 0.18f);
    // A second head at eye height on the post.
    const glm::mat4 pf = placed(foot + glm::vec3(0, 2.4f, 0) + d * -0.12f, yawOf(-d));
    boxPart(m, pf, glm::vec3(0.f), {0.36f, 1.0f, 0.26f}, {0.12f, 0.13f, 0.15f});
    for (int k = 0; k < 3; ++k)
      lw::mesh::append(m, units().sphere, glm::scale(glm::translate(pf, {0.f, 0.3f - 0.3f * static_cast<float>(k), 0.12f}),
                                                     glm::vec3(0.22f)),
                       lampColour(k) * 0.18f);
    signPost(m, onPavement(z.from - 16.f), -d, Sign::Lights);
    stopLine(m, z.to);
    worldMesh(c_.s, "signal", v, std::move(m));

    // The component goes on the trigger object itself, so the signal and the zone are found
    // together.
    auto& sig = v.add<trafficSignal>();
    lw::GameObject* lit[3];
    const char* names[3] = {"redLight", "yellowLight", "greenLight"};
    for (int k = 0; k < 3; ++k) {
      // One mesh holds the lamp for both heads, the one over the lane and the one on the post, so
      // switching a single object lights both and they cannot disagree.
      MeshData lamp;
      lw::mesh::append(lamp, units().sphere, glm::scale(glm::translate(hf, {0.f, 0.44f - 0.44f * static_cast<float>(k), 0.19f}),
                                                        glm::vec3(0.31f)),
                       lampColour(k));
      lw::mesh::append(lamp, units().sphere, glm::scale(glm::translate(pf, {0.f, 0.3f - 0.3f * static_cast<float>(k), 0.135f}),
                                                        glm::vec3(0.23f)),
                       lampColour(k));
      lit[k] = &worldMesh(c_.s, names[k], v, std::move(lamp), false, lampColour(k) * 1.6f, false);
      lit[k]->setActive(false);
    }
    sig.redLight = lit[0];
    sig.yellowLight = lit[1];
    sig.greenLight = lit[2];
    // The three HUD lamps are the same objects for all the signals in the scene.
    sig.redLightUi = &c_.uiRed;
    sig.yellowLightUi = &c_.uiYellow;
    sig.greenLightUi = &c_.uiGreen;
  }

  void speedLimit(const SchoolProZone& z, lw::GameObject& v) {
    MeshData m;
    signPost(m, onPavement(z.from + 0.5f), -z.heading, Sign::Speed50, 1.f);
    signPost(m, onPavement(z.to - 0.5f), -z.heading, Sign::EndLimit, 0.9f);
    // Painted 4 m into the stretch, so the driver reads it after passing the sign at the
    // beginning.
    const RoutePose p = at(z.from + 4.f, c_.lane());
    word(m, p.position, p.heading).text("50", {0.f, 0.f}, 2.0f, kWhite);
    worldMesh(c_.s, "signs", v, std::move(m));
  }

  void zebra(const SchoolProZone& z, lw::GameObject& v) {
    const glm::vec3 d = z.heading, r = rightOf(d);
    const glm::vec3 c = at(z.at, 0.f).position;
    // Child 0: a "wait" board by the kerb, laid flat once the walkers are over.
    MeshData board;
    cylPart(board, glm::mat4(1.f), glm::vec3(0.f), 0.08f, 1.4f, kPostGrey);
    Face fb(board, glm::translate(glm::mat4(1.f), glm::vec3(0, 1.7f, 0.05f)));
    signFace(fb, Sign::Zebra, 0.62f);
    Face bb(board, glm::rotate(glm::translate(glm::mat4(1.f), glm::vec3(0, 1.7f, 0.05f)), kPi, kUp));
    bb.poly({0, 0}, 0.42f, 4, 45.f, kBackGrey);
    auto& model = meshObject(c_.s, "zebraModel", &v, std::move(board), false);
    model.setPosition(c - d * 2.6f + r * (c_.hw() + 0.7f) + glm::vec3(0, 0.15f, 0));
    model.setRotation(glm::angleAxis(glm::radians(yawOf(-d)), kUp));

    // Child 1: the walkers, two from each pavement.
    auto& walkers = c_.s.create("walkers", &v);
    const glm::vec3 shirts[kWalkers] = {{0.85f, 0.3f, 0.25f}, {0.25f, 0.55f, 0.85f}, {0.95f, 0.75f, 0.2f}, {0.4f, 0.7f, 0.35f}};
    // From 1.6 m behind one kerb to 1.6 m behind the other. On an 8 m road that is 5.6 m on each
    // side of the centre line, a walk of 11.2 m.
    const float reach = c_.hw() + 1.6f;
    for (int i = 0; i < kWalkers; ++i) {
      // Walkers 0 and 1 start on the right and 2 and 3 on the left. The offset of 0.7 m to either
      // side along the road keeps a pair from walking in one line.
      const float side = i < 2 ? 1.f : -1.f;
      const float offset = (i % 2 == 0 ? -0.7f : 0.7f);
      const glm::vec3 from = c + d * offset + r * (side * reach) + glm::vec3(0, 0.08f, 0);
      const glm::vec3 to = c + d * offset - r * (side * reach) + glm::vec3(0, 0.08f, 0);
      auto& w = c_.s.create("walker[" + std::to_string(i) + "]", &walkers);
      w.setPosition(from);
      w.setRotation(glm::angleAxis(glm::radians(yawOf(to - from)), kUp));
      auto& fig = w.add<lw::Figure>();
      fig.shirt = shirts[i];
      fig.height = i == 3 ? 1.25f : 1.72f - 0.06f * static_cast<float>(i);
      auto& anim = w.add<lw::Animator>();
      anim.applyRootMotion = true;
      anim.phaseRate = 1.5f;
      auto& follower = w.add<lw::WaypointFollower>();
      // Straight across and then 2.5 m further on, so that they leave the kerb clear. The speeds
      // differ a little, which keeps the group from marching in step.
      follower.points = {to, to + r * (-side * 2.5f)};
      follower.speed = 0.78f + 0.08f * static_cast<float>(i % 3);
      // They stand still until something enables the followers. The demo leaves these off and adds
      // rootMotionWalk instead.
      follower.setEnabled(false);
    }

    MeshData m;
    lw::mesh::append(m, lw::mesh::zebraCrossing(c + kUp * 0.01f, d, c_.hw() * 2.f - 0.8f));
    stopLine(m, z.at - 2.8f);
    signPost(m, onPavement(z.at - 8.f), -d, Sign::Zebra);
    signPost(m, at(z.at + 4.f, -(c_.hw() + 1.2f)).position + glm::vec3(0, 0.15f, 0), d, Sign::Zebra);
    worldMesh(c_.s, "crossing", v, std::move(m));
  }

  void bump(const SchoolProZone& z, lw::GameObject& v) {
    MeshData m;
    const RoutePose p = at(z.at, 0.f);
    const glm::vec3 r = rightOf(p.heading);
    const int stripes = 8;
    // On an 8 m road the bump is 7.6 m across, so each of the eight stripes is 0.95 m wide. The
    // boxes are 8 cm high and centred 4 cm up, so they rest on the road.
    const float across = c_.hw() * 2.f - 0.4f;
    for (int i = 0; i < stripes; ++i) {
      const float o = -across * 0.5f + across * (static_cast<float>(i) + 0.5f) / stripes;
      boxPart(m, placed(p.position + r * o + glm::vec3(0, 0.04f, 0), yawOf(p.heading)), glm::vec3(0.f),
              {across / stripes, 0.08f, 0.7f}, i % 2 == 0 ? kSignYellow : kBlack);
    }
    signPost(m, onPavement(z.at - 14.f), -p.heading, Sign::SpeedBump);
    worldMesh(c_.s, "bump", v, std::move(m));
  }

  void school(const SchoolProZone& z, lw::GameObject& v) {
    MeshData m;
    signPost(m, onPavement(z.from - 4.f), -z.heading, Sign::School, 1.f);
    // A bus shelter on the pavement.
    const RoutePose p = at(z.at, c_.hw() + 1.6f);
    const glm::mat4 f = placed(p.position + glm::vec3(0, 0.15f, 0), yawOf(p.heading));
    boxPart(m, f, {0.f, 2.3f, 0.f}, {1.4f, 0.12f, 3.4f}, {0.2f, 0.45f, 0.7f});
    for (float zz : {-1.5f, 1.5f}) boxPart(m, f, {0.55f, 1.15f, zz}, {0.1f, 2.3f, 0.1f}, kPostGrey);
    boxPart(m, f, {0.6f, 1.3f, 0.f}, {0.04f, 1.6f, 2.9f}, {0.7f, 0.85f, 0.95f});
    boxPart(m, f, {0.2f, 0.5f, 0.f}, {0.4f, 0.08f, 2.4f}, {0.5f, 0.32f, 0.2f});
    // Yellow zig-zags along the kerb keep the stop clear.
    for (float t = z.from; t + 2.f <= z.to; t += 2.f) {
      const glm::vec3 a = at(t, c_.hw() - 0.45f).position + kUp * 0.026f, b = at(t + 1.f, c_.hw() - 1.05f).position + kUp * 0.026f,
                      e = at(t + 2.f, c_.hw() - 0.45f).position + kUp * 0.026f;
      for (auto [p0, p1] : {std::pair{a, b}, std::pair{b, e}}) {
        const glm::vec3 side = glm::normalize(glm::cross(p1 - p0, kUp)) * 0.07f;
        lw::mesh::appendQuad(m, p0 - side, p1 - side, p1 + side, p0 + side, kUp, kSignYellow);
      }
    }
    worldMesh(c_.s, "schoolStop", v, std::move(m));
  }

  void blocker(const SchoolProZone& z, lw::GameObject& v) {
    // Added switched off, and RoadBlockerProp on the same object waits for it to be enabled; this
    // is what starts the bus and the barrier.
    auto& anim = v.add<lw::Animator>();
    anim.setEnabled(false);
    auto& prop = v.add<RoadBlockerProp>();
    const glm::vec3 d = z.heading, r = rightOf(d);
    // Beyond the end of the zone, so a car can be wholly inside the trigger and still stand in
    // front of the arm.
    const float barrierS = z.to + 0.6f;
    const glm::vec3 post = at(barrierS, c_.hw() + 0.5f).position;
    MeshData m;
    boxPart(m, glm::mat4(1.f), post + glm::vec3(0, 0.6f, 0), {0.35f, 1.2f, 0.35f}, {0.85f, 0.85f, 0.82f});
    boxPart(m, glm::mat4(1.f), post + glm::vec3(0, 1.25f, 0), {0.45f, 0.1f, 0.45f}, kSignRed);
    stopLine(m, barrierS - 0.8f);
    worldMesh(c_.s, "barrierPost", v, std::move(m));

    // The arm reaches from the post across the lane; it lifts about the
    // road's direction.
    MeshData arm;
    // The post stands half a metre outside the kerb, so this length takes the arm to 20 cm past
    // the road's centre line and closes the lane without closing the oncoming side.
    const float length = c_.hw() + 0.5f + 0.2f;
    const int bands = 7;
    for (int i = 0; i < bands; ++i)
      boxPart(arm, glm::mat4(1.f), {length * (static_cast<float>(i) + 0.5f) / bands, 0.f, 0.f}, {length / bands, 0.16f, 0.1f},
              i % 2 == 0 ? kSignRed : kWhite);
    auto& armObj = meshObject(c_.s, "barrierArm", &v, std::move(arm), false);
    armObj.setPosition(post + glm::vec3(0, 1.05f, 0));
    // Local +x points across the lane, towards the road's centre.
    armObj.setRotation(glm::angleAxis(glm::radians(yawOf(d) + 180.f), kUp));
    prop.arm = &armObj;

    // The school bus waits ahead at its stop, then drives on and turns off
    // right at the next junction.
    auto& bus = meshObject(c_.s, "schoolBus", &v, busMesh(), false);
    // The bus is about 10 m long and placed by its middle, so its rear stands some 4 m behind the
    // barrier.
    const RoutePose stand = at(barrierS + 9.f, c_.lane() + 0.4f);
    bus.setPosition(stand.position);
    bus.setRotation(glm::angleAxis(glm::radians(yawOf(d)), kUp));
    auto& follow = bus.add<lw::WaypointFollower>();
    follow.speed = 6.f;
    follow.rotationSpeed = 60.f;
    // Used when no junction is found ahead, so that the bus still has somewhere to go.
    glm::vec3 junction = stand.position + d * 60.f;
    float best = 1e9f;
    for (const glm::vec3& j : c_.town.junctions) {
      const glm::vec3 rel = j - stand.position;
      const float along = glm::dot(rel, d);
      // Looks for the nearest junction ahead on this road. The bus stands lane + 0.4 m from the
      // centre line, so a limit of lane + 1 m accepts junctions on its own road and rejects those
      // on parallel ones. Junctions less than 6 m ahead are too close to turn at.
      if (along > 6.f && glm::length(rel - d * along) < c_.lane() + 1.f && along < best) {
        best = along;
        junction = j;
      }
    }
    // Where the bus's lane meets the right-hand lane of the crossing road: for travel along r the
    // right side is -d. The waypoints around it cut the corner from 4 m before to 3 m after, and
    // the last takes the bus 45 m down the side road.
    const glm::vec3 corner = glm::vec3(junction.x, 0.f, junction.z) + r * c_.lane() - d * c_.lane();
    follow.points = {corner - d * 4.f, corner + r * 3.f, corner + r * 45.f};
    follow.setEnabled(false);
    prop.bus = &follow;
  }

  void checkpoint(const SchoolProZone& z, lw::GameObject& v) {
    MeshData m;
    const RoutePose p = at(z.at, 0.f);
    const glm::vec3 r = rightOf(p.heading);
    // The posts stand outside the kerbs, so the gate spans both lanes, like the checkpoint's
    // trigger.
    const float half = c_.hw() + 0.6f;
    for (float side : {-1.f, 1.f}) cylPart(m, glm::mat4(1.f), p.position + r * (side * half), 0.3f, 4.6f, {0.15f, 0.7f, 0.35f});
    boxPart(m, placed(p.position + glm::vec3(0, 4.5f, 0), yawOf(p.heading)), glm::vec3(0.f), {half * 2.f, 0.7f, 0.25f},
            {0.15f, 0.7f, 0.35f});
    // Set on the side the driver comes from, 14 cm before the beam's middle. The beam is 25 cm
    // thick, so the sign just clears its surface.
    Face f(m, placed(p.position + glm::vec3(0, 4.5f, 0) - p.heading * 0.14f, yawOf(-p.heading)));
    signFace(f, Sign::Checkpoint, 1.1f);
    groundQuad(m, p.position, p.heading, 0.6f, half * 2.f - 1.2f, {0.2f, 0.9f, 0.4f});
    worldMesh(c_.s, "gate", v, std::move(m), false, {0.02f, 0.12f, 0.05f});
  }

  // The arch stands a little past the line, clear of the orbiting camera.
  void finishScenery(const SchoolProZone& z, lw::GameObject& drive) {
    MeshData m;
    const RoutePose line = at(z.at, 0.f);
    // Held at the end of the route, because the finish zone needs only 3 m of road after its line
    // while the arch wants 7 m.
    const RoutePose p = at(std::min(z.at + 7.f, l_.length), 0.f);
    const glm::vec3 r = rightOf(p.heading);
    const float half = c_.hw() + 0.7f;
    for (float side : {-1.f, 1.f}) cylPart(m, glm::mat4(1.f), p.position + r * (side * half), 0.35f, 5.2f, kWhite);
    const glm::mat4 banner = placed(p.position + glm::vec3(0, 5.f, 0), yawOf(p.heading));
    const int cells = 16;
    for (int i = 0; i < cells; ++i)
      for (int row = 0; row < 2; ++row)
        boxPart(m, banner, {-half + half * 2.f * (static_cast<float>(i) + 0.5f) / cells, 0.22f - 0.44f * static_cast<float>(row), 0.f},
                {half * 2.f / cells, 0.44f, 0.2f}, (i + row) % 2 == 0 ? kBlack : kWhite);
    for (int i = 0; i < 10; ++i)
      for (int row = 0; row < 2; ++row) {
        const float o = -c_.hw() + 0.4f + (c_.hw() * 2.f - 0.8f) * (static_cast<float>(i) + 0.5f) / 10.f;
        // Two rows of 0.76 m deep cells, shifted half a cell to either side of the line; adding
        // the row to the column number staggers black and white.
        groundQuad(m, line.position + r * o + p.heading * (0.38f * (row == 0 ? -1.f : 1.f)), p.heading, 0.76f,
                   (c_.hw() * 2.f - 0.8f) / 10.f, (i + row) % 2 == 0 ? kBlack : kWhite);
      }
    worldMesh(c_.s, "finishArch", drive, std::move(m));
  }

  // The demo set: a lesson volume with its own scenery on the demo's
  // route, the demo car driving through it, its camera and viewpoint, and
  // whatever crosses in front of it.
  void demo(lw::GameObject& root) {
    // A level made up of the demo's route and its single lesson zone. It lives for the length of
    // this call, which is enough because the builder keeps no reference to it in the scene. Inside
    // demoSet, at() and the junction indices therefore count along the demo's route.
    SchoolProLevel lesson;
    lesson.route = l_.demo.route;
    lesson.length = l_.demo.length;
    lesson.zones = {l_.demo.lesson};
    LevelBuilder(c_, lesson).demoSet(root, l_.demo);
  }

  void demoSet(lw::GameObject& root, const SchoolProDemo& d) {
    auto& set = c_.s.create("demoSet", &root);
    const SchoolProZone& z = d.lesson;
    lw::GameObject& v = zone(z, set, 0);

    // A copy of the first car, so the list of vehicles must not be empty. Name and colour are
    // changed on the copy and the player's car keeps its own.
    lw::VehicleSpec spec = c_.specs.front();
    spec.name = "Demo car";
    spec.color = {0.95f, 0.95f, 0.97f};
    auto& vc = lw::spawnVehicle(c_.s, spec, "demoCar", &set, false);
    vc.setEngineRunning(true);
    lw::GameObject& car = vc.gameObject();
    // Kinematic, so the physics does not push the car about while the waypoint follower sets its
    // position.
    car.require<lw::Rigidbody>().isKinematic = true;
    // The path is raised by the height of the car's origin above its wheels' contact, since the
    // follower places the origin and not the wheels.
    const std::vector<glm::vec3> path = lanePath(d.start, d.end, -lw::restGroundY(spec.body, spec.wheelRadius));
    car.setPosition(path.front());
    car.setRotation(glm::angleAxis(glm::radians(yawOf(path[1] - path[0])), kUp));
    auto& follow = car.add<lw::WaypointFollower>();
    // The car already stands on the first point, so following starts with the second.
    follow.points.assign(path.begin() + 1, path.end());
    follow.speed = kDemoSpeed;
    // Corner points lie close together; a generous radius would let the car skip some of them and
    // cut the curve.
    follow.closeEnough = 0.05f;

    auto& play = car.add<demoCarPlay>();
    play.manager = c_.demo;
    // First pass left, second pass right. Both lamps start dark, and demoCarPlay gets a pointer to
    // each.
    for (bool left : {true, false}) {
      auto& lamp = c_.s.create(left ? "leftIndicator" : "rightIndicator", &car);
      lamp.add<indicatorLamp>().left = left;
      lamp.setActive(false);
      (left ? play.leftIndicator : play.rightIndicator) = &lamp;
    }
    // The home marks the place behind the car, and the camera is a separate child of it, so the
    // camera can be moved to the viewpoint and still have a spot on the car to return to.
    auto& home = c_.s.create("demoCamHome", &car);
    home.setLocalPosition({0.f, 3.6f, -9.f});
    auto& cam = c_.s.create("demoCamera", &home);
    cam.setLocalPosition(glm::vec3(0.f));
    // Aims at a point 12 m ahead of the car and 1.2 m below its origin. The car's position and
    // turn have to be set before this, as both enter the aim and the relative turn worked out
    // below.
    cam.lookAt(car.position() + car.forward() * 12.f - kUp * 1.2f);
    cam.add<lw::Camera>().farClip = 600.f;
    play.carCam = &cam;

    // A child of the set and not of the car, so it stays by the road while the car drives past.
    auto& view = c_.s.create("camPosition", &set);
    play.camPosition = &view;
    const glm::vec3 dir = z.heading, r = rightOf(dir);
    // These lessons keep the camera's turn: it looks along the road there.
    const glm::quat onCar = glm::inverse(car.rotation()) * cam.rotation();
    auto keepHeading = [&](float s) {
      // Placed 13 m before the given distance, just outside the right-hand kerb and 4.5 m up. For
      // a turn at 100 m the caller passes 85, so the viewpoint stands at 72 m.
      view.setPosition(at(s - 13.f, c_.hw() + 1.5f).position + kUp * 4.5f);
      view.setRotation(glm::angleAxis(glm::radians(yawOf(dir)), kUp) * onCar);
    };
    const std::string& tag = z.tag;
    if (tag == "rightTurn" || tag == "leftTurn" || tag == "uTurn" || tag == "noUturn") {
      keepHeading(z.at - 15.f);
    } else if (tag == "stopSign" || tag == "trafficLights") {
      keepHeading(z.to);
      play.crossingObjects = &crossTraffic(set, z);
    } else if (tag == "speedLimit") {
      keepHeading(z.from);
    } else if (tag == "speedBump") {
      keepHeading(z.at - 14.f);
    } else if (tag == "zebraCrossing") {
      const glm::vec3 c = at(z.at, 0.f).position;
      view.setPosition(c - dir * 11.f + r * (c_.hw() + 3.5f) + kUp * 4.f);
      view.lookAt(c + kUp * 0.6f);
      // Relies on zebra() creating the wait board first and the walkers second; a further child
      // put before them would make this pick the wrong object.
      lw::GameObject& walkers = v.child(1);
      for (int i = 0; i < walkers.childCount(); ++i) {
        auto& walk = walkers.child(i).add<rootMotionWalk>();
        // The same kerb-to-kerb distance as reach on both sides in zebra(), so the two have to
        // change together.
        walk.distance = 2.f * (c_.hw() + 1.6f);
        walk.speed = 1.65f + 0.05f * static_cast<float>(i % 2);
        walkers.child(i).require<lw::Animator>().phaseRate = 2.f;
      }
      play.crossingObjects = &walkers;
    } else if (tag == "schoolWait") {
      const glm::vec3 c = at(z.at, 0.f).position;
      view.setPosition(at(z.at - 13.f, 0.5f).position + kUp * 4.5f);
      view.lookAt(c + dir * 3.f + r * 1.5f + kUp * 0.8f);
      play.crossingObjects = &schoolChildren(set, z);
      play.bus = &schoolBus(set, z, d);
    } else if (tag == "test") {
      view.setPosition(at(z.at - 16.f, 0.f).position + kUp * 9.f);
      view.lookAt(at(z.at + 26.f, c_.lane()).position);
    }
  }

  // The lane of the route from `from` to `to`, `lift` above the road, with
  // corners rounded off at junctions (a U-turn swings round in the junction).
  std::vector<glm::vec3> lanePath(float from, float to, float lift) const {
    // A path ends short of a corner it cannot finish.
    for (std::size_t i = 1; i < segs_.size(); ++i)
      if (std::abs(to - segs_[i].s0) < kDemoCornerReach) to = segs_[i].s0 - kDemoCornerReach;
    // By now the path's end is clear of corners: with one at 100 m, an end at 97 m or at 103 m has
    // been moved back to 94 m, so no curve is begun that the path cannot finish. The start needs
    // no such care, since the reader keeps it 8 m away.
    std::vector<glm::vec3> pts;
    const glm::vec3 up = kUp * lift;
    pts.push_back(at(from, c_.lane()).position + up);
    for (std::size_t i = 1; i < segs_.size(); ++i) {
      const float sj = segs_[i].s0;
      if (sj <= from || sj >= to) continue;
      const glm::vec3 j = segs_[i].a, a = segs_[i - 1].dir, b = segs_[i].dir;
      // The curve starts 6 m before the junction's centre in the old lane and ends 6 m after it in
      // the new one. Both ends lie on the straight lanes, so the path joins without a step.
      const glm::vec3 p0 = j - a * kDemoCornerReach + rightOf(a) * c_.lane();
      const glm::vec3 p3 = j + b * kDemoCornerReach + rightOf(b) * c_.lane();
      glm::vec3 c1, c2;
      if (glm::dot(a, b) < -0.5f) {
        // Turning back, both ends lie side by side 6 m before the centre. Handles of 12 m carry
        // the curve three quarters of that, 9 m, so the car swings to 3 m past the centre before
        // it returns.
        c1 = p0 + a * (kDemoCornerReach + 6.f);
        c2 = p3 - b * (kDemoCornerReach + 6.f);
      } else {
        // With a lane offset of 2 m this is 6 - 2 = 4 m for a right turn and 6 + 2 = 8 m for a
        // left turn, so right turns come out tight and left turns wide. Going straight on, all
        // four control points lie in line and the path stays straight.
        const float reach = glm::dot(p3 - p0, a);  // to where the two lanes meet
        // 0.552 is the usual factor that makes a cubic curve follow a quarter circle closely, so
        // the car turns at a nearly even rate.
        c1 = p0 + a * (reach * 0.552f);
        c2 = p3 - b * (reach * 0.552f);
      }
      const int steps = 14;
      // Fifteen points per corner with both ends included. A cubic Bezier curve gives them, and
      // the lift is added afterwards because the control points lie on the road.
      for (int k = 0; k <= steps; ++k) {
        const float t = static_cast<float>(k) / steps, u = 1.f - t;
        pts.push_back(u * u * u * p0 + 3.f * u * u * t * c1 + 3.f * u * t * t * c2 + t * t * t * p3 + up);
      }
    }
    pts.push_back(at(to, c_.lane()).position + up);
    return pts;
  }

  // Two cars that cross the junction ahead from either side once shown.
  lw::GameObject& crossTraffic(lw::GameObject& set, const SchoolProZone& z) {
    auto& group = c_.s.create("crossingCars", &set);
    const glm::vec3 j = segs_[static_cast<std::size_t>(z.junction)].a, dir = z.heading, r = rightOf(dir);
    const glm::vec3 colours[2] = {{0.2f, 0.45f, 0.85f}, {0.85f, 0.55f, 0.15f}};
    for (int k = 0; k < 2; ++k) {
      const float way = k == 0 ? 1.f : -1.f;
      // Each car keeps to the right for its own direction, so the two pass in different lanes.
      const glm::vec3 along = r * way, lane = rightOf(along) * c_.lane();
      // Takes the second and third vehicle types and wraps round when fewer are listed.
      lw::VehicleSpec spec = c_.specs[static_cast<std::size_t>(k + 1) % c_.specs.size()];
      spec.color = colours[k];
      auto& vc = lw::spawnVehicle(c_.s, spec, fmt::format("crossingCar[{}]", k), &group, false);
      vc.setEngineRunning(true);
      lw::GameObject& car = vc.gameObject();
      car.require<lw::Rigidbody>().isKinematic = true;
      const glm::vec3 lift = kUp * -lw::restGroundY(spec.body, spec.wheelRadius);
      // At 9 m/s the first car reaches the junction's centre after about 3.1 s and the second,
      // which starts 12 m further out, after about 4.4 s, so they cross one after the other.
      car.setPosition(j - along * (k == 0 ? 28.f : 40.f) + lane + lift);
      car.setRotation(glm::angleAxis(glm::radians(yawOf(along)), kUp));
      auto& follow = car.add<lw::WaypointFollower>();
      follow.points = {j + along * 70.f + lane + lift};
      follow.speed = 9.f;
    }
    // Hidden and not merely stopped: their followers are left enabled, so the cars set off as soon
    // as the group is shown.
    group.setActive(false);
    return group;
  }

  // Four children who cross from the bus stop to the far pavement.
  lw::GameObject& schoolChildren(lw::GameObject& set, const SchoolProZone& z) {
    auto& group = c_.s.create("schoolChildren", &set);
    const glm::vec3 shirts[kWalkers] = {{0.9f, 0.35f, 0.3f}, {0.3f, 0.6f, 0.9f}, {0.95f, 0.8f, 0.25f}, {0.5f, 0.75f, 0.4f}};
    const float reach = c_.hw() + 1.f;
    for (int i = 0; i < kWalkers; ++i) {
      // Spread 0.9 m apart along the kerb, with every other child 30 cm further back so that they
      // stand as a loose group.
      const RoutePose p = at(z.at - 1.5f + 0.9f * static_cast<float>(i), reach + 0.3f * static_cast<float>(i % 2));
      auto& w = c_.s.create(fmt::format("child[{}]", i), &group);
      w.setPosition(p.position + glm::vec3(0, 0.08f, 0));
      w.setRotation(glm::angleAxis(glm::radians(yawOf(-rightOf(p.heading))), kUp));
      auto& fig = w.add<lw::Figure>();
      fig.shirt = shirts[i];
      fig.height = 1.18f + 0.07f * static_cast<float>(i);
      auto& anim = w.add<lw::Animator>();
      anim.applyRootMotion = true;
      anim.phaseRate = 2.2f;
      auto& walk = w.add<rootMotionWalk>();
      // Kerb to kerb with a metre of pavement on both sides, and 60 cm more so that the back row
      // gets over as well. On an 8 m road this is 10.6 m.
      walk.distance = 2.f * reach + 0.6f;
      walk.speed = 1.9f;
    }
    return group;
  }

  // The school bus at its stop ahead; it pulls away along the lane.
  lw::GameObject& schoolBus(lw::GameObject& set, const SchoolProZone& z, const SchoolProDemo& d) {
    auto& bus = meshObject(c_.s, "schoolBus", &set, busMesh(), false);
    // The bus reaches 5 m behind its middle, so 6 m past the zone keeps its rear just outside the
    // lesson's volume.
    const RoutePose stand = at(z.to + 6.f, c_.lane() + 0.4f);
    bus.setPosition(stand.position);
    bus.setRotation(glm::angleAxis(glm::radians(yawOf(stand.heading)), kUp));
    auto& follow = bus.add<lw::WaypointFollower>();
    // One waypoint at the very end of the demo's route, so the bus drives there in a straight
    // line.
    follow.points = {at(d.length, c_.lane() + 0.4f).position};
    follow.speed = 9.f;
    // Waits at the stop until the demo enables it.
    follow.setEnabled(false);
    return bus;
  }

  void noUTurn(const SchoolProZone& z, lw::GameObject& v) {
    MeshData m;
    // The same place before the junction as the signs of the real turns, so the demo's camera, set
    // up alike for all of them, finds it.
    signPost(m, onPavement(z.at - 15.f), -inDir(z), Sign::NoUTurn);
    worldMesh(c_.s, "signs", v, std::move(m));
  }

  // The test starts at a line across the lane.
  void testMark(const SchoolProZone& z, lw::GameObject& v) {
    MeshData m;
    const RoutePose p = at(z.at, c_.lane());
    word(m, at(z.at - 4.f, c_.lane()).position, p.heading).text("TEST", {0.f, 0.f}, 1.5f, kWhite);
    groundQuad(m, p.position, p.heading, 0.5f, c_.lane() * 2.f - 0.3f, kWhite);
    worldMesh(c_.s, "testLine", v, std::move(m));
  }

  Ctx& c_;
  const SchoolProLevel& l_;
  std::vector<Segment> segs_;
};

}  // namespace

namespace {

// ---------------------------------------------------------------- the town's level zones

// The board over a level zone, readable from both ways along the road.
MeshData levelBoard(int level, const std::string& rule, glm::vec3 along, float height) {
  MeshData m;
  // Rules without an entry, which here means "all", fall through to the gold ALL badge below. The
  // road blocker shares the school sign.
  static const std::map<std::string, Sign> signs = {
      {"rightTurn", Sign::TurnRight}, {"leftTurn", Sign::TurnLeft},  {"stopSign", Sign::Stop},
      {"trafficLights", Sign::Lights}, {"speedLimit", Sign::Speed50}, {"zebraCrossing", Sign::Zebra},
      {"uTurn", Sign::UTurn},         {"speedBump", Sign::SpeedBump}, {"schoolWait", Sign::School},
      {"roadBloker", Sign::School},   {"checkPoint", Sign::Checkpoint}};
  for (float way : {1.f, -1.f}) {
    // One board for each direction, so the number reads the right way round from both sides
    // instead of mirrored from one.
    const glm::mat4 f = placed(glm::vec3(0.f, height, 0.f), yawOf(along * way));
    boxPart(m, f, {0.f, 0.f, 0.08f}, {4.4f, 1.7f, 0.08f}, {0.08f, 0.2f, 0.45f});
    Face face(m, glm::translate(f, glm::vec3(0, 0, 0.1f)));
    face.rect({0.f, 0.f}, {4.2f, 1.5f}, kSignBlue);
    // Levels count from 0 in the code and from 1 for the player.
    face.text(std::to_string(level + 1), {-1.05f, 0.f}, 1.1f, kWhite);
    auto it = signs.find(rule);
    if (it != signs.end()) {
      signFace(face, it->second, 1.25f);
    } else {
      face.disc({0.9f, 0.f}, 0.62f, kGold);
      face.text("ALL", {0.9f, 0.f}, 0.4f, kBlack);
    }
  }
  return m;
}

// Posts and a beam across the road for the board and the lock.
MeshData levelGantry(glm::vec3 across, float halfRoad, float height) {
  MeshData m;
  for (float side : {-1.f, 1.f}) cylPart(m, glm::mat4(1.f), across * (side * (halfRoad + 1.2f)) + glm::vec3(0, 0.15f, 0), 0.28f, height + 1.1f, kPostGrey);
  // Turned so that its long z side runs across the road and ends on the two posts.
  boxPart(m, placed(glm::vec3(0.f, height + 1.05f, 0.f), yawOf(across)), glm::vec3(0.f),
          {0.22f, 0.3f, 2.f * (halfRoad + 1.2f)}, kPostGrey);
  return m;
}

MeshData padRing(float size, glm::vec3 colour) {
  MeshData m;
  // Two strips run the full 8 m, and the other two are shortened by both strip widths to 7.3 m, so
  // the corners are not covered twice at the same height.
  const float h = size * 0.5f, w = 0.35f;
  groundQuad(m, {0.f, 0.f, h - w * 0.5f}, {1, 0, 0}, size, w, colour, 0.03f);
  groundQuad(m, {0.f, 0.f, -h + w * 0.5f}, {1, 0, 0}, size, w, colour, 0.03f);
  groundQuad(m, {h - w * 0.5f, 0.f, 0.f}, {0, 0, 1}, size - 2.f * w, w, colour, 0.03f);
  groundQuad(m, {-h + w * 0.5f, 0.f, 0.f}, {0, 0, 1}, size - 2.f * w, w, colour, 0.03f);
  return m;
}

void levelZone(lw::Scene& s, lw::GameObject& parent, const SchoolProLevel& l, int n, const TownLayout& town) {
  auto& group = s.create(fmt::format("levelZone[{}]", n), &parent);
  group.setPosition(flat(l.levelZone));
  // Which way the road runs here, and the side of it the board stands on.
  bool northSouth = false;
  // A piece of centreline with constant x at the zone's own x runs along z; without one the road
  // is taken to run along x. This decides how the gantry, the board and the lock are turned.
  for (const TownRoad& r : town.roads)
    for (std::size_t i = 0; i + 1 < r.centreline.size(); ++i)
      if (std::abs(r.centreline[i].x - r.centreline[i + 1].x) < 1e-3f && std::abs(r.centreline[i].x - l.levelZone.x) < 0.01f)
        northSouth = true;
  const float hw = town.roads.empty() ? 4.f : town.roads.front().width * 0.5f;
  auto& trigger = s.create(fmt::format("levelTrigger[{}]", n), &group);
  trigger.setTag("levelSelect");
  trigger.setLocalPosition({0.f, kZoneY, 0.f});
  trigger.add<lw::BoxCollider>(glm::vec3(kLevelZoneSize, kZoneHeight, kLevelZoneSize)).isTrigger = true;
  // The level number set here is the index into the course, the same number the level roots,
  // starting points and progress entries use.
  auto& select = trigger.add<levelSelect>();
  select.levelNo = n;

  meshObject(s, "pad", &group, padRing(kLevelZoneSize, {1.f, 0.8f, 0.15f}), true, {0.5f, 0.4f, 0.05f}, false);
  const glm::vec3 along = northSouth ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
  const float height = 5.2f;
  meshObject(s, "gantry", &group, levelGantry(rightOf(along), hw, height), true);
  auto& signs = meshObject(s, "signGroup", &group, levelBoard(n, l.teaches, along, height + 0.1f), true);
  auto& lock = meshObject(s, "lockModel", &group, padlockMesh(), true);
  // Lock and tick hang at nearly the same spot under the board, so they are meant to be seen one
  // at a time; levelSelect gets a pointer to both.
  lock.setLocalPosition({0.f, 2.6f, 0.f});
  lock.setLocalRotation(glm::angleAxis(glm::radians(yawOf(-along)), kUp));
  auto& done = meshObject(s, "completedImage", &group, tickMesh(), true);
  done.setLocalPosition({0.f, 2.7f, 0.f});
  done.setLocalRotation(glm::angleAxis(glm::radians(yawOf(-along)), kUp));
  select.lockModel = &lock;
  select.signGroup = &signs;
  select.completedImage = &done;
}

// ---------------------------------------------------------------- the HUD

lw::GameObject& need(const UiLayout& ui, const char* name) { return ui.require(name); }

void bindAll(lw::Scene& s, const char* object, std::initializer_list<std::pair<lw::Behaviour*, std::pair<const char*, lw::ActionArg>>> calls) {
  // The calls are bound in the order given. A target is passed by pointer in the list and handed
  // on as a reference, so it must not be null.
  for (const auto& [target, call] : calls) ::bind(s, object, *target, call.first, call.second);
}

void progressEntries(lw::Scene& s, lw::GameObject& grid, const SchoolProCourse& course) {
  const int columns = 4;
  const glm::vec2 cell{270.f, 170.f};
  // Rounds up: 11 levels in 4 columns take (11 + 3) / 4 = 3 rows.
  const int rows = (static_cast<int>(course.levels.size()) + columns - 1) / columns;
  for (std::size_t i = 0; i < course.levels.size(); ++i) {
    const int n = static_cast<int>(i);
    auto& e = s.create(fmt::format("progressEntry[{}]", n), &grid);
    auto& r = e.add<lw::UiRect>();
    r.size = cell - glm::vec2(20.f);
    // Centres the grid on its parent. With 11 levels, entry 5 is column 1 of row 1: x = (1 - 1.5)
    // * 270 = -135 and y = (1 - 1) * 170 = 0. A short last row stays at the left.
    r.anchoredPosition = {(static_cast<float>(n % columns) - (columns - 1) * 0.5f) * cell.x,
                          ((rows - 1) * 0.5f - static_cast<float>(n / columns)) * cell.y};
    auto& plate = e.add<lw::UiImage>();
    plate.colour = {0.16f, 0.27f, 0.46f, 1.f};
    plate.cornerRadius = 20.f;
    plate.raycastTarget = false;
    auto text = [&](const std::string& name, const std::string& value, glm::vec2 pos, glm::vec2 size, float font, bool bold) {
      auto& t = s.create(name, &e);
      auto& tr = t.add<lw::UiRect>();
      tr.anchor = {0.f, 0.5f};
      tr.pivot = {0.f, 0.5f};
      tr.anchoredPosition = pos;
      tr.size = size;
      auto& tt = t.add<lw::UiText>();
      tt.text = value;
      tt.fontSize = font;
      tt.bold = bold;
      tt.colour = glm::vec4(1.f);
      tt.alignX = lw::UiAlignX::Left;
    };
    text("levelLabel", fmt::format("LEVEL {}", n + 1), {16.f, 26.f}, {170.f, 50.f}, 32.f, true);
    text("levelName", course.levels[i].name, {18.f, -28.f}, {230.f, 40.f}, 24.f, false);
    auto mark = [&](const char* name, const char* picture) -> lw::GameObject& {
      auto& o = s.create(name, &e);
      auto& mr = o.add<lw::UiRect>();
      mr.anchor = {1.f, 0.5f};
      mr.pivot = {1.f, 0.5f};
      mr.anchoredPosition = {-12.f, 24.f};
      mr.size = {56.f, 56.f};
      auto& img = o.add<lw::UiImage>();
      img.picture = picture;
      img.raycastTarget = false;
      return o;
    };
    // Tick and lock share the same place in the entry, and this component holds both so that it
    // can choose between them.
    auto& page = e.add<levelPageProgress>();
    page.levelNo = n;
    page.trueImg = &mark("trueImg", "tick");
    page.falseImg = &mark("falseImg", "lock");
  }
}

}  // namespace

// The whole scene is assembled here, with later steps using pointers and references from earlier
// ones. An exception from the town, the course or the HUD leaves the function before the levels
// are built.
void buildSchoolPro(lw::Scene& s) {
  const auto specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  auto& mgrObj = s.create("gameManagerDP");
  auto& mgr = mgrObj.add<gameManagerDP>();
  auto& anims = mgrObj.add<tweenAnimsDP>();
  mgr.tweenAnims = &anims;
  s.setManager(&mgr);

  auto& townRoot = s.create("town");
  // The layout returned here is what the course is checked against and what the builders measure
  // with, so it has to come before the course and stay alive to the end of this function.
  const TownLayout town = buildTown(s, townRoot, lw::assetDir() / "town.json");
  const std::filesystem::path file = lw::assetDir() / "school_pro.json";
  const SchoolProCourse course = loadSchoolPro(file, town);

  // The HUD comes first: the signals drive its lamps.
  UiLayout ui(s, "Canvas");
  ui.build(course.hud, file.string() + " (hud)");
  // These panels start squashed to no width and the progress page to no height, so they are there
  // but cannot be seen. The HUD gets the same panels in squashPanels further down; a new one has
  // to be added in both places.
  for (const char* name : {"panelInfo", "warning"}) need(ui, name).setLocalScale({0.f, 1.f, 0.f});
  mgr.panelInfo = &need(ui, "panelInfo");
  mgr.infoText = &ui.require<lw::UiText>("infoText");
  mgr.warning = &need(ui, "warning");
  mgr.warningText = &ui.require<lw::UiText>("warningText");
  mgr.startEngineButton = &need(ui, "startEngineButton");
  mgr.speedBoard = &need(ui, "speedBoard");
  mgr.progressPage = &need(ui, "progressPage");
  mgr.progressPage->setLocalScale({1.f, 0.f, 0.f});
  mgr.fadeImage = &need(ui, "fadeImage");
  mgr.controllerButtons = &need(ui, "controllerButtons");
  mgr.tutorialPanel = &need(ui, "tutorialPanel");
  mgr.redWarn = &need(ui, "redWarn");
  mgr.redWarnLoop = &need(ui, "redWarnLoop");
  mgr.greenWarn = &need(ui, "greenWarn");
  mgr.completePanel = &need(ui, "completePanel");
  mgr.loadingPanel = &need(ui, "loadingPanel");
  mgr.checkPointScreen = &need(ui, "checkPointScreen");
  mgr.trafficLightUi = &need(ui, "trafficLightUi");
  mgr.driveCanvas = &need(ui, "driveCanvas");
  mgr.victoeyPanel = &need(ui, "victoeyPanel");
  mgr.screenSpaceCanvas = &need(ui, "screenSpaceCanvas");
  mgr.warningPanel = &need(ui, "warningPanel");
  mgr.rulesFollowed = &ui.require<lw::UiText>("rulesFollowed");
  mgr.fine = &ui.require<lw::UiText>("fine");
  mgr.totalEarned = &ui.require<lw::UiText>("totalEarned");
  mgr.KMHBar = &ui.require<lw::UiImage>("KMHBar");
  mgr.RPMBar = &ui.require<lw::UiImage>("RPMBar");
  mgr.startbtn = &need(ui, "startbtn");
  mgr.engineStartSprite = "engine_start";
  mgr.engineOffSprite = "engine_start";
  for (auto [field, name] : {std::pair{&mgr.leftIndButton, "leftIndButton"}, {&mgr.rightIndButton, "rightIndButton"}}) {
    *field = &need(ui, name).add<lw::Animator>();
    (*field)->setEnabled(false);
  }
  need(ui, "fadeImage").add<FadeOverlay>();
  need(ui, "redWarnLoop").add<PulseOverlay>();
  progressEntries(s, need(ui, "progressGrid"), course);

  // Level zones in the town, start points and level roots.
  auto& zones = s.create("levelZones");
  // These stand in the town itself and not under a level's root, so hiding the levels leaves them
  // in place.
  for (std::size_t n = 0; n < course.levels.size(); ++n) levelZone(s, zones, course.levels[n], static_cast<int>(n), town);
  auto& starts = s.create("startingPoints");
  auto& levels = s.create("levels");
  std::vector<lw::GameObject*> signPanels;
  auto& demoObj = s.create("demoManagerDP");
  auto& demo = demoObj.add<demoManagerDP>();
  demo.manager = &mgr;
  demo.tweenAnimations = &anims;
  for (auto [field, name] : std::initializer_list<std::pair<lw::GameObject** const, const char*>>{
           {&demo.leftTurnSignPanel, "leftTurnSignPanel"},
           {&demo.rightTurnSignPanel, "rightTurnSignPanel"},
           {&demo.trafficLightSignPanel, "trafficLightSignPanel"},
           {&demo.speedLimitSignPanel, "speedLimitSignPanel"},
           {&demo.stopSignPanel, "stopSignPanel"},
           {&demo.uTurnSignPanel, "uTurnSignPanel"},
           {&demo.noUTurnSignPanel, "noUTurnSignPanel"},
           {&demo.overTakeSignPanel, "overTakeSignPanel"},
           {&demo.speedBumpSignPanel, "speedBumpSignPanel"},
           {&demo.testPanel, "testPanel"},
           {&demo.zebraCrossingPanel, "zebraCrossingPanel"},
           {&demo.schoolBusWaitPanel, "schoolBusWaitPanel"}}) {
    // Panels grow in from a sliver.
    *field = &ui.require(std::string("tutorialPanel/") + name);
    (*field)->setLocalScale({0.f, 1.f, 0.f});
    // Collected here so that the HUD can treat the tutorial panels like the other squashed ones.
    signPanels.push_back(*field);
  }
  // Gathers references to locals of this function and to the HUD lamps, which is why the HUD and
  // the demo manager are made above.
  Ctx ctx{s, town, need(ui, "redLightUi"), need(ui, "yellowLightUi"), need(ui, "greenLightUi"), specs, &demo};
  for (std::size_t n = 0; n < course.levels.size(); ++n) {
    const SchoolProLevel& l = course.levels[n];
    const RoutePose start = levelStart(l, town.laneOffset);
    auto& sp = s.create(fmt::format("startingPoints[{}]", n), &starts);
    // 1 m above the road, the same height at which the cars are first placed, so a car moved here
    // does not start inside the asphalt.
    sp.setPosition(start.position + glm::vec3(0, kZoneY, 0));
    sp.setRotation(glm::angleAxis(glm::radians(yawOf(start.heading)), kUp));
    auto& root = s.create(fmt::format("levels[{}]", n), &levels);
    LevelBuilder(ctx, l).build(root);
    // Switched off after building, so no level is running when the town opens. The manager reaches
    // the levels and starting points through their parents, in the same order, so both lists need
    // one entry per level.
    root.setActive(false);
  }
  mgr.levels = &levels;
  mgr.startingPoints = &starts;

  // The four cars wait at the town's start; the manager shows the chosen one.
  auto& carsRoot = s.create("cars");
  // The position in mgr.cars follows the order of vehicles.json, so reordering that file changes
  // which car an index stands for.
  for (std::size_t i = 0; i < specs.size(); ++i) {
    auto& v = lw::spawnVehicle(s, specs[i], fmt::format("cars[{}]", i), &carsRoot, true);
    v.gameObject().setPosition(flat(course.spawn) + glm::vec3(0, kZoneY, 0));
    v.gameObject().setRotation(glm::angleAxis(glm::radians(course.spawnYaw), kUp));
    v.gameObject().add<gamePlayDP>().manager = &mgr;
    // The cars share one starting spot, so they must be hidden or they would stand inside one
    // another.
    v.gameObject().setActive(false);
    mgr.cars.push_back(&v.gameObject());
  }

  // The chase camera leads the drawing camera, which also orbits at the finish.
  auto& follow = s.create("followCamera");
  follow.add<lw::FollowCamera>();
  follow.setPosition(flat(course.spawn) + glm::vec3(0, 4.f, 0));
  mgr.followCamera = &follow;
  auto& camObj = s.create("mycam");
  auto& cam = camObj.add<lw::Camera>();
  cam.farClip = 600.f;
  mgr.mycam = &cam;
  auto& orbit = camObj.add<rotateAround1>();
  orbit.manager = &mgr;
  orbit.rotationSpeed = 36.f;
  // Off at first, because the orbit and the chase would both move the same camera. The rig leaves
  // the camera alone while the follow camera is inactive, and this component can then take over.
  orbit.setEnabled(false);
  mgr.rotateAroundCam = &orbit;
  auto& rig = camObj.add<CourseCameraRig>();
  rig.follow = &follow.require<lw::FollowCamera>();
  rig.manager = &mgr;
  rig.camera = &cam;

  auto& bgm = s.create("BGM");
  auto& music = bgm.add<lw::SoundSource>();
  music.clip = "music1";
  music.loop = true;
  music.playOnAwake = true;
  music.volume = 0.5f;
  mgr.BGM = &bgm;
  auto& com = s.create("comSound").add<lw::SoundSource>();
  com.clip = "success";
  mgr.comSound = &com;

  // The HUD's own behaviour and the controls' operations.
  auto& hud = ui.canvas().add<SchoolProHud>();
  hud.manager = &mgr;
  hud.controls.gasPedal = &ui.require<lw::UiButton>("gasPedal");
  hud.controls.brakePedal = &ui.require<lw::UiButton>("brakePedal");
  hud.controls.leftButton = &ui.require<lw::UiButton>("steerLeftButton");
  hud.controls.rightButton = &ui.require<lw::UiButton>("steerRightButton");
  hud.controls.wheel = &ui.require<lw::UiButton>("wheelButton");
  hud.controls.joystickUp = &ui.require<lw::UiButton>("joystickUp");
  hud.controls.joystickDown = &ui.require<lw::UiButton>("joystickDown");
  hud.controls.wheelMarker = &ui.require<lw::UiRect>("wheelMarker");
  hud.controls.joystickBase = &ui.require<lw::UiRect>("joystickBase");
  hud.controls.joystickKnob = &ui.require<lw::UiRect>("joystickKnob");
  hud.controls.buttonsGroup = &need(ui, "buttonsGroup");
  hud.controls.tiltGroup = &need(ui, "tiltGroup");
  hud.controls.wheelGroup = &need(ui, "wheelGroup");
  hud.controls.joystickGroup = &need(ui, "joystickGroup");
  hud.controls.pedalsGroup = &need(ui, "pedalsGroup");
  hud.engineGlow = &need(ui, "engineGlow");
  hud.startButton = mgr.startbtn;
  hud.musicIcon = &ui.require<lw::UiImage>("musicIcon");
  hud.controlIcon = &ui.require<lw::UiImage>("controlIcon");
  hud.speedText = &ui.require<lw::UiText>("speedText");
  hud.squashPanels = {mgr.panelInfo, mgr.warning, mgr.progressPage};
  hud.squashPanels.insert(hud.squashPanels.end(), signPanels.begin(), signPanels.end());

  // Both as base pointers, since bindAll takes a list of lw::Behaviour pointers and names the
  // operation by text. A misspelt operation name is therefore not noticed by the compiler.
  lw::Behaviour* m = &mgr;
  lw::Behaviour* h = &hud;
  const lw::ActionArg none;
  bindAll(s, "pauseButton", {{m, {"pause", none}}, {h, {"show", std::string("pausePanel")}}});
  bindAll(s, "resumeButton", {{h, {"hide", std::string("pausePanel")}}, {m, {"resume", none}}});
  bindAll(s, "restartButton", {{h, {"hide", std::string("pausePanel")}}, {m, {"loadGame", std::string("School_Pro")}}});
  bindAll(s, "pauseHomeButton", {{h, {"hide", std::string("pausePanel")}}, {m, {"loadGame", std::string("MainManu")}}});
  bindAll(s, "musicButton", {{m, {"Bgm_Ctrl", none}}});
  bindAll(s, "controlButton", {{m, {"controlChange", none}}});
  bindAll(s, "progressButton", {{m, {"progresspage", none}}});
  bindAll(s, "progressCloseButton", {{m, {"progressout", none}}});
  bindAll(s, "startEngineButton", {{h, {"engineToggle", none}}});
  // The engine is switched on for the HUD before the manager is told that the engine has started,
  // and dragOff comes last.
  bindAll(s, "startbtn", {{h, {"engineOn", none}}, {m, {"startEngine", none}}, {m, {"dragOff", none}}});
  bindAll(s, "leftIndButton", {{h, {"indicatorLeft", none}}, {m, {"indicatorsUi", none}}});
  bindAll(s, "rightIndButton", {{h, {"indicatorRight", none}}, {m, {"indicatorsUi", none}}});
  bindAll(s, "skipButton", {{m, {"skipDemo", none}}});
  bindAll(s, "replayCompletedButton", {{m, {"loadCompletedLevel", none}}});
  bindAll(s, "closeWarningButton", {{h, {"hide", std::string("warningPanel")}}, {m, {"dragOff", none}}});
  // Next and replay both load this scene again by name; the text must match the name given to the
  // registry below.
  bindAll(s, "completeNextButton", {{m, {"loadGame", std::string("School_Pro")}}});
  bindAll(s, "completeReplayButton", {{m, {"loadGame", std::string("School_Pro")}}});
  bindAll(s, "completeHomeButton", {{m, {"loadGame", std::string("MainManu")}}});
}

void registerSchoolProScene(lw::SceneRegistry& registry, int buildIndex) {
  // Registers the building function itself, so the scene is put together afresh each time the
  // registry runs it. The name is the one the buttons pass to loadGame.
  registry.add("School_Pro", buildIndex, buildSchoolPro);
}
