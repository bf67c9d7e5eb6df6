// Text as assets/screens/theme.json, under which the main menu is built.
// Bad data is a ContentError.
#include "tests/fuzz/layout_bed.hpp"

namespace {

// The real screens beside a theme of our own.
std::filesystem::path screens() {
  const std::filesystem::path dir = fuzz::scratch() / "screens";
  std::filesystem::create_directories(dir);
  for (const auto& e : std::filesystem::directory_iterator(fuzz::assets() / "screens"))
    if (e.path().filename() != "theme.json") std::filesystem::create_symlink(e.path(), dir / e.path().filename());
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::LayoutBed bed;
  static const std::filesystem::path dir = screens();
  bed.screenDir = dir;
  fuzz::writeFile(dir / "theme.json", fuzz::text(data, size));
  bed.run([](UiLayout& ui) { ui.load("mainmanu"); });
  return 0;
}
