#pragma once
// A loading screen: loads the scene with build number sceneIndex in the
// background from its scene start, showing the progress on the slider.
#include "engine/behaviour.hpp"

namespace lw {
class UiSlider;
}

class LoadingDP : public lw::Behaviour {
  LW_BEHAVIOUR(LoadingDP)
 public:
  int sceneIndex = 0;
  lw::UiSlider* slider = nullptr;  // 0..1

  void start() override;
  void remap(const lw::ObjectRemap& m) override;

  // Slider value for a load progress: progress / 0.9, within 0..1.
  static float fill(float progress);

 private:
  lw::Sequence Awak();
};
