#pragma once
// Types its text out one character at a time, once, with a click per letter
// while the letter sound is on.
#include <string>

#include "engine/behaviour.hpp"

class AutoTypeText : public lw::Behaviour {
  LW_BEHAVIOUR(AutoTypeText)
 public:
  float letterPause = 0.2f;
  std::string sound = "click";  // clip name; empty: silent

  void start() override;
  void onDisable() override;

 private:
  lw::Sequence TypeText();
  std::string word;
};
