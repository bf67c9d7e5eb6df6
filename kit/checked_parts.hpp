#pragma once
// Checked use of a behaviour's object and sound fields: a missing one is a
// checked error that ends only the handler or sequence using it.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"

namespace kit {

inline lw::GameObject& need(lw::GameObject* o, const char* what) { return lw::checkedNotNull(o, what); }

// Shows or hides `o`.
inline void show(lw::GameObject* o, const char* what, bool on) { need(o, what).setActive(on); }

// Shows or hides entry `index` of `list`.
inline void showAt(const std::vector<lw::GameObject*>& list, int index, const char* what, bool on) {
  show(lw::at(list, index, what), what, on);
}

inline void hideAll(const std::vector<lw::GameObject*>& list, const char* what) {
  for (lw::GameObject* o : list) show(o, what, false);
}

// Shows entry `index` and hides the others. An entry already in its state is
// left alone, so a shown one is not switched off and on again.
inline void showOnly(const std::vector<lw::GameObject*>& list, int index, const char* what) {
  for (std::size_t k = 0; k < list.size(); ++k) show(list[k], what, static_cast<int>(k) == index);
  lw::at(list, index, what);  // an index the list does not have is a checked error
}

inline void play(lw::SoundSource* s, const char* what) { lw::checkedNotNull(s, what).play(); }

// Whether `n` is an index of a list of `size` entries.
inline bool indexes(int n, std::size_t size) { return n >= 0 && static_cast<std::size_t>(n) < size; }

// `n` when it indexes a list of `size` entries, else 0.
inline int inRangeOrFirst(int n, std::size_t size) { return indexes(n, size) ? n : 0; }

// The same; the first time it is out of range the log says so ("OWNER: no
// WHAT n, using 0") and `warned` remembers it.
inline int indexOrFirst(int n, std::size_t size, bool& warned, const char* owner, const char* what) {
  if (indexes(n, size)) return n;
  if (!warned) {
    warned = true;
    lw::logLine(std::string(owner) + ": no " + what + " " + std::to_string(n) + ", using 0");
  }
  return 0;
}

}  // namespace kit
