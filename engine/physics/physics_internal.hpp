#pragma once
// Bullet-side state of a PhysicsWorld. Included only by the physics .cpp files.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

namespace lw::detail {

inline btVector3 toBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// User index of the collision objects the world makes.
enum ObjectKind : int { kForeignObject = -1, kBodyObject = 1, kStaticObject = 2 };

struct BodyRec;

// Bullet shape with the triangles it points into.
struct BuiltShape {
  // A mesh shape reads the collider's triangles in place (or a scaled copy
  // of its vertices): Bullet keeps no copy of its own.
  std::shared_ptr<const ColliderMesh> source;
  std::vector<glm::vec3> scaled;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btCollisionShape> shape;
};

struct ColliderRec {
  // What every step reads comes first.
  Collider* collider = nullptr;
  std::uint64_t serial = 0;
  bool engaged = false;  // has been built since it last went away

  // Whether it is switched on and which body it moves with, as found at
  // layout `layout` of the world (kept while nothing is added, removed,
  // re-parented, switched on or off).
  std::uint64_t layout = 0;
  bool on = false;
  BodyRec* foundOwner = nullptr;

  // As last built.
  bool built = false;
  bool trigger = false;
  BodyRec* owner = nullptr;  // the body it moves with (triggers too)
  std::uint64_t poseVersion = 0;  // static colliders and triggers: the object's pose version at `placement`

  // Static colliders and triggers have their own object; triggers stay out of
  // the world and are tested after each step.
  std::unique_ptr<btCollisionObject> object;
  bool inWorld = false;
  btVector3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};  // of `object` where it is placed

  struct Overlap {
    std::uint64_t bodySerial;
    BodyRec* body;
    Collider* other;  // null once that collider went away
  };
  std::vector<Overlap> overlaps;  // triggers, by body serial

  ColliderShape shape;
  glm::vec3 center{0.f};
  float friction = 0.f;
  float bounciness = 0.f;
  glm::vec3 scale{1.f};      // lossy scale of the collider's object
  glm::mat4 placement{1.f};  // world matrix; for a body's collider, the matrix below the body's object
  glm::vec3 rootScale{1.f};  // body's collider: lossy scale of the body's object
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};  // body's collider: rotation below the body's object
  BuiltShape own;
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  std::uint64_t serial = 0;
  bool live = false;
  bool dirty = true;
  bool inWorld = false;
  bool wasActive = true;

  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<BuiltShape> shapes;
  std::vector<ColliderRec*> children;  // compound order; null once a collider went away
  bool hasMeshChild = false;

  // Settings as applied.
  float mass = 0.f;
  float drag = 0.f;
  float angularDrag = 0.f;
  bool kinematic = false;
  bool gravity = true;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  glm::vec3 com{0.f};
  int savedActivation = ACTIVE_TAG;

  // The object's pose as physics last wrote or read it.
  glm::vec3 lastPos{0.f};
  glm::quat lastRot{1.f, 0.f, 0.f, 0.f};
  int depth = 0;

  // Before the step, for impact velocities.
  btVector3 preLin{0, 0, 0};
  btVector3 preAng{0, 0, 0};
  btVector3 preCom{0, 0, 0};

  // The collider of compound child `index`. `exact` says the index is known
  // to be a child index; otherwise it may be a triangle index of a mesh child
  // and the child nearest to `point` is taken.
  Collider* colliderAt(int index, const btVector3& point, bool exact) const;
};

// Applies drag and frozen axes between the solver and integration. Static
// colliders keep their bounds until sync moves them.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override;

 protected:
  void integrateTransforms(btScalar timeStep) override;
};

// One side of a contact.
struct Party {
  std::uint64_t serial = 0;
  Rigidbody* rb = nullptr;  // or null for a static collider
  GameObject* object = nullptr;
  Collider* collider = nullptr;
  const BodyRec* body = nullptr;  // only until the deliveries start

  bool alive() const;
};

// Something a step reports, delivered after the step.
struct Event {
  enum Kind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter } kind;
  // Triggers.
  Collider* trigger = nullptr;
  std::uint64_t triggerSerial = 0;
  Rigidbody* rb = nullptr;
  std::uint64_t bodySerial = 0;
  Collider* other = nullptr;
  // Collisions.
  Party a, b;
  glm::vec3 point{0.f};
  glm::vec3 velocityA{0.f}, velocityB{0.f};
};

struct BodyBounds {
  const BodyRec* body;
  btVector3 lo, hi;
};

struct StepListenerEntry {
  std::uint64_t id;
  PhysicsWorld::StepListener fn;
  bool removed = false;
};

struct PhysicsAccess {
  static PhysicsHandle& handle(const Collider& c) { return const_cast<Collider&>(c).handle_; }
  static PhysicsHandle& handle(const Rigidbody& r) { return const_cast<Rigidbody&>(r).handle_; }
  static glm::vec3& storedVelocity(Rigidbody& r) { return r.velocity_; }
  static glm::vec3& storedAngularVelocity(Rigidbody& r) { return r.angularVelocity_; }
  static void reset(PhysicsHandle& h) {
    h.world = nullptr;
    h.record = nullptr;
    h.serial = 0;
  }
};

}  // namespace lw::detail

namespace lw {

struct PhysicsWorld::Impl {
  explicit Impl(Scene& scene, PhysicsWorld& self);
  ~Impl();

  Scene& scene;
  PhysicsWorld& self;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<detail::DynamicsWorld> world;

  // In registration order, which is also the order of everything the world does.
  std::vector<std::unique_ptr<detail::BodyRec>> bodies;
  std::vector<std::unique_ptr<detail::ColliderRec>> colliders;
  std::unordered_map<const GameObject*, detail::BodyRec*> bodyByObject;  // live bodies
  std::vector<detail::BodyRec*> liveBodies;                              // parents first
  std::set<std::pair<std::uint64_t, std::uint64_t>> contacts;            // touching pairs, by serial
  std::list<detail::StepListenerEntry> listeners;
  std::vector<detail::Event> eventBuffer;        // reused by every step
  std::vector<detail::BodyBounds> boundsBuffer;  // reused by every step

  std::uint64_t nextSerial = 1;
  std::uint64_t nextListener = 1;
  std::uint64_t steps = 0;
  bool dirty = true;  // components came or went since the last sync
  std::uint64_t layout = 0;             // counts the syncs that looked at every body and collider afresh
  std::uint64_t seenHierarchy = 0;      // the scene's hierarchy version at the last such sync
  bool stepping = false;
  bool callingListeners = false;
  bool wakeAll = false;

  // Applies component changes and pushes moved objects into the simulation.
  void sync();
  void flush() {
    if (dirty && !stepping) sync();
  }
  void step();

  void syncCollider(detail::ColliderRec& c);
  // Puts a static collider's or trigger's object where its object's world matrix says.
  void place(detail::ColliderRec& c, const glm::mat4& world);
  void unbuild(detail::ColliderRec& c);
  void retire(detail::ColliderRec& c);
  void rebuild(detail::BodyRec& b);
  void applySettings(detail::BodyRec& b, bool force);
  void addToWorld(detail::BodyRec& b);
  void removeFromWorld(detail::BodyRec& b);
  void pushPose(detail::BodyRec& b);
  void park(detail::BodyRec& b);
  void forgetBody(detail::BodyRec& b);
  void dropContacts(std::uint64_t serial);
  detail::BodyRec* findOwner(const GameObject& o) const;
  btVector3 inertia(const detail::BodyRec& b, float mass) const;

  // The body of a registered Rigidbody, built if need be; null when there is
  // none. inWorld says whether it takes part in the simulation now.
  static detail::BodyRec* ready(const Rigidbody& rb);
};

}  // namespace lw
