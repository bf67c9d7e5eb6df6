/*
 * Builds small scenes, runs them through the engine's physics and compares the resulting poses,
 * velocities, ray hits and contact calls with values worked out by hand. Each test hands a builder
 * to SceneFixture::start, then advances time by frames, seconds or whole physics steps, and
 * finally reads the objects or the small recording behaviours attached to them. The scene owns the
 * objects, so the raw pointers kept by a test last only as long as its fixture and the object
 * itself. PhysicsWorld is a system of the running scene, so it can be reached only after start.
 * Its step of 0.02 seconds underlies the expected numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/checked.hpp"
#include "engine/physics/bullet_access.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "test_support.hpp"

namespace {

using test::SceneFixture;

// Trigger and collision calls with the physics step they came in.
class EventLog : public lw::Behaviour {
  LW_BEHAVIOUR(EventLog)
 public:
  // What "other" holds depends on the kind: the object's name for enter, stay and exit, but its
  // tag for hit. The helper ball() gives both the same text; other objects may differ.
  struct Entry {
    std::string kind;
    std::string other;
    std::uint64_t step;
  };
  std::vector<Entry> entries;
  // Has one element per "hit" entry, in the same order, with the full collision data. The list of
  // others below grows only with trigger calls, so neither list shares its indices with entries
  // once both kinds occur.
  std::vector<lw::Collision> hits;
  std::vector<lw::Collider*> others;

  void onTriggerEnter(lw::Collider& c) override { note("enter", c); }
  void onTriggerStay(lw::Collider& c) override { note("stay", c); }
  void onTriggerExit(lw::Collider& c) override { note("exit", c); }
  void onCollisionEnter(const lw::Collision& c) override {
    hits.push_back(c);
    entries.push_back({"hit", c.otherTag(), step()});
  }

  int count(const std::string& kind) const {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.kind == kind; }));
  }
  std::vector<std::uint64_t> steps(const std::string& kind) const {
    std::vector<std::uint64_t> out;
    for (const Entry& e : entries)
      if (e.kind == kind) out.push_back(e.step);
    return out;
  }

 private:
  // Read during a callback, the count already includes the step being reported: contact found on
  // the first step after count n is logged as n + 1. Tests that turn a step number into a position
  // rely on this.
  std::uint64_t step() const { return scene().system<lw::PhysicsWorld>().stepCount(); }
  void note(const char* kind, lw::Collider& c) {
    entries.push_back({kind, c.gameObject().name(), step()});
    others.push_back(&c);
  }
};

// Height of its object before every physics step: heights[k] is after k steps.
class HeightTrace : public lw::Behaviour {
  LW_BEHAVIOUR(HeightTrace)
 public:
  // Step numbers from EventLog can index this list directly, provided the behaviour is added when
  // the scene is built, so that element 0 is the height before the first step.
  std::vector<float> heights;
  void fixedUpdate() override { heights.push_back(gameObject().position().y); }
};

class FixedStepCounter : public lw::Behaviour {
  LW_BEHAVIOUR(FixedStepCounter)
 public:
  int count = 0;
  void fixedUpdate() override { ++count; }
};

// Switches its object's trigger off from inside the enter call.
class DisableTriggerOnEnter : public lw::Behaviour {
  LW_BEHAVIOUR(DisableTriggerOnEnter)
 public:
  int calls = 0;
  void onTriggerEnter(lw::Collider&) override {
    ++calls;
    // The collider is looked up on this behaviour's own object, so it must be attached to the
    // object that carries the trigger, not to a parent of it.
    gameObject().get<lw::Collider>()->setEnabled(false);
  }
};

// Moves its object by a fixed amount every fixed update.
class Mover : public lw::Behaviour {
  LW_BEHAVIOUR(Mover)
 public:
  // Zero leaves the object where it is, so a test can attach the behaviour at build time and set
  // it moving later.
  glm::vec3 perStep{0.f};
  void fixedUpdate() override { gameObject().setPosition(gameObject().position() + perStep); }
};

// The object has no Rigidbody, so it is static. A ball of radius 0.5 rests on it with its centre
// at y = 1, which is the resting height used in many checks below.
lw::GameObject& ground(lw::Scene& s, float bounciness = 0.f) {
  lw::GameObject& g = s.create("Ground");
  g.setTag("Ground");
  auto& box = g.add<lw::BoxCollider>(glm::vec3(20.f, 1.f, 20.f));  // top at y = 0.5
  box.bounciness = bounciness;
  return g;
}

// The body is dynamic and under gravity unless the caller changes that. The tag equals the name
// because collision entries report tags while trigger entries report names.
lw::GameObject& ball(lw::Scene& s, const std::string& name, glm::vec3 pos, float radius = 0.5f) {
  lw::GameObject& o = s.create(name);
  o.setTag(name);
  o.setPosition(pos);
  o.add<lw::SphereCollider>(radius);
  o.add<lw::Rigidbody>();
  return o;
}

// A static trigger: the default size of 2 reaches 1 m from its centre along each axis. Anything
// that is meant to enter it must bring the moving body itself.
lw::GameObject& zone(lw::Scene& s, glm::vec3 pos, glm::vec3 size = glm::vec3(2.f)) {
  lw::GameObject& z = s.create("Zone");
  z.setPosition(pos);
  z.add<lw::BoxCollider>(size).isTrigger = true;
  return z;
}

lw::PhysicsWorld& physics(SceneFixture& f) { return f.scene->system<lw::PhysicsWorld>(); }

// The tolerance applies to each axis separately. Zero demands exact equality and is used where a
// body must not have moved at all.
void expectNear(glm::vec3 a, glm::vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Steps while the fixture runs frames; the run stops after `steps` physics steps.
void runSteps(SceneFixture& f, std::uint64_t steps) {
  // The goal is set in steps because a frame need not contain exactly one of them. The loop ends
  // only if frames advance the physics, so the scene has to be running.
  const std::uint64_t end = physics(f).stepCount() + steps;
  while (physics(f).stepCount() < end) f.frames(1);
}

// ---- stepping and motion ----------------------------------------------------

TEST(PhysicsWorld, StepsOncePerFixedStepAndFallsFreely) {
  SceneFixture f;
  lw::GameObject* b = nullptr;
  FixedStepCounter* counter = nullptr;
  f.start([&](lw::Scene& s) {
    b = &ball(s, "Ball", {0.f, 100.f, 0.f});
    counter = &b->add<FixedStepCounter>();
  });
  f.seconds(1.0);
  const auto n = physics(f).stepCount();
  // One fixed update goes with each physics step. Tests that move an object from fixedUpdate count
  // on this pairing.
  EXPECT_EQ(n, static_cast<std::uint64_t>(counter->count));
  EXPECT_NEAR(static_cast<double>(n), 50.0, 1.0);
  // Semi-implicit Euler with dt 0.02 and g 9.81.
  const float dt = 0.02f;
  const float nf = static_cast<float>(n);
  EXPECT_NEAR(b->get<lw::Rigidbody>()->velocity().y, -9.81f * dt * nf, 1e-3f);
  // Each step adds gravity to the velocity first and then moves by the new velocity, so the drop
  // is g * dt * dt * n * (n + 1) / 2. For n = 50 that is 5.003 m, against 4.905 m for the exact
  // parabola, a difference far above the tolerance.
  EXPECT_NEAR(b->position().y, 100.f - 9.81f * dt * dt * nf * (nf + 1.f) / 2.f, 1e-3f);
}

TEST(PhysicsWorld, DragScalesVelocityEveryStep) {
  struct Case {
    float drag;
    float minSpeed, maxSpeed;
  };
  const Case cases[] = {
      {0.01f, 9.8f, 10.f},    // barely slowed
      {5.f, 0.f, 0.1f},       // a crawl within a second
      {10000.f, 0.f, 0.f},    // held still
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drag);
    SceneFixture f;
    lw::GameObject* o = nullptr;
    f.start([&](lw::Scene& s) {
      o = &ball(s, "Ball", {0.f, 5.f, 0.f});
      auto& rb = *o->get<lw::Rigidbody>();
      rb.useGravity = false;
      rb.drag = c.drag;
      rb.angularDrag = c.drag;
      rb.setVelocity({10.f, 0.f, 0.f});
      rb.setAngularVelocity({0.f, 0.f, 10.f});
    });
    runSteps(f, 50);
    auto& rb = *o->get<lw::Rigidbody>();
    const float expected = 10.f * std::pow(std::max(0.f, 1.f - c.drag * 0.02f), 50.f);
    EXPECT_NEAR(glm::length(rb.velocity()), expected, 1e-3f);
    EXPECT_NEAR(glm::length(rb.angularVelocity()), expected, 1e-3f);
    EXPECT_GE(glm::length(rb.velocity()), c.minSpeed);
    EXPECT_LE(glm::length(rb.velocity()), c.maxSpeed);
    // From a drag of 50 upwards the factor is 0, because 50 * 0.02 = 1. The speed is gone before
    // the position is updated, so not even the first step moves the body.
    if (c.drag >= 50.f) expectNear(o->position(), {0.f, 5.f, 0.f}, 0.f);
  }
}

TEST(PhysicsWorld, HeavyDragHoldsABodyAgainstGravity) {
  SceneFixture f;
  lw::GameObject* o = nullptr;
  f.start([&](lw::Scene& s) {
    o = &ball(s, "Ball", {0.f, 5.f, 0.f});
    o->get<lw::Rigidbody>()->drag = 10000.f;
  });
  f.seconds(1.0);
  // The speed gravity adds in a step is wiped out by the drag in the same step, before the body
  // moves. That is why exact equality holds here, without any slow sinking.
  EXPECT_EQ(o->position().y, 5.f);
}

// The resting height is the ground's top at 0.5 plus the distance from the object's origin down to
// its lowest point. The sphere at scale 2 has radius 1 and rests at 1.5. The offset box has its
// bottom 0.5 above the origin, so the origin ends at 0.
TEST(PhysicsWorld, BodiesComeToRestOnColliders) {
  // Shapes at various scales and offsets, resting on the ground (top at 0.5).
  struct Case {
    const char* name;
    std::function<void(lw::GameObject&)> shape;
    glm::vec3 scale;
    float restY;
  };
  const Case cases[] = {
      {"sphere", [](lw::GameObject& o) { o.add<lw::SphereCollider>(0.5f); }, glm::vec3(1.f), 1.0f},
      {"scaled sphere", [](lw::GameObject& o) { o.add<lw::SphereCollider>(0.5f); }, glm::vec3(2.f), 1.5f},
      {"tall box", [](lw::GameObject& o) { o.add<lw::BoxCollider>(glm::vec3(1.f)); }, glm::vec3(1.f, 3.f, 1.f), 2.0f},
      {"offset box",
       [](lw::GameObject& o) { o.add<lw::BoxCollider>(glm::vec3(1.f)).center = {0.f, 1.f, 0.f}; },
       glm::vec3(1.f), 0.0f},
      {"capsule", [](lw::GameObject& o) { o.add<lw::CapsuleCollider>(0.5f, 2.f); }, glm::vec3(1.f), 1.5f},
      {"child collider",
       [](lw::GameObject& o) {
         // The child's box reaches 1.5 below the body's origin: 1 m of offset and half of its 1 m
         // height. The body itself has no collider and must stand on this one.
         lw::GameObject& c = o.scene().create("Foot", &o);
         c.setLocalPosition({0.f, -1.f, 0.f});
         c.add<lw::BoxCollider>(glm::vec3(1.f));
       },
       glm::vec3(1.f), 2.0f},
      {"child collider of a scaled body",
       [](lw::GameObject& o) {
         lw::GameObject& c = o.scene().create("Foot", &o);
         c.setLocalPosition({0.f, -1.f, 0.f});  // 2 m below at scale 2, and 2 m tall
         c.add<lw::BoxCollider>(glm::vec3(1.f));
       },
       glm::vec3(2.f), 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture f;
    lw::GameObject* o = nullptr;
    f.start([&](lw::Scene& s) {
      ground(s);
      o = &s.create("Body");
      o->setPosition({0.f, 4.f, 0.f});
      o->setLocalScale(c.scale);
      c.shape(*o);
      // Frozen rotation keeps tall and bottom-heavy shapes from tipping on landing, so the height
      // alone tells whether the shape was built correctly. The shape is added first and the body
      // must pick it up.
      o->add<lw::Rigidbody>().constraints = lw::RigidbodyConstraints::FreezeRotation;
    });
    f.seconds(3.0);
    EXPECT_NEAR(o->position().y, c.restY, 0.02f);
    EXPECT_NEAR(glm::length(o->get<lw::Rigidbody>()->velocity()), 0.f, 0.05f);
  }
}

TEST(PhysicsWorld, MeshColliderIsSolidGround) {
  SceneFixture f;
  lw::GameObject* b = nullptr;
  f.start([&](lw::Scene& s) {
    lw::GameObject& road = s.create("Road");
    road.add<lw::MeshCollider>(std::vector<glm::vec3>{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
                               std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2});
    // The two triangles share the diagonal x = z, and the ball drops onto it at (1, 1). It must
    // neither fall through the seam nor be held above it.
    b = &ball(s, "Ball", {1.f, 3.f, 1.f});
  });
  f.seconds(3.0);
  EXPECT_NEAR(b->position().y, 0.5f, 0.02f);
}

// The shape reads the collider's own vertex and index arrays (or a scaled
// copy): rays find the triangles where the object's scale puts them, also
// when the mesh holds vertices no triangle uses.
TEST(PhysicsWorld, MeshColliderTrianglesFollowTheObjectScale) {
  // "at" is a place in x and z, and an empty hitY means that the ray must miss. Scale (2, 3, 2)
  // stretches the half width from 5 to 10 and the height from 1 to 3, so x = 8 changes from a miss
  // to a hit while 11 stays outside.
  struct Case {
    const char* name;
    glm::vec3 scale;
    glm::vec2 at;
    std::optional<float> hitY;
  };
  const Case cases[] = {
      {"unscaled, centre", glm::vec3(1.f), {0.5f, 0.5f}, 1.f},
      {"unscaled, outside", glm::vec3(1.f), {8.f, 0.f}, std::nullopt},
      {"scaled, centre", {2.f, 3.f, 2.f}, {0.5f, 0.5f}, 3.f},
      {"scaled, beyond the unscaled edge", {2.f, 3.f, 2.f}, {8.f, -7.f}, 3.f},
      {"scaled, outside", {2.f, 3.f, 2.f}, {11.f, 0.f}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture f;
    f.start([&](lw::Scene& s) {
      lw::GameObject& road = s.create("Road");
      road.setLocalScale(c.scale);
      // Vertex 0 is far away and unused.
      road.add<lw::MeshCollider>(std::vector<glm::vec3>{{90, 50, 90}, {-5, 1, -5}, {5, 1, -5}, {5, 1, 5}, {-5, 1, 5}},
                                 std::vector<std::uint32_t>{1, 3, 2, 1, 4, 3});
    });
    f.frames(1);
    const auto hit = f.scene->system<lw::PhysicsWorld>().raycast({c.at.x, 20.f, c.at.y}, {c.at.x, -20.f, c.at.y});
    // Whether there is a hit is compared first, and a mismatch ends the test, so the height below
    // is read only in cases that expect one.
    ASSERT_EQ(hit.has_value(), c.hitY.has_value());
    if (hit) {
      EXPECT_NEAR(hit->point.y, *c.hitY, 1e-4f);
    }
  }
}

// The constructor checks its indices. Two of them do not make a triangle, and index 3 points past
// the three vertices; both throw, while the valid triple shows that the vertices themselves are
// accepted.
TEST(PhysicsWorld, MeshColliderRejectsBadTriangles) {
  const std::vector<glm::vec3> v{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  EXPECT_THROW(lw::MeshCollider(v, {0, 1}), lw::CheckedError);
  EXPECT_THROW(lw::MeshCollider(v, {0, 1, 3}), lw::CheckedError);
  EXPECT_NO_THROW(lw::MeshCollider(v, {0, 1, 2}));
}

TEST(PhysicsWorld, KinematicBodyIsNotPushedAndSwitchesAtRunTime) {
  SceneFixture f;
  lw::GameObject* wall = nullptr;
  lw::GameObject* heavy = nullptr;
  f.start([&](lw::Scene& s) {
    wall = &s.create("Wall");
    wall->setPosition({0.f, 5.f, 0.f});
    wall->add<lw::BoxCollider>(glm::vec3(1.f, 4.f, 4.f));
    wall->add<lw::Rigidbody>().isKinematic = true;  // gravity does not pull it either
    heavy = &ball(s, "Heavy", {-5.f, 5.f, 0.f});
    auto& rb = *heavy->get<lw::Rigidbody>();
    rb.mass = 1000.f;
    // Without gravity the ball keeps its height of 5 and meets the wall squarely. It covers the 4
    // m to contact in 0.4 seconds, well within the two seconds run below.
    rb.useGravity = false;
    rb.setVelocity({10.f, 0.f, 0.f});
  });
  f.seconds(2.0);
  expectNear(wall->position(), {0.f, 5.f, 0.f}, 0.f);
  // The wall's near face is at x = -0.5 and the ball's radius is 0.5, so its centre stops near -1.
  // The 1000 kg make sure that a wall which could be pushed would show it.
  EXPECT_LT(heavy->position().x, -0.9f);  // stopped at the wall's face
  EXPECT_LE(heavy->get<lw::Rigidbody>()->velocity().x, 0.01f);

  // Dynamic now: it falls.
  wall->get<lw::Rigidbody>()->isKinematic = false;
  f.seconds(0.5);
  // Half a second of falling takes the wall down by about 1.2 m from y = 5, so the limit of 4 is
  // passed only if the body really became dynamic.
  EXPECT_LT(wall->position().y, 4.f);
  // Kinematic again: it stays where it is.
  wall->get<lw::Rigidbody>()->isKinematic = true;
  // One frame lets the changed flag take effect before the height is noted. From then on the
  // position must stay exactly the same.
  f.frames(1);
  const glm::vec3 held = wall->position();
  f.seconds(0.5);
  expectNear(wall->position(), held, 0.f);
}

TEST(PhysicsWorld, KinematicBodyMovedByCodePushesDynamicBodies) {
  SceneFixture f;
  lw::GameObject* box = nullptr;
  lw::GameObject* pusher = nullptr;
  f.start([&](lw::Scene& s) {
    ground(s);
    box = &s.create("Box");
    box->setPosition({0.f, 1.f, 0.f});
    box->add<lw::BoxCollider>(glm::vec3(1.f));
    box->add<lw::Rigidbody>();
    pusher = &s.create("Pusher");
    pusher->setPosition({-2.f, 1.f, 0.f});
    pusher->add<lw::BoxCollider>(glm::vec3(1.f, 1.f, 3.f));
    pusher->add<lw::Rigidbody>().isKinematic = true;
    pusher->add<Mover>().perStep = {0.04f, 0.f, 0.f};  // 2 m/s
  });
  f.seconds(2.0);
  // A kinematic body goes exactly where the code puts it, whatever it pushes: after 100 steps it
  // is at -2 + 0.04 * 100 = 2.
  EXPECT_NEAR(pusher->position().x, -2.f + 0.04f * static_cast<float>(physics(f).stepCount()), 1e-3f);
  // Both are 1 m wide along x, so their centres are 1 m apart when they touch. The limit of 0.9
  // leaves room for slight overlap while the box is being pushed.
  EXPECT_GT(box->position().x, pusher->position().x + 0.9f);  // ahead of the pusher's face, pushed along
  EXPECT_GT(box->position().x, 1.f);
}

TEST(PhysicsWorld, TeleportMovesTheBodyAndKeepsItsVelocity) {
  SceneFixture f;
  lw::GameObject* o = nullptr;
  f.start([&](lw::Scene& s) {
    o = &ball(s, "Ball", {0.f, 0.f, 0.f});
    auto& rb = *o->get<lw::Rigidbody>();
    rb.useGravity = false;
    rb.setVelocity({1.f, 0.f, 0.f});
  });
  runSteps(f, 10);
  const glm::quat turned = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
  // Writing the pose of a dynamic body must reach the physics as well, or the next step would put
  // the object back on its old path. The velocity is left alone and goes on from the new place.
  o->setPosition({100.f, 2.f, 0.f});
  o->setRotation(turned);
  runSteps(f, 5);
  // Five steps at 1 m/s add 0.1 m to the new x. The ten steps before the teleport must leave no
  // trace in the result.
  expectNear(o->position(), {100.f + 5 * 0.02f, 2.f, 0.f}, 1e-4f);
  // A quaternion and its negative describe the same rotation, so the size of the dot product is
  // compared rather than the four components.
  EXPECT_NEAR(std::abs(glm::dot(o->rotation(), turned)), 1.f, 1e-5f);
  expectNear(o->get<lw::Rigidbody>()->velocity(), {1.f, 0.f, 0.f}, 1e-5f);
}

// The new parent is moved, turned by 90 degrees and scaled by 2, so a mistake in any part of the
// conversion shows. One ball floats free and one lies on the ground, which also tests a body in
// contact.
TEST(PhysicsWorld, ReparentingKeepsTheWorldPose) {
  SceneFixture f;
  lw::GameObject* o = nullptr;
  lw::GameObject* resting = nullptr;
  lw::GameObject* parent = nullptr;
  f.start([&](lw::Scene& s) {
    ground(s);
    o = &ball(s, "Floating", {3.f, 4.f, 2.f});
    o->get<lw::Rigidbody>()->useGravity = false;
    resting = &ball(s, "Resting", {-3.f, 1.f, 0.f});
    parent = &s.create("Parent");
    parent->setPosition({10.f, 1.f, -4.f});
    parent->setLocalEuler({0.f, 90.f, 0.f});
    parent->setLocalScale(glm::vec3(2.f));
  });
  f.seconds(1.0);
  const glm::vec3 restPos = resting->position();
  o->setParent(parent, true);
  resting->setParent(parent, true);
  f.seconds(1.0);
  expectNear(o->position(), {3.f, 4.f, 2.f}, 1e-4f);
  // If the parent's scale reached the ball, its radius would double to 1 and the ground would push
  // it up to y = 1.5. The tolerance is wider than for the floating ball because this one is in
  // contact.
  expectNear(resting->position(), restPos, 1e-3f);
  // Back to the root.
  o->setParent(nullptr, true);
  f.seconds(0.5);
  expectNear(o->position(), {3.f, 4.f, 2.f}, 1e-4f);
}

TEST(PhysicsWorld, CentreOfMassOffsetMovesThePivot) {
  SceneFixture f;
  lw::GameObject* o = nullptr;
  f.start([&](lw::Scene& s) {
    o = &s.create("Car");
    o->setPosition({0.f, 5.f, 0.f});
    o->add<lw::BoxCollider>(glm::vec3(2.f, 1.f, 4.f));
    auto& rb = o->add<lw::Rigidbody>();
    rb.useGravity = false;
    // Without angular drag the spin after a push stays as the push made it, so the two forces
    // below can be told apart by the angular velocity alone.
    rb.angularDrag = 0.f;
    rb.setCenterOfMass({0.f, -0.5f, 0.f});
  });
  runSteps(f, 10);
  auto& rb = *o->get<lw::Rigidbody>();
  // The physics follows the centre of mass while the object shows its own origin. The offset must
  // be taken out when the pose is written back, otherwise the object would appear 0.5 m lower.
  expectNear(o->position(), {0.f, 5.f, 0.f}, 1e-5f);  // the offset does not move the object
  expectNear(rb.worldCenterOfMass(), {0.f, 4.5f, 0.f}, 1e-5f);

  // A push through the centre of mass does not turn it...
  rb.addForceAtPosition({100.f, 0.f, 0.f}, rb.worldCenterOfMass());
  runSteps(f, 1);
  expectNear(rb.angularVelocity(), glm::vec3(0.f), 1e-5f);
  // ...one at the object's origin, above it, tips it about -Z.
  rb.addForceAtPosition({100.f, 0.f, 0.f}, o->position());
  runSteps(f, 1);
  // The force acts 0.5 m above the centre of mass. The lever (0, 0.5, 0) crossed with the force
  // (100, 0, 0) gives a torque of (0, 0, -50), hence a negative spin about z and none about x.
  EXPECT_LT(rb.angularVelocity().z, -0.01f);
  EXPECT_NEAR(rb.angularVelocity().x, 0.f, 1e-5f);
}

// Gravity stays on and a spin is set on purpose, so both freezes have something to hold back. The
// free x axis must still move: 25 steps at 1 m/s give 0.5 m.
TEST(PhysicsWorld, FrozenAxesDoNotMove) {
  SceneFixture f;
  lw::GameObject* o = nullptr;
  f.start([&](lw::Scene& s) {
    o = &ball(s, "Ball", {0.f, 5.f, 0.f});
    auto& rb = *o->get<lw::Rigidbody>();
    rb.constraints = lw::RigidbodyConstraints::FreezePositionY | lw::RigidbodyConstraints::FreezeRotation;
    rb.setVelocity({1.f, 0.f, 0.f});
    rb.setAngularVelocity({0.f, 3.f, 0.f});
  });
  runSteps(f, 25);
  EXPECT_EQ(o->position().y, 5.f);
  EXPECT_NEAR(o->position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(std::abs(o->rotation().w), 1.f, 1e-6f);
}

TEST(PhysicsWorld, LateComponentsJoinTheRightBody) {
  // Collider before its Rigidbody, and a child collider added to a falling body.
  SceneFixture f;
  lw::GameObject* first = nullptr;
  lw::GameObject* second = nullptr;
  f.start([&](lw::Scene& s) {
    ground(s);
    first = &s.create("ColliderFirst");
    first->setPosition({-3.f, 3.f, 0.f});
    first->add<lw::BoxCollider>(glm::vec3(1.f));
    second = &s.create("BodyFirst");
    second->setPosition({3.f, 6.f, 0.f});
    // This body has no collider yet and simply falls. The foot is added further down, while it is
    // still well above the ground.
    second->add<lw::Rigidbody>().constraints = lw::RigidbodyConstraints::FreezeRotation;
  });
  f.seconds(0.5);
  EXPECT_EQ(first->position().y, 3.f);  // static so far
  EXPECT_EQ(first->get<lw::Collider>()->attachedRigidbody(), nullptr);
  first->add<lw::Rigidbody>();
  // The link between collider and body is there as soon as the component is added, with no step in
  // between. The foot below is checked in the same way.
  EXPECT_EQ(first->get<lw::Collider>()->attachedRigidbody(), first->get<lw::Rigidbody>());

  lw::GameObject& foot = f.scene->create("Foot", second);
  foot.setLocalPosition({0.f, -1.f, 0.f});
  auto& footBox = foot.add<lw::BoxCollider>(glm::vec3(1.f));
  EXPECT_EQ(footBox.attachedRigidbody(), second->get<lw::Rigidbody>());
  f.seconds(3.0);
  EXPECT_NEAR(first->position().y, 1.0f, 0.02f);
  // The foot's bottom is 1.5 below the body's origin, so on the ground at 0.5 the origin stands at
  // 2.
  EXPECT_NEAR(second->position().y, 2.0f, 0.02f);  // stands on its foot
}

TEST(PhysicsWorld, CopiesOfABodyAreSeparateBodies) {
  SceneFixture f;
  lw::GameObject* tmpl = nullptr;
  f.start([&](lw::Scene& s) {
    ground(s);
    tmpl = &ball(s, "Ball", {0.f, 3.f, 0.f});
    // An inactive template takes no part in the physics. Its copies have to be switched on by
    // hand, after they were placed, so they start falling from their own positions.
    tmpl->setActive(false);
  });
  lw::GameObject& a = f.scene->instantiate(*tmpl);
  lw::GameObject& b = f.scene->instantiate(*tmpl);
  a.setPosition({-2.f, 3.f, 0.f});
  b.setPosition({2.f, 6.f, 0.f});
  a.setActive(true);
  b.setActive(true);
  f.seconds(3.0);
  EXPECT_NEAR(a.position().y, 1.f, 0.02f);
  EXPECT_NEAR(b.position().y, 1.f, 0.02f);
  EXPECT_NEAR(a.position().x, -2.f, 1e-3f);
  // The template must still hang at its starting height, exactly. A body shared with one of the
  // copies would have dragged it down.
  EXPECT_EQ(tmpl->position().y, 3.f);
}

TEST(PhysicsWorld, NestedBodiesMoveOnTheirOwn) {
  // The child's Rigidbody comes first; parents still write their pose first.
  SceneFixture f;
  lw::GameObject* parent = nullptr;
  lw::GameObject* child = nullptr;
  f.start([&](lw::Scene& s) {
    parent = &s.create("Parent");
    parent->setPosition({0.f, 10.f, 0.f});
    child = &s.create("Child", parent);
    child->setLocalPosition({3.f, 0.f, 0.f});
    child->add<lw::Rigidbody>();
    child->add<lw::SphereCollider>(0.5f);
    parent->add<lw::SphereCollider>(0.5f);
  });
  parent->add<lw::Rigidbody>();
  f.seconds(1.0);
  EXPECT_LT(parent->position().y, 6.f);
  // Both fall for the same number of steps and must stay level. If the parent's motion were also
  // carried over to the child through the hierarchy, the child would drop about twice as far.
  EXPECT_NEAR(child->position().y, parent->position().y, 1e-3f);
  EXPECT_NEAR(child->position().x, 3.f, 1e-3f);
}

TEST(PhysicsWorld, DisabledRigidbodyLeavesItsCollidersStatic) {
  SceneFixture f;
  lw::GameObject* box = nullptr;
  lw::GameObject* b = nullptr;
  f.start([&](lw::Scene& s) {
    ground(s);
    box = &s.create("Box");
    box->setPosition({0.f, 4.f, 0.f});
    box->add<lw::BoxCollider>(glm::vec3(2.f, 1.f, 2.f));
    box->add<lw::Rigidbody>().constraints = lw::RigidbodyConstraints::FreezeRotation;
    b = &ball(s, "Ball", {0.f, 8.f, 0.f});
  });
  // Ten steps of falling show that the box was moving when its body is switched off. The height it
  // has reached by then is where it must stay, exactly.
  f.seconds(0.2);
  box->get<lw::Rigidbody>()->setEnabled(false);
  const float held = box->position().y;
  EXPECT_LT(held, 4.f);
  f.seconds(2.0);
  EXPECT_EQ(box->position().y, held);
  // The ball's centre is half the box's height plus its own radius above the held position. This
  // shows that the collider stayed solid without its body and at the place where the box stopped.
  EXPECT_NEAR(b->position().y, held + 0.5f + 0.5f, 0.02f);  // the ball rests on it
  // Enabled again, it falls on and the ball follows.
  box->get<lw::Rigidbody>()->setEnabled(true);
  f.seconds(2.0);
  EXPECT_NEAR(box->position().y, 1.f, 0.02f);
  EXPECT_NEAR(b->position().y, 2.f, 0.05f);
}

// Code that keeps the native pointer relies on it through added colliders, a new centre of mass
// and a switch to kinematic. Disabling the component ends that: the accessor returns null at once,
// and a kept pointer must not be used.
TEST(PhysicsWorld, NativeBodyStaysTheSameWhileEnabled) {
  SceneFixture f;
  lw::GameObject* o = nullptr;
  f.start([&](lw::Scene& s) { o = &ball(s, "Car", {0.f, 5.f, 0.f}); });
  auto& rb = *o->get<lw::Rigidbody>();
  btRigidBody* body = lw::bullet::nativeBody(rb);
  ASSERT_NE(body, nullptr);
  EXPECT_NE(lw::bullet::nativeWorld(physics(f)), nullptr);
  // Changes of shape, centre of mass and flags rebuild it in place.
  f.scene->create("Bumper", o).add<lw::BoxCollider>(glm::vec3(2.f, 0.5f, 0.5f));
  rb.setCenterOfMass({0.f, -0.3f, 0.f});
  // The frames give the pending changes time to be applied, so the comparison tests the rebuilt
  // body and not merely one that has yet to be touched.
  f.frames(3);
  EXPECT_EQ(lw::bullet::nativeBody(rb), body);
  rb.isKinematic = true;
  f.frames(3);
  EXPECT_EQ(lw::bullet::nativeBody(rb), body);
  rb.setEnabled(false);
  EXPECT_EQ(lw::bullet::nativeBody(rb), nullptr);
}

TEST(PhysicsWorld, RemovingTheGroundWakesSleepingBodies) {
  SceneFixture f;
  lw::GameObject* g = nullptr;
  lw::GameObject* b = nullptr;
  f.start([&](lw::Scene& s) {
    g = &ground(s);
    b = &ball(s, "Ball", {0.f, 1.f, 0.f});
  });
  f.seconds(4.0);  // long enough to fall asleep
  g->destroy();
  f.seconds(1.0);
  // A sleeping body is not simulated, so without being woken the ball would stay at 1 in mid-air.
  // One second of free fall takes it about 5 m down, well past -2.
  EXPECT_LT(b->position().y, -2.f);
}

// ---- static colliders that change after they were built --------------------

TEST(PhysicsStatic, ColliderMovedThroughItsParentIsFoundAtItsNewPlace) {
  // A post on a stand, built and stepped a while before the stand changes.
  struct Case {
    const char* name;
    // Receives the stand, the post and the cart, and changes only what the case names. The post
    // sits 2 m along its parent's x axis, which gives the expected places: 6 + 2 = 8 when moved,
    // -2 when turned round, -6 + 2 = -4 on the cart.
    std::function<void(lw::GameObject& stand, lw::GameObject& post, lw::GameObject& cart)> change;
    float newX;
  };
  const Case cases[] = {
      {"stand moved", [](auto& stand, auto&, auto&) { stand.setPosition({6.f, 0.f, 0.f}); }, 8.f},
      {"stand turned", [](auto& stand, auto&, auto&) { stand.rotate({0.f, 180.f, 0.f}); }, -2.f},
      {"post moved onto a cart", [](auto&, auto& post, auto& cart) { post.setParent(&cart, false); }, -4.f},
      {"cart carrying the post moved",
       [](auto&, auto& post, auto& cart) {
         post.setParent(&cart, false);
         cart.setPosition({-9.f, 0.f, 0.f});
       },
       -7.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture f;
    lw::GameObject *stand = nullptr, *post = nullptr, *cart = nullptr;
    f.start([&](lw::Scene& s) {
      stand = &s.create("Stand");
      post = &s.create("Post", stand);
      post->setLocalPosition({2.f, 0.f, 0.f});
      post->add<lw::BoxCollider>(glm::vec3(1.f));
      cart = &s.create("Cart");
      cart->setPosition({-6.f, 0.f, 0.f});
    });
    runSteps(f, 10);
    auto& w = physics(f);
    // Looks straight down at one x, from 5 to -5. The post is 1 m wide, so a place counts as hit
    // only within 0.5 m of its centre.
    auto down = [&](float x) { return w.raycast({x, 5.f, 0.f}, {x, -5.f, 0.f}); };
    ASSERT_TRUE(down(2.f).has_value());
    c.change(*stand, *post, *cart);
    // One step must be enough for the static shape to follow its parent. The old place has to be
    // empty as well, or the move would have left a second copy behind.
    runSteps(f, 1);
    EXPECT_FALSE(down(2.f).has_value());
    const auto hit = down(c.newX);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, post->get<lw::Collider>());
    EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
  }
}

TEST(PhysicsStatic, GroundLoweredThroughItsParentCatchesTheBodyLower) {
  SceneFixture f;
  lw::GameObject* base = nullptr;
  lw::GameObject* b = nullptr;
  f.start([&](lw::Scene& s) {
    base = &s.create("Base");
    ground(s).setParent(base);
    b = &ball(s, "Ball", {0.f, 1.f, 0.f});
  });
  f.seconds(4.0);  // asleep on the ground
  ASSERT_NEAR(b->position().y, 1.f, 0.02f);
  base->setPosition({0.f, -3.f, 0.f});
  f.seconds(3.0);
  // The ground's top moves from 0.5 to -2.5, so the ball comes to rest at -2. It was asleep, so
  // moving the ground through its parent has to wake it too.
  EXPECT_NEAR(b->position().y, -2.f, 0.02f);
}

TEST(PhysicsStatic, ColliderReparentedOntoABodyMovesWithItAndStaysWhenTakenOff) {
  SceneFixture f;
  lw::GameObject *cart = nullptr, *plank = nullptr;
  Mover* mover = nullptr;
  f.start([&](lw::Scene& s) {
    cart = &s.create("Cart");
    cart->add<lw::BoxCollider>(glm::vec3(1.f));
    // The cart is kinematic, so it moves only by the Mover's steps and its position can be counted
    // exactly. It stands still until perStep is set below.
    cart->add<lw::Rigidbody>().isKinematic = true;
    mover = &cart->add<Mover>();
    plank = &s.create("Plank");
    plank->setPosition({0.f, 0.f, 5.f});
    plank->add<lw::BoxCollider>(glm::vec3(1.f));
  });
  runSteps(f, 5);
  auto& w = physics(f);
  lw::Collider* board = plank->get<lw::Collider>();
  // The ray goes down along z = 5, where the plank lies and the cart's own box does not reach.
  // Comparing the collider makes sure that it is the plank that was found.
  auto boardAt = [&](float x) {
    const auto hit = w.raycast({x, 5.f, 5.f}, {x, -5.f, 5.f});
    return hit && hit->collider == board;
  };
  ASSERT_TRUE(boardAt(0.f));
  EXPECT_EQ(board->attachedRigidbody(), nullptr);
  // Keeps the world pose, so the plank stays at x = 0 when attached. Twenty steps of 0.1 m then
  // carry both 2 m along, and the plank must be found there and no longer at 0.
  plank->setParent(cart, true);
  mover->perStep = {0.1f, 0.f, 0.f};
  runSteps(f, 20);
  EXPECT_EQ(board->attachedRigidbody(), cart->get<lw::Rigidbody>());
  EXPECT_FALSE(boardAt(0.f));
  EXPECT_TRUE(boardAt(2.f));
  plank->setParent(nullptr, true);
  runSteps(f, 20);
  EXPECT_EQ(board->attachedRigidbody(), nullptr);
  // The cart goes on to about x = 4 while the released plank stays near 2. The range from 1.99 to
  // 2.21 allows for a step or two around the moment of release.
  EXPECT_NEAR(plank->position().x, 2.1f, 0.11f);
  EXPECT_TRUE(boardAt(plank->position().x));
  EXPECT_FALSE(boardAt(cart->position().x));
}

// Three ways to take a collider out of the ray's path: its own switch, an inactive parent and a
// smaller size. Each must work while it is off and be undone within one step of being switched
// back.
TEST(PhysicsStatic, ColliderSwitchedBackOnIsSolidAgain) {
  enum class How { Disable, DeactivateParent, Shrink };
  for (How how : {How::Disable, How::DeactivateParent, How::Shrink}) {
    SCOPED_TRACE(static_cast<int>(how));
    SceneFixture f;
    lw::GameObject* stand = nullptr;
    lw::BoxCollider* box = nullptr;
    f.start([&](lw::Scene& s) {
      stand = &s.create("Stand");
      box = &s.create("Post", stand).add<lw::BoxCollider>(glm::vec3(1.f));
    });
    runSteps(f, 5);
    auto& w = physics(f);
    // Off the post's centre line, so the shrunk post is missed too.
    auto found = [&] { return w.raycast({0.f, 5.f, 0.3f}, {0.f, -5.f, 0.3f}).has_value(); };
    auto setOn = [&](bool on) {
      switch (how) {
        case How::Disable: box->setEnabled(on); break;
        case How::DeactivateParent: stand->setActive(on); break;
        // The shrunk box reaches only 0.05 from its centre in z, so the ray at z = 0.3 passes
        // beside it. At full size it reaches 0.5 and is hit.
        case How::Shrink: box->size = on ? glm::vec3(1.f) : glm::vec3(1.f, 1.f, 0.1f); break;
      }
    };
    ASSERT_TRUE(found());
    setOn(false);
    runSteps(f, 5);
    EXPECT_FALSE(found());
    setOn(true);
    runSteps(f, 1);
    EXPECT_TRUE(found());
  }
}

// Six boxes are dropped one above another, each shifted and turned a little, so many contacts have
// to be solved. The poses are compared without tolerance: any dependence on addresses or on state
// left from the first run would show up.
TEST(PhysicsWorld, RunsTheSameTwice) {
  auto run = [] {
    SceneFixture f;
    std::vector<lw::GameObject*> boxes;
    f.start([&](lw::Scene& s) {
      ground(s);
      for (int i = 0; i < 6; ++i) {
        lw::GameObject& o = s.create("Box");
        o.setPosition({0.1f * static_cast<float>(i), 1.f + 1.1f * static_cast<float>(i), 0.05f * static_cast<float>(i)});
        o.setLocalEuler({0.f, 10.f * static_cast<float>(i), 0.f});
        o.add<lw::BoxCollider>(glm::vec3(1.f));
        o.add<lw::Rigidbody>();
        boxes.push_back(&o);
      }
    });
    f.seconds(2.0);
    std::vector<float> out;
    for (auto* o : boxes) {
      const glm::vec3 p = o->position();
      const glm::quat q = o->rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
  };
  EXPECT_EQ(run(), run());
}

TEST(PhysicsWorld, StepListenersRunBeforeEachStep) {
  SceneFixture f;
  lw::GameObject* o = nullptr;
  int calls = 0;
  std::uint64_t id = 0;
  f.start([&](lw::Scene& s) { o = &ball(s, "Ball", {0.f, 10.f, 0.f}); });
  id = physics(f).addStepListener([&](float dt) {
    ++calls;
    EXPECT_EQ(dt, 0.02f);
    auto& rb = *o->get<lw::Rigidbody>();
    // A force lasts for one step only, so the listener has to add it again each time. If it ran
    // after the step instead of before, the first step would already pull the ball down.
    rb.addForce({0.f, 9.81f * rb.mass, 0.f});  // cancels gravity for this step
  });
  const auto before = physics(f).stepCount();
  f.seconds(1.0);
  EXPECT_EQ(static_cast<std::uint64_t>(calls), physics(f).stepCount() - before);
  EXPECT_NEAR(o->position().y, 10.f, 1e-4f);
  physics(f).removeStepListener(id);
  f.seconds(0.5);
  // With the listener gone nothing cancels gravity any more. Half a second drops the ball by about
  // 1.2 m from 10, so it must be below 9.
  EXPECT_LT(o->position().y, 9.f);

  // One that removes itself while the listeners run.
  int once = 0;
  std::uint64_t self = 0;
  // The listener reads its own id by reference. The id is assigned when addStepListener returns,
  // which is before any step can call the listener.
  self = physics(f).addStepListener([&](float) {
    ++once;
    physics(f).removeStepListener(self);
  });
  f.seconds(0.2);
  // Several steps run in this time, so a count of one shows that the removal took effect, although
  // it was made while the listeners were being called.
  EXPECT_EQ(once, 1);
}

TEST(PhysicsWorld, RaycastFindsTheNearestSolidCollider) {
  SceneFixture f;
  lw::GameObject* car = nullptr;
  lw::Collider* left = nullptr;
  lw::Collider* right = nullptr;
  lw::Collider* groundBox = nullptr;
  f.start([&](lw::Scene& s) {
    groundBox = ground(s).get<lw::Collider>();
    // The trigger spans y from 5 to 7, right in the way of the rays at x = 2. They must pass
    // through it and report what is solid below.
    zone(s, {2.f, 6.f, 0.f});  // a trigger above the right collider
    car = &s.create("Car");
    car->setPosition({0.f, 3.f, 0.f});
    auto& rb = car->add<lw::Rigidbody>();
    rb.isKinematic = true;
    lw::GameObject& l = s.create("Left", car);
    l.setLocalPosition({-2.f, 0.f, 0.f});
    left = &l.add<lw::BoxCollider>(glm::vec3(1.f));
    lw::GameObject& r = s.create("Right", car);
    r.setLocalPosition({2.f, 0.f, 0.f});
    right = &r.add<lw::SphereCollider>(0.5f);
  });
  f.frames(2);
  auto& w = physics(f);
  struct Case {
    const char* name;
    glm::vec3 from, to;
    bool ignoreCar;
    // Null stands for no hit. The distances follow from a start at y = 10: the parts of the car
    // end at 3.5, which gives 6.5, and the ground at 0.5, which gives 9.5. The short ray ends at
    // 5, before the sphere.
    lw::Collider* expected;
    float distance;
  };
  const Case cases[] = {
      {"through the trigger onto the sphere", {2.f, 10.f, 0.f}, {2.f, -10.f, 0.f}, false, right, 6.5f},
      {"box child", {-2.f, 10.f, 0.f}, {-2.f, -10.f, 0.f}, false, left, 6.5f},
      {"ignoring the car", {2.f, 10.f, 0.f}, {2.f, -10.f, 0.f}, true, groundBox, 9.5f},
      {"between the colliders", {0.f, 10.f, 0.f}, {0.f, -10.f, 0.f}, false, groundBox, 9.5f},
      {"too short", {2.f, 10.f, 0.f}, {2.f, 5.f, 0.f}, false, nullptr, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The body is given, not one collider: both children belong to the car's body, so ignoring it
    // takes them both out and the ray reaches the ground.
    auto hit = w.raycast(c.from, c.to, c.ignoreCar ? car->get<lw::Rigidbody>() : nullptr);
    if (!c.expected) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    expectNear(hit->normal, {0.f, 1.f, 0.f}, 1e-3f);
    expectNear(hit->point, c.from + glm::normalize(c.to - c.from) * c.distance, 1e-3f);
  }
}

// Two static posts 0.4 m apart with a gap between them, a trigger in front,
// a kinematic body (the car) the cast starts inside, and off to the side a
// wall that keeps cars in but not the view.
TEST(PhysicsWorld, SphereCastStopsAtTheFirstSolidColliderItsBallTouches) {
  SceneFixture f;
  lw::GameObject* car = nullptr;
  lw::Collider* post = nullptr;
  lw::Collider* carBox = nullptr;
  lw::Collider* wall = nullptr;
  f.start([&](lw::Scene& s) {
    ground(s);
    zone(s, {0.f, 2.f, 3.f});
    for (float x : {-0.7f, 0.7f}) {
      lw::GameObject& p = s.create("Post");
      p.setPosition({x, 2.f, 6.f});
      lw::Collider& c = p.add<lw::BoxCollider>(glm::vec3(1.f, 3.f, 1.f));
      if (x > 0.f) post = &c;
    }
    lw::GameObject& w = s.create("EdgeWall");
    w.setPosition({4.f, 2.f, 6.f});
    wall = &w.add<lw::BoxCollider>(glm::vec3(1.f, 3.f, 1.f));
    // The wall stays solid for ordinary casts. Only a cast with the sight flag leaves it out, as
    // the two cases at x = 4 show with the same path.
    wall->blocksView = false;
    car = &s.create("Car");
    car->setPosition({0.7f, 2.f, 0.f});
    car->add<lw::Rigidbody>().isKinematic = true;
    carBox = &car->add<lw::BoxCollider>(glm::vec3(1.f));
  });
  f.frames(2);
  auto& w = physics(f);
  struct Case {
    const char* name;
    glm::vec3 from, to;
    float radius;
    bool ignoreCar;
    lw::Collider* expected;
    // The distance is how far the ball's centre travels. The post's face is at z = 5.5, so from z
    // = 1 a radius of 0.3 stops after 4.2. In the gap the ball meets the edges 0.2 to the side,
    // which gives 4.5 - sqrt(0.09 - 0.04), about 4.28.
    float distance;
    bool sight = false;
  };
  const Case cases[] = {
      {"through the trigger onto the post's face", {0.7f, 2.f, 1.f}, {0.7f, 2.f, 10.f}, 0.3f, false, post, 4.2f},
      {"a ray slips through the gap", {0.f, 2.f, 1.f}, {0.f, 2.f, 10.f}, 0.f, false, nullptr, 0.f},
      {"a ball wider than the gap does not", {0.f, 2.f, 1.f}, {0.f, 2.f, 10.f}, 0.3f, false, post, 4.5f - std::sqrt(0.3f * 0.3f - 0.2f * 0.2f)},
      {"out of the ignored car", {0.7f, 2.f, 0.f}, {0.7f, 2.f, 10.f}, 0.3f, true, post, 5.2f},
      {"stops short", {0.7f, 2.f, 1.f}, {0.7f, 2.f, 5.f}, 0.3f, false, nullptr, 0.f},
      {"back into the car", {0.7f, 2.f, 3.f}, {0.7f, 2.f, -3.f}, 0.2f, false, carBox, 2.3f},
      {"a wall that keeps cars in", {4.f, 2.f, 1.f}, {4.f, 2.f, 10.f}, 0.3f, false, wall, 4.2f},
      {"a sight cast sees past it", {4.f, 2.f, 1.f}, {4.f, 2.f, 10.f}, 0.3f, false, nullptr, 0.f, true},
      {"but not past a post", {0.7f, 2.f, 1.f}, {0.7f, 2.f, 10.f}, 0.3f, false, post, 4.2f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = w.sphereCast(c.from, c.to, c.radius, c.ignoreCar ? car->get<lw::Rigidbody>() : nullptr, c.sight);
    if (!c.expected) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, c.expected);
    // The tolerance is much wider than for rays, yet still well below the 0.08 m between hitting a
    // post's face and catching on the edges of the gap.
    EXPECT_NEAR(hit->distance, c.distance, 0.03f);
  }
}

// ---- triggers ----------------------------------------------------------------

// A ball flying through a trigger zone at 5 m/s, both sides logging.
struct FlyThrough {
  SceneFixture f;
  lw::GameObject* zoneObj = nullptr;
  lw::GameObject* ballObj = nullptr;
  EventLog* zoneLog = nullptr;
  EventLog* ballLog = nullptr;

  // The extra builder runs last, when the ball already has its body, velocity and log, so a test
  // can add parts to the ball or further objects to the same scene before the first step.
  void start(glm::vec3 ballStart, std::function<void(lw::Scene&, lw::GameObject& ball)> extra = {}) {
    f.start([&](lw::Scene& s) {
      zoneObj = &zone(s, {0.f, 0.f, 0.f});
      zoneLog = &zoneObj->add<EventLog>();
      ballObj = &ball(s, "Ball", ballStart);
      auto& rb = *ballObj->get<lw::Rigidbody>();
      rb.useGravity = false;
      rb.setVelocity({5.f, 0.f, 0.f});
      ballLog = &ballObj->add<EventLog>();
      if (extra) extra(s, *ballObj);
    });
  }
};

// Enter and exit each take a step of their own, and every step between them brings one stay: enter
// on 26 and exit on 56 mean stays on 27 to 55. A failed assertion here only leaves this helper, so
// callers wrap it in ASSERT_NO_FATAL_FAILURE.
void expectOnePass(const EventLog& log, const std::string& other) {
  ASSERT_EQ(log.count("enter"), 1);
  ASSERT_EQ(log.count("exit"), 1);
  const auto enter = log.steps("enter").front();
  const auto exit = log.steps("exit").front();
  std::vector<std::uint64_t> expectedStays;
  for (auto s = enter + 1; s < exit; ++s) expectedStays.push_back(s);
  EXPECT_EQ(log.steps("stay"), expectedStays);
  for (const auto& e : log.entries) EXPECT_EQ(e.other, other);
}

TEST(PhysicsTrigger, PassThroughReportsEnterStaysAndExit) {
  FlyThrough t;
  t.start({-4.f, 0.f, 0.f});
  t.f.seconds(2.0);
  ASSERT_NO_FATAL_FAILURE(expectOnePass(*t.zoneLog, "Ball"));
  ASSERT_NO_FATAL_FAILURE(expectOnePass(*t.ballLog, "Zone"));
  // Inside while |x| < 1.5: 3 m at 0.1 m per step.
  const auto inside = t.zoneLog->steps("exit").front() - t.zoneLog->steps("enter").front();
  // The ball overlaps the zone from x = -1.5 to 1.5, half the zone plus its own radius. One step
  // either way depends on how the steps fall on the two edges.
  EXPECT_NEAR(static_cast<double>(inside), 30.0, 1.0);
  EXPECT_EQ(t.zoneLog->others.front(), t.ballObj->get<lw::Collider>());
  EXPECT_EQ(t.ballLog->others.front(), t.zoneObj->get<lw::Collider>());
}

TEST(PhysicsTrigger, OnlyRealShapeContactCounts) {
  // The ball passes the zone's edge; its bounds overlap the zone's bounds in
  // every case, its sphere only in some.
  struct Case {
    float offset;  // in y and z from the zone's centre line
    int enters;
  };
  // The ball passes one long edge of the zone. At 1.3 it is 0.3 away in both y and z, which is
  // 0.42 m and less than the radius of 0.5. At 1.4 it is 0.57 m away and misses, though the
  // bounding boxes still overlap by 0.1.
  const Case cases[] = {{0.f, 1}, {1.3f, 1}, {1.4f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    FlyThrough t;
    t.start({-4.f, c.offset, c.offset});
    t.f.seconds(2.0);
    EXPECT_EQ(t.zoneLog->count("enter"), c.enters);
    EXPECT_EQ(t.zoneLog->count("exit"), c.enters);
    EXPECT_EQ(t.ballLog->count("enter"), c.enters);
  }
}

// The body has three spheres, the ball's own and two smaller parts. They reach and leave the zone
// on different steps, yet the body enters with the first and exits with the last, with no second
// enter in between.
TEST(PhysicsTrigger, TwoCollidersOfOneBodyCountOnce) {
  FlyThrough t;
  std::vector<lw::Collider*> parts;
  t.start({-5.f, 0.f, 0.f}, [&](lw::Scene& s, lw::GameObject& b) {
    for (float dz : {-0.4f, 0.4f}) {
      lw::GameObject& part = s.create("Part", &b);
      part.setLocalPosition({0.f, 0.f, dz});
      parts.push_back(&part.add<lw::SphereCollider>(0.4f));
    }
  });
  t.f.seconds(2.5);
  ASSERT_NO_FATAL_FAILURE(expectOnePass(*t.ballLog, "Zone"));
  ASSERT_EQ(t.zoneLog->count("enter"), 1);
  EXPECT_EQ(t.zoneLog->count("exit"), 1);
  // The zone is told about one of the body's colliders.
  const lw::Collider* told = t.zoneLog->others.front();
  EXPECT_TRUE(told == parts[0] || told == parts[1] || told == t.ballObj->get<lw::Collider>());
}

TEST(PhysicsTrigger, SensorOnABodyFollowsItAndIgnoresItsOwnColliders) {
  FlyThrough t;
  EventLog* sensorLog = nullptr;
  lw::GameObject* post = nullptr;
  // The ball flies at z = 20, far from the zone at the origin, so the post is the only foreign
  // object that the sensor can meet.
  t.start({-10.f, 0.f, 20.f}, [&](lw::Scene& s, lw::GameObject& b) {
    lw::GameObject& sensor = s.create("Sensor", &b);
    sensor.setLocalPosition({1.f, 0.f, 0.f});  // overlaps the ball and reaches ahead of it
    sensor.add<lw::SphereCollider>(0.95f).isTrigger = true;
    sensorLog = &sensor.add<EventLog>();
    post = &s.create("Post");
    post->setPosition({0.f, 0.f, 20.8f});  // beside the ball's path, within the sensor's reach
    post->add<lw::BoxCollider>(glm::vec3(0.2f));
    auto& rb = post->add<lw::Rigidbody>();
    rb.isKinematic = true;
  });
  t.f.seconds(0.5);
  // After half a second the ball is at x = -7.5, still far from the post. Any entry by now could
  // only come from the ball that the sensor itself sits on.
  EXPECT_TRUE(sensorLog->entries.empty());  // overlaps its own ball from the start
  t.f.seconds(2.5);
  ASSERT_EQ(sensorLog->count("enter"), 1);
  EXPECT_EQ(sensorLog->entries.front().other, "Post");
  // The sensor (radius 0.95, 1 m ahead) first touches the post's corner at
  // ball x = -1.742; the ball moves 0.1 m a step, so the pose after the step counts.
  const float ballX = -10.f + 5.f * 0.02f * static_cast<float>(sensorLog->steps("enter").front());
  // At 0.1 m a step the first pose past -1.742 is -1.7, reached on step 83. The tolerance is less
  // than half a step, so a report one step early or late fails.
  EXPECT_NEAR(ballX, -1.7f, 0.03f);
  EXPECT_EQ(sensorLog->count("exit"), 1);
}

TEST(PhysicsTrigger, SwitchedOffTriggerGoesQuietAndReentersFresh) {
  enum class How { Disable, Deactivate };
  for (How how : {How::Disable, How::Deactivate}) {
    SCOPED_TRACE(how == How::Disable ? "disable" : "deactivate");
    FlyThrough t;
    t.start({0.f, 0.f, 0.f});  // parked inside
    // FlyThrough sends the ball off at 5 m/s. Stopping it before the first frame keeps it in the
    // middle of the zone for the whole test.
    t.ballObj->get<lw::Rigidbody>()->setVelocity(glm::vec3(0.f));
    t.f.seconds(0.5);
    ASSERT_EQ(t.zoneLog->count("enter"), 1);
    ASSERT_GT(t.zoneLog->count("stay"), 5);
    auto setOn = [&](bool on) {
      if (how == How::Disable)
        t.zoneObj->get<lw::Collider>()->setEnabled(on);
      else
        t.zoneObj->setActive(on);
    };
    setOn(false);
    // The sizes are taken right after the switch, so an exit reported by the switch itself would
    // already be counted here; the check for zero exits at the end covers that case.
    const auto zoneBefore = t.zoneLog->entries.size();
    const auto ballBefore = t.ballLog->entries.size();
    t.f.seconds(0.5);
    EXPECT_EQ(t.zoneLog->entries.size(), zoneBefore);  // no stays, and no exit
    EXPECT_EQ(t.ballLog->entries.size(), ballBefore);
    setOn(true);
    t.f.seconds(0.5);
    // Being switched off also forgets the contact. The ball never left, yet it enters a second
    // time, and code that counts enters against exits must be prepared for that.
    EXPECT_EQ(t.zoneLog->count("enter"), 2);
    EXPECT_EQ(t.ballLog->count("enter"), 2);
    EXPECT_EQ(t.zoneLog->count("exit"), 0);
    ASSERT_FALSE(t.zoneLog->entries.empty());
    EXPECT_EQ(t.zoneLog->entries.back().kind, "stay");
  }
}

TEST(PhysicsTrigger, ZoneMovedThroughItsParentOrBodyTeleportedIsTouchedWhereItIsNow) {
  // A resting ball and a zone far from it; after some steps one of them is
  // put onto the other, then taken away again.
  struct Case {
    const char* name;
    // Called with true to bring the two together and with false to part them. The zone lies at x =
    // 20 under its holder, so moving the holder to -40 puts it at -20, on the ball; the other case
    // moves the ball to 20 instead.
    std::function<void(lw::GameObject& holder, lw::GameObject& ball, bool onto)> move;
  };
  const Case cases[] = {
      {"zone's parent moved",
       [](lw::GameObject& holder, lw::GameObject&, bool onto) { holder.setPosition(onto ? glm::vec3(-40.f, 0.f, 0.f) : glm::vec3(0.f)); }},
      {"ball teleported",
       [](lw::GameObject&, lw::GameObject& ball, bool onto) { ball.setPosition(onto ? glm::vec3(20.f, 0.f, 0.f) : glm::vec3(-20.f, 0.f, 0.f)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture f;
    lw::GameObject *holder = nullptr, *b = nullptr;
    EventLog* zoneLog = nullptr;
    EventLog* ballLog = nullptr;
    f.start([&](lw::Scene& s) {
      holder = &s.create("Holder");
      lw::GameObject& z = zone(s, {20.f, 0.f, 0.f});
      z.setParent(holder);
      zoneLog = &z.add<EventLog>();
      b = &ball(s, "Ball", {-20.f, 0.f, 0.f});
      b->get<lw::Rigidbody>()->useGravity = false;
      ballLog = &b->add<EventLog>();
    });
    runSteps(f, 10);
    ASSERT_TRUE(zoneLog->entries.empty());
    // Seen on the first step after the move; nine stays while together.
    for (const auto& [onto, kind] : {std::pair{true, "enter"}, std::pair{false, "exit"}}) {
      SCOPED_TRACE(kind);
      c.move(*holder, *b, onto);
      const std::uint64_t movedAt = physics(f).stepCount();
      runSteps(f, 10);
      ASSERT_EQ(zoneLog->count(kind), 1);
      EXPECT_EQ(zoneLog->steps(kind).front(), movedAt + 1);
      EXPECT_EQ(ballLog->count(kind), 1);
      // Of the ten steps together the first is the enter, which leaves nine stays. The number is
      // still nine after the exit, so the steps apart have added none.
      EXPECT_EQ(zoneLog->count("stay"), 9);
    }
  }
}

TEST(PhysicsTrigger, DestroyedTriggerReportsNothingMore) {
  FlyThrough t;
  t.start({0.f, 0.f, 0.f});
  t.ballObj->get<lw::Rigidbody>()->setVelocity(glm::vec3(0.f));
  t.f.seconds(0.5);
  ASSERT_EQ(t.ballLog->count("enter"), 1);
  t.zoneObj->destroy();
  // Counted after destroy(), so the half second that follows must add neither a stay nor an exit.
  // A handler that waits for an exit gets none from a destroyed trigger.
  const auto ballBefore = t.ballLog->entries.size();
  t.f.seconds(0.5);
  EXPECT_EQ(t.ballLog->entries.size(), ballBefore);
}

TEST(PhysicsTrigger, HandlerThatDisablesTheTriggerStopsTheRestOfTheStep) {
  SceneFixture f;
  DisableTriggerOnEnter* disabler = nullptr;
  EventLog* zoneLog = nullptr;
  std::vector<EventLog*> ballLogs;
  f.start([&](lw::Scene& s) {
    lw::GameObject& z = zone(s, {0.f, 0.f, 0.f}, glm::vec3(4.f));
    disabler = &z.add<DisableTriggerOnEnter>();  // told before the log
    zoneLog = &z.add<EventLog>();
    // Equal start, speed and distance from the centre line make both balls reach the zone on the
    // same step. There are then several calls to deliver, and the first of them switches the
    // trigger off.
    for (float zPos : {-1.f, 1.f}) {
      lw::GameObject& b = ball(s, "Ball", {-3.f, 0.f, zPos});
      auto& rb = *b.get<lw::Rigidbody>();
      rb.useGravity = false;
      rb.setVelocity({5.f, 0.f, 0.f});  // both enter on the same step
      ballLogs.push_back(&b.add<EventLog>());
    }
  });
  f.seconds(1.0);
  // After that one call the remaining ones are dropped: the second ball, the other behaviour on
  // the zone, and the balls' own side of the contact.
  EXPECT_EQ(disabler->calls, 1);
  EXPECT_TRUE(zoneLog->entries.empty());
  for (EventLog* log : ballLogs) EXPECT_TRUE(log->entries.empty());
}

// ---- collisions --------------------------------------------------------------

TEST(PhysicsCollision, EnterOncePerHit) {
  struct Case {
    float bounciness;
    bool bounces;
  };
  for (const Case& c : {Case{0.f, false}, Case{0.9f, true}}) {
    SCOPED_TRACE(c.bounciness);
    SceneFixture f;
    EventLog* ballLog = nullptr;
    EventLog* groundLog = nullptr;
    HeightTrace* trace = nullptr;
    lw::GameObject* b = nullptr;
    f.start([&](lw::Scene& s) {
      groundLog = &ground(s, c.bounciness).add<EventLog>();
      b = &ball(s, "Ball", {0.f, 2.5f, 0.f});  // falls 1.5 m
      // Ground and ball get the same bounciness, so the result does not depend on how two
      // different values would be combined.
      b->get<lw::Collider>()->bounciness = c.bounciness;
      ballLog = &b->add<EventLog>();
      trace = &b->add<HeightTrace>();
    });
    f.seconds(4.0);
    const auto hits = ballLog->steps("hit");
    ASSERT_FALSE(hits.empty());
    if (!c.bounces) {
      // A ball that stays on the ground keeps touching it on every step. Only the first touch is
      // an enter, so a lasting contact must not be reported as new hits.
      EXPECT_EQ(hits.size(), 1u);
    } else {
      EXPECT_GE(hits.size(), 3u);
      // Each further hit follows a flight well clear of the ground.
      for (std::size_t i = 1; i < hits.size(); ++i) {
        // Hit numbers are step counts and heights[k] is the height after k steps, so this range
        // covers the flight between two hits. The ball rests at 1, so a peak above 1.05 proves
        // that it really left the ground.
        const auto from = trace->heights.begin() + static_cast<long>(hits[i - 1]);
        const auto to = trace->heights.begin() + static_cast<long>(hits[i]);
        EXPECT_GT(*std::max_element(from, to), 1.05f) << "hit " << i;
      }
    }
    EXPECT_EQ(groundLog->steps("hit"), hits);
    ASSERT_FALSE(groundLog->hits.empty());

    const lw::Collision& first = ballLog->hits.front();
    EXPECT_EQ(first.otherTag(), "Ground");
    EXPECT_EQ(first.collider, groundLog->gameObject().get<lw::Collider>());
    EXPECT_NEAR(first.point.y, 0.5f, 0.05f);
    // Falling 1.5 m gives sqrt(2 * 9.81 * 1.5), about 5.42 m/s. The velocity is that of the ball
    // relative to the ground, so it is negative. One step changes it by about 0.2, which the
    // tolerance has to cover.
    EXPECT_NEAR(first.relativeVelocity.y, -std::sqrt(2.f * 9.81f * 1.5f), 0.3f);  // falling into the ground
    const lw::Collision& seen = groundLog->hits.front();
    EXPECT_EQ(seen.otherTag(), "Ball");
    EXPECT_EQ(seen.other, b);
    EXPECT_EQ(seen.collider, b->get<lw::Collider>());
    // Each side gets the velocity from its own point of view, so the two values are equal and
    // opposite. A handler that needs only the strength of the hit should take the length.
    EXPECT_NEAR(seen.relativeVelocity.y, -first.relativeVelocity.y, 1e-4f);
  }
}

TEST(PhysicsCollision, BodiesHittingEachOtherAreBothTold) {
  SceneFixture f;
  lw::GameObject* car = nullptr;
  lw::GameObject* cone = nullptr;
  f.start([&](lw::Scene& s) {
    car = &s.create("Car");
    car->setTag("Player");
    car->setPosition({-3.f, 0.f, 0.f});
    lw::GameObject& body = s.create("Shell", car);  // the hit collider sits on a child
    body.add<lw::BoxCollider>(glm::vec3(1.f));
    auto& rb = car->add<lw::Rigidbody>();
    rb.useGravity = false;
    rb.setVelocity({4.f, 0.f, 0.f});
    // The log sits on the car while the collider is on its child. The call must therefore go to
    // the object that owns the body, or this log would stay empty.
    car->add<EventLog>();
    cone = &ball(s, "Cone", {0.f, 0.f, 0.f});
    cone->get<lw::Rigidbody>()->useGravity = false;
    cone->add<EventLog>();
  });
  f.seconds(1.5);
  const EventLog& carLog = *car->get<EventLog>();
  const EventLog& coneLog = *cone->get<EventLog>();
  ASSERT_EQ(carLog.hits.size(), 1u);
  ASSERT_EQ(coneLog.hits.size(), 1u);
  EXPECT_EQ(carLog.hits[0].otherTag(), "Cone");
  EXPECT_EQ(coneLog.hits[0].otherTag(), "Player");
  EXPECT_EQ(coneLog.hits[0].other, car);  // the body's object, not the child's
  EXPECT_EQ(coneLog.hits[0].collider, car->findDescendant("Shell")->get<lw::Collider>());
  // The cone was at rest, so the car sees its own 4 m/s as the relative velocity. The value has to
  // be the one from before the impact, since the contact slows the car down.
  EXPECT_NEAR(carLog.hits[0].relativeVelocity.x, 4.f, 0.2f);
  EXPECT_GT(cone->position().x, 0.5f);  // knocked along
}

}  // namespace
