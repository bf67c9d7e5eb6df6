/*
 * Each enable requests an interstitial straight away, with no sequence to stop.
 */
#include "ads/iter.hpp"

#include "core/ad_flag.hpp"

void iter::onEnable() { ads::interstitial(); }
