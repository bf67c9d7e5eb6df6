#pragma once
// Flips an image through a list of pictures at 9 pictures per second of game
// time.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/log.hpp"

namespace lw {
class UiImage;
}

class gifFile : public lw::Behaviour {
  LW_BEHAVIOUR(gifFile)
 public:
  std::vector<std::string> animatedImages;
  lw::UiImage* animatedImageObj = nullptr;

  void update() override;
  void remap(const lw::ObjectRemap& map) override;

 private:
  lw::LogOnChange faultLog_;
};
