#pragma once
// The rule handler on the player's vehicle in the first driving-school
// course: reacts to the route's tagged trigger volumes ("Finish", "TurnL",
// "TurnR", "SignalTraffic", "uTurn", "Yield", "Car", "L9"), judges the
// yield speed and the red light, and runs the finish: the glide into the
// level's end pose, the unlock key, the finish view and the hand-over to
// the course manager for the completion.
#include <cstdint>
#include <string>

#include "engine/behaviour.hpp"

namespace lw {
class Rigidbody;
}

class Player : public lw::Behaviour {
  LW_BEHAVIOUR(Player)
 public:
  static constexpr float kYieldKmh = 45.f;  // this fast or more at a yield sign is too fast

  lw::GameObject* Finsh = nullptr;  // the finish view, shown in place of the follow camera

  void onTriggerEnter(lw::Collider& other) override;
  void onTriggerExit(lw::Collider& other) override;
  void update() override;
  void remap(const lw::ObjectRemap& map) override;

  bool dropping() const { return Drop; }

 private:
  lw::Sequence exitSequence(std::string tag, lw::Rigidbody* car);
  lw::Sequence SignalDelay();
  lw::Sequence FinishDelay();
  // Ends every running sequence of the handler but the finish.
  void stopAllButFinish();

  bool Drop = false;
  std::uint64_t finishSeq_ = 0;
};
