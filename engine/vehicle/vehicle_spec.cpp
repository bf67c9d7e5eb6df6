#include "engine/vehicle/vehicle_spec.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace lw {

namespace {

using nlohmann::json;

struct Reader {
  const std::string& file;
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw ContentError(file + ": " + where + ": " + what);
  }
  const json& member(const json& obj, const std::string& where, const char* key) const {
    if (!obj.is_object()) fail(where, "expected an object");
    auto it = obj.find(key);
    if (it == obj.end()) fail(where + "/" + key, "missing");
    return *it;
  }
  float number(const json& obj, const std::string& where, const char* key, float lo, float hi) const {
    const json& v = member(obj, where, key);
    if (!v.is_number()) fail(where + "/" + key, "expected a number");
    const double d = v.get<double>();
    if (d < lo || d > hi) fail(where + "/" + key, "must be between " + fmtNum(lo) + " and " + fmtNum(hi));
    return static_cast<float>(d);
  }
  static std::string fmtNum(float v) {
    std::ostringstream ss;
    ss << v;
    return ss.str();
  }
};

}  // namespace

std::vector<VehicleSpec> parseVehicleSpecs(const std::string& text, const std::string& fileName) {
  Reader r{fileName};
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    r.fail("/", std::string("not valid JSON: ") + e.what());
  }
  const json& list = r.member(doc, "", "vehicles");
  if (!list.is_array() || list.empty()) r.fail("/vehicles", "expected a non-empty list");
  std::vector<VehicleSpec> out;
  int lastPrice = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = "/vehicles/" + std::to_string(i);
    const json& v = list[i];
    VehicleSpec s;
    const json& name = r.member(v, at, "name");
    if (!name.is_string() || name.get<std::string>().empty()) r.fail(at + "/name", "expected a name");
    s.name = name.get<std::string>();
    const json& price = r.member(v, at, "price");
    if (!price.is_number_integer() || price.get<long long>() < 0 || price.get<long long>() > 100000000)
      r.fail(at + "/price", "expected a whole number of at least 0");
    s.price = price.get<int>();
    if (s.price < lastPrice) r.fail(at + "/price", "prices must not fall along the list");
    lastPrice = s.price;
    const json& body = r.member(v, at, "body");
    s.body = {r.number(body, at + "/body", "width", 0.5f, 4.f), r.number(body, at + "/body", "height", 0.5f, 4.f),
              r.number(body, at + "/body", "length", 1.f, 12.f)};
    const json& color = r.member(v, at, "color");
    if (!color.is_array() || color.size() != 3) r.fail(at + "/color", "expected [r, g, b]");
    for (int c = 0; c < 3; ++c) {
      if (!color[c].is_number() || color[c].get<double>() < 0 || color[c].get<double>() > 1)
        r.fail(at + "/color/" + std::to_string(c), "expected a number from 0 to 1");
      s.color[c] = color[c].get<float>();
    }
    s.mass = r.number(v, at, "mass", 200.f, 10000.f);
    s.engineForce = r.number(v, at, "engineForce", 100.f, 50000.f);
    s.brakeForce = r.number(v, at, "brakeForce", 100.f, 50000.f);
    s.topSpeedKmh = r.number(v, at, "topSpeedKmh", 20.f, 400.f);
    s.steerDegrees = r.number(v, at, "steerDegrees", 5.f, 60.f);
    s.wheelRadius = r.number(v, at, "wheelRadius", 0.15f, 0.8f);
    s.redlineRpm = r.number(v, at, "redlineRpm", 2000.f, 12000.f);
    const json& cam = r.member(v, at, "camera");
    s.cameraDistance = r.number(cam, at + "/camera", "distance", 0.5f, 30.f);
    s.cameraHeight = r.number(cam, at + "/camera", "height", 0.f, 20.f);
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<VehicleSpec> loadVehicleSpecs(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw ContentError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parseVehicleSpecs(ss.str(), file.string());
}

namespace {
std::filesystem::path& assetDirRef() {
  static std::filesystem::path dir = "assets";
  return dir;
}
}  // namespace

void setAssetDir(const std::filesystem::path& dir) { assetDirRef() = dir; }
const std::filesystem::path& assetDir() { return assetDirRef(); }

}  // namespace lw
