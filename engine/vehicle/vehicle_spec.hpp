#pragma once
// What makes one vehicle differ from another, loaded from data.
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/content.hpp"

namespace lw {

// How a car's engine, gearbox, tyres and springs behave. The vehicles file
// gives one for all cars; a car may change any of its values.
struct Drivetrain {
  float idleRpm = 850.f;
  std::vector<float> gears{3.3f, 2.1f, 1.5f, 1.15f, 0.92f, 0.78f};  // first gear first, falling, never empty
  float upshiftAt = 0.9f;            // of the redline
  float downshiftBelow = 0.55f;      // of the redline, as the gear below would run
  float reverseTopKmh = 28.f;
  float reversePull = 0.55f;         // of the pull forward
  float rollingResistance = 0.015f;  // of the car's weight
  float engineBraking = 1.0f;         // m/s^2 the engine slows the car with the pedal up, in gear
  float airDrag = 0.38f;             // N per (m/s)^2
  float steerRate = 3.5f;            // rad/s the front wheels turn at
  float steerFadeKmh = 30.f;         // the steering lock is halved at this speed
  float cornerPull = 5.5f;           // m/s^2 sideways full lock asks for at most, at speed
  float steerRampSeconds = 0.4f;      // a held key or button turns to full lock in this time
  float steerReturnSeconds = 0.2f;    // and back from full lock to straight when let go
  float yawGrip = 5.f;               // 1/s: how fast the car's turning follows its front wheels
  float tyreGrip = 2.2f;             // friction slip of the tyres
  struct Suspension {
    float rest = 0.32f;  // m
    float stiffness = 28.f;
    float compression = 4.2f;
    float damping = 5.f;
    float travelCm = 28.f;
    float forcePerKg = 40.f;  // strongest push of a spring, per kg of car
    float rollInfluence = 0.08f;
    bool operator==(const Suspension&) const = default;
  } suspension;
  bool operator==(const Drivetrain&) const = default;
};

struct VehicleSpec {
  std::string name;
  int price = 0;
  glm::vec3 body{1.7f, 1.4f, 3.8f};  // width, height, length in metres
  glm::vec3 color{0.8f, 0.2f, 0.2f};
  float mass = 1200.f;         // kg
  float engineForce = 3000.f;  // N at the wheels in first gear
  float brakeForce = 3000.f;   // N per braked wheel
  float topSpeedKmh = 160.f;
  float steerDegrees = 35.f;
  float wheelRadius = 0.32f;
  float redlineRpm = 6500.f;
  // Follow camera: distance behind the rear of the body and height above it.
  float cameraDistance = 3.f;
  float cameraHeight = 1.3f;
  Drivetrain drivetrain;
};

std::vector<VehicleSpec> loadVehicleSpecs(const std::filesystem::path& file);
std::vector<VehicleSpec> parseVehicleSpecs(const std::string& json, const std::string& fileName);

}  // namespace lw
