// The "Driving_School" course: its level data and their checks against the
// town, and the scene built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/content.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/school/course.hpp"
#include "test_support.hpp"
#include "tests/grid_town.hpp"

namespace {

using nlohmann::json;
using Kind = SchoolVolumeKind;

const std::string kFile = std::string(LANEWISE_ASSET_DIR) + "/driving_school.json";

// The town's road grid as the course sees it: roads every 60 m out to 150.
TownLayout gridTown() { return test::gridTown({-120.f, -60.f, 0.f, 60.f, 120.f}, 150.f); }

// ---- the level data ---------------------------------------------------------

TEST(DrivingSchoolData, EachLevelTeachesItsLessonInRouteOrder) {
  const DrivingSchoolCourse c = loadDrivingSchool(kFile, gridTown());
  ASSERT_EQ(c.levels.size(), 10u);
  ASSERT_GE(c.traffic.size(), 6u);
  // The tags a level must have for its lesson.
  const std::vector<std::vector<std::string>> lessons = {
      {"CheckpointD_p", "TurnR", "RightIndicatord_p"},
      {"TurnL", "LeftIndicator_dP", "TurnR"},
      {"SignalTraffic"},
      {"StayTriggerd_p"},
      {"uTurn"},
      {"TurnR"},
      {"Yield", "YieldTrigger"},
      {"L9", "StayTriggerd_p"},
      {"Yield", "StayTriggerd_p", "TurnL", "TurnR"},
      {"SignalTraffic", "TurnL", "TurnR", "LeftIndicator_dP", "RightIndicatord_p", "StayTriggerd_p", "Yield", "L9"},
  };
  for (std::size_t n = 0; n < c.levels.size(); ++n) {
    const SchoolLevel& l = c.levels[n];
    SCOPED_TRACE("level " + std::to_string(n));
    EXPECT_FALSE(l.instruction.empty());
    EXPECT_FALSE(l.lesson.empty());
    std::set<std::string> tags;
    for (const SchoolVolume& z : l.volumes) tags.insert(z.tag);
    for (const SchoolVolume& z : l.offRoute) tags.insert(z.tag);
    for (const std::string& t : lessons[n]) EXPECT_TRUE(tags.count(t)) << t;
    for (std::size_t i = 1; i < l.volumes.size(); ++i) EXPECT_LE(l.volumes[i - 1].from, l.volumes[i].from);
    EXPECT_EQ(l.volumes.back().tag, "Finish");
    EXPECT_EQ(std::count_if(l.volumes.begin(), l.volumes.end(), [](const auto& z) { return z.tag == "Finish"; }), 1);
    // A cue comes before its indicator zone, both on the approach.
    for (std::size_t i = 0; i < l.volumes.size(); ++i)
      if (l.volumes[i].kind == Kind::TurnCue) {
        ASSERT_LT(i + 1, l.volumes.size());
        EXPECT_EQ(l.volumes[i + 1].kind, Kind::Indicator);
        EXPECT_EQ(l.volumes[i + 1].right, l.volumes[i].right);
        EXPECT_LT(l.volumes[i].to, l.volumes[i + 1].from);
      }
    // The bay the car ends in lies past the finish, by the kerb.
    EXPECT_GT(l.drop, l.volumes.back().to);
    EXPECT_EQ(l.hasSignal, n == 2 || n == 9);
  }
  // Both signal levels stop at the same line: the scene has one pair of signals.
  const auto signalOf = [&](int n) {
    return *std::find_if(c.levels[n].volumes.begin(), c.levels[n].volumes.end(), [](const auto& z) { return z.kind == Kind::Signal; });
  };
  EXPECT_LT(glm::length(signalOf(2).centre - signalOf(9).centre), 0.01f);
}

// Samples of the lane a rule keeper drives, corners rounded.
std::vector<glm::vec3> keeperPath(const SchoolLevel& l, float lane) {
  const kit::Route route(l.route);
  const std::vector<glm::vec3> corners = route.lanePath(0.f, route.length(), lane, 0.f, 6.f);
  std::vector<glm::vec3> out;
  for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
    const int steps = 1 + static_cast<int>(glm::length(corners[k + 1] - corners[k]) / 0.5f);
    for (int i = 0; i < steps; ++i) out.push_back(glm::mix(corners[k], corners[k + 1], static_cast<float>(i) / steps));
  }
  return out;
}

bool inside(const SchoolVolume& z, glm::vec3 p, float grow) {
  return std::abs(p.x - z.centre.x) < z.size.x * 0.5f + grow && std::abs(p.z - z.centre.z) < z.size.y * 0.5f + grow;
}

TEST(DrivingSchoolData, ARuleKeeperMeetsEveryVolumeAndNeverOneOnlyABreakerEnters) {
  const TownLayout town = gridTown();
  const DrivingSchoolCourse c = loadDrivingSchool(kFile, town);
  const kit::RoadGrid roads(town);
  for (std::size_t n = 0; n < c.levels.size(); ++n) {
    const SchoolLevel& l = c.levels[n];
    SCOPED_TRACE("level " + std::to_string(n));
    const std::vector<glm::vec3> path = keeperPath(l, town.laneOffset);
    for (const SchoolVolume& z : l.volumes)
      EXPECT_TRUE(std::any_of(path.begin(), path.end(), [&](glm::vec3 p) { return inside(z, p, 0.f); })) << z.tag;
    // A car is about 1.8 m wide: its side stays clear too.
    for (const SchoolVolume& z : l.offRoute) {
      EXPECT_FALSE(std::any_of(path.begin(), path.end(), [&](glm::vec3 p) { return inside(z, p, 1.f); })) << z.tag;
      EXPECT_TRUE(roads.onAsphalt({z.centre.x, z.centre.z})) << z.tag;
    }
    // The red light's volume lies straight across the junction the keeper turns at.
    if (l.hasSignal) {
      const auto red = std::find_if(l.offRoute.begin(), l.offRoute.end(), [](const auto& z) { return z.kind == Kind::RunRedLight; });
      ASSERT_NE(red, l.offRoute.end());
      EXPECT_EQ(red->tag, "uTurn");
      EXPECT_TRUE(std::any_of(path.begin(), path.end(), [&](glm::vec3 p) { return inside(l.signalCheckpoint, p, 0.f); }));
    }
    EXPECT_TRUE(roads.onAsphalt({l.dropPose.position.x, l.dropPose.position.z}));
  }
}

TEST(DrivingSchoolData, BadLevelsNameTheFileTheLevelAndTheFault) {
  const json good = json::parse(test::slurp(kFile));
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    const char* place;
    const char* fault;
  } cases[] = {
      {"not JSON", {}, "/", "not valid JSON"},
      {"unknown key", [](json& d) { d["levels"][3]["colour"] = "red"; }, "/levels/3/colour", "unknown key"},
      {"nine levels", [](json& d) { d["levels"].erase(9); }, "/levels", "has 10 levels, not 9"},
      {"no instruction", [](json& d) { d["levels"][4]["instruction"] = ""; }, "/levels/4/instruction", "expected"},
      {"turn off a junction", [](json& d) { d["levels"][0]["route"][1] = {0, -70}; }, "/levels/0/route/1",
       "level 0: (0, -70) is not a junction"},
      {"off the roads", [](json& d) { d["levels"][1]["route"][0] = {-170, 60}; }, "/levels/1/route/1",
       "level 1: the way from (-170, 60) to (-60, 60) is not along one road"},
      {"wrong turn", [](json& d) { d["levels"][1]["volumes"][1]["kind"] = "rightTurn"; }, "/levels/1/volumes/1/junction",
       "level 1: the route turns left at (-60, 60), so it is no rightTurn"},
      {"unknown kind", [](json& d) { d["levels"][0]["volumes"][0]["kind"] = "parking"; }, "/levels/0/volumes/0/kind",
       "level 0: unknown kind parking"},
      {"finish early", [](json& d) { d["levels"][0]["volumes"][0] = {{"kind", "finish"}, {"at", 40}}; },
       "/levels/0/volumes/0", "level 0: the finish must be the last volume"},
      {"no finish", [](json& d) { d["levels"][3]["volumes"].erase(3); }, "/levels/3/volumes", "level 3: the last volume must be the finish"},
      {"out of order", [](json& d) { std::swap(d["levels"][4]["volumes"][0], d["levels"][4]["volumes"][1]); },
       "/levels/4/volumes/1", "level 4: comes before the volume listed ahead of it"},
      {"checkpoint in a junction", [](json& d) { d["levels"][0]["volumes"][2]["at"] = 88; }, "/levels/0/volumes/2/at",
       "level 0: reaches into the junction at (0, -60)"},
      {"overlap", [](json& d) { d["levels"][5]["volumes"][1]["at"] = 112; }, "/levels/5/volumes/2",
       "level 5: overlaps the CheckpointD_p volume"},
      {"volume off the road", [](json& d) { d["levels"][0]["volumes"][3]["at"] = 138; }, "/levels/0/volumes/3/at",
       "level 0: the Finish volume reaches past the ends of the route"},
      {"a signal where the route goes straight on", [](json& d) { d["levels"][9]["volumes"][4]["junction"] = 2; },
       "/levels/9/volumes/4/junction", "level 9: the route must turn at the signal"},
      {"signals at two places", [](json& d) {
         auto& v = d["levels"][9]["volumes"];
         v.erase(2);
         v[3]["junction"] = 1;
         std::swap(v[2], v[3]);
       },
       "/levels/9/volumes", "level 9: its signal stands elsewhere"},
      {"no U-turn there", [](json& d) { d["levels"][4]["volumes"][2]["junction"] = 2; }, "/levels/4/volumes/2/junction",
       "level 4: the route turns right at (120, 0), so it is no uTurn"},
      {"no entry where the route goes", [](json& d) { d["levels"][7]["volumes"][1]["way"] = "ahead"; },
       "/levels/7/volumes/1/way", "level 7: the route itself goes ahead"},
      {"no street that way", [](json& d) { d["levels"][7]["volumes"][1]["way"] = "back"; }, "/levels/7/volumes/1/way",
       "expected left, right or ahead"},
      {"bay before the finish", [](json& d) { d["levels"][6]["drop"] = 170; }, "/levels/6/drop", "level 6: the bay must lie"},
      {"a short approach", [](json& d) { d["levels"][1]["route"][0] = {-80, 60}; }, "/levels/1/volumes/1/junction",
       "level 1: the approach to (-60, 60) is shorter than 32 m"},
      {"traffic off the roads", [](json& d) { d["traffic"][2]["loop"][2] = {70, -60}; }, "/traffic/2/loop/2",
       "go along x or z"},
      {"traffic that does not come round", [](json& d) { d["traffic"][1]["loop"].back() = {-100, 60}; }, "/traffic/1/loop",
       "a loop ends where it starts"},
      {"too little traffic", [](json& d) { d["traffic"].erase(5); }, "/traffic", "expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = good;
    std::string text = "{ \"levels\": [";
    if (c.edit) {
      c.edit(doc);
      text = doc.dump();
    }
    try {
      parseDrivingSchool(text, "school.json", gridTown());
      ADD_FAILURE() << "accepted";
    } catch (const lw::ContentError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind("school.json: ", 0), 0u) << msg;
      EXPECT_NE(msg.find(std::string(c.place)), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.fault), std::string::npos) << msg;
    }
  }
}

}  // namespace
