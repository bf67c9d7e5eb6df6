#pragma once
// What makes one vehicle differ from another, loaded from data.
#include <filesystem>
#include <glm/glm.hpp>
#include <stdexcept>
#include <string>
#include <vector>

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

// A content file that does not hold what the game needs: names the file, the
// place inside it and what is wrong.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<VehicleSpec> loadVehicleSpecs(const std::filesystem::path& file);
std::vector<VehicleSpec> parseVehicleSpecs(const std::string& json, const std::string& fileName);

// Where content files live (set once at start).
void setAssetDir(const std::filesystem::path& dir);
const std::filesystem::path& assetDir();

}  // namespace lw
