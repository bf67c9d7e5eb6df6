#pragma once
// Checks both parking courses' screen tests make: which of a list is shown,
// whether a level card is open, the bindings of a screen's buttons and the
// course's sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

namespace test {

inline std::string indexed(const char* field, int i) { return std::string(field) + "[" + std::to_string(i) + "]"; }

// The indexes of the entries of `list` that are shown.
inline std::vector<int> shownOf(const std::vector<lw::GameObject*>& list) {
  std::vector<int> on;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i]->activeSelf()) on.push_back(static_cast<int>(i));
  return on;
}

// A level card takes clicks and its lock (child 1) is gone.
inline bool cardOpen(lw::GameObject& card) {
  return card.require<lw::UiButton>().interactable && !card.child(1).activeSelf();
}

// The first binding of `b` that calls `action` (with `arg`, when given).
inline const lw::UiBinding* findBinding(const lw::UiButton& b, const std::string& action,
                                        const std::optional<lw::ActionArg>& arg = std::nullopt) {
  const auto it = std::find_if(b.bindings.begin(), b.bindings.end(), [&](const lw::UiBinding& x) {
    return x.action == action && (!arg || lw::uiArgMatches(x.arg, *arg));
  });
  return it == b.bindings.end() ? nullptr : &*it;
}

// `b` calls `action` (with `arg`, when given) on `target`.
inline void expectCalls(const lw::UiButton& b, const std::string& action, const lw::Behaviour* target,
                        const std::optional<lw::ActionArg>& arg = std::nullopt) {
  const lw::UiBinding* x = findBinding(b, action, arg);
  ASSERT_NE(x, nullptr) << b.gameObject().name() << " " << action;
  EXPECT_EQ(x->target, target) << b.gameObject().name();
}

// A held button calls `onPress` when pressed and `onRelease` when let go, nothing else.
inline void expectHeld(const lw::UiButton& b, const char* onPress, const char* onRelease) {
  ASSERT_EQ(b.pressBindings.size(), 1u) << b.gameObject().name();
  EXPECT_EQ(b.pressBindings[0].action, onPress);
  ASSERT_EQ(b.releaseBindings.size(), 1u) << b.gameObject().name();
  EXPECT_EQ(b.releaseBindings[0].action, onRelease);
}

// Every binding of every button names an operation its target has; with
// `only`, every target is that one.
inline void expectBindingsResolve(const lw::Scene& s, const lw::Behaviour* only = nullptr) {
  for (const lw::UiButton* b : s.findComponents<lw::UiButton>())
    for (const auto* list : {&b->bindings, &b->pressBindings, &b->releaseBindings})
      for (const lw::UiBinding& x : *list) {
        ASSERT_NE(x.target, nullptr) << b->gameObject().name();
        if (only) {
          ASSERT_EQ(x.target, only) << b->gameObject().name();
        }
        EXPECT_TRUE(x.target->actions().kind(x.action).has_value()) << b->gameObject().name() << " " << x.action;
      }
}

// Each sound plays its clip and can be heard.
inline void expectSounds(std::initializer_list<std::pair<lw::SoundSource*, const char*>> sounds) {
  for (const auto& [src, clip] : sounds) {
    ASSERT_NE(src, nullptr) << clip;
    EXPECT_EQ(src->clip, clip);
    EXPECT_TRUE(src->gameObject().activeInHierarchy()) << clip;
  }
}

}  // namespace test
