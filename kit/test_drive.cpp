/*
 * Logs the triggers and marked obstacles a test car meets, and offers an action that puts the
 * player's car back at a fixed start. The probe counts stay callbacks between an enter and the
 * exit that reports them.
 */
#include "kit/test_drive.hpp"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

void TestDriveProbe::onTriggerEnter(lw::Collider& c) {
  stays_ = 0;
  lw::logLine("enter " + c.gameObject().tag() + " " + c.gameObject().name());
}

void TestDriveProbe::onTriggerExit(lw::Collider& c) {
  lw::logLine(fmt::format("exit {} {} after {} steps", c.gameObject().tag(), c.gameObject().name(), stays_));
}

void TestDriveProbe::onCollisionEnter(const lw::Collision& c) {
  if (c.otherTag() == "levelfail") lw::logLine("hit levelfail " + c.other->name());
}

void TestDriveManager::start() { runtime().time().timeScale = 1.f; }

void TestDriveManager::declareActions(lw::ActionTable& t) {
  t.add("ResetCar", [this] {
    // Place, heading and speed are all reset; without the last, the car would carry its old motion
    // away from the start. The quaternion is w first, so this one is no rotation.
    player->gameObject().setPosition({0.f, 1.f, -20.f});
    player->gameObject().setRotation(glm::quat(1, 0, 0, 0));
    if (auto* rb = player->body()) rb->setVelocity(glm::vec3(0.f));
  });
}
