/*
 * Disabling runs the opposite swap to enabling, so the two banners trade places.
 */
#include "ads/main_ads.hpp"

#include "ads/banners.hpp"

void Main_Ads::onEnable() { ad_banners::showGameplay(); }
void Main_Ads::onDisable() { ad_banners::showMenu(); }
