/*
 * Turns the vehicles file into a list of checked specs. Drivetrain values are layered: the
 * defaults in the struct, then the file's shared block, then the car's own block, each overriding
 * only what it names. Besides the range of each number, rules between values are checked, such as
 * falling gear ratios and a redline above idle, and these run on the merged result where layers
 * can mix.
 */
#include "engine/vehicle/vehicle_spec.hpp"

namespace lw {

namespace {

// `base` with whatever `v` sets.
Drivetrain readDrivetrain(const JsonValue& v, const Drivetrain& base) {
  v.keys({"idleRpm", "gears", "upshiftAt", "downshiftBelow", "reverseTopKmh", "reversePull", "rollingResistance",
          "airDrag", "steerRate", "steerFadeKmh", "tyreGrip", "suspension", "engineBraking", "cornerPull", "steerRampSeconds",
          "steerReturnSeconds", "yawGrip"});
  Drivetrain d = base;
  d.idleRpm = v.realOr("idleRpm", base.idleRpm, 300.f, 3000.f);
  // A gear list replaces the inherited one whole instead of merging gear by gear, hence the clear.
  if (const auto gears = v.find("gears")) {
    d.gears.clear();
    for (const JsonValue& g : gears->list(1, 10)) {
      const float ratio = g.real(0.2f, 10.f);
      // Equal ratios are refused too: 3.3, 2.1, 2.1 fails at the third entry.
      if (!d.gears.empty() && ratio >= d.gears.back()) g.fail("gear ratios must fall from first gear up");
      d.gears.push_back(ratio);
    }
  }
  d.upshiftAt = v.realOr("upshiftAt", base.upshiftAt, 0.3f, 1.f);
  d.downshiftBelow = v.realOr("downshiftBelow", base.downshiftBelow, 0.1f, 1.f);
  // Compared after merging, because a block may set just one of the two. With 0.9 and 0.55
  // inherited, a car that sets only upshiftAt to 0.5 is within range yet fails here. The fault is
  // placed on downshiftBelow if this block sets it, otherwise on upshiftAt.
  if (d.downshiftBelow >= d.upshiftAt)
    contentFault(v.file(), v.path() + (v.has("downshiftBelow") ? "/downshiftBelow" : "/upshiftAt"),
                 "downshiftBelow must be below upshiftAt");
  d.reverseTopKmh = v.realOr("reverseTopKmh", base.reverseTopKmh, 1.f, 100.f);
  d.reversePull = v.realOr("reversePull", base.reversePull, 0.f, 1.f);
  d.rollingResistance = v.realOr("rollingResistance", base.rollingResistance, 0.f, 0.2f);
  d.airDrag = v.realOr("airDrag", base.airDrag, 0.f, 10.f);
  d.engineBraking = v.realOr("engineBraking", base.engineBraking, 0.f, 10.f);
  d.steerRate = v.realOr("steerRate", base.steerRate, 0.1f, 20.f);
  d.steerFadeKmh = v.realOr("steerFadeKmh", base.steerFadeKmh, 1.f, 1000.f);
  d.tyreGrip = v.realOr("tyreGrip", base.tyreGrip, 0.1f, 20.f);
  d.cornerPull = v.realOr("cornerPull", base.cornerPull, 0.5f, 50.f);
  d.steerRampSeconds = v.realOr("steerRampSeconds", base.steerRampSeconds, 0.f, 5.f);
  d.steerReturnSeconds = v.realOr("steerReturnSeconds", base.steerReturnSeconds, 0.f, 5.f);
  d.yawGrip = v.realOr("yawGrip", base.yawGrip, 0.f, 100.f);
  // Merged field by field like the rest; without this block the springs stay as copied from
  // `base`.
  if (const auto s = v.find("suspension")) {
    s->keys({"rest", "stiffness", "compression", "damping", "travelCm", "forcePerKg", "rollInfluence"});
    const Drivetrain::Suspension& b = base.suspension;
    d.suspension.rest = s->realOr("rest", b.rest, 0.05f, 1.5f);
    d.suspension.stiffness = s->realOr("stiffness", b.stiffness, 1.f, 200.f);
    d.suspension.compression = s->realOr("compression", b.compression, 0.f, 50.f);
    d.suspension.damping = s->realOr("damping", b.damping, 0.f, 50.f);
    d.suspension.travelCm = s->realOr("travelCm", b.travelCm, 1.f, 100.f);
    d.suspension.forcePerKg = s->realOr("forcePerKg", b.forcePerKg, 1.f, 500.f);
    d.suspension.rollInfluence = s->realOr("rollInfluence", b.rollInfluence, 0.f, 1.f);
  }
  return d;
}

}  // namespace

std::vector<VehicleSpec> parseVehicleSpecs(const std::string& text, const std::string& fileName) {
  const JsonDocument doc(text, fileName);
  const auto sharedBlock = doc.root().find("drivetrain");
  // The base for every car below. If the shared block sets tyreGrip to 2.5 and a car's own block
  // sets only airDrag, that car keeps 2.5.
  const Drivetrain shared = sharedBlock ? readDrivetrain(*sharedBlock, Drivetrain{}) : Drivetrain{};
  const JsonValue list = doc.root().member("vehicles");
  std::vector<VehicleSpec> out;
  // Below the lowest price allowed, so the first car passes the order check whatever it costs.
  int lastPrice = -1;
  for (const JsonValue& v : list.list(1)) {
    VehicleSpec s;
    s.name = v.member("name").text();
    const JsonValue price = v.member("price");
    s.price = price.whole(0, 100000000);
    // Equal prices are accepted; only a drop from the car before is refused.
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
    const JsonValue redline = v.member("redlineRpm");
    s.redlineRpm = redline.real(2000.f, 12000.f);
    const JsonValue cam = v.member("camera");
    s.cameraDistance = cam.member("distance").real(0.5f, 30.f);
    s.cameraHeight = cam.member("height").real(0.f, 20.f);
    const auto own = v.find("drivetrain");
    s.drivetrain = own ? readDrivetrain(*own, shared) : shared;
    // Needs the merged drivetrain, since the idle may come from any layer. The ranges alone do not
    // ensure it: idle may be as high as 3000 and the redline as low as 2000.
    if (s.drivetrain.idleRpm >= s.redlineRpm) redline.fail("the redline must be above the idle of the drivetrain");
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<VehicleSpec> loadVehicleSpecs(const std::filesystem::path& file) {
  // The path goes along as the document's name, which faults report through file().
  return parseVehicleSpecs(readContentFile(file), file.string());
}

}  // namespace lw
