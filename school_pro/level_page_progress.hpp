#pragma once
// One entry of the progress page: a done or a not-done picture for its level,
// chosen from the saved progress the first time the page is shown.
#include <string>

#include "engine/behaviour.hpp"

class levelPageProgress : public lw::Behaviour {
  LW_BEHAVIOUR(levelPageProgress)
 public:
  int levelNo = 0;
  lw::GameObject* trueImg = nullptr;
  lw::GameObject* falseImg = nullptr;  // may be absent

  void start() override;
  void remap(const lw::ObjectRemap& m) override;

  const std::string& prefName() const { return PrefName; }

 private:
  std::string PrefName;
};
