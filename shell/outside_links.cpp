#include "shell/outside_links.hpp"

#include "engine/content.hpp"
#include "engine/log.hpp"
#include "engine/services/device.hpp"

namespace {

// The address under `key`, or empty (and logged) when it is missing, not
// text or not one the device opens.
std::string entry(const lw::JsonValue& root, const char* key) {
  try {
    std::string url = root.member(key).text();
    if (lw::DeviceService::openableUrl(url)) return url;
    lw::logLine(root.file() + ": /" + key + ": not an http or https address: " + url);
  } catch (const lw::ContentError& e) {
    lw::logLine(e.what());
  }
  return {};
}

}  // namespace

OutsideLinks OutsideLinks::load(const std::filesystem::path& file) {
  try {
    const lw::JsonDocument doc = lw::JsonDocument::load(file);
    const lw::JsonValue root = doc.root();
    if (!root.isObject()) root.expected("an object");
    OutsideLinks links;
    links.privacyPolicy = entry(root, "privacyPolicy");
    links.storePage = entry(root, "storePage");
    links.makerGames = entry(root, "makerGames");
    links.sisterGame = entry(root, "sisterGame");
    return links;
  } catch (const lw::ContentError& e) {
    lw::logLine(e.what());
  }
  return {};
}

OutsideLinks OutsideLinks::fromAssets() { return load(lw::assetDir() / "links.json"); }

void OutsideLinks::open(lw::DeviceService& device, const std::string& url, const char* what) {
  if (url.empty()) {
    lw::logLine(std::string("no address for ") + what);
    return;
  }
  device.openUrl(url);
}
