#pragma once
// Native Bullet handles for physics code under engine/physics/ (a raycast
// vehicle, joints). Game code never includes this.
class btDiscreteDynamicsWorld;
class btRigidBody;

namespace lw {

class PhysicsWorld;
class Rigidbody;

namespace bullet {

// The scene's dynamics world. Actions added to it (btActionInterface) run
// inside every step; remove them before the world or their body goes away.
btDiscreteDynamicsWorld* nativeWorld(PhysicsWorld& world);

// The body of an enabled Rigidbody on an active object, built on demand; null
// otherwise. The pointer stays the same until the Rigidbody is disabled,
// deactivated or destroyed, also across changes of its colliders or flags.
// Its user pointer and index belong to the physics world.
// Its world transform is the centre-of-mass frame: the object's pose moved by
// Rigidbody::centerOfMass() (in the object's frame). Points given relative to
// the body (wheel hardpoints) are relative to that frame, not the object's
// origin.
btRigidBody* nativeBody(Rigidbody& rb);

}  // namespace bullet
}  // namespace lw
