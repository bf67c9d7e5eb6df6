/*
 * Mirrors the scene's Collider and Rigidbody components into a Bullet world, steps it, and turns
 * the outcome into object poses, handler calls and answers to ray and sweep queries. Adding a
 * component only makes a record and sets a dirty flag; sync() builds the Bullet objects later,
 * colliders before bodies, because a changed collider marks its body for rebuilding. A step runs
 * sync, the listeners, Bullet, the pose write-back, the trigger tests and the contact search, and
 * calls handlers last, from a finished event list. Components reach their records through a
 * handle, Bullet objects through user index and user pointer. Serials order the events and tell
 * one registration of a component from the next.
 */
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "engine/log.hpp"
#include "engine/physics/bullet_access.hpp"
#include "engine/physics/physics_internal.hpp"
#include "engine/time.hpp"

namespace lw {

using namespace detail;

namespace {

// A contact point at most this far apart counts as touching.
constexpr btScalar kContactSlop = 0.005f;
// Lower limit for box half extents and for sphere and capsule radii, so an object scaled to 0 on
// an axis still gets a shape with some volume.
constexpr float kMinSize = 1e-3f;

// Broadphase groups: triggers only meet bodies, statics never meet statics or
// kinematic bodies.
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kSensorGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kAll = btBroadphaseProxy::AllFilter;
constexpr int kDynamicMask = kAll;
// AllFilter has all bits set, so each XOR clears one group: -1 ^ 2 ^ 4 is -7, which is everything
// but static and kinematic. Bullet pairs two objects only if each one's mask accepts the other's
// group.
constexpr int kKinematicMask = kAll ^ kStaticGroup ^ kKinematicGroup;
constexpr int kStaticMask = kAll ^ kStaticGroup ^ kKinematicGroup ^ kSensorGroup;

// Replaces Bullet's default of multiplying the two values: 0.6 against 0.2 gives 0.4 here instead
// of 0.12.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

float maxAbs(glm::vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// A mesh needs at least one whole triangle. syncCollider retires colliders that fail this, so
// makeShape can dereference the mesh without a test of its own.
bool usable(const ColliderShape& s) {
  return s.kind != ColliderShape::Kind::Mesh || (s.mesh && s.mesh->indices.size() >= 3);
}

// Builds the Bullet shape with the scale baked in, since a btTransform carries none. The centre
// offset is not part of the shape; staticPose and rebuild apply it.
BuiltShape makeShape(const ColliderShape& s, glm::vec3 scale) {
  BuiltShape out;
  const glm::vec3 a = glm::abs(scale);
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      // dims holds full edge lengths and Bullet wants half extents: an edge of 2 at scale 0.5
      // gives 0.5. The absolute values let a mirrored, negative scale through.
      const glm::vec3 half = glm::max(glm::abs(s.dims * a) * 0.5f, glm::vec3(kMinSize));
      out.shape = std::make_unique<btBoxShape>(toBt(half));
      break;
    }
    case ColliderShape::Kind::Sphere:
      // A sphere cannot be stretched, so the largest axis scale counts: radius 0.5 at scale (1, 3,
      // 2) becomes 1.5.
      out.shape = std::make_unique<btSphereShape>(std::max(std::abs(s.dims.x) * maxAbs(a), kMinSize));
      break;
    case ColliderShape::Kind::Capsule: {
      // The capsule stands along y, so x and z widen it and y lengthens it. dims.y is the height
      // with both caps, while Bullet takes the distance between the cap centres: height 2 and
      // radius 0.5 give 1. A height of 0.8 would give a negative distance, so it is held at 0 and
      // the shape is a ball.
      const float r = std::max(std::abs(s.dims.x) * std::max(a.x, a.z), kMinSize);
      const float h = std::abs(s.dims.y) * a.y;
      out.shape = std::make_unique<btCapsuleShape>(r, std::max(0.f, h - 2.f * r));
      break;
    }
    case ColliderShape::Kind::Mesh: {
      // Shares ownership of the mesh, because the index pointer below, and the vertex pointer at
      // scale 1, lead straight into its arrays.
      out.source = s.mesh;
      const std::vector<glm::vec3>* v = &s.mesh->vertices;
      // Unlike the other kinds, a mesh keeps the sign of the scale, so a negative axis mirrors its
      // vertices. Moving the BuiltShape later leaves the vector's heap buffer where it is, and the
      // pointer given to Bullet stays valid.
      if (scale != glm::vec3(1.f)) {
        out.scaled.reserve(v->size());
        for (const glm::vec3& p : *v) out.scaled.push_back(p * scale);
        v = &out.scaled;
      }
      // The vertices are passed as raw memory, three tightly packed floats each, so padding in
      // vec3 or a double-precision Bullet must stop the build.
      static_assert(sizeof(glm::vec3) == 3 * sizeof(float) && sizeof(btScalar) == sizeof(float));
      btIndexedMesh part;
      // Integer division drops an incomplete last triangle: 7 indices give 2 triangles.
      part.m_numTriangles = static_cast<int>(s.mesh->indices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s.mesh->indices.data());
      part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
      part.m_numVertices = static_cast<int>(v->size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(v->data());
      part.m_vertexStride = sizeof(glm::vec3);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      out.mesh = std::make_unique<btTriangleIndexVertexArray>();
      out.mesh->addIndexedMesh(part, PHY_INTEGER);
      // The tree is built here from the triangles and the shape keeps a plain pointer to out.mesh,
      // so the two have to live and move together in one BuiltShape.
      out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
      break;
    }
  }
  return out;
}

btTransform poseTransform(glm::vec3 p, glm::quat q) { return btTransform(toBt(q), toBt(p)); }

// The pose of a static collider or trigger: its centre in world space.
btTransform staticPose(const GameObject& o, const glm::mat4& world, glm::vec3 center) {
  // The centre goes through the whole matrix, scale included. The rotation is taken from the
  // object, since the upper part of a scaled matrix is no pure rotation.
  return poseTransform(glm::vec3(world * glm::vec4(center, 1.f)), o.rotation());
}

// Matrix and rotation of `o` in the local space of its ancestor `root`.
void below(const GameObject& o, const GameObject& root, glm::mat4& m, glm::quat& r) {
  m = glm::mat4(1.f);
  r = glm::quat(1.f, 0.f, 0.f, 0.f);
  // Climbs from `o` and multiplies each parent on the left, stopping before `root`, whose own pose
  // is left out. With `o` equal to `root` the loop does not run and both results stay identity.
  for (const GameObject* p = &o; p && p != &root; p = p->parent()) {
    m = p->localMatrix() * m;
    r = p->localRotation() * r;
  }
}

// 0 for an object without a parent. sync sorts the bodies by this, so a step writes a parent's
// pose before its child's.
int depthOf(const GameObject& o) {
  int d = 0;
  for (const GameObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

// Index of the compound child a (possibly nested) wrapper belongs to.
int childIndexOf(const btCollisionObjectWrapper* w, const btCollisionShape* compound) {
  // Bullet wraps each nesting level, and a triangle of a mesh child sits one level deeper than the
  // child itself. The wrapper directly below the compound carries the child index; the indices
  // further down mean something else.
  for (; w; w = w->m_parent)
    if (w->m_parent && w->m_parent->getCollisionShape() == compound) return w->m_index;
  return -1;
}

// Still registered under the same serial and switched on.
bool alive(const Rigidbody& rb, std::uint64_t serial) {
  // reset() sets the serial to 0 and serials start at 1, so a component that was removed, or
  // removed and added again, no longer matches the serial noted in an event.
  return PhysicsAccess::handle(rb).serial == serial && rb.isActiveAndEnabled();
}
bool alive(const Collider& c, std::uint64_t serial) {
  return PhysicsAccess::handle(c).serial == serial && c.isActiveAndEnabled();
}

// Collects the bodies a trigger touches during contactTest, one hit per body however many points
// or child shapes meet. The merge in step() relies on each body serial turning up once.
struct TriggerProbe final : btCollisionWorld::ContactResultCallback {
  struct Hit {
    BodyRec* body;
    Collider* collider;
  };
  const btCollisionObject* self;
  const BodyRec* skip;
  std::vector<Hit> hits;

  TriggerProbe(const btCollisionObject* self, const BodyRec* skip) : self(self), skip(skip) {
    // Asks for dynamic and kinematic bodies only, so static colliders are filtered out before
    // Bullet computes contacts with them.
    m_collisionFilterGroup = kSensorGroup;
    m_collisionFilterMask = kDynamicGroup | kKinematicGroup;
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Bullet also reports points that are near but still apart. A positive distance is a gap and
    // does not count as overlap.
    if (cp.getDistance() > 0) return 0;
    // Bullet may put the trigger on either side of the pair, so the other side is found by
    // comparison, here and again for the contact point.
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
    const btCollisionObject* o = other->getCollisionObject();
    // The user pointer is a BodyRec only under this index, so the cast has to come after the test.
    if (o->getUserIndex() != kBodyObject) return 0;
    auto* body = static_cast<BodyRec*>(o->getUserPointer());
    if (body == skip) return 0;
    for (const Hit& h : hits)
      if (h.body == body) return 0;
    const btVector3 point = w0->getCollisionObject() == self ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
    // childIndexOf yields a real child index, hence `exact`. If it found none, -1 makes colliderAt
    // fall back to the child nearest to the point.
    hits.push_back({body, body->colliderAt(childIndexOf(other, body->compound.get()), point, true)});
    return 0;
  }
};

// Closest-hit ray that can leave out one object and remembers which child or triangle the closest
// hit belongs to.
struct RayProbe final : btCollisionWorld::ClosestRayResultCallback {
  const btCollisionObject* skip = nullptr;
  int index = -1;

  using ClosestRayResultCallback::ClosestRayResultCallback;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (static_cast<const btCollisionObject*>(proxy->m_clientObject) == skip) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Bullet reports hits no farther than the closest so far, so the last index stored is that of
    // the final hit. For a compound it is a child index or, inside a mesh child, a triangle index,
    // which is why hitOf passes it on as inexact.
    index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

// The same for a moving shape, with an added view test for static colliders.
struct SweepProbe final : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* skip = nullptr;
  bool sight = false;  // passes through colliders that do not block the view
  int index = -1;

  using ClosestConvexResultCallback::ClosestConvexResultCallback;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == skip) return false;
    // Only static colliders can be seen through. The index test comes before the cast because a
    // body's user pointer is a BodyRec and not a ColliderRec.
    if (sight && o->getUserIndex() == kStaticObject && !static_cast<const ColliderRec*>(o->getUserPointer())->collider->blocksView)
      return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

// What a ray or a sweep touched, as the world reports it.
RaycastHit hitOf(const btCollisionObject* o, int index, const btVector3& point, const btVector3& normal, float distance) {
  RaycastHit hit;
  hit.point = toGlm(point);
  // Normalizing a zero vector would divide by zero and hand out NaNs, so such a normal is reported
  // as zero.
  hit.normal = normal.length2() > 0 ? toGlm(normal.normalized()) : glm::vec3(0.f);
  hit.distance = distance;
  if (o->getUserIndex() == kBodyObject)
    hit.collider = static_cast<const BodyRec*>(o->getUserPointer())->colliderAt(index, point, false);
  else if (o->getUserIndex() == kStaticObject)
    hit.collider = static_cast<const ColliderRec*>(o->getUserPointer())->collider;
  return hit;
}

// Describes one side of a contact in terms of components. An object that carries neither of the
// world's two user indices gives nullopt, and step() then drops the contact.
std::optional<Party> partyOf(const btCollisionObject* o, int index, const btVector3& point) {
  if (o->getUserIndex() == kBodyObject) {
    const auto* b = static_cast<const BodyRec*>(o->getUserPointer());
    return Party{b->serial, b->rb, &b->rb->gameObject(), b->colliderAt(index, point, false), b};
  }
  if (o->getUserIndex() == kStaticObject) {
    const auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
    // A static side has neither Rigidbody nor body record. Party::alive then checks the collider
    // instead, and velocityAt returns zero.
    return Party{c->serial, nullptr, &c->collider->gameObject(), c->collider, nullptr};
  }
  return std::nullopt;
}

// Velocity of the body's material at a point, v + w x r, from the values saved before the step,
// because the solver has already changed the current ones. Moving at (10, 0, 0) and turning at (0,
// 2, 0), a point 1 along z from the centre of mass has (12, 0, 0).
btVector3 velocityAt(const Party& p, const btVector3& point) {
  if (!p.body) return btVector3(0, 0, 0);
  return p.body->preLin + p.body->preAng.cross(point - p.body->preCom);
}

}  // namespace

// A body's side stands or falls with its Rigidbody, and the collider counts only for a static
// side.
bool Party::alive() const { return rb ? ::lw::alive(*rb, serial) : collider && ::lw::alive(*collider, serial); }

// ---- records -------------------------------------------------------------

Collider* BodyRec::colliderAt(int index, const btVector3& point, bool exact) const {
  const int n = static_cast<int>(children.size());
  // With a mesh child in the compound, index 1 may mean triangle 1 of the mesh as well as child 1,
  // so an inexact index is used only when there is none. A child whose collider went away falls
  // through to the search.
  if ((exact || !hasMeshChild) && index >= 0 && index < n && children[index]) return children[index]->collider;
  // Nearest child by its bounds.
  Collider* best = nullptr;
  btScalar bestD = std::numeric_limits<btScalar>::max();
  // Both counts limit the loop: park() empties `children` but leaves the compound in place.
  for (int i = 0; i < n && compound && i < compound->getNumChildShapes(); ++i) {
    if (!children[i]) continue;
    btVector3 lo, hi;
    compound->getChildShape(i)->getAabb(body->getWorldTransform() * compound->getChildTransform(i), lo, hi);
    // Clamping gives the point of the box nearest to `point`: with x from 0 to 2, a point at 3
    // moves to 2, a squared distance of 1. Inside the box the distance is 0, and on a tie the
    // earlier child stays.
    btVector3 clamped = point;
    clamped.setMax(lo);
    clamped.setMin(hi);
    const btScalar d = (clamped - point).length2();
    if (d < bestD) {
      bestD = d;
      best = children[i]->collider;
    }
  }
  return best;
}

void DynamicsWorld::updateAabbs() {
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    if (o->getUserIndex() == kStaticObject) continue;
    // The constructor turns the force flag off, so sleeping bodies are left out as well. Code that
    // moves one by hand has to refresh its bounds itself, as pushPose does.
    if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
  }
}

void DynamicsWorld::integrateTransforms(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    // Bodies without kBodyObject have no BodyRec behind their user pointer, so they skip the drag
    // and just get integrated below.
    if (!body->isActive() || body->isStaticOrKinematicObject() || body->getUserIndex() != kBodyObject) continue;
    const auto* rec = static_cast<const BodyRec*>(body->getUserPointer());
    // Drag 0.5 over 0.02 s keeps 0.99 of the speed. Without the lower limit, drag 60 would give
    // -0.2 and throw the body backwards; it stops instead.
    const btScalar lin = std::max(btScalar(0), btScalar(1) - rec->drag * dt);
    const btScalar ang = std::max(btScalar(0), btScalar(1) - rec->angularDrag * dt);
    // A frozen axis has factor 0, which also removes velocity that was set directly and did not
    // come from an impulse.
    body->setLinearVelocity(body->getLinearVelocity() * lin * body->getLinearFactor());
    body->setAngularVelocity(body->getAngularVelocity() * ang * body->getAngularFactor());
  }
  btDiscreteDynamicsWorld::integrateTransforms(dt);
}

// ---- world -----------------------------------------------------------------

PhysicsWorld::Impl::Impl(Scene& s, PhysicsWorld& w) : scene(s), self(w) {
  // These callbacks are global variables of Bullet, so they hold for every Bullet world in the
  // process and not just for this one.
  gCalculateCombinedFrictionCallback = &averageFriction;
  gCalculateCombinedRestitutionCallback = &averageRestitution;
  // Bullet's default pools hold 4096 contact manifolds and algorithms (about
  // 4 MB, all touched when made); a scene has a few cars touching a few
  // colliders, and past the pools Bullet allocates one at a time.
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  config = std::make_unique<btDefaultCollisionConfiguration>(info);
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  // The world keeps plain pointers to the four parts made above. They are declared before it in
  // Impl, so destruction in reverse order frees the world first.
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(btVector3(0, btScalar(-9.81), 0));
  world->setForceUpdateAllAabbs(false);
}

// Bullet objects leave the world before they are freed, and each handle is reset so that a
// component outliving the world does not point back into it. The components themselves must still
// exist here.
PhysicsWorld::Impl::~Impl() {
  for (auto& c : colliders) {
    if (c->inWorld) world->removeCollisionObject(c->object.get());
    c->inWorld = false;
    PhysicsAccess::reset(PhysicsAccess::handle(*c->collider));
  }
  for (auto& b : bodies) {
    if (b->inWorld) world->removeRigidBody(b->body.get());
    b->inWorld = false;
    PhysicsAccess::reset(PhysicsAccess::handle(*b->rb));
  }
  colliders.clear();
  bodies.clear();
}

// Starts at the object itself, so a collider belongs to the nearest live body at or above it. sync
// must have filled bodyByObject before this gives a current answer.
BodyRec* PhysicsWorld::Impl::findOwner(const GameObject& o) const {
  for (const GameObject* p = &o; p; p = p->parent()) {
    auto it = bodyByObject.find(p);
    if (it != bodyByObject.end()) return it->second;
  }
  return nullptr;
}

BodyRec* PhysicsWorld::Impl::ready(const Rigidbody& rb) {
  PhysicsHandle& h = PhysicsAccess::handle(rb);
  if (!h.world) return nullptr;
  // Flushed before the record is used, so a Rigidbody added a moment ago already has its Bullet
  // body. During the simulation itself flush does nothing.
  h.world->impl().flush();
  auto* b = static_cast<BodyRec*>(h.record);
  return b && b->body ? b : nullptr;
}

// With the pair forgotten, the next touch counts as new and reports onCollisionEnter again.
void PhysicsWorld::Impl::dropContacts(std::uint64_t serial) {
  std::erase_if(contacts, [&](const auto& k) { return k.first == serial || k.second == serial; });
}

// Clears what still points at the body or names its serial. The overlaps vanish without a
// TriggerExit event.
void PhysicsWorld::Impl::forgetBody(BodyRec& b) {
  for (auto& c : colliders) std::erase_if(c->overlaps, [&](const ColliderRec::Overlap& o) { return o.body == &b; });
  dropContacts(b.serial);
}

void PhysicsWorld::Impl::removeFromWorld(BodyRec& b) {
  if (!b.inWorld) return;
  world->removeRigidBody(b.body.get());
  b.inWorld = false;
}

void PhysicsWorld::Impl::addToWorld(BodyRec& b) {
  if (b.inWorld) return;
  // Bullet takes the filter group and mask when a body is added, so a switch between kinematic and
  // dynamic has to remove the body and add it again.
  if (b.kinematic)
    world->addRigidBody(b.body.get(), kKinematicGroup, kKinematicMask);
  else
    world->addRigidBody(b.body.get(), kDynamicGroup, kDynamicMask);
  b.inWorld = true;
}

// Takes a body out of play but keeps its btRigidBody, so its velocity is still there if it comes
// back. The dirty flag makes the next live sync rebuild it.
void PhysicsWorld::Impl::park(BodyRec& b) {
  removeFromWorld(b);
  b.live = false;
  b.dirty = true;
  for (auto& c : colliders) {
    if (c->owner != &b) continue;
    if (!c->trigger) c->built = false;  // rebuilt as static or under another body
    c->owner = nullptr;
  }
  b.children.clear();
  forgetBody(b);
}

// Undoes a build in one of two ways: a static collider or trigger loses its own object, while a
// collider inside a body only marks that body for a rebuild.
void PhysicsWorld::Impl::unbuild(ColliderRec& c) {
  if (!c.built) return;
  if (c.object) {
    if (c.inWorld) {
      world->removeCollisionObject(c.object.get());
      // Bullet does not wake a body when the ground under it goes, and it would stay asleep in
      // mid-air. sync wakes the bodies once at its end.
      wakeAll = true;
    }
    // The object points at the shape in `own`, so the object goes first.
    c.object.reset();
    c.own = {};
    c.inWorld = false;
  } else if (c.owner) {
    c.owner->dirty = true;
  }
  c.built = false;
  c.owner = nullptr;
}

void PhysicsWorld::Impl::retire(ColliderRec& c) {
  // `built` cannot serve as the test: park() may have cleared it while overlaps and contacts still
  // wait to be dropped.
  if (!c.engaged) return;
  c.engaged = false;
  unbuild(c);
  c.overlaps.clear();
  dropContacts(c.serial);
  // Other triggers keep their overlap with the body and only forget which collider it was. A later
  // exit then still reaches the body's side, while the trigger's side is skipped.
  for (auto& t : colliders)
    for (auto& o : t->overlaps)
      if (o.other == c.collider) o.other = nullptr;
}

// Brings one record in line with its component. A body's collider is only noted down and its owner
// marked dirty, while a static collider or trigger gets its object here.
void PhysicsWorld::Impl::syncCollider(ColliderRec& c) {
  Collider& col = *c.collider;
  GameObject& o = col.gameObject();
  if (c.layout != layout) {
    c.layout = layout;
    c.on = col.isActiveAndEnabled();
    c.foundOwner = c.on ? findOwner(o) : nullptr;
  }
  // Switched-off colliders (templates, levels not played) cost nothing more.
  if (!c.on) {
    retire(c);
    return;
  }
  const ColliderShape shape = col.shape();
  if (!usable(shape)) {
    retire(c);
    return;
  }
  BodyRec* owner = c.foundOwner;
  const bool trigger = col.isTrigger;
  // Compares with what was last built. Where the object stands is checked separately below, since
  // a mere move can keep the shape.
  const bool same = c.built && c.trigger == trigger && c.owner == owner && c.shape == shape && c.center == col.center &&
                    c.friction == col.friction && c.bounciness == col.bounciness;
  // Has to run after unbuild(), which clears `built` and `owner` and needs the old owner to mark
  // it dirty.
  auto record = [&] {
    c.trigger = trigger;
    c.owner = owner;
    c.shape = shape;
    c.center = col.center;
    c.friction = col.friction;
    c.bounciness = col.bounciness;
    c.scale = o.lossyScale();
    c.built = true;
    c.engaged = true;
  };

  if (owner && !trigger) {
    glm::mat4 m;
    glm::quat r;
    below(o, owner->rb->gameObject(), m, r);
    const glm::vec3 rootScale = owner->rb->gameObject().lossyScale();
    // Both values are relative to the body or belong to its scale, so a body that merely moves or
    // turns does not have its compound rebuilt.
    if (same && c.placement == m && c.rootScale == rootScale) return;
    unbuild(c);
    record();
    c.placement = m;
    c.rotation = r;
    c.rootScale = rootScale;
    owner->dirty = true;
    return;
  }

  const std::uint64_t pose = o.poseVersion();
  // The pose version spares an object at rest the computation of its world matrix.
  if (same && pose == c.poseVersion) return;
  const glm::mat4 w = o.worldMatrix();
  if (same) {
    c.poseVersion = pose;
    if (w != c.placement) {
      // Moved by code: same shape, new place.
      place(c, w);
      if (c.inWorld) {
        // DynamicsWorld::updateAabbs passes over static colliders, so without this the broadphase
        // would go on looking at the old place.
        world->updateSingleAabb(c.object.get());
        wakeAll = true;
      }
    }
    return;
  }
  unbuild(c);
  record();
  c.poseVersion = pose;
  c.own = makeShape(shape, c.scale);
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.own.shape.get());
  place(c, w);
  c.object->setUserIndex(kStaticObject);
  // The record is held by unique_ptr, so this address survives when the vector of colliders grows.
  c.object->setUserPointer(&c);
  c.object->setFriction(col.friction);
  c.object->setRestitution(col.bounciness);
  if (trigger) {
    c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  } else {
    c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    world->addCollisionObject(c.object.get(), kStaticGroup, kStaticMask);
    c.inWorld = true;
    wakeAll = true;
  }
}

void PhysicsWorld::Impl::place(ColliderRec& c, const glm::mat4& w) {
  c.placement = w;
  c.object->setWorldTransform(staticPose(c.collider->gameObject(), w, c.center));
  // For triggers, step() compares these bounds with those of the bodies before it runs the costly
  // contact test.
  c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), c.boundsMin, c.boundsMax);
}

btVector3 PhysicsWorld::Impl::inertia(const BodyRec& b, float mass) const {
  btVector3 i(0, 0, 0);
  // A body without colliders has no extent to take inertia from. A solid ball has 0.4 * m * r * r,
  // which for r = 0.5 is 0.1 * m, so 10 kg gives 1 on each axis.
  if (b.compound && b.compound->getNumChildShapes() > 0)
    b.compound->calculateLocalInertia(mass, i);
  else
    i.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);  // a ball of radius 0.5
  return i;
}

// Carries changed Rigidbody settings over to Bullet, touching only what differs from the values
// last applied. rebuild passes `force` because a new compound changes the inertia even when no
// setting did.
void PhysicsWorld::Impl::applySettings(BodyRec& b, bool force) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  b.drag = rb.drag;
  b.angularDrag = rb.angularDrag;
  // Bullet takes mass 0 to mean an immovable body, so a dynamic body keeps a tiny mass.
  const float mass = std::max(rb.mass, 1e-7f);
  const bool kinematicChanged = force || rb.isKinematic != b.kinematic;
  const bool wasKinematic = b.kinematic && !force;

  if (kinematicChanged || mass != b.mass) {
    const bool wasInWorld = b.inWorld;
    // Bullet sorts bodies into moving and static ones when they are added, so the body must be out
    // of the world while its flags and mass change.
    if (kinematicChanged) removeFromWorld(b);
    b.mass = mass;
    b.kinematic = rb.isKinematic;
    int flags = body.getCollisionFlags();
    if (b.kinematic) {
      if (kinematicChanged && !wasKinematic && !force) b.savedActivation = body.getActivationState();
      body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      // With no mass the solver cannot push the body. It is also kept from sleeping, so it goes on
      // taking part while code moves it.
      body.setMassProps(0, btVector3(0, 0, 0));
      body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(mass, inertia(b, mass));
      if (kinematicChanged && wasKinematic)
        body.forceActivationState(b.savedActivation == DISABLE_DEACTIVATION ? DISABLE_DEACTIVATION : ACTIVE_TAG);
      body.activate(true);
    }
    // setMassProps changes only the local inertia; the world-space tensor the solver reads has to
    // be recomputed from it.
    body.updateInertiaTensor();
    if (kinematicChanged && wasInWorld) addToWorld(b);
  }

  // Comes after the mass, because setGravity turns the acceleration into a force with the mass set
  // at that moment.
  if (force || kinematicChanged || rb.useGravity != b.gravity) {
    b.gravity = rb.useGravity;
    if (b.gravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(world->getGravity());
    } else {
      // Without this flag, adding the body to the world again would give it the world's gravity
      // back.
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
  }

  if (force || rb.constraints != b.constraints) {
    b.constraints = rb.constraints;
    using C = RigidbodyConstraints;
    // Factor 0 blocks impulses along a frozen world axis and 1 lets them through.
    // integrateTransforms uses the same factors to clear leftover velocity.
    auto axis = [&](C flag) { return hasFlag(b.constraints, flag) ? btScalar(0) : btScalar(1); };
    body.setLinearFactor(btVector3(axis(C::FreezePositionX), axis(C::FreezePositionY), axis(C::FreezePositionZ)));
    body.setAngularFactor(btVector3(axis(C::FreezeRotationX), axis(C::FreezeRotationY), axis(C::FreezeRotationZ)));
  }
}

// Makes a body's compound anew from its collider records and swaps it in. The btRigidBody is
// created once and then kept, so velocity survives a changed collider.
void PhysicsWorld::Impl::rebuild(BodyRec& b) {
  Rigidbody& rb = *b.rb;
  GameObject& root = rb.gameObject();
  b.com = rb.centerOfMass();

  auto compound = std::make_unique<btCompoundShape>(true);
  std::vector<BuiltShape> shapes;
  std::vector<ColliderRec*> children;
  b.hasMeshChild = false;
  // Shapes, compound children and `children` are filled in one order, which lets colliderAt use a
  // compound index directly as an index into `children`.
  for (auto& up : colliders) {
    ColliderRec& c = *up;
    if (!c.built || c.trigger || c.owner != &b) continue;
    BuiltShape s = makeShape(c.shape, c.scale);
    // The placement gives the centre in the body's unscaled space; the root scale and then the
    // centre of mass offset follow. An offset of 1 at root scale 2 with a centre of mass at 0.5
    // ends at 1.5.
    const glm::vec3 p = c.rootScale * glm::vec3(c.placement * glm::vec4(c.center, 1.f));
    compound->addChildShape(btTransform(toBt(c.rotation), toBt(p - b.com)), s.shape.get());
    b.hasMeshChild = b.hasMeshChild || c.shape.kind == ColliderShape::Kind::Mesh;
    shapes.push_back(std::move(s));
    children.push_back(&c);
  }

  // Leaving the world also drops the contacts Bullet has cached against the old shape.
  removeFromWorld(b);
  const bool fresh = !b.body;
  if (fresh) {
    // Mass 1 is a placeholder until applySettings below sets the real one. There is no motion
    // state, as step() reads the transform directly.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get());
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(kBodyObject);
    b.body->setUserPointer(&b);
    // Bullet's own damping stays off because integrateTransforms applies drag; both together would
    // slow the body twice.
    b.body->setDamping(0, 0);
    b.body->setSleepingThresholds(0.1f, 0.1f);
    // A first build starts from the velocity kept in the component, which is also where remove()
    // leaves it.
    b.body->setLinearVelocity(toBt(PhysicsAccess::storedVelocity(rb)));
    b.body->setAngularVelocity(toBt(PhysicsAccess::storedAngularVelocity(rb)));
  } else {
    b.body->setCollisionShape(compound.get());
  }
  // The body already points at the new compound, so the old one can be freed, and before the
  // shapes that it points to.
  b.compound = std::move(compound);
  b.shapes = std::move(shapes);
  b.children = std::move(children);
  // Bullet keeps friction and restitution per object and not per child, so the first registered
  // collider speaks for the whole body.
  const Collider* first = b.children.empty() ? nullptr : b.children.front()->collider;
  b.body->setFriction(first ? first->friction : 0.6f);
  b.body->setRestitution(first ? first->bounciness : 0.f);

  // Needs b.compound in place, since the inertia comes from it.
  applySettings(b, true);
  const glm::vec3 p = root.position();
  const glm::quat q = root.rotation();
  // Bullet's origin is the centre of mass: an unrotated object at y = 1 with its centre of mass
  // 0.5 higher is placed at 1.5. step() undoes this offset when it writes poses back.
  const btTransform t = poseTransform(p, q) * btTransform(btQuaternion::getIdentity(), toBt(b.com));
  b.body->setWorldTransform(t);
  // Bullet derives a kinematic body's velocity from the distance between this transform and the
  // current one. Setting it here would wipe out a move made since the last step.
  if (fresh || !b.kinematic) b.body->setInterpolationWorldTransform(t);
  b.lastPos = p;
  b.lastRot = q;
  b.wasActive = true;
  addToWorld(b);
  b.dirty = false;
}

void PhysicsWorld::Impl::pushPose(BodyRec& b) {
  GameObject& o = b.rb->gameObject();
  const glm::vec3 p = o.position();
  const glm::quat q = o.rotation();
  // An exact comparison is enough, because step() stores the pose as read back from the object.
  // What physics wrote itself therefore does not look like a move by code.
  if (p == b.lastPos && q == b.lastRot) return;
  b.lastPos = p;
  b.lastRot = q;
  const btTransform t = poseTransform(p, q) * btTransform(btQuaternion::getIdentity(), toBt(b.com));
  b.body->setWorldTransform(t);
  if (!b.kinematic) {
    // Teleport: keeps its velocity. Kinematic bodies get theirs from the move.
    b.body->setInterpolationWorldTransform(t);
    b.body->activate(true);
    b.wasActive = true;
  }
  // Sleeping bodies are skipped by updateAabbs, and a query before the next step should already
  // find the body here.
  if (b.inWorld) world->updateSingleAabb(b.body.get());
}

void PhysicsWorld::Impl::sync() {
  // Which bodies are live and which body each collider moves with change only
  // when components come or go or the hierarchy changes.
  const bool relayout = dirty || scene.hierarchyVersion() != seenHierarchy;
  dirty = false;
  if (relayout) {
    ++layout;
    seenHierarchy = scene.hierarchyVersion();
    bodyByObject.clear();
    liveBodies.clear();
    for (auto& up : bodies) {
      BodyRec& b = *up;
      // When an object has several enabled Rigidbodies, the one registered first wins and the
      // others are parked.
      const bool live = b.rb->isActiveAndEnabled() && !bodyByObject.contains(&b.rb->gameObject());
      if (!live) {
        if (b.live || b.inWorld) park(b);
        continue;
      }
      b.live = true;
      bodyByObject.emplace(&b.rb->gameObject(), &b);
      liveBodies.push_back(&b);
    }
  }
  // Must run after bodyByObject is complete, as it looks up owners there, and before the bodies,
  // as it marks those that need a rebuild.
  for (auto& c : colliders) syncCollider(*c);
  for (BodyRec* b : liveBodies) {
    if (relayout) b->depth = depthOf(b->rb->gameObject());
    if (b->rb->centerOfMass() != b->com) b->dirty = true;
    if (b->dirty || !b->body) {
      rebuild(*b);
    } else {
      applySettings(*b, false);
      pushPose(*b);
    }
  }
  // Stable, so bodies at equal depth keep their registration order and results do not depend on
  // the sort.
  if (relayout)
    std::stable_sort(liveBodies.begin(), liveBodies.end(),
                     [](const BodyRec* x, const BodyRec* y) { return x->depth < y->depth; });
  // Comes last, when the rebuilds above have given each live body its btRigidBody.
  if (wakeAll) {
    wakeAll = false;
    for (BodyRec* b : liveBodies)
      if (!b->kinematic) b->body->activate(true);
  }
}

// One fixed step. Handlers are called only after simulation, pose write-back and event gathering
// are complete, so what they change cannot alter the events of this step.
void PhysicsWorld::Impl::step() {
  constexpr btScalar dt = Time::kFixedStep;
  sync();
  callingListeners = true;
  // A list keeps `it` valid while a listener adds others, and these still run in this step since
  // they land at the end. Removal only sets a mark during the loop; the entry is erased here once
  // its function has returned.
  for (auto it = listeners.begin(); it != listeners.end();) {
    if (!it->removed) {
      try {
        it->fn(dt);
      } catch (const std::exception& e) {
        logLine(std::string("error in physics step listener: ") + e.what());
      }
    }
    it = it->removed ? listeners.erase(it) : std::next(it);
  }
  callingListeners = false;
  // A listener may have added or removed components, and the simulation must not start from
  // outdated records.
  if (dirty) sync();
  for (BodyRec* b : liveBodies) {
    b->preLin = b->body->getLinearVelocity();
    b->preAng = b->body->getAngularVelocity();
    b->preCom = b->body->getCenterOfMassPosition();
  }

  // While this is set, flush() does nothing, so a query made from inside Bullet cannot rebuild
  // bodies that are being simulated.
  stepping = true;
  // With 0 substeps Bullet advances by exactly dt, once, without its own accumulator or
  // interpolation.
  world->stepSimulation(dt, 0);
  stepping = false;
  ++steps;

  // Poses back to the objects, parents first.
  for (BodyRec* b : liveBodies) {
    if (b->kinematic) continue;
    const bool active = b->body->isActive();
    // A body that just fell asleep is written one last time; from then on its object is left alone
    // until it wakes.
    if (!active && !b->wasActive) continue;
    b->wasActive = active;
    const btTransform t =
        b->body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-b->com));
    GameObject& o = b->rb->gameObject();
    o.setPosition(toGlm(t.getOrigin()));
    o.setRotation(toGlm(t.getRotation()));
    // Read back and not copied from `t`, because passing through a parent's transform can round
    // the values and pushPose would take the difference for a teleport.
    b->lastPos = o.position();
    b->lastRot = o.rotation();
    // Bullet updated the bounds before it moved the bodies. The trigger tests below and later
    // queries need those of the new pose.
    world->updateSingleAabb(b->body.get());
  }

  // Handlers never step the world, but they may call into it: the buffers
  // are taken for the step and given back at its end.
  std::vector<Event> events = std::move(eventBuffer);
  events.clear();

  // Bounds of the bodies in the world, a contact threshold wider.
  std::vector<BodyBounds> bodyBounds = std::move(boundsBuffer);
  bodyBounds.clear();
  const btVector3 slack(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  for (const BodyRec* b : liveBodies) {
    if (!b->inWorld) continue;
    BodyBounds& bb = bodyBounds.emplace_back(BodyBounds{b, {}, {}});
    b->body->getCollisionShape()->getAabb(b->body->getWorldTransform(), bb.lo, bb.hi);
    bb.lo -= slack;
    bb.hi += slack;
  }

  // Triggers follow their objects, then look for bodies.
  for (auto& up : colliders) {
    ColliderRec& c = *up;
    if (!c.built || !c.trigger) continue;
    GameObject& o = c.collider->gameObject();
    // Done after the write-back, so a trigger mounted on a body is tested at the place the body
    // has just reached.
    if (const std::uint64_t pose = o.poseVersion(); pose != c.poseVersion) {
      c.poseVersion = pose;
      const glm::mat4 w = o.worldMatrix();
      if (w != c.placement) place(c, w);
    }
    // Only bodies whose bounds reach the trigger's can touch it.
    const bool near = std::any_of(bodyBounds.begin(), bodyBounds.end(), [&](const BodyBounds& b) {
      return b.body != c.owner && TestAabbAgainstAabb2(c.boundsMin, c.boundsMax, b.lo, b.hi);
    });
    // A trigger with nothing near still continues if it had overlaps, since those must now end
    // with an exit.
    if (!near && c.overlaps.empty()) continue;
    TriggerProbe probe(c.object.get(), c.owner);
    if (near) world->contactTest(c.object.get(), probe);
    // Bullet's order of hits is arbitrary. Sorting by serial fixes the order of events and is what
    // the merge below needs.
    std::sort(probe.hits.begin(), probe.hits.end(),
              [](const TriggerProbe::Hit& x, const TriggerProbe::Hit& y) { return x.body->serial < y.body->serial; });
    std::vector<ColliderRec::Overlap> now;
    now.reserve(probe.hits.size());
    for (const auto& h : probe.hits) now.push_back({h.body->serial, h.body, h.collider});

    auto push = [&](Event::Kind kind, const ColliderRec::Overlap& ov) {
      Event e{kind};
      e.trigger = c.collider;
      e.triggerSerial = c.serial;
      e.rb = ov.body->rb;
      e.bodySerial = ov.bodySerial;
      e.other = ov.other;
      events.push_back(e);
    };
    std::size_t i = 0, j = 0;
    const auto& old = c.overlaps;
    // Merges two lists sorted by serial. With 3 and 7 before and 3 and 9 now, 3 gives a stay, 7 an
    // exit and 9 an enter.
    while (i < old.size() || j < now.size()) {
      if (j == now.size() || (i < old.size() && old[i].bodySerial < now[j].bodySerial)) {
        push(Event::TriggerExit, old[i++]);
      } else if (i == old.size() || now[j].bodySerial < old[i].bodySerial) {
        push(Event::TriggerEnter, now[j++]);
      } else {
        push(Event::TriggerStay, now[j]);
        ++i;
        ++j;
      }
    }
    c.overlaps = std::move(now);
  }

  // Contacts that began this step.
  struct Touch {
    Party a, b;
    btVector3 point;
    btScalar depth;
  };
  // Keyed by the two serials, so the map's order also fixes the order in which collisions are
  // reported.
  std::map<std::pair<std::uint64_t, std::uint64_t>, Touch> touches;
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    int best = -1;
    // Starting from the slop drops points farther apart than that, and then the deepest wins: from
    // 0.01, 0.002 and -0.01 the last is taken.
    btScalar bestD = kContactSlop;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btScalar d = m->getContactPoint(k).getDistance();
      if (d <= bestD) {
        bestD = d;
        best = k;
      }
    }
    if (best < 0) continue;
    const btManifoldPoint& pt = m->getContactPoint(best);
    auto pa = partyOf(m->getBody0(), pt.m_index0, pt.getPositionWorldOnA());
    auto pb = partyOf(m->getBody1(), pt.m_index1, pt.getPositionWorldOnB());
    if (!pa || !pb || pa->serial == pb->serial) continue;
    // Puts the lower serial first, so a pair has the same key whichever side Bullet lists first.
    if (pa->serial > pb->serial) std::swap(pa, pb);
    const btVector3 point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5);
    auto [it, inserted] = touches.try_emplace({pa->serial, pb->serial}, Touch{*pa, *pb, point, bestD});
    // One pair can have several manifolds, for instance one per child shape; the deepest contact
    // stands for them all.
    if (!inserted && bestD < it->second.depth) it->second = Touch{*pa, *pb, point, bestD};
  }
  // Pairs that have come apart are forgotten, so touching again counts as a new collision.
  // insert() below then fails for a pair that was already touching, which limits the event to the
  // first step of contact.
  std::erase_if(contacts, [&](const auto& k) { return !touches.contains(k); });
  for (const auto& [key, t] : touches) {
    if (!contacts.insert(key).second) continue;
    Event e{Event::CollisionEnter};
    e.a = t.a;
    e.b = t.b;
    e.point = toGlm(t.point);
    e.velocityA = toGlm(velocityAt(t.a, t.point));
    e.velocityB = toGlm(velocityAt(t.b, t.point));
    events.push_back(e);
  }

  // Deliveries; every one first checks that both sides are still there, since
  // an earlier handler may have switched them off.
  auto callAll = [&](GameObject& o, const auto& stillOn, const char* what, const auto& call) {
    // Indexed with the size read afresh each time, because a handler may add components and a
    // growing vector would invalidate iterators. The check on both sides is repeated before each
    // component for the same reason.
    for (std::size_t i = 0; i < o.components().size(); ++i) {
      if (!stillOn()) return;
      Behaviour& b = *o.components()[i];
      if (!b.isActiveAndEnabled()) continue;
      scene.guarded(b, what, [&] { call(b); });
    }
  };
  for (const Event& e : events) {
    if (e.kind == Event::CollisionEnter) {
      auto stillOn = [&] { return e.a.alive() && e.b.alive(); };
      // Each side gets its own velocity relative to the other's: with A at 10 and B at -5, A
      // receives 15 and B receives -15.
      const Collision forA{e.b.object, e.b.collider, e.point, e.velocityA - e.velocityB};
      const Collision forB{e.a.object, e.a.collider, e.point, e.velocityB - e.velocityA};
      callAll(*e.a.object, stillOn, "onCollisionEnter", [&](Behaviour& b) { b.onCollisionEnter(forA); });
      callAll(*e.b.object, stillOn, "onCollisionEnter", [&](Behaviour& b) { b.onCollisionEnter(forB); });
      continue;
    }
    auto stillOn = [&] { return alive(*e.trigger, e.triggerSerial) && alive(*e.rb, e.bodySerial); };
    Collider& trig = *e.trigger;
    switch (e.kind) {
      case Event::TriggerEnter:
        // `other` is null when the collider is no longer known. The trigger's side then has
        // nothing to be told, but the body's side is still called.
        if (e.other)
          callAll(trig.gameObject(), stillOn, "onTriggerEnter", [&](Behaviour& b) { b.onTriggerEnter(*e.other); });
        callAll(e.rb->gameObject(), stillOn, "onTriggerEnter", [&](Behaviour& b) { b.onTriggerEnter(trig); });
        break;
      case Event::TriggerStay:
        if (e.other)
          callAll(trig.gameObject(), stillOn, "onTriggerStay", [&](Behaviour& b) { b.onTriggerStay(*e.other); });
        callAll(e.rb->gameObject(), stillOn, "onTriggerStay", [&](Behaviour& b) { b.onTriggerStay(trig); });
        break;
      case Event::TriggerExit:
        if (e.other)
          callAll(trig.gameObject(), stillOn, "onTriggerExit", [&](Behaviour& b) { b.onTriggerExit(*e.other); });
        callAll(e.rb->gameObject(), stillOn, "onTriggerExit", [&](Behaviour& b) { b.onTriggerExit(trig); });
        break;
      // Handled before the switch; the case is here so that the switch names each kind.
      case Event::CollisionEnter:
        break;
    }
  }
  eventBuffer = std::move(events);
  boundsBuffer = std::move(bodyBounds);
}

// ---- public ----------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene, *this)) {}

PhysicsWorld::~PhysicsWorld() = default;

Scene& PhysicsWorld::scene() const { return impl_->scene; }

glm::vec3 PhysicsWorld::gravity() const { return toGlm(impl_->world->getGravity()); }

void PhysicsWorld::setGravity(glm::vec3 g) {
  // Bullet skips sleeping bodies here; every body gets its gravity.
  impl_->world->setGravity(toBt(g));
  // Kinematic bodies are passed over, since applySettings gives them the world's current gravity
  // when they turn dynamic.
  for (auto& b : impl_->bodies)
    if (b->body && !b->kinematic) b->body->setGravity(b->gravity ? toBt(g) : btVector3(0, 0, 0));
}

std::uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }

std::optional<RaycastHit> PhysicsWorld::raycast(glm::vec3 from, glm::vec3 to, const Rigidbody* ignore) {
  // Applies components that came or went, but does not look for objects moved by code: with
  // nothing added or removed, those are found where physics last saw them.
  impl_->flush();
  const float length = glm::length(to - from);
  // Written as a negation so that a NaN length is turned away too.
  if (!(length > 1e-6f)) return std::nullopt;
  RayProbe probe(toBt(from), toBt(to));
  if (ignore) {
    const PhysicsHandle& h = PhysicsAccess::handle(*ignore);
    // A Rigidbody of another world is not looked up here. If it has no Bullet body yet, `skip`
    // stays null and matches nothing.
    if (h.world == this && h.record) probe.skip = static_cast<BodyRec*>(h.record)->body.get();
  }
  impl_->world->rayTest(toBt(from), toBt(to), probe);
  if (!probe.hasHit()) return std::nullopt;
  // The fraction runs along the ray: 0.25 of a ray 40 long is a distance of 10.
  return hitOf(probe.m_collisionObject, probe.index, probe.m_hitPointWorld, probe.m_hitNormalWorld,
               probe.m_closestHitFraction * length);
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(glm::vec3 from, glm::vec3 to, float radius, const Rigidbody* ignore,
                                                   bool sight) {
  impl_->flush();
  const float length = glm::length(to - from);
  // A radius of zero or less, or NaN, makes this a plain ray. A path that is too short ends up
  // there as well and yields no hit.
  if (!(length > 1e-6f) || !(radius > 0.f)) return raycast(from, to, ignore);
  SweepProbe probe(toBt(from), toBt(to));
  probe.sight = sight;
  if (ignore) {
    const PhysicsHandle& h = PhysicsAccess::handle(*ignore);
    if (h.world == this && h.record) probe.skip = static_cast<BodyRec*>(h.record)->body.get();
  }
  const btSphereShape ball(radius);
  btTransform a, b;
  a.setIdentity();
  b.setIdentity();
  a.setOrigin(toBt(from));
  b.setOrigin(toBt(to));
  impl_->world->convexSweepTest(&ball, a, b, probe);
  if (!probe.hasHit()) return std::nullopt;
  // The distance is how far the ball's centre travels until it touches, not how far away the
  // contact point is.
  return hitOf(probe.m_hitCollisionObject, probe.index, probe.m_hitPointWorld, probe.m_hitNormalWorld,
               probe.m_closestHitFraction * length);
}

// Ids start at 1 and are not reused, so 0 can stand for no listener.
std::uint64_t PhysicsWorld::addStepListener(StepListener fn) {
  const std::uint64_t id = impl_->nextListener++;
  impl_->listeners.push_back({id, std::move(fn)});
  return id;
}

void PhysicsWorld::removeStepListener(std::uint64_t id) {
  for (auto& l : impl_->listeners)
    if (l.id == id) l.removed = true;
  // While listeners are running, a removal may come from the very function being called. The entry
  // is then only marked, and step() erases it.
  if (!impl_->callingListeners)
    impl_->listeners.remove_if([](const StepListenerEntry& l) { return l.removed; });
}

void PhysicsWorld::fixedStep() { impl_->step(); }

// Unregisters the physics components of an object while they can still be reached through it; both
// remove() calls ignore one that was not registered here.
void PhysicsWorld::objectDestroyed(GameObject& o) {
  for (std::size_t i = 0; i < o.components().size(); ++i) {
    Behaviour* b = o.components()[i].get();
    if (auto* c = dynamic_cast<Collider*>(b))
      remove(*c);
    else if (auto* rb = dynamic_cast<Rigidbody*>(b))
      remove(*rb);
  }
}

void PhysicsWorld::add(Collider& c) {
  PhysicsHandle& h = PhysicsAccess::handle(c);
  // A component belongs to one world at a time, so adding it again changes nothing.
  if (h.world) return;
  auto rec = std::make_unique<ColliderRec>();
  rec->collider = &c;
  rec->serial = impl_->nextSerial++;
  h.world = this;
  // A plain pointer to a heap record: it stays valid when the vector grows and ends with remove()
  // or the world.
  h.record = rec.get();
  h.serial = rec->serial;
  impl_->colliders.push_back(std::move(rec));
  impl_->dirty = true;
}

void PhysicsWorld::remove(Collider& c) {
  PhysicsHandle& h = PhysicsAccess::handle(c);
  if (h.world != this) return;
  auto* rec = static_cast<ColliderRec*>(h.record);
  // Runs while the record still exists, as the triggers' overlaps and the contact list have to let
  // go of it.
  impl_->retire(*rec);
  for (auto& b : impl_->bodies)
    for (auto& child : b->children)
      if (child == rec) {
        // The compound still holds this child until the next rebuild. A null entry keeps the
        // indices of the others right, where erasing it would shift them.
        child = nullptr;
        b->dirty = true;
      }
  std::erase_if(impl_->colliders, [&](const std::unique_ptr<ColliderRec>& r) { return r.get() == rec; });
  PhysicsAccess::reset(h);
  impl_->dirty = true;
}

void PhysicsWorld::add(Rigidbody& rb) {
  PhysicsHandle& h = PhysicsAccess::handle(rb);
  if (h.world) return;
  auto rec = std::make_unique<BodyRec>();
  rec->rb = &rb;
  rec->serial = impl_->nextSerial++;
  h.world = this;
  h.record = rec.get();
  h.serial = rec->serial;
  impl_->bodies.push_back(std::move(rec));
  impl_->dirty = true;
}

void PhysicsWorld::remove(Rigidbody& rb) {
  PhysicsHandle& h = PhysicsAccess::handle(rb);
  if (h.world != this) return;
  auto* rec = static_cast<BodyRec*>(h.record);
  // Saves the velocity in the component, so that adding it again later starts from there.
  if (rec->body && !rec->kinematic) {
    PhysicsAccess::storedVelocity(rb) = toGlm(rec->body->getLinearVelocity());
    PhysicsAccess::storedAngularVelocity(rb) = toGlm(rec->body->getAngularVelocity());
  }
  impl_->park(*rec);
  // This list and the map hold plain pointers and are refilled only by the next sync, so the
  // record has to leave both before it is freed.
  std::erase(impl_->liveBodies, rec);
  impl_->bodyByObject.erase(&rb.gameObject());
  std::erase_if(impl_->bodies, [&](const std::unique_ptr<BodyRec>& r) { return r.get() == rec; });
  PhysicsAccess::reset(h);
  impl_->dirty = true;
}

// ---- native access ---------------------------------------------------------

namespace bullet {

// Returns the world as it stands; unlike nativeBody, it does not apply pending component changes
// first.
btDiscreteDynamicsWorld* nativeWorld(PhysicsWorld& world) { return world.impl().world.get(); }

btRigidBody* nativeBody(Rigidbody& rb) {
  BodyRec* b = PhysicsWorld::Impl::ready(rb);
  // A switched-off Rigidbody can still own a Bullet body, so being in the world is tested as well.
  return b && b->inWorld ? b->body.get() : nullptr;
}

}  // namespace bullet

}  // namespace lw
