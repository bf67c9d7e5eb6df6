/*
 * Disabling the object during the wait stops the sequence, so no interstitial follows.
 */
#include "ads/dlyint.hpp"

#include "core/ad_flag.hpp"

void dlyint::onEnable() { startSequence(Dly(), "Dly"); }

lw::Sequence dlyint::Dly() {
  co_await lw::wait(1.0);
  ads::interstitial();
}
