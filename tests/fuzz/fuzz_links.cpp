// Bytes as assets/links.json. The reader logs what is wrong and never
// throws; every address it keeps is one the browser may be sent to.
#include "engine/services/device.hpp"
#include "shell/outside_links.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = fuzz::scratch() / "links.json";
  fuzz::writeFile(file, fuzz::text(data, size));
  const OutsideLinks links = OutsideLinks::load(file);
  for (const std::string* url : {&links.privacyPolicy, &links.storePage, &links.makerGames, &links.sisterGame})
    fuzz::require(url->empty() || lw::DeviceService::openableUrl(*url), "kept an address it may not open: " + *url);
  return 0;
}
