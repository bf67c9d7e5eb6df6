#pragma once
#include <cstdint>

namespace lw {

// Frame and physics clocks. Game time is scaled; the fixed step is 0.02 s of
// scaled time.
struct Time {
  static constexpr float kFixedStep = 0.02f;

  float timeScale = 1.f;
  float unscaledDeltaTime = 0.f;
  float frameDeltaTime = 0.f;  // scaled
  double time = 0.0;           // scaled game time
  double unscaledTime = 0.0;
  double fixedTime = 0.0;
  std::uint64_t frameCount = 0;
  bool inFixedStep = false;

  // Scaled delta of the running phase: the fixed step inside fixed updates.
  float deltaTime() const { return inFixedStep ? kFixedStep : frameDeltaTime; }
};

}  // namespace lw
