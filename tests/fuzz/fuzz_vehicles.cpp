// Text as assets/vehicles.json. Bad data is a ContentError; what is accepted
// keeps the rules the reader promises.
#include <cmath>

#include "engine/vehicle/vehicle_spec.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

bool finite(float v) { return std::isfinite(v); }

// The name is checked first because the later messages start with it.
void checkSpec(const lw::VehicleSpec& s) {
  const lw::Drivetrain& d = s.drivetrain;
  fuzz::require(!s.name.empty(), "a vehicle without a name");
  // Needed on its own: the loop below would pass an empty list.
  fuzz::require(!d.gears.empty(), s.name + ": no gears");
  for (std::size_t i = 0; i < d.gears.size(); ++i) {
    fuzz::require(finite(d.gears[i]) && d.gears[i] > 0.f, s.name + ": a gear ratio that is no ratio");
    // Strictly falling, so 3.2, 2.1, 2.1 stops at the third gear.
    if (i > 0) fuzz::require(d.gears[i] < d.gears[i - 1], s.name + ": gear ratios that do not fall");
  }
  fuzz::require(d.downshiftBelow < d.upshiftAt, s.name + ": downshift at or above upshift");
  fuzz::require(d.idleRpm < s.redlineRpm, s.name + ": idle at or above the redline");
  // Infinity is above zero, so the finite test is needed beside the comparison; NaN fails both.
  for (float v : {s.body.x, s.body.y, s.body.z, s.mass, s.engineForce, s.brakeForce, s.topSpeedKmh, s.steerDegrees,
                  s.wheelRadius, s.cameraDistance, d.reverseTopKmh, d.steerRate, d.steerFadeKmh, d.tyreGrip,
                  d.suspension.rest, d.suspension.stiffness, d.suspension.travelCm, d.suspension.forcePerKg})
    fuzz::require(finite(v) && v > 0.f, s.name + ": a size, mass, force or rate that is not above zero");
  // Both ends are allowed. No finite test is needed here: NaN fails either comparison and infinity
  // lies outside the range.
  for (float c : {s.color.r, s.color.g, s.color.b})
    fuzz::require(c >= 0.f && c <= 1.f, s.name + ": a colour outside 0..1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<lw::VehicleSpec> specs;
  try {
    specs = lw::parseVehicleSpecs(fuzz::text(data, size), "vehicles.json");
  } catch (const lw::ContentError&) {
    return 0;
  }
  // An empty list would skip the loop and pass unseen, so the reader has to refuse such a file
  // itself.
  fuzz::require(!specs.empty(), "an accepted file with no vehicles");
  for (std::size_t i = 0; i < specs.size(); ++i) {
    checkSpec(specs[i]);
    // Equal neighbours are accepted: 0, 500, 500 passes, while 500, 300 is a finding.
    if (i > 0) fuzz::require(specs[i].price >= specs[i - 1].price, "prices that fall along the list");
  }
  return 0;
}
