/*
 * Connects a component to its scene. Most methods reach the scene through the owning object and
 * pass this as the owner, so sequences and delayed calls are kept by the scene and looked up per
 * behaviour. Apart from setEnabled, which tolerates a missing object, these calls need the
 * behaviour to be attached first.
 */
#include "engine/behaviour.hpp"

#include "engine/runtime.hpp"
#include "engine/scene.hpp"

namespace lw {

const std::string& Collision::otherTag() const {
  // Static, so the returned reference outlives the call.
  static const std::string none;
  return other ? other->tag() : none;
}

Behaviour::~Behaviour() = default;

Scene& Behaviour::scene() const { return object_->scene(); }
Runtime& Behaviour::runtime() const { return object_->scene().runtime(); }
const Time& Behaviour::time() const { return runtime().time(); }

void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Comes before the early return, so the scene hears of the change even when no hook will run.
  if (object_) object_->scene().hierarchyChanged();
  if (!object_ || !scene().begun() || !object_->activeInHierarchy()) return;
  if (on)
    scene().objectActivated(*this);
  else if (enableCalled_) {
    // Cleared before the hook runs, so toggling enabled inside onDisable cannot trigger a second
    // onDisable for the same onEnable.
    enableCalled_ = false;
    scene().guarded(*this, "onDisable", [this] { onDisable(); });
  }
}

std::uint64_t Behaviour::startSequence(Sequence seq, std::string name) {
  if (!object_->activeInHierarchy()) {
    logLine("sequence " + name + " not started: " + object_->name() + " is inactive");
    return 0;
  }
  return scene().sequences().start(this, std::move(seq), std::move(name));
}

void Behaviour::stopAllSequences() { scene().sequences().stopOwnedBy(this); }
void Behaviour::stopSequence(const std::string& name) { scene().sequences().stopNamed(this, name); }
void Behaviour::stopSequence(std::uint64_t id) { scene().sequences().stop(id); }
std::size_t Behaviour::runningSequences() const { return scene().sequences().countOwnedBy(this); }

void Behaviour::invoke(const std::string& action, float delay) { scene().delayedCalls().schedule(*this, action, delay); }
void Behaviour::cancelInvoke() { scene().delayedCalls().cancel(*this); }
void Behaviour::cancelInvoke(const std::string& action) { scene().delayedCalls().cancel(*this, action); }
bool Behaviour::isInvoking(const std::string& action) const { return scene().delayedCalls().pending(*this, action); }

const ActionTable& Behaviour::actions() const {
  if (!actions_) {
    actions_ = std::make_unique<ActionTable>();
    // Filled on first use rather than in the constructor, where the virtual call would not reach
    // the derived class.
    const_cast<Behaviour*>(this)->declareActions(*actions_);
  }
  return *actions_;
}

}  // namespace lw
