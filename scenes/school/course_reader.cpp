// Reads assets/driving_school.json and checks every level against the town.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/content.hpp"
#include "scenes/school/course.hpp"

namespace {

using kit::Route;
using kit::RouteTurn;
using lw::JsonValue;
using Kind = SchoolVolumeKind;

// Distances before a junction's centre (the turn cue, the indicator and
// yield zones, the stop line) and after it (the volume straight across).
constexpr float kCueAt = 30.f;
// Measured back from the junction's centre: with the junction 100 m along the route, the indicator
// zone runs from 84 to 92 m.
constexpr float kIndicatorFrom = 16.f, kIndicatorTo = 8.f;
// For a junction at 100 m this gives 86 to 94 m. That overlaps the indicator zone in the same
// lane, so one junction cannot have both a turn entry and a signal entry.
constexpr float kSignalFrom = 14.f, kStopLine = 6.f;
// For a junction at 100 m the speed check runs from 74 to 82 m and the give-way zone from 88 to 94
// m, leaving 6 m between them to brake in.
constexpr float kYieldSlowFrom = 26.f, kYieldSlowTo = 18.f;
constexpr float kGiveWayFrom = 12.f;
constexpr float kAcrossFrom = 8.f, kAcrossTo = 16.f;
constexpr float kJunctionBox = 8.f;
// A stop zone ends this short of the crossing's centre, this long.
constexpr float kStopShort = 2.5f, kStopLength = 6.5f, kCrossingHalf = 1.5f;
constexpr float kLaneWide = 4.f, kRoadWide = 8.f;
constexpr float kCueHalf = 2.f, kCheckpointHalf = 2.f, kFinishHalf = 3.f;
constexpr float kJunctionMargin = 1.f;
// A route passing a volume it has not reached, or one it must never enter,
// keeps a car's half width and a little more away.
constexpr float kPassClearance = 1.2f;
// The parking bay: this far right of the centre line, clear of the finish.
constexpr float kBayLateral = 3.f;
// Counted from the middle of the finish zone, which reaches 3 m further, so the bay's centre is at
// least 2 m beyond the zone's end.
constexpr float kBayAfterFinish = 5.f;
constexpr float kCornerReach = 6.f;
constexpr std::size_t kLeastTraffic = 6;

std::string pt(glm::vec2 p) { return fmt::format("({}, {})", p.x, p.y); }

// A rectangle on the ground: its x is the world's x and its y is the world's z.
struct Box2 {
  glm::vec2 lo, hi;
  bool overlaps(const Box2& o) const {
    // The boxes must overlap by more than a millimetre on both axes, so zones that merely share an
    // edge, such as 0 to 4 and 4 to 8, pass despite rounding.
    return lo.x < o.hi.x - 1e-3f && o.lo.x < hi.x - 1e-3f && lo.y < o.hi.y - 1e-3f && o.lo.y < hi.y - 1e-3f;
  }
  // Zero inside the box. Outside, each axis gives how far the point overshoots: for a box from (0,
  // 0) to (4, 4) and the point (7, 8) that is (3, 4), so 5.
  float distance(glm::vec2 p) const { return glm::length(glm::max(glm::max(lo - p, p - hi), glm::vec2(0.f))); }
};

Box2 boxOf(const SchoolVolume& v) {
  const glm::vec2 c{v.centre.x, v.centre.z};
  return {c - v.size * 0.5f, c + v.size * 0.5f};
}

// Boxes are not rotated, so the heading only decides which extent goes on x: 8 along and 4 across
// gives (8, 4) when heading along x and (4, 8) when heading along z. This holds because roads
// follow the axes.
glm::vec2 sizeAlong(glm::vec3 heading, float along, float across) {
  return std::abs(heading.x) > 0.5f ? glm::vec2(along, across) : glm::vec2(across, along);
}

std::vector<glm::vec2> points(const JsonValue& v, std::size_t least) {
  std::vector<glm::vec2> out;
  for (const JsonValue& p : v.list(least)) out.push_back(p.vec2(-1e4f, 1e4f));
  return out;
}

// One reader serves one parse. It keeps the file name, the road grid and the number of the level
// being read, which fault() puts in its messages. Traffic and whole-course checks call fail() on
// the value directly, as no single level is current then.
class CourseReader {
 public:
  CourseReader(const std::string& file, const TownLayout& town) : file_(file), roads_(town) {}

  DrivingSchoolCourse read(const std::string& text) {
    const lw::JsonDocument doc(text, file_);
    const JsonValue root = doc.root();
    root.keys({"name", "traffic", "levels"});
    DrivingSchoolCourse c;
    c.name = root.member("name").text();
    for (const JsonValue& t : root.member("traffic").list(kLeastTraffic)) c.traffic.push_back(traffic(t));
    const JsonValue levels = root.member("levels");
    const std::vector<JsonValue> list = levels.list();
    if (list.size() != static_cast<std::size_t>(kSchoolLevels))
      levels.fail(fmt::format("the course has {} levels, not {}", kSchoolLevels, list.size()));
    // Levels are numbered from 0 here and in the messages, so the first one is reported as level
    // 0.
    for (std::size_t n = 0; n < list.size(); ++n) c.levels.push_back(level(list[n], static_cast<int>(n)));
    // Runs last because it compares signals across levels that have each passed their own checks.
    checkSharedSignal(c, list);
    return c;
  }

 private:
  // "level N: what" at `v`.
  [[noreturn]] void fault(const JsonValue& v, const std::string& what) const {
    // level() sets level_ before its first check. Callers rely on this not returning and go
    // straight on after it without a return.
    v.fail(fmt::format("level {}: {}", level_, what));
  }

  SchoolTraffic traffic(const JsonValue& v) {
    v.keys({"loop", "speed"});
    SchoolTraffic t;
    const JsonValue loop = v.member("loop");
    // Five points is the least for a rectangle: four corners and the first one repeated to close
    // the loop.
    t.loop = points(loop, 5);
    if (glm::length(t.loop.front() - t.loop.back()) > 1e-3f) loop.fail("a loop ends where it starts");
    if (roads_.isJunction(t.loop.front())) loop[0].fail("a loop starts between junctions, so every corner is rounded");
    // The fault carries the index of the bad point, so the error names that point in the JSON
    // instead of the whole loop.
    if (const auto f = roads_.routeFault(t.loop)) loop[f->point].fail(f->what);
    t.speed = v.member("speed").real(2.f, 20.f);
    return t;
  }

  // The order matters: the route is checked before a Route is built from it, the volumes need that
  // Route, and the bay's check needs the finish, which is known to exist only once the volumes are
  // checked.
  SchoolLevel level(const JsonValue& v, int n) {
    level_ = n;
    v.keys({"name", "instruction", "route", "volumes", "limitSigns", "drop"});
    SchoolLevel l;
    l.lesson = v.member("name").text();
    l.instruction = v.member("instruction").text();
    const JsonValue routeValue = v.member("route");
    l.route = points(routeValue, 2);
    if (const auto f = roads_.routeFault(l.route)) fault(routeValue[f->point], f->what);
    const Route route(l.route);
    l.length = route.length();

    const JsonValue volumes = v.member("volumes");
    const std::vector<JsonValue> entries = volumes.list(1);
    // Runs parallel to l.volumes and points into entries, so entries must not change while it is
    // in use. One JSON entry can add two volumes (a turn adds cue and indicator) or none (noEntry
    // goes to offRoute), so the indices of the two lists differ.
    std::vector<const JsonValue*> placeOf;  // the entry each keeper's volume came from
    for (const JsonValue& e : entries) {
      const std::size_t before = l.volumes.size();
      entry(e, l, route);
      for (std::size_t i = before; i < l.volumes.size(); ++i) placeOf.push_back(&e);
    }
    for (std::size_t i = 0; i < l.volumes.size(); ++i) {
      const SchoolVolume& z = l.volumes[i];
      if (i > 0 && z.from < l.volumes[i - 1].from)
        fault(*placeOf[i], "comes before the volume listed ahead of it: volumes go in route order");
      if (z.kind == Kind::Finish && i + 1 != l.volumes.size()) fault(*placeOf[i], "the finish must be the last volume");
      // Compared with all earlier volumes, not just the previous one, because a route that turns
      // back can put a late volume on top of an early one.
      for (std::size_t k = 0; k < i; ++k)
        if (boxOf(l.volumes[k]).overlaps(boxOf(z))) fault(*placeOf[i], fmt::format("overlaps the {} volume", l.volumes[k].tag));
    }
    // The list can be empty even with entries present, when they are all noEntry. The empty test
    // must come first, and this line must stay ahead of the later l.volumes.back().
    if (l.volumes.empty() || l.volumes.back().kind != Kind::Finish) fault(volumes, "the last volume must be the finish");
    checkPassing(l, route, placeOf, entries);

    // The signs are optional; without the key limitSigns stays empty. If the key is there it needs
    // at least one entry.
    if (const auto signs = v.find("limitSigns"))
      for (const JsonValue& s : signs->list(1)) {
        const float at = s.real(0.f, l.length);
        if (roads_.inJunction(route.pose(at, 0.f).position, 1.f)) fault(s, "a sign stands in a junction");
        l.limitSigns.push_back(at);
      }

    const JsonValue drop = v.member("drop");
    l.drop = drop.real(0.f, l.length);
    // This is the middle of the finish zone: a finish at 200 m covers 197 to 203 m and the bay may
    // start counting from 205 m.
    const float finish = l.volumes.back().at;
    if (l.drop < finish + kBayAfterFinish) fault(drop, fmt::format("the bay must lie at least {} m past the finish", kBayAfterFinish));
    l.dropPose = route.pose(l.drop, kBayLateral);
    if (roads_.inJunction(l.dropPose.position, 3.f) || !onAsphalt(l.dropPose.position))
      fault(drop, "the bay is not by the kerb of a road, clear of junctions");
    return l;
  }

  bool onAsphalt(glm::vec3 p) const { return roads_.onAsphalt({p.x, p.z}); }

  // Every corner of a volume's box is on a road.
  void checkOnRoad(const SchoolVolume& z, const JsonValue& at) const {
    const Box2 b = boxOf(z);
    // Corners are pulled in by 5 cm so that a box whose edge lies exactly on the road's edge does
    // not fail through rounding.
    const glm::vec2 inset{0.05f};
    for (glm::vec2 c : {b.lo + inset, b.hi - inset, glm::vec2(b.lo.x, b.hi.y) + glm::vec2(inset.x, -inset.y),
                        glm::vec2(b.hi.x, b.lo.y) + glm::vec2(-inset.x, inset.y)})
      if (!roads_.onAsphalt(c)) fault(at, fmt::format("the {} volume reaches off the road at {}", z.tag, pt(c)));
  }

  // Builds a box over a stretch of the route, either in the driver's lane or, with road set,
  // across the whole road. The caller still has to fill in at, junction and right.
  SchoolVolume laneBox(const Route& route, Kind kind, const std::string& tag, float from, float to, bool road,
                       const JsonValue& at) const {
    if (from < 0.f || to > route.length()) fault(at, fmt::format("the {} volume reaches past the ends of the route", tag));
    // The box takes its position and heading from its midpoint alone, which is right only if the
    // whole stretch is straight. The range is checked first, so both distances lie on the route
    // here.
    if (!route.straightBetween(from, to)) fault(at, fmt::format("the {} volume runs round a corner between {} and {} m", tag, from, to));
    SchoolVolume z;
    z.kind = kind;
    z.tag = tag;
    z.from = from;
    z.to = to;
    // For 84 to 92 m the pose is taken at 88 m; in a lane heading along x the size becomes (8, 4).
    const RoutePose p = route.pose((from + to) * 0.5f, road ? 0.f : roads_.lane());
    z.centre = p.position;
    z.heading = p.heading;
    z.size = sizeAlong(p.heading, to - from, road ? kRoadWide : kLaneWide);
    return z;
  }

  // Keeps a metre beyond the junction's edge, so with a half width of 4 m a zone must stay 5 m
  // from the centre.
  void clearOfJunctions(const Route& route, float from, float to, const JsonValue& at) const {
    if (const auto j = roads_.junctionOn(route, from, to, roads_.halfWidth() + kJunctionMargin))
      fault(at, fmt::format("reaches into the junction at ({}, {})", j->x, j->z));
  }

  // The route point a junction volume belongs to, and how the route turns there.
  int junctionOf(const JsonValue& e, const SchoolLevel& l) const {
    const JsonValue j = e.member("junction");
    // The first and last route points are ends, not turns, so five points allow junctions 1 to 3.
    // Two points give 0 here, which is refused below.
    const long long last = static_cast<long long>(l.route.size()) - 2;
    if (last < 1) fault(j, "the route has no junction to turn at");
    return static_cast<int>(j.integer(1, last));
  }

  // The stretch before a junction must be straight and clear of the junction before it.
  void approach(const Route& route, int junction, float from, const JsonValue& at) const {
    // The previous point counts as a junction only when it is not the route's start. Example with
    // a half width of 4 m: the previous junction is at 100 m, so the approach may begin at 105 m.
    // A turn at 140 m starts its cue at 108 m and passes; one at 130 m starts at 98 m and fails.
    if (from < route.distanceTo(junction - 1) + (junction > 1 ? roads_.halfWidth() + kJunctionMargin : 0.f))
      fault(at, fmt::format("the approach to {} is shorter than {} m", pt({route.point(junction).x, route.point(junction).z}),
                            route.distanceTo(junction) - from));
  }

  // Turns one JSON entry into volumes. Checkpoint, finish and stop are placed by a distance along
  // the route; the other kinds are placed relative to a junction of the route, and most of the
  // code below serves them.
  void entry(const JsonValue& e, SchoolLevel& l, const Route& route) {
    const JsonValue kindValue = e.member("kind");
    const std::string kind = kindValue.text();
    // Stores a copy, so at, junction and right must be set before the call. Each volume is checked
    // against the road before it is stored.
    auto add = [&](SchoolVolume z, bool offRoute = false) {
      checkOnRoad(z, e);
      (offRoute ? l.offRoute : l.volumes).push_back(z);
    };
    auto spot = [&](Kind k, const char* tag, float half, bool road) {
      e.keys({"kind", "at"});
      const JsonValue atValue = e.member("at");
      const float s = atValue.real(0.f, l.length);
      // laneBox also guards the route's ends: a checkpoint at 1 m would begin at -1 m and is
      // refused.
      SchoolVolume z = laneBox(route, k, tag, s - half, s + half, road, atValue);
      clearOfJunctions(route, z.from, z.to, atValue);
      z.at = s;
      add(z);
    };

    if (kind == "checkpoint") return spot(Kind::Checkpoint, "CheckpointD_p", kCheckpointHalf, true);
    if (kind == "finish") return spot(Kind::Finish, "Finish", kFinishHalf, true);
    if (kind == "stop") {
      e.keys({"kind", "at"});
      const JsonValue atValue = e.member("at");
      const float s = atValue.real(0.f, l.length);
      // For a crossing at 50 m the car must stop between 41 and 47.5 m.
      SchoolVolume z = laneBox(route, Kind::Stop, "StayTriggerd_p", s - kStopShort - kStopLength, s - kStopShort, false, atValue);
      // The stretch tested goes on to the far side of the crossing, 51.5 m for one at 50 m, so the
      // crossing itself also stays out of junctions.
      clearOfJunctions(route, z.from, s + kCrossingHalf, atValue);
      z.at = s;
      return add(z);
    }
    // Tested before the keys, so a misspelt kind is reported as such and not as a wrong key.
    if (kind != "rightTurn" && kind != "leftTurn" && kind != "signal" && kind != "yield" && kind != "uTurn" &&
        kind != "noEntry")
      fault(kindValue, "unknown kind " + kind +
                           " (expected checkpoint, rightTurn, leftTurn, signal, stop, yield, uTurn, noEntry or finish)");

    if (kind == "signal")
      e.keys({"kind", "junction", "checkpoint"});
    else if (kind == "noEntry")
      e.keys({"kind", "junction", "way"});
    else
      e.keys({"kind", "junction"});
    const int j = junctionOf(e, l);
    const JsonValue jv = e.member("junction");
    const RouteTurn turn = route.turnAt(j);
    const float sj = route.distanceTo(j);
    const glm::vec3 in = route.wayInto(j);
    const glm::vec3 jp = route.point(j);
    const std::string where = pt({jp.x, jp.z});

    if (kind == "rightTurn" || kind == "leftTurn") {
      const bool right = kind == "rightTurn";
      if (turn != (right ? RouteTurn::Right : RouteTurn::Left))
        fault(jv, fmt::format("the route {} at {}, so it is no {}", kit::turnName(turn), where, kind));
      // The cue starts furthest back, 32 m before the centre, so this one check covers the
      // indicator zone as well. For a junction at 100 m the cue runs from 68 to 72 m.
      approach(route, j, sj - kCueAt - kCueHalf, jv);
      SchoolVolume cue = laneBox(route, Kind::TurnCue, right ? "TurnR" : "TurnL", sj - kCueAt - kCueHalf, sj - kCueAt + kCueHalf, false, jv);
      SchoolVolume ind = laneBox(route, Kind::Indicator, right ? "RightIndicatord_p" : "LeftIndicator_dP", sj - kIndicatorFrom,
                                 sj - kIndicatorTo, false, jv);
      cue.right = ind.right = right;
      cue.junction = ind.junction = j;
      cue.at = ind.at = sj;
      add(cue);
      add(ind);
      return;
    }
    if (kind == "signal") {
      if (turn == RouteTurn::Straight || turn == RouteTurn::Reverse)
        fault(jv, "the route must turn at the signal at " + where + ", so a driver who runs the light drives where it does not");
      approach(route, j, sj - kSignalFrom, jv);
      SchoolVolume z = laneBox(route, Kind::Signal, "SignalTraffic", sj - kSignalFrom, sj - kStopLine, false, jv);
      z.junction = j;
      z.at = sj - kStopLine;
      add(z);
      // Straight across, on the lane a driver who ran the light would keep.
      SchoolVolume across;
      // Built by hand because it lies off the route, where laneBox cannot place it. It covers 8 to
      // 16 m beyond the junction's centre, so its middle is 12 m on; from and to are just the
      // junction's own distance.
      across.kind = Kind::RunRedLight;
      across.tag = "uTurn";
      across.junction = j;
      across.from = across.to = sj;
      across.at = sj;
      across.heading = in;
      across.centre = jp + in * ((kAcrossFrom + kAcrossTo) * 0.5f) + kit::rightOf(in) * roads_.lane();
      across.size = sizeAlong(in, kAcrossTo - kAcrossFrom, kLaneWide);
      // Going through add() means the box must lie on asphalt, so a signal needs a street straight
      // ahead even though the route turns off.
      add(across, true);
      // The checkpoint beyond it, on the way the route goes on.
      const JsonValue cp = e.member("checkpoint");
      const float s = cp.real(0.f, l.length);
      if (s < sj) fault(cp, "the signal's checkpoint lies beyond the signal");
      SchoolVolume c = laneBox(route, Kind::SignalCheckpoint, "CheckpointD_p", s - kCheckpointHalf, s + kCheckpointHalf, true, cp);
      clearOfJunctions(route, c.from, c.to, cp);
      // This checkpoint is kept outside l.volumes, so it skips add() and needs its own road check.
      // It also takes no part in the order and overlap checks.
      checkOnRoad(c, cp);
      c.at = s;
      l.hasSignal = true;
      l.signalCheckpoint = c;
      return;
    }
    if (kind == "yield") {
      // Unlike a signal, a yield may also be crossed straight ahead; only turning back is refused.
      if (turn == RouteTurn::Reverse) fault(jv, "the route turns back at " + where);
      approach(route, j, sj - kYieldSlowFrom, jv);
      SchoolVolume slow = laneBox(route, Kind::YieldSlow, "Yield", sj - kYieldSlowFrom, sj - kYieldSlowTo, false, jv);
      SchoolVolume wait = laneBox(route, Kind::YieldWait, "YieldTrigger", sj - kGiveWayFrom, sj - kStopLine, false, jv);
      slow.junction = wait.junction = j;
      // Both zones refer to the give-way line, 6 m before the centre, though the speed check ends
      // 12 m earlier.
      slow.at = wait.at = sj - kStopLine;
      add(slow);
      add(wait);
      return;
    }
    if (kind == "uTurn") {
      if (turn != RouteTurn::Reverse) fault(jv, fmt::format("the route {} at {}, so it is no uTurn", kit::turnName(turn), where));
      SchoolVolume z;
      z.kind = Kind::UTurn;
      z.tag = "uTurn";
      z.junction = j;
      // An 8 m square on the junction's centre, not a laneBox, since the route reverses inside it
      // and has no single straight stretch there.
      z.from = sj - kJunctionBox * 0.5f;
      z.to = sj + kJunctionBox * 0.5f;
      z.at = sj;
      z.centre = jp;
      z.heading = in;
      z.size = glm::vec2(kJunctionBox);
      return add(z);
    }
    // noEntry: the street off the junction that the route passes.
    const JsonValue wayValue = e.member("way");
    const std::string way = wayValue.text();
    glm::vec3 dir;
    RouteTurn taken;
    // dir is the way out of the junction as seen by the arriving driver, and taken is the turn the
    // route would make to go that way.
    if (way == "left") {
      dir = -kit::rightOf(in);
      taken = RouteTurn::Left;
    } else if (way == "right") {
      dir = kit::rightOf(in);
      taken = RouteTurn::Right;
    } else if (way == "ahead") {
      dir = in;
      taken = RouteTurn::Straight;
    } else {
      // Nothing sets dir and taken on this branch, so the code below depends on expected() not
      // returning.
      wayValue.expected("left, right or ahead");
    }
    if (turn == taken) fault(wayValue, "the route itself goes " + way + " at " + where);
    SchoolVolume z;
    z.kind = Kind::NoEntry;
    z.tag = "L9";
    z.junction = j;
    z.from = z.to = z.at = sj;
    z.heading = dir;
    // The middle of the zone is 12 m down the street, in the lane of a car driving away from the
    // junction, which is the one a wrong turn would enter.
    z.centre = jp + dir * ((kAcrossFrom + kAcrossTo) * 0.5f) + kit::rightOf(dir) * roads_.lane();
    z.size = sizeAlong(dir, kAcrossTo - kAcrossFrom, kLaneWide);
    // Takes the lane offset off again to get a point on the street's centre line, and asks whether
    // it shares a road with the junction. This reports a missing street by name before add() would
    // complain about asphalt.
    if (!roads_.alongOneRoad({jp.x, jp.z}, {z.centre.x - kit::rightOf(dir).x * roads_.lane(), z.centre.z - kit::rightOf(dir).z * roads_.lane()}))
      fault(wayValue, "no street goes " + way + " at " + where);
    add(z, true);
  }

  // The keeper's route does not run through a volume before it reaches it,
  // and never through one only a rule breaker enters.
  void checkPassing(const SchoolLevel& l, const Route& route, const std::vector<const JsonValue*>& placeOf,
                    const std::vector<JsonValue>& entries) const {
    const float lane = roads_.lane();
    for (std::size_t i = 0; i < l.volumes.size(); ++i) {
      const SchoolVolume& z = l.volumes[i];
      const Box2 box = boxOf(z);
      // Walks the lane metre by metre and stops 4 m short of the zone, because the car's own
      // approach would otherwise count as passing it. A zone from 84 m is tested up to 79 m.
      // Road-wide zones are also caught when the route passes earlier in the opposite lane.
      for (float s = 0.f; s < z.from - 4.f; s += 1.f) {
        const glm::vec3 p = route.pose(s, lane).position;
        if (box.distance({p.x, p.z}) < kPassClearance)
          fault(*placeOf[i], fmt::format("the route runs through the {} volume {} m along, before it gets there", z.tag, s));
      }
    }
    // Off-route volumes are tested against the whole route, as there is no point from which
    // entering them is allowed.
    const std::vector<glm::vec3> path = route.lanePath(0.f, l.length, lane, 0.f, kCornerReach);
    for (const SchoolVolume& z : l.offRoute) {
      const Box2 box = boxOf(z);
      for (std::size_t k = 0; k + 1 < path.size(); ++k)
        for (float t = 0.f; t <= 1.f; t += 0.5f / std::max(0.5f, glm::length(path[k + 1] - path[k]))) {
          const glm::vec3 p = glm::mix(path[k], path[k + 1], t);
          if (box.distance({p.x, p.z}) < kPassClearance) {
            // Off-route volumes have no placeOf, so the error goes to the first entry that names
            // the same junction, or to the first entry of all if none does.
            const auto at = std::find_if(entries.begin(), entries.end(), [&](const JsonValue& e) {
              return e.has("junction") && e.member("junction").raw().is_number_integer() &&
                     e.member("junction").raw().get<int>() == z.junction;
            });
            fault(at == entries.end() ? entries.front() : *at,
                  fmt::format("the route runs through the {} volume that only a rule breaker enters", z.tag));
          }
        }
    }
  }

  // The scene has one pair of signals: every level with a signal stops at
  // the same line.
  void checkSharedSignal(const DrivingSchoolCourse& c, const std::vector<JsonValue>& levels) const {
    // The first signal found sets the place and later ones must be within half a metre of it. Two
    // in one level would either differ here or overlap in level(), so a level has at most one.
    const SchoolVolume* first = nullptr;
    for (std::size_t n = 0; n < c.levels.size(); ++n)
      for (const SchoolVolume& z : c.levels[n].volumes) {
        if (z.kind != Kind::Signal) continue;
        if (!first) {
          first = &z;
        } else if (glm::length(z.centre - first->centre) > 0.5f) {
          // Writes the level number itself, since level_ still holds the last level read.
          levels[n].member("volumes").fail(fmt::format(
              "level {}: its signal stands elsewhere than the other levels' signal: they share one junction and approach", n));
        }
      }
  }

  std::string file_;
  kit::RoadGrid roads_;
  // Number of the level being read, from 0, used only in messages.
  int level_ = 0;
};

}  // namespace

// Each call makes its own reader, so nothing carries over from one parse to the next.
DrivingSchoolCourse parseDrivingSchool(const std::string& text, const std::string& fileName, const TownLayout& town) {
  return CourseReader(fileName, town).read(text);
}

// The path doubles as the file name shown in content errors.
DrivingSchoolCourse loadDrivingSchool(const std::filesystem::path& file, const TownLayout& town) {
  return parseDrivingSchool(lw::readContentFile(file), file.string(), town);
}

// SchoolLevel keeps just the route's points, so the Route is built again here. The level should
// come from the reader, which has checked those points.
RoutePose schoolLevelStart(const SchoolLevel& level, float laneOffset) { return kit::Route(level.route).pose(0.f, laneOffset); }
