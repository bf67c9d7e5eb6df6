#pragma once
// What a car's engine sounds like at this moment, kept by the car for
// whoever plays the engine note.
namespace lw {

struct EngineVoice {
  bool running = false;
  float rpm = 0.f;
  float redlineRpm = 6500.f;
  float throttle = 0.f;  // as commanded, reverse negative
  float speedKmh = 0.f;
};

}  // namespace lw
