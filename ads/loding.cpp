/*
 * Only the disable hook acts, and it runs the shared menu swap.
 */
#include "ads/loding.hpp"

#include "ads/banners.hpp"

void loding::onDisable() { ad_banners::showMenu(); }
