#pragma once
// The banner swaps shared by the ad hooks. Both test the ad flag.
namespace ad_banners {

// Into play: the top-left banner, and the top one goes if it exists.
void showGameplay();
// Back to the menus: the top-left banner goes if it exists, the top one shows.
void showMenu();

}  // namespace ad_banners
