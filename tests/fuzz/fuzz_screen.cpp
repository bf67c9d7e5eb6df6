// Text as a screen file under assets/screens/ (its includes are the real
// screens). Bad data is a ContentError, from building or from binding.
#include "tests/fuzz/layout_bed.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::LayoutBed bed;
  const std::string text = fuzz::text(data, size);
  bed.run([&](UiLayout& ui) { ui.build(text, "screen.json"); });
  return 0;
}
