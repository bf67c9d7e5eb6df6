/*
 * Enabling runs the shared gameplay swap, and disabling leaves the banners alone.
 */
#include "ads/game_play.hpp"

#include "ads/banners.hpp"

void game_play::onEnable() { ad_banners::showGameplay(); }
