#include "engine/vehicle/vehicle_spec.hpp"

namespace lw {

std::vector<VehicleSpec> parseVehicleSpecs(const std::string& text, const std::string& fileName) {
  const JsonDocument doc(text, fileName);
  const JsonValue list = doc.root().member("vehicles");
  std::vector<VehicleSpec> out;
  int lastPrice = -1;
  for (const JsonValue& v : list.list(1)) {
    VehicleSpec s;
    s.name = v.member("name").text();
    const JsonValue price = v.member("price");
    s.price = price.whole(0, 100000000);
    if (s.price < lastPrice) price.fail("prices must not fall along the list");
    lastPrice = s.price;
    const JsonValue body = v.member("body");
    s.body = {body.member("width").real(0.5f, 4.f), body.member("height").real(0.5f, 4.f),
              body.member("length").real(1.f, 12.f)};
    s.color = v.member("color").vec3(0.f, 1.f);
    s.mass = v.member("mass").real(200.f, 10000.f);
    s.engineForce = v.member("engineForce").real(100.f, 50000.f);
    s.brakeForce = v.member("brakeForce").real(100.f, 50000.f);
    s.topSpeedKmh = v.member("topSpeedKmh").real(20.f, 400.f);
    s.steerDegrees = v.member("steerDegrees").real(5.f, 60.f);
    s.wheelRadius = v.member("wheelRadius").real(0.15f, 0.8f);
    s.redlineRpm = v.member("redlineRpm").real(2000.f, 12000.f);
    const JsonValue cam = v.member("camera");
    s.cameraDistance = cam.member("distance").real(0.5f, 30.f);
    s.cameraHeight = cam.member("height").real(0.f, 20.f);
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<VehicleSpec> loadVehicleSpecs(const std::filesystem::path& file) {
  return parseVehicleSpecs(readContentFile(file), file.string());
}

}  // namespace lw
