#pragma once
// Pieces the shell screens share: the player's picture, the progress counter
// and remapping of object lists in copies.
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {
class UiText;
}

struct ShellView {
  // Hides every picture, then shows the stored one; a stored index the list
  // does not have shows picture 0 (nothing when the list is empty).
  static void showPicture(const std::vector<lw::GameObject*>& pictures);
  // Rewrites the counter label ("N/15") and returns N.
  static int refreshCounter(lw::UiText* label);
  static void remapAll(std::vector<lw::GameObject*>& objects, const lw::ObjectRemap& m);
};
