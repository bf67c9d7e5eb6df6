#pragma once
// The outside web addresses the menus open, read from assets/links.json:
//   { "privacyPolicy": "https://...", "storePage": "...", "makerGames": "...",
//     "sisterGame": "..." }
// Only http and https addresses are kept. The file is read like every
// content file, but a fault in it is only logged: a bad entry, or every entry
// of a bad file, stays empty and its link does nothing.
#include <filesystem>
#include <string>

namespace lw {
class DeviceService;
}

struct OutsideLinks {
  std::string privacyPolicy;
  std::string storePage;
  std::string makerGames;
  std::string sisterGame;

  static OutsideLinks load(const std::filesystem::path& file);
  // links.json in the asset directory.
  static OutsideLinks fromAssets();
  // Opens the address in the browser; an empty one only logs.
  static void open(lw::DeviceService& device, const std::string& url, const char* what);
};
