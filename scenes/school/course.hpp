#pragma once
// assets/driving_school.json as read and checked against the town's roads:
// the first driving school's ten levels (each a route along the roads with
// its trigger volumes in route order, the finish and the bay the car ends
// in, the lesson and its instruction) and the traffic that drives loops
// round the town.
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "scenes/kit/route.hpp"
#include "scenes/kit/town.hpp"

// Volumes are boxes aligned with the roads, this tall and centred this high
// above them.
inline constexpr float kSchoolVolumeHeight = 3.f;
inline constexpr float kSchoolVolumeY = 1.f;
inline constexpr int kSchoolLevels = 10;

// What a volume is for; each kind is one rule-handler tag or zone component.
enum class SchoolVolumeKind {
  Checkpoint,      // CheckpointD_p
  TurnCue,         // "TurnR" / "TurnL": the spoken cue ahead of a turn
  Indicator,       // RightIndicatord_p / LeftIndicator_dP on the approach
  Signal,          // "SignalTraffic" at the stop line
  Stop,            // StayTriggerd_p before a zebra crossing
  YieldSlow,       // "Yield": the speed check on the approach
  YieldWait,       // YieldTrigger at the give-way line
  UTurn,           // "uTurn" in a junction the route turns back in
  Finish,          // "Finish"
  RunRedLight,     // "uTurn" straight across a signal junction
  NoEntry,         // "L9" in a street the route passes
  SignalCheckpoint // CheckpointD_p beyond the signal, shown by the signal
};

struct SchoolVolume {
  SchoolVolumeKind kind = SchoolVolumeKind::Checkpoint;
  std::string tag;       // the tag it carries
  bool right = false;    // turn cues and indicator zones: which way
  int junction = -1;     // route point it belongs to, or -1
  float from = 0.f;      // distances along the route's centre line
  float to = 0.f;
  float at = 0.f;        // the point it is about (a stop line, a crossing)
  glm::vec3 centre{0.f};  // on the ground
  glm::vec2 size{0.f};    // extents along x and z
  glm::vec3 heading{0.f, 0.f, 1.f};  // the way the route runs through it
};

struct SchoolLevel {
  std::string lesson;       // a few words: "Right turn"
  std::string instruction;  // one or two sentences to the driver
  std::vector<glm::vec2> route;  // (x, z) points on road centre lines
  float length = 0.f;
  std::vector<SchoolVolume> volumes;  // in route order, the finish last
  std::vector<SchoolVolume> offRoute;  // only a rule breaker enters these
  bool hasSignal = false;
  SchoolVolume signalCheckpoint;  // when it has a signal
  std::vector<float> limitSigns;  // where the speed-limit signs stand, along the route
  float drop = 0.f;               // where the car ends, along the route
  RoutePose dropPose;             // the parking bay by the kerb there
};

// A car that drives a closed loop on the roads' lanes.
struct SchoolTraffic {
  std::vector<glm::vec2> loop;  // centre-line points, the last the first
  float speed = 8.f;            // m/s
};

struct DrivingSchoolCourse {
  std::string name;
  std::vector<SchoolLevel> levels;
  std::vector<SchoolTraffic> traffic;
};

// Reads and checks the course against the town's roads. Bad data is an
// lw::ContentError naming the file, the place in it (the level) and the
// fault.
DrivingSchoolCourse parseDrivingSchool(const std::string& text, const std::string& fileName, const TownLayout& town);
DrivingSchoolCourse loadDrivingSchool(const std::filesystem::path& file, const TownLayout& town);

// Where a car starts the level: on the lane at the route's first point,
// facing along it.
RoutePose schoolLevelStart(const SchoolLevel& level, float laneOffset);
