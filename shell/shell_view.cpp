/*
 * Shared drawing helpers that read the progress store and keep no state of their own.
 */
#include "shell/shell_view.hpp"

#include <string>

#include "core/keys.hpp"
#include "engine/checked.hpp"
#include "engine/ui.hpp"

void ShellView::showPicture(const std::vector<lw::GameObject*>& pictures) {
  for (lw::GameObject* p : pictures) lw::checkedNotNull(p, "Profile_Pic entry").setActive(false);
  // Returns before asking for an index, since an empty list has none to give.
  if (pictures.empty()) return;
  const int shown = progress::picIndexFor(static_cast<int>(pictures.size()));
  lw::checkedNotNull(lw::at(pictures, shown, "Profile_Pic"), "Profile_Pic entry").setActive(true);
}

int ShellView::refreshCounter(lw::UiText* label) {
  // A flag of 1 switches the counter to the second level number.
  const int n = progress::levelTx2Unlock() == 1 ? progress::levelnok2() : progress::levelnok1();
  lw::checkedNotNull(label, "level1").text = std::to_string(n) + "/15";
  return n;
}

void ShellView::remapAll(std::vector<lw::GameObject*>& objects, const lw::ObjectRemap& m) {
  // The reference to the pointer lets the list be changed in place.
  for (lw::GameObject*& o : objects) o = m(o);
}
