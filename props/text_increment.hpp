#pragma once
// Counts a number text up in steps of 50 each time the object shows, then
// shows the real number and the next element.
#include <optional>
#include <string>

#include "engine/behaviour.hpp"

class textIncrement : public lw::Behaviour {
  LW_BEHAVIOUR(textIncrement)
 public:
  lw::GameObject* nextElem = nullptr;
  float speeed = 0.05f;  // seconds between steps
  int updateVal = 0;

  void onEnable() override;
  void onDisable() override;
  void remap(const lw::ObjectRemap& map) override;

  // A plain decimal 32-bit integer with an optional sign, else nothing.
  static std::optional<int> parse(const std::string& text);

 private:
  lw::Sequence Count();
  int value = 0;
};
