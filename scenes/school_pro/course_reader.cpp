// Reads assets/school_pro.json and checks every level against the town.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/content.hpp"
#include "engine/render/pictures.hpp"
#include "scenes/school_pro/course.hpp"

namespace {

using kit::Route;
using kit::RouteSegment;
using kit::RouteTurn;
using lw::JsonValue;

// Zones at a junction cover it and a little of each approach.
constexpr float kJunctionZone = 12.f;
// Stop signs and traffic lights: the approach from this far before the
// junction's centre up to the stop line.
constexpr float kApproachFrom = 14.f;
// An approach zone is therefore 14 - 6 = 8 m long.
constexpr float kStopLine = 6.f;
// Lane-wide zones; checkpoints and the finish span the road.
constexpr float kLaneZone = 4.f;
constexpr float kRoadZone = 8.f;
// Mid-road zones keep clear of crossing roads by this much past the kerb.
constexpr float kJunctionMargin = 1.f;
// A route passing a zone before reaching it keeps a car's half width and a
// little more away.
constexpr float kPassClearance = 1.2f;
// Level zones stand this far from every route, and this far apart.
constexpr float kLevelZoneClear = 16.f;
// The same spacing is kept from the point where the car starts in the town.
constexpr float kLevelZoneSpacing = 12.f;
constexpr int kMaxLevels = 12;
// A demo car's lane ahead of a lesson: where it sets off by default, and
// how far it keeps from the level's start (where the player's car stands).
constexpr float kDemoLeadIn = 30.f;
// Applies when the demo drives the level's own route; a demo with a route of its own may start at
// 0.
constexpr float kDemoClearOfStart = 10.f;
// The demo's path runs on this far past its lesson, or to the end of the route if that comes
// first.
constexpr float kDemoRunOut = 60.f;
constexpr float kDemoCornerReach = kSchoolProDemoCornerReach;

// Decides which keys a zone has and how its box is found: Turn and Approach name a junction,
// Stretch gives two distances, and Spot gives one distance with the tag's fixed extent around it.
enum class Kind { Turn, Approach, Stretch, Spot };

// Along the route: back (before `at`) and ahead (after it).
struct Extent {
  float back, ahead;
};

struct TagInfo {
  const char* tag;
  Kind kind;
  Extent extent;  // Spot zones
  bool road;      // spans the road rather than the lane
};

// The tags a level's zones can carry. An exam is checked against this same table, so a tag added
// here becomes required in each level that teaches "all".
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

const TagInfo* tagInfo(const std::string& tag) {
  for (const TagInfo& t : kTags)
    if (tag == t.tag) return &t;
  return nullptr;
}

// The lesson list is the gate: a level tag that is not in it, such as finish or checkPoint, is
// refused for a demo even though tagInfo knows it. Null means the tag is not allowed.
const TagInfo* lessonInfo(const std::string& tag) {
  if (std::find(kLessonTags.begin(), kLessonTags.end(), tag) == kLessonTags.end()) return nullptr;
  for (const TagInfo& t : kDemoTags)
    if (tag == t.tag) return &t;
  return tagInfo(tag);
}

std::string tagList() {
  std::string out;
  for (const TagInfo& t : kTags) out += (out.empty() ? "" : ", ") + std::string(t.tag);
  return out;
}

std::string pt(glm::vec2 p) { return fmt::format("({}, {})", p.x, p.y); }

// A rectangle on the ground, aligned with the axes; y holds the world's z.
struct Box2 {
  glm::vec2 lo, hi;
  // The 1 mm of slack lets zones share an edge: if one box ends at x = 10 and the next starts
  // there, 10 < 10 - 0.001 is false and they do not overlap.
  bool overlaps(const Box2& o) const {
    return lo.x < o.hi.x - 1e-3f && o.lo.x < hi.x - 1e-3f && lo.y < o.hi.y - 1e-3f && o.lo.y < hi.y - 1e-3f;
  }
  // Zero inside the box. Outside, the gap on each axis is clamped at zero, which covers sides and
  // corners alike: from a box (0, 0) to (4, 4), the point (7, 8) has gaps 3 and 4 and so is 5
  // away.
  float distance(glm::vec2 p) const {
    const glm::vec2 d = glm::max(glm::max(lo - p, p - hi), glm::vec2(0.f));
    return glm::length(d);
  }
};

Box2 boxOf(const SchoolProZone& z) {
  const glm::vec2 c{z.centre.x, z.centre.z};
  return {c - z.size * 0.5f, c + z.size * 0.5f};
}

glm::vec2 point(const JsonValue& v) { return v.vec2(-1e4f, 1e4f); }

// A list of two or more points.
std::vector<glm::vec2> points(const JsonValue& v) {
  std::vector<glm::vec2> out;
  for (const JsonValue& p : v.list(2)) out.push_back(point(p));
  return out;
}

SchoolProRules readRules(const JsonValue& v) {
  v.keys({"basePay", "followedPoints", "finePoints", "speedLimitKmh", "stopKmh", "bumpKmh", "crossingWaitSeconds",
          "speedDialTopKmh"});
  SchoolProRules r;
  r.basePay = v.member("basePay").whole(0, 1000000);
  r.followedPoints = v.member("followedPoints").whole(0, 10000);
  r.finePoints = v.member("finePoints").whole(0, 10000);
  // The signs show it: a limit there is a sign for.
  const JsonValue limit = v.member("speedLimitKmh");
  const int kmh = limit.whole(lw::kLowestSpeedSign, lw::kHighestSpeedSign);
  if (!lw::isSpeedLimitSign(kmh)) limit.expected("a multiple of 5 km/h, as on the signs");
  r.speedLimitKmh = static_cast<float>(kmh);
  r.stopKmh = v.member("stopKmh").real(0.f, 20.f);
  r.bumpKmh = v.member("bumpKmh").real(1.f, 100.f);
  r.crossingWait = v.member("crossingWaitSeconds").real(1.f, 120.f);
  const JsonValue top = v.member("speedDialTopKmh");
  r.speedDialTopKmh = top.real(20.f, 400.f);
  // A dial that ends exactly at the limit is refused too.
  if (r.speedDialTopKmh <= r.speedLimitKmh) top.fail("the dial must reach past the speed limit");
  return r;
}

// Reads a course from the top down. The first fault throws, so a half-read course is not returned.
// JSON values are kept beside what was parsed from them, so that a later check can still name the
// place in the file.
class CourseReader {
 public:
  CourseReader(const std::string& file, const TownLayout& town) : file_(file), roads_(town) {}

  SchoolProCourse read(const std::string& text) {
    const lw::JsonDocument doc(text, file_);
    const JsonValue root = doc.root();
    root.keys({"spawn", "rules", "levels", "hud"});
    SchoolProCourse c;
    const JsonValue spawn = root.member("spawn");
    spawn.keys({"at", "heading"});
    const JsonValue at = spawn.member("at");
    c.spawn = point(at);
    c.spawnYaw = spawn.member("heading").real(-360.f, 360.f);
    // The spawn can be anywhere on the asphalt, while level zones and routes are held to the
    // centre lines.
    if (!roads_.onAsphalt(c.spawn)) at.fail(pt(c.spawn) + " is not on a road");
    c.rules = readRules(root.member("rules"));

    const std::vector<JsonValue> levels = root.member("levels").list(1, kMaxLevels);
    for (const JsonValue& l : levels) c.levels.push_back(level(l));
    // Has to wait until all levels are read, because a level's zone must also keep clear of the
    // routes of levels listed after it.
    checkLevelZones(c, levels);

    const JsonValue hud = root.member("hud");
    if (!hud.isObject()) hud.expected("a screen description");
    // Checked here only for being an object; its contents travel on as JSON text.
    c.hud = hud.raw().dump();
    return c;
  }

 private:
  // The order matters: the route is checked before a Route is made of it, the zones are placed
  // along that Route, and the demo comes last because it may borrow the level's route.
  SchoolProLevel level(const JsonValue& v) {
    v.keys({"name", "teaches", "levelZone", "route", "zones", "demo"});
    SchoolProLevel l;
    l.name = v.member("name").text();
    const JsonValue teaches = v.member("teaches");
    l.teaches = teaches.text();
    // Demo lessons such as noUturn fail here as well, since tagInfo does not look at the demo's
    // table.
    if (l.teaches != "all" && (!tagInfo(l.teaches) || l.teaches == "finish"))
      teaches.fail("unknown rule " + l.teaches + " (expected all or one of " + tagList() + ")");
    const JsonValue zoneAt = v.member("levelZone");
    l.levelZone = point(zoneAt);
    if (!roads_.onCentreLine(l.levelZone)) zoneAt.fail(pt(l.levelZone) + " is not on a road's centre line");

    const JsonValue routeValue = v.member("route");
    l.route = points(routeValue);
    checkRoute(l.route, routeValue);
    const Route route(l.route);
    l.length = route.length();

    const JsonValue zonesValue = v.member("zones");
    const std::vector<JsonValue> zones = zonesValue.list(1);
    for (std::size_t i = 0; i < zones.size(); ++i) {
      l.zones.push_back(zone(zones[i], l, route));
      const SchoolProZone& z = l.zones.back();
      // Order goes by where zones begin, not by the point they are about. A stop sign at a
      // junction 100 m along begins at 86 m, so a checkpoint at 87 m, which begins at 85 m, must
      // be listed before it.
      if (i > 0 && z.from < l.zones[i - 1].from)
        zones[i].fail("comes before the zone listed ahead of it: zones go in route order");
      if (z.tag == "finish" && i + 1 != zones.size()) zones[i].member("tag").fail("the finish must be the last zone");
      // Boxes are compared on the ground, not by distance along the route, so two zones far apart
      // on the route still clash where it comes back over the same spot.
      for (std::size_t k = 0; k < i; ++k)
        if (boxOf(l.zones[k]).overlaps(boxOf(z))) zones[i].fail(fmt::format("overlaps zone {} ({})", k, l.zones[k].tag));
    }
    if (l.zones.back().tag != "finish") zonesValue.fail("the last zone must be the finish");
    // An exam ("all") has a zone of every tag.
    for (const TagInfo& t : kTags) {
      // A level about one rule needs a zone of that tag; an exam skips nothing and needs one of
      // each.
      if (l.teaches != "all" && l.teaches != t.tag) continue;
      if (std::none_of(l.zones.begin(), l.zones.end(), [&](const SchoolProZone& z) { return z.tag == t.tag; }))
        teaches.fail(std::string("the level has no ") + t.tag + " zone");
    }
    checkPassing(l, route, zones);
    l.demo = demo(v.member("demo"), l);
    return l;
  }

  // Distances in the demo are measured along its own route if it has one, otherwise along the
  // level's. A temporary level carries that route, so zone() can place the lesson by the same
  // rules as a level's zones.
  SchoolProDemo demo(const JsonValue& v, const SchoolProLevel& l) {
    v.keys({"route", "start", "lesson"});
    SchoolProDemo d;
    SchoolProLevel own;
    const auto routeValue = v.find("route");
    if (routeValue) {
      own.route = points(*routeValue);
      checkRoute(own.route, *routeValue);
    } else {
      own.route = l.route;
    }
    const Route route(own.route);
    own.length = route.length();
    d.route = own.route;
    d.length = own.length;
    const JsonValue lesson = v.member("lesson");
    d.lesson = zone(lesson, own, route, true);
    const float earliest = routeValue ? 0.f : kDemoClearOfStart;
    // A lesson from 94 m puts the start at 64 m. One from 25 m would give -5 m, which is raised to
    // 10 m on the level's own route, or to 0 on a separate one. A start given in the file replaces
    // this value.
    d.start = std::max(earliest, d.lesson.from - kDemoLeadIn);
    if (const auto start = v.find("start")) d.start = start->real(earliest, own.length);
    d.end = std::min(own.length, d.lesson.to + kDemoRunOut);
    // The start may be absent from the file, so its path is put together by hand and not taken
    // from a value.
    const std::string startAt = v.path() + "/start";
    // The default start can fail here too: with a lesson from 12 m on the level's own route, the
    // car starts at 10 m, which is past 12 - 4 = 8 m.
    if (d.start > d.lesson.from - 4.f) lw::contentFault(file_, startAt, "the demo car must start before its lesson");
    if (d.end < d.lesson.to + 8.f) lesson.fail("the demo car must pass right through its lesson");
    // Corners need room to round off.
    const auto& segs = route.segments();
    // Begins at 1 because segment 0 starts at the route's first point, which is no corner. The car
    // must start at least 6 + 2 = 8 m from each corner, before or after it.
    for (std::size_t i = 1; i < segs.size(); ++i)
      if (std::abs(segs[i].s0 - d.start) < kDemoCornerReach + 2.f)
        lw::contentFault(file_, startAt, fmt::format("starts too close to the junction at {}", pt(own.route[i])));
    return d;
  }

  void checkRoute(const std::vector<glm::vec2>& route, const JsonValue& v) const {
    // The fault carries the index of the bad point, so the error names that point and not the
    // whole route.
    if (const auto fault = roads_.routeFault(route)) v[fault->point].fail(fault->what);
  }

  // The straight run of segments holding [from, to], or fails.
  static void checkStraight(const Route& route, float from, float to, const JsonValue& at) {
    if (!route.straightBetween(from, to)) at.fail(fmt::format("runs round a corner between {} and {} m", from, to));
  }

  // Crossing roads met between two distances.
  void checkClearOfJunctions(const Route& route, float from, float to, const JsonValue& at) const {
    if (const auto j = roads_.junctionOn(route, from, to, roads_.halfWidth() + kJunctionMargin))
      at.fail(fmt::format("reaches into the junction at ({}, {})", j->x, j->z));
  }

  // Places one zone: from and to are distances along the route, while centre and size fix its box
  // in the world. The lesson flag changes which tags are accepted, not how they are placed.
  // Stretch and Spot zones keep junction at -1.
  SchoolProZone zone(const JsonValue& v, const SchoolProLevel& l, const Route& route, bool lesson = false) {
    const JsonValue tagValue = v.member("tag");
    const std::string tag = tagValue.text();
    const TagInfo* info = lesson ? lessonInfo(tag) : tagInfo(tag);
    if (!info && lesson) {
      std::string known;
      for (const char* t : kLessonTags) known += (known.empty() ? "" : ", ") + std::string(t);
      tagValue.fail("unknown lesson " + tag + " (expected one of " + known + ")");
    }
    if (!info) tagValue.fail("unknown tag " + tag + " (expected one of " + tagList() + ")");
    SchoolProZone z;
    z.tag = tag;
    const float lane = roads_.lane();
    auto laneBox = [&](float from, float to, bool road) {
      // Must hold before the box is made, because one heading, taken at the middle, stands for the
      // whole length.
      checkStraight(route, from, to, v);
      const RoutePose p = route.pose((from + to) * 0.5f, road ? 0.f : lane);
      const float across = road ? kRoadZone : kLaneZone;
      z.from = from;
      z.to = to;
      z.centre = p.position;
      z.heading = p.heading;
      // Roads run along the axes, so a heading with |x| above 0.5 runs along x. An 8 m approach in
      // a 4 m lane is (8, 4) when heading along x and (4, 8) when heading along z.
      z.size = std::abs(p.heading.x) > 0.5f ? glm::vec2(to - from, across) : glm::vec2(across, to - from);
    };
    // Bounded by l.length, so a caller must set the level's length before it reads any zone.
    auto distance = [&](const char* key) { return v.member(key).real(0.f, l.length); };

    switch (info->kind) {
      case Kind::Turn:
      case Kind::Approach: {
        v.keys({"tag", "junction"});
        const JsonValue j = v.member("junction");
        // The route's two ends are not junctions: four points leave 1 and 2. With two points last
        // is 0, and each index is refused.
        const long long last = static_cast<long long>(l.route.size()) - 2;
        // The integer test comes first because the reads after it depend on it; a 2.0 in the file
        // is refused.
        if (!j.raw().is_number_integer() || j.raw().get<long long>() < 1 || j.raw().get<long long>() > last)
          j.expected(fmt::format("a route point from 1 to {}", last));
        z.junction = j.raw().get<int>();
        const RouteTurn turn = route.turnAt(z.junction);
        const float sj = route.distanceTo(z.junction);
        const glm::vec2 jp = l.route[static_cast<std::size_t>(z.junction)];
        if (info->kind == Kind::Turn) {
          // A no-U-turn lesson accepts each other way through the junction, straight on included.
          if (tag == "noUturn") {
            if (turn == RouteTurn::Reverse) j.fail("the route turns back at " + pt(jp));
          } else {
            const RouteTurn wanted =
                tag == "rightTurn" ? RouteTurn::Right : tag == "leftTurn" ? RouteTurn::Left : RouteTurn::Reverse;
            if (turn != wanted) j.fail(fmt::format("the route {} at {}, so it is no {}", kit::turnName(turn), pt(jp), tag));
          }
          // A junction 100 m along gives a zone from 94 to 106 m. The box is a square centred on
          // the junction because the route bends inside it, and its heading is the way in.
          z.from = sj - kJunctionZone * 0.5f;
          z.to = sj + kJunctionZone * 0.5f;
          z.at = sj;
          z.centre = kit::flat(jp);
          z.heading = route.wayInto(z.junction);
          z.size = glm::vec2(kJunctionZone);
        } else {
          if (turn == RouteTurn::Reverse) j.fail("the route turns back at " + pt(jp));
          const float from = sj - kApproachFrom, to = sj - kStopLine;
          // The approach has to fit on the road between this junction and the route point before
          // it. For a junction at 100 m it runs from 86 to 94 m, so the previous point must lie at
          // 86 m or earlier.
          if (from < route.distanceTo(z.junction - 1))
            j.fail(fmt::format("the approach to {} is shorter than {} m", pt(jp), kApproachFrom));
          laneBox(from, to, false);
          z.at = to;
        }
        break;
      }
      case Kind::Stretch: {
        v.keys({"tag", "from", "to"});
        const float from = distance("from"), to = distance("to");
        // Also catches a stretch whose end lies before its start, as the difference is then
        // negative.
        if (to - from < 20.f) v.member("to").fail("a speed-limit stretch is at least 20 m long");
        laneBox(from, to, false);
        z.at = from;
        break;
      }
      case Kind::Spot: {
        v.keys({"tag", "at"});
        const JsonValue atValue = v.member("at");
        const float s = distance("at");
        // A zebraCrossing at 50 m covers 41 to 51.5 m, so it needs 9 m of route before it and 1.5
        // m after it.
        if (s - info->extent.back < 0.f || s + info->extent.ahead > l.length)
          atValue.fail("the zone reaches past the end of the route");
        laneBox(s - info->extent.back, s + info->extent.ahead, info->road);
        // Uses the from and to that laneBox has just set, so it must come after that call.
        checkClearOfJunctions(route, z.from, z.to, atValue);
        z.at = s;
        break;
      }
    }
    return z;
  }

  // A route must not run through a zone before it reaches it.
  void checkPassing(const SchoolProLevel& l, const Route& route, const std::vector<JsonValue>& zones) const {
    const float lane = roads_.lane();
    for (std::size_t i = 0; i < l.zones.size(); ++i) {
      const SchoolProZone& z = l.zones[i];
      const Box2 box = boxOf(z);
      // Samples the lane each metre and stops 4 m short, since otherwise the direct approach to
      // the zone would count as passing through it. For a zone from 86 m the last sample is at 81
      // m.
      for (float s = 0.f; s < z.from - 4.f; s += 1.f) {
        const glm::vec3 p = route.pose(s, lane).position;
        if (box.distance({p.x, p.z}) < kPassClearance)
          zones[i].fail(fmt::format("the route runs through this zone {} m along, before it gets there", s));
      }
    }
  }

  void checkLevelZones(const SchoolProCourse& c, const std::vector<JsonValue>& levels) const {
    const float lane = roads_.lane();
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      const JsonValue at = levels[i].member("levelZone");
      const glm::vec2 p = c.levels[i].levelZone;
      if (glm::length(p - c.spawn) < kLevelZoneSpacing) at.fail("stands where the car starts in the town");
      // Each pair is compared once, and the fault is reported at the later level.
      for (std::size_t k = 0; k < i; ++k)
        if (glm::length(p - c.levels[k].levelZone) < kLevelZoneSpacing)
          at.fail(fmt::format("is too close to the zone of level {}", k));
      // Checks the routes of all levels, the zone's own level included, along the lane that cars
      // drive and not the centre line.
      for (std::size_t k = 0; k < c.levels.size(); ++k) {
        const Route route(c.levels[k].route);
        for (float s = 0.f; s <= c.levels[k].length; s += 1.f) {
          const glm::vec3 q = route.pose(s, lane).position;
          if (glm::length(glm::vec2(q.x, q.z) - p) < kLevelZoneClear)
            at.fail(fmt::format("is on the route of level {}, {} m along: keep level zones away from routes", k, s));
        }
      }
    }
  }

  std::string file_;
  kit::RoadGrid roads_;
};

}  // namespace

SchoolProCourse parseSchoolPro(const std::string& text, const std::string& fileName, const TownLayout& town) {
  return CourseReader(fileName, town).read(text);
}

SchoolProCourse loadSchoolPro(const std::filesystem::path& file, const TownLayout& town) {
  return parseSchoolPro(lw::readContentFile(file), file.string(), town);
}

// Makes a new Route on each call; code that samples many poses should hold one Route, as
// checkLevelZones does.
RoutePose routePose(const SchoolProLevel& level, float s, float lateral) { return kit::Route(level.route).pose(s, lateral); }

RoutePose levelStart(const SchoolProLevel& level, float laneOffset) { return routePose(level, 0.f, laneOffset); }
