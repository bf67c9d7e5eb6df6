#pragma once
// What makes one vehicle differ from another, loaded from data.
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/content.hpp"

namespace lw {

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
};

std::vector<VehicleSpec> loadVehicleSpecs(const std::filesystem::path& file);
std::vector<VehicleSpec> parseVehicleSpecs(const std::string& json, const std::string& fileName);

}  // namespace lw
