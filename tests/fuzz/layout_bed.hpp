#pragma once
// A runtime whose one scene builds a UI layout, for the screen and theme
// fuzzers. Building and one frame may fail only with a ContentError.
#include <functional>

#include "engine/behaviour.hpp"
#include "engine/runtime.hpp"
#include "scenes/ui_layout.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace fuzz {

// What "on" calls bind to: one operation of each kind.
class Target : public lw::Behaviour {
  LW_BEHAVIOUR(Target)
 protected:
  void declareActions(lw::ActionTable& t) override {
    t.add("none", [] {});
    t.addInt("int", [](int) {});
    t.addText("text", [](const std::string&) {});
  }
};

struct LayoutBed {
  lw::Runtime rt;
  std::function<void(UiLayout&)> build;

  LayoutBed() {
    assets();
    rt.scenes().add("T", 0, [this](lw::Scene& s) {
      UiLayout ui(s);
      ui.setScreenDir(screenDir);
      build(ui);
      auto& target = s.create("Target").add<Target>();
      ui.connect({{"", &target}, {"other", &target}});
    });
  }

  // Builds a fresh scene with `fn` and runs a frame of it.
  void run(std::function<void(UiLayout&)> fn) {
    build = std::move(fn);
    try {
      rt.startScene("T");
    } catch (const lw::ContentError&) {
      return;
    }
    rt.frame(1.f / 60.f);
  }

  std::filesystem::path screenDir = assets() / "screens";
};

}  // namespace fuzz
