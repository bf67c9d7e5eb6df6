/*
 * Reads and writes a body's motion through its live Bullet body when ready() yields one, and
 * through the stored members otherwise. Setters update the stored value first, then the live body
 * if it is dynamic. Forces have no stored copy, so one given to a body outside the simulation is
 * dropped.
 */
#include "engine/physics/rigidbody.hpp"

#include "engine/physics/physics_internal.hpp"
#include "engine/scene.hpp"

namespace lw {

using detail::BodyRec;
using detail::toBt;
using detail::toGlm;

namespace {
BodyRec* ready(const Rigidbody& rb) { return PhysicsWorld::Impl::ready(rb); }

// A dynamic body that velocities can be given to.
BodyRec* dynamicBody(const Rigidbody& rb) {
  BodyRec* b = ready(rb);
  return b && !b->kinematic ? b : nullptr;
}

// A dynamic body taking part in the simulation, for forces.
BodyRec* pushable(const Rigidbody& rb) {
  BodyRec* b = dynamicBody(rb);
  return b && b->inWorld ? b : nullptr;
}
}  // namespace

void Rigidbody::onEnable() { scene().system<PhysicsWorld>().add(*this); }

void Rigidbody::onDisable() {
  if (handle_.world) handle_.world->remove(*this);
}

glm::vec3 Rigidbody::velocity() const {
  if (const BodyRec* b = ready(*this)) return toGlm(b->body->getLinearVelocity());
  return velocity_;
}

void Rigidbody::setVelocity(glm::vec3 v) {
  velocity_ = v;
  if (BodyRec* b = dynamicBody(*this)) {
    b->body->setLinearVelocity(toBt(v));
    // Bullet does not integrate a sleeping body, so without this the new velocity would wait until
    // something else woke it.
    b->body->activate(true);
  }
}

glm::vec3 Rigidbody::angularVelocity() const {
  if (const BodyRec* b = ready(*this)) return toGlm(b->body->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::setAngularVelocity(glm::vec3 w) {
  angularVelocity_ = w;
  if (BodyRec* b = dynamicBody(*this)) {
    b->body->setAngularVelocity(toBt(w));
    b->body->activate(true);
  }
}

void Rigidbody::addForce(glm::vec3 force) {
  if (BodyRec* b = pushable(*this)) {
    b->body->applyCentralForce(toBt(force));
    b->body->activate(true);
  }
}

void Rigidbody::addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint) {
  if (BodyRec* b = pushable(*this)) {
    // Bullet takes the lever arm from the centre of mass, not a world point: 10 N along +Z,
    // applied 2 m along +X from it, gives a torque of -20 Nm about Y.
    b->body->applyForce(toBt(force), toBt(worldPoint) - b->body->getCenterOfMassPosition());
    b->body->activate(true);
  }
}

void Rigidbody::setCenterOfMass(glm::vec3 local) {
  centerOfMass_ = local;
  // Only flags the world; this call leaves the live body's centre as it was.
  if (handle_.world) handle_.world->impl().dirty = true;
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (const BodyRec* b = ready(*this)) return toGlm(b->body->getCenterOfMassPosition());
  return gameObject().position() + gameObject().rotation() * centerOfMass_;
}

}  // namespace lw
