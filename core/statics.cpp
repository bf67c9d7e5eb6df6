/*
 * Resetting assigns over the single instance, so references to it stay valid.
 */
#include "core/statics.hpp"

GameStatics& statics() {
  static GameStatics s;
  return s;
}

void resetStatics() { statics() = GameStatics{}; }
