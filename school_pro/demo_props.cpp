#include "school_pro/demo_props.hpp"

#include <algorithm>

#include "engine/animator.hpp"
#include "engine/object.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

void rootMotionWalk::update() {
  lw::Animator* anim = gameObject().get<lw::Animator>();
  if (!anim || !anim->isActiveAndEnabled() || !anim->applyRootMotion || !anim->getBool(anim->phaseParam)) return;
  const float step = std::min(speed * time().deltaTime(), distance - walked_);
  if (step > 0.f) {
    gameObject().setPosition(gameObject().position() + gameObject().rotation() * glm::vec3(0.f, 0.f, step));
    walked_ += step;
  }
  if (walked_ >= distance) anim->setBool(anim->phaseParam, false);
}

namespace {

lw::VehicleController* carOf(lw::GameObject& lamp) {
  return lamp.parent() ? lamp.parent()->get<lw::VehicleController>() : nullptr;
}

}  // namespace

void indicatorLamp::onEnable() {
  if (lw::VehicleController* car = carOf(gameObject())) car->setIndicator(left ? lw::Indicator::Left : lw::Indicator::Right);
}

void indicatorLamp::onDisable() {
  lw::VehicleController* car = carOf(gameObject());
  const lw::Indicator mine = left ? lw::Indicator::Left : lw::Indicator::Right;
  if (car && car->indicator() == mine) car->setIndicator(lw::Indicator::Off);
}
