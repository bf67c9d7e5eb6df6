#pragma once
// assets/parking_two.json as read and checked: the second parking course's
// fifteen fixed layouts on the parking ground. Each has the car's start, a
// painted bay, marker volumes a touch of which loses the attempt, solid
// obstacles that count a strike when hit, and may have a drivable ramp up
// to a deck.
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

inline constexpr int kParkingTwoLevels = 15;
// The narrowest bay and the shortest: a careful driver fits the widest and
// longest car in with room to spare.
inline constexpr float kParkingTwoLeastBayWidth = 3.2f;
inline constexpr float kParkingTwoLeastBayLength = 6.f;
// The ground a car stands on at the start, checked clear of every marker and
// obstacle: the widest and longest car with a little room.
inline constexpr glm::vec2 kParkingTwoCarFootprint{2.2f, 5.4f};
// The "complet" volume lies across the bay this far short of its far end,
// this deep: a car touches it only once its whole length is in the bay.
inline constexpr float kParkingTwoBayVolumeShort = 0.6f;
inline constexpr float kParkingTwoBayVolumeDepth = 0.8f;

// A rectangle on the ground: centre (x, z), heading in degrees about +Y
// (0 along +Z, 90 along +X), width across it and length along it.
struct ParkingTwoArea {
  glm::vec2 at{0.f};
  float heading = 0.f;
  glm::vec2 size{1.f};  // across, along
  glm::vec3 along() const;
  glm::vec3 right() const;
  // A point `fwd` along the heading and `side` to its right, on the ground.
  glm::vec3 point(float fwd, float side) const;
  bool overlaps(const ParkingTwoArea& o) const;
};

enum class ParkingTwoMarker { Line, Cones, Kerb };
enum class ParkingTwoObstacle { Barrel, Barrier, Bollard, Car, Wall };

struct ParkingTwoMarkerSpec {
  ParkingTwoMarker kind = ParkingTwoMarker::Line;
  ParkingTwoArea area;
};

struct ParkingTwoObstacleSpec {
  ParkingTwoObstacle kind = ParkingTwoObstacle::Barrel;
  ParkingTwoArea area;  // the size is the kind's own except for walls
  float height = 1.f;
};

// A ramp up to a flat deck: `area` is the whole footprint, the slope first
// along the heading, then the deck.
struct ParkingTwoRamp {
  ParkingTwoArea area;
  float slope = 8.f;  // length of the slope
  float rise = 1.f;   // height of the deck
  ParkingTwoArea deck() const;
};

struct ParkingTwoLevel {
  std::string name;
  std::vector<std::string> manoeuvres;  // what the layout asks of the driver, in order
  ParkingTwoArea start;  // the car's footprint at the start; its heading is the car's
  ParkingTwoArea bay;    // heading: the way a car moves into it
  float bayHeight = 0.f; // the deck's height when the bay is on the ramp's deck
  std::vector<ParkingTwoMarkerSpec> markers;
  std::vector<ParkingTwoObstacleSpec> obstacles;
  bool hasRamp = false;
  ParkingTwoRamp ramp;
  // The height of the drivable surface at (x, z): the ramp's where it is.
  float groundAt(glm::vec2 p) const;
  // Where the "complet" volume lies.
  ParkingTwoArea bayVolume() const;
};

struct ParkingTwoCourse {
  std::string name;
  float lotHalf = 90.f;  // the parking ground's half size, as the first course's
  std::vector<ParkingTwoLevel> levels;
};

// The size an obstacle of `kind` takes on the ground.
glm::vec2 parkingTwoObstacleSize(ParkingTwoObstacle kind);

// Reads and checks the course. Bad data is an lw::ContentError naming the
// file, the place in it and "level N: " with the fault.
ParkingTwoCourse parseParkingTwoCourse(const std::string& text, const std::string& fileName);
ParkingTwoCourse loadParkingTwoCourse(const std::filesystem::path& file);

// The manoeuvres a layout may name.
inline constexpr const char* kParkingTwoManoeuvres[] = {"straight", "reverse", "parallel", "diagonal",
                                                        "garage",   "slalom",  "ramp",     "yard"};
