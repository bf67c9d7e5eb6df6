/*
 * Shows one of two pictures when it starts, depending on whether the value saved under the level's
 * key is non-zero.
 */
#include "school_pro/level_page_progress.hpp"

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "engine/checked.hpp"

void levelPageProgress::start() {
  PrefName = keys::levelLock(levelNo);
  // Any value but 0 counts as done here.
  const bool done = ProgressStore::GetInt(PrefName) != 0;
  lw::checkedNotNull(trueImg, "trueImg").setActive(done);
  if (falseImg) falseImg->setActive(!done);
}

void levelPageProgress::remap(const lw::ObjectRemap& m) {
  trueImg = m(trueImg);
  falseImg = m(falseImg);
}
