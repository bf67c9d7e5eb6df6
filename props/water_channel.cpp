/*
 * Tracks one car by trigger contacts and, at each fixed step, checks whether its centre is over
 * open water. If so, rescue() puts it on a bank and counts the rescue. inside_ links the two
 * halves: contacts set it, and leaving or a rescue clears it.
 */
#include "props/water_channel.hpp"

#include <cmath>

#include "engine/animator.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/models.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "props/platform_slide.hpp"

namespace {

// The car a collider belongs to, or null.
lw::VehicleController* carOf(const lw::Collider& c) {
  // The collider may sit on the car itself or on a child, which is reached through its rigidbody.
  if (auto* v = c.gameObject().get<lw::VehicleController>()) return v;
  const lw::Rigidbody* rb = c.attachedRigidbody();
  return rb ? rb->gameObject().get<lw::VehicleController>() : nullptr;
}

// Tests a rectangle seen from above: half.x sideways, half.y along. along must be level and of
// unit length, or the dot products are not distances.
bool within(glm::vec3 d, glm::vec3 along, glm::vec2 half) {
  const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), along));
  return std::abs(glm::dot(d, side)) <= half.x && std::abs(glm::dot(d, along)) <= half.y;
}

}  // namespace

void WaterChannel::onTriggerEnter(lw::Collider& other) {
  if (lw::VehicleController* v = carOf(other)) inside_ = &v->gameObject();
}

void WaterChannel::onTriggerExit(lw::Collider& other) {
  lw::VehicleController* v = carOf(other);
  // Another car's exit must not drop the one being tracked.
  if (v && &v->gameObject() == inside_) inside_ = nullptr;
}

// The car's centre is over open water: in the channel and off the deck.
bool WaterChannel::overWater(glm::vec3 p) const {
  if (!within(p - gameObject().position(), across, waterHalf)) return false;
  return !deck || !within(p - deck->position(), across, deckHalf);
}

// Checked between steps, not inside the contact report.
void WaterChannel::fixedUpdate() {
  if (inside_ && overWater(inside_->position())) rescue(*inside_);
}

void WaterChannel::rescue(lw::GameObject& car) {
  // From here the car counts as inside only after its next onTriggerEnter.
  inside_ = nullptr;
  auto* v = car.get<lw::VehicleController>();
  if (!v) return;
  // With no platform set, as at a fixed bridge, this stays false and the near bank is used.
  const bool crossed = platform && platform->progress() >= 1.f;
  const glm::vec3 bank = crossed ? farBank : nearBank;
  const float ride = -lw::restGroundY(v->spec.body, v->spec.wheelRadius);
  // The yaw that turns +Z to face across: +X gives 90 degrees.
  car.setRotation(glm::angleAxis(std::atan2(across.x, across.z), glm::vec3(0, 1, 0)));
  car.setPosition(bank + glm::vec3(0.f, ride + 0.05f, 0.f));
  if (lw::Rigidbody* rb = v->body()) {
    // Without this the car would keep its old speed and roll off the bank.
    rb->setVelocity(glm::vec3(0.f));
    rb->setAngularVelocity(glm::vec3(0.f));
  }
  ++rescues_;
}

void WaterChannel::remap(const lw::ObjectRemap& map) {
  platform = map.component(platform);
  deck = map(deck);
  // The tracked car is dropped, not mapped; the next contact sets it again.
  inside_ = nullptr;
}
