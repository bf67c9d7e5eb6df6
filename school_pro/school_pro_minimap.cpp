/*
 * Polls the saved progress and the manager's level state every frame, so nothing has to report a
 * change to it. Board states are sent each time, the route only when the wanted level changes.
 */
#include "school_pro/school_pro_minimap.hpp"

#include "core/keys.hpp"
#include "kit/minimap.hpp"
#include "school_pro/game_manager_dp.hpp"

void schoolProMinimap::update() {
  if (!minimap || !manager) return;
  // As the level zones show it: done, else open when it is the next to play.
  const int next = progress::levels();
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const int n = static_cast<int>(i);
    // True from levelLocked is read as done, and it is tested first, so a done level never shows
    // as open.
    const kit::BoardState state = progress::levelLocked(n) ? kit::BoardState::Done
                                  : n == next              ? kit::BoardState::Open
                                                           : kit::BoardState::Locked;
    minimap->setBoard(n, boards[i], state);
  }
  const int level = gameManagerDP::levelNo();
  const bool running = gameManagerDP::levelLoaded() && !manager->finishing() && level >= 0 &&
                       static_cast<std::size_t>(level) < routes.size();
  // -1 means no route.
  const int want = running ? level : -1;
  if (want == routeShown_) return;
  routeShown_ = want;
  if (want < 0)
    minimap->clearRoute();
  else
    minimap->setRoute(routes[static_cast<std::size_t>(want)]);
}

void schoolProMinimap::remap(const lw::ObjectRemap& m) {
  minimap = m.component(minimap);
  manager = m.component(manager);
}
