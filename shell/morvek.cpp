/*
 * Restores normal time, then opens the splash scene after four seconds.
 */
#include "shell/morvek.hpp"

#include "engine/runtime.hpp"

void morvek::start() {
  runtime().time().timeScale = 1.f;
  startSequence(Dlay(), "Dlay");
}

lw::Sequence morvek::Dlay() {
  co_await lw::wait(4.0);
  runtime().loadScene("Splash");
}
