/*
 * Prepares the device at launch, then chooses the next scene by whether a profile was saved.
 */
#include "shell/splashtwo.hpp"

#include "core/keys.hpp"
#include "engine/runtime.hpp"

int splashtwo::qualityFor(std::int64_t memoryMb) {
  // The limits are exclusive and tested from the top: 5000 gives 1, 2050 gives 0.
  if (memoryMb > 5000) return 2;
  if (memoryMb > 2050) return 1;
  return 0;
}

void splashtwo::start() {
  lw::DeviceService& device = runtime().device();
  device.setSleepTimeout(lw::kSleepNever);
  device.setQualityLevel(qualityFor(device.memoryMb()), true);
  runtime().time().timeScale = 1.f;
  progress::loadMobileControl();
  startSequence(Dlay(), "Dlay");
}

lw::Sequence splashtwo::Dlay() {
  co_await lw::wait(6.0);
  runtime().loadScene(progress::profileSaved() ? "Splash" : "Profile");
}
