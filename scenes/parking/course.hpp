#pragma once
// assets/parking.json as read and checked: the first parking course's lot,
// the start segment every level begins with, and fifteen levels, each a
// path of straight road segments from the start segment's end to the bay,
// with the rewards, pick-ups and knock-over props along them.
#include <array>
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

inline constexpr int kParkingLevels = 15;
inline constexpr int kParkingHurdleTypes = 6;
inline constexpr int kParkingLeastSegments = 3;
inline constexpr int kParkingMostSegments = 6;
// Half the width of a laid road.
inline constexpr float kParkingRoadHalf = 4.f;
// Where things sit along a segment, in metres from its start.
inline constexpr float kParkingHurdleAt = 13.f;
inline constexpr float kParkingPickUpAt = 22.f;
inline constexpr float kParkingPoppAt = 25.f;
inline constexpr float kParkingRewardAt = 28.f;
// The bay's centre lies this far short of the last segment's end.
inline constexpr float kParkingBayShort = 5.f;
inline constexpr float kParkingLeastRun = 32.f;
inline constexpr float kParkingMostRun = 80.f;

// Hurdle types, in the order of a segment's hurdle children; each is the tag
// its volume or obstacle carries.
enum class ParkingHurdle { Pull, CarUp, Slibox, Door, OneTimeFail, LevelFail };
inline constexpr std::array<const char*, kParkingHurdleTypes> kParkingHurdleTags = {
    "pull", "carup", "slibox", "door", "onetimefail", "levelfail"};

struct ParkingSegment {
  glm::vec2 from{0.f}, to{0.f};  // (x, z) on the centre line
  glm::vec3 heading{0.f, 0.f, 1.f};
  float length = 0.f;
  int reward = 0;          // 0 none, else "revard1".."revard3"
  bool chakpoint = false;  // a cash pick-up on the lane
  bool popp = false;       // a knock-over prop by the kerb
  glm::vec3 at(float along, float lateral) const;
};

struct ParkingLevel {
  std::string name;
  std::vector<ParkingSegment> segments;  // in laying order, the bay on the last
  // The segment whose tow barrier, lift and platform are the working ones;
  // the other segments show those types as warnings only.
  int hurdleSegment = 0;
  glm::vec3 bay{0.f};                   // the bay's centre on the ground
  glm::vec3 bayHeading{0.f, 0.f, 1.f};  // the way a car drives into it
};

struct ParkingCourse {
  std::string name;
  float lotHalf = 80.f;  // the lot spans -lotHalf..lotHalf along x and z
  ParkingSegment start;  // where every car starts; every level goes on from its end
  glm::vec3 carStart{0.f};
  std::vector<ParkingLevel> levels;
};

// Reads and checks the course. Bad data is an lw::ContentError naming the
// file, the place in it (the level) and the fault.
ParkingCourse parseParkingCourse(const std::string& text, const std::string& fileName);
ParkingCourse loadParkingCourse(const std::filesystem::path& file);

// How close the path comes to a place on the ground (x, z), and whether a
// point lies on a laid road of the level (the start segment included).
float parkingPathDistance(const ParkingCourse& c, const ParkingLevel& l, glm::vec2 p);
