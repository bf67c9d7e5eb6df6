#pragma once
// The outside web addresses the menus open, read from assets/links.json:
//   { "privacyPolicy": "https://...", "storePage": "...", "makerGames": "...",
//     "sisterGame": "..." }
// Only http and https addresses are kept. The file is read like every
// content file, but a fault in it is only logged: a bad entry, or every entry
// of a bad file, stays empty and its link cannot be opened.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lw {
class DeviceService;
class GameObject;
class ObjectRemap;
class UrlOpening;
}  // namespace lw

struct OutsideLinks {
  std::string privacyPolicy;
  std::string storePage;
  std::string makerGames;
  std::string sisterGame;

  static OutsideLinks load(const std::filesystem::path& file);
  // links.json in the asset directory.
  static OutsideLinks fromAssets();
};

// Opens outside links and tells the player when one cannot be opened: the
// notice shows for kShowSeconds and the log says which link and why. An
// opener that fails later, while it is still watched, shows it then.
class LinkOpener {
 public:
  static constexpr float kShowSeconds = 3.f;
  // An opener still running this long has started the browser.
  static constexpr float kWatchSeconds = 10.f;

  lw::GameObject* notice = nullptr;

  // `what` names the link in the log ("the privacy policy").
  void open(lw::DeviceService& device, const std::string& url, const char* what);
  // Once a frame, with the frame's unscaled time.
  void update(float seconds);
  void remap(const lw::ObjectRemap& m);

 private:
  struct Watched {
    std::shared_ptr<const lw::UrlOpening> opening;
    std::string what;
    float age = 0.f;
  };
  void show();

  std::vector<Watched> watched_;
  float shownFor_ = -1.f;  // negative while hidden
};
