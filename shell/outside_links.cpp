#include "shell/outside_links.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log.hpp"
#include "engine/services/device.hpp"
#include "engine/vehicle/vehicle_spec.hpp"

namespace {

std::string entry(const nlohmann::json& doc, const char* key, const std::string& fileName) {
  auto it = doc.find(key);
  if (it == doc.end()) {
    lw::logLine(fileName + ": no address for " + key);
    return {};
  }
  if (!it->is_string()) {
    lw::logLine(fileName + ": " + key + " is not text");
    return {};
  }
  std::string url = it->get<std::string>();
  if (!lw::DeviceService::openableUrl(url)) {
    lw::logLine(fileName + ": " + key + " is not an http or https address: " + url);
    return {};
  }
  return url;
}

}  // namespace

OutsideLinks OutsideLinks::load(const std::filesystem::path& file) {
  const std::string fileName = file.string();
  std::ifstream in(file);
  if (!in) {
    lw::logLine("cannot read " + fileName);
    return {};
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    lw::logLine(fileName + ": not a JSON object");
    return {};
  }
  OutsideLinks links;
  links.privacyPolicy = entry(doc, "privacyPolicy", fileName);
  links.storePage = entry(doc, "storePage", fileName);
  links.makerGames = entry(doc, "makerGames", fileName);
  links.sisterGame = entry(doc, "sisterGame", fileName);
  return links;
}

OutsideLinks OutsideLinks::fromAssets() { return load(lw::assetDir() / "links.json"); }

void OutsideLinks::open(lw::DeviceService& device, const std::string& url, const char* what) {
  if (url.empty()) {
    lw::logLine(std::string("no address for ") + what);
    return;
  }
  device.openUrl(url);
}
