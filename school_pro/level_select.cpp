#include "school_pro/level_select.hpp"

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "engine/checked.hpp"

void levelSelect::start() {
  PrefName = keys::levelLock(levelNo);
  lw::GameObject& lock = lw::checkedNotNull(lockModel, "lockModel");
  lw::GameObject& signs = lw::checkedNotNull(signGroup, "signGroup");
  lw::GameObject& done = lw::checkedNotNull(completedImage, "completedImage");

  // Open only when it is the next level to play; a skipped lower level looks locked.
  const bool next = progress::levels() == levelNo;
  lock.setActive(!next);
  signs.setActive(next);
  done.setActive(false);

  if (ProgressStore::GetInt(PrefName) == 1) {
    lock.setActive(false);
    signs.setActive(true);
    done.setActive(true);
  }
}

void levelSelect::remap(const lw::ObjectRemap& m) {
  lockModel = m(lockModel);
  completedImage = m(completedImage);
  signGroup = m(signGroup);
}
