/*
 * Picks the picture straight from the clock, so no frame counter is kept between updates.
 */
#include "props/gif_file.hpp"

#include <cmath>

#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"

void gifFile::update() {
  if (animatedImages.empty()) {
    faultLog_.write("gifFile on " + gameObject().name() + ": no pictures");
    return;
  }
  lw::UiImage& image = lw::checkedNotNull(animatedImageObj, "animatedImageObj");
  const double frame = std::floor(runtime().time().time * 9.0);
  const auto count = static_cast<long long>(animatedImages.size());
  // At 1.5 s, floor(13.5) is 13, and with four pictures the index is 1.
  long long index = static_cast<long long>(std::fmod(frame, static_cast<double>(count)));
  // fmod keeps the sign of a negative time, which would index before the list.
  if (index < 0) index += count;
  image.picture = animatedImages[static_cast<std::size_t>(index)];
}

void gifFile::remap(const lw::ObjectRemap& map) { animatedImageObj = map.component(animatedImageObj); }
