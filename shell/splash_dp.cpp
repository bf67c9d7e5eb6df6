/*
 * Opens the main menu eight seconds after it starts, asking for a banner and an interstitial first
 * if ads are enabled, and hides the banner on leaving.
 */
#include "shell/splash_dp.hpp"

#include "core/ad_flag.hpp"
#include "engine/runtime.hpp"

void splashDP::start() {
  runtime().device().setSleepTimeout(lw::kSleepNever);
  runtime().time().timeScale = 1.f;
  if (ads::enabled()) {
    ads::banner(lw::BannerSlot::TopLeft);
    ads::interstitial();
  }
  startSequence(Dlay(), "Dlay");
}

lw::Sequence splashDP::Dlay() {
  co_await lw::wait(8.0);
  runtime().loadScene("MainManu");
  ads::hide(lw::BannerSlot::TopLeft);
}
