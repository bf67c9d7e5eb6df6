/*
 * Reads the menus' web addresses and opens them through the device, showing a notice when that
 * fails. Loading turns content errors into log lines and empty addresses, and LinkOpener::open()
 * treats an empty address as a failed link. An opening that is still pending goes into watched_,
 * which update() polls until it opens, fails or grows too old.
 */
#include "shell/outside_links.hpp"

#include <algorithm>

#include "engine/behaviour.hpp"
#include "engine/checked.hpp"
#include "engine/content.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"
#include "engine/services/device.hpp"

namespace {

// The address under `key`, or empty (and logged) when it is missing, not
// text or not one the device opens.
std::string entry(const lw::JsonValue& root, const char* key) {
  // The try covers a single key, so one bad entry does not cost the others.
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
  // Reached when the file as a whole cannot be used; all four addresses are then empty.
  return {};
}

OutsideLinks OutsideLinks::fromAssets() { return load(lw::assetDir() / "links.json"); }

void LinkOpener::open(lw::DeviceService& device, const std::string& url, const char* what) {
  if (url.empty()) {
    lw::logLine(std::string("no address for ") + what);
    show();
    return;
  }
  // Shared ownership keeps the state readable for as long as update() polls it.
  std::shared_ptr<const lw::UrlOpening> opening = device.open(url);
  // The device has logged a failure at once; one found later is logged here.
  if (opening->state() == lw::UrlOpening::State::Failed)
    show();
  else if (opening->state() == lw::UrlOpening::State::Pending)
    watched_.push_back({std::move(opening), what});
}

void LinkOpener::update(float seconds) {
  // The predicate does the work as well as choosing what to drop. Failure is tested before age, so
  // one found on the last poll is still shown. With calls of 0.5 s, a pending entry is dropped on
  // the 20th.
  std::erase_if(watched_, [&](Watched& w) {
    const lw::UrlOpening::State state = w.opening->state();
    if (state == lw::UrlOpening::State::Failed) {
      lw::logLine("could not open " + w.what + ": " + w.opening->reason());
      show();
      return true;
    }
    w.age += seconds;
    return state == lw::UrlOpening::State::Opened || w.age >= kWatchSeconds;
  });
  // A failure found just above has set the timer to 0, so this frame already counts. With frames
  // of 0.5 s the notice goes on the sixth update.
  if (shownFor_ < 0.f) return;
  shownFor_ += seconds;
  if (shownFor_ >= kShowSeconds) {
    shownFor_ = -1.f;
    if (notice) notice->setActive(false);
  }
}

void LinkOpener::show() {
  lw::checkedNotNull(notice, "notice").setActive(true);
  // A new failure while the notice is up restarts its full time.
  shownFor_ = 0.f;
}

void LinkOpener::remap(const lw::ObjectRemap& m) { notice = m(notice); }
