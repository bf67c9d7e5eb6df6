/*
 * Restores normal time and offers one action, which returns to the mode selection.
 */
#include "shell/placeholder_screen.hpp"

#include "engine/runtime.hpp"

void PlaceholderScreen::start() { runtime().time().timeScale = 1.f; }

void PlaceholderScreen::declareActions(lw::ActionTable& t) {
  t.add("Back", [this] { runtime().loadScene("Modeselection"); });
}
