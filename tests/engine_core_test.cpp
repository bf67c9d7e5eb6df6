/*
 * Checks the engine's core by building small scenes and stepping them frame by frame: sequences,
 * time scale, delayed calls, activation, poses, actions, scene changes and, at the end, sound. A
 * test makes its objects in the callback given to start(), keeps raw pointers to them, and then
 * moves time with frames() or seconds(). Small behaviours serve as instruments: one counts and
 * logs the engine's calls, one throws, one makes a change in the middle of a frame, and one counts
 * into a variable outside the scene. The expected numbers rest on 60 frames a second, so 59 frames
 * leave a one-second wait unfinished and the 60th ends it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/behaviour.hpp"
#include "engine/checked.hpp"
#include "engine/log.hpp"
#include "test_support.hpp"

namespace {

using test::SceneFixture;

// Records what the engine calls, in order.
class Probe : public lw::Behaviour {
  LW_BEHAVIOUR(Probe)
 public:
  // Null means no notes are kept. The list belongs to the test, so several events, and the object
  // names in them, can be compared in one go.
  std::vector<std::string>* log = nullptr;
  int steps = 0;
  int updates = 0;
  int fixedUpdates = 0;
  int pings = 0;
  // Read again on each round of Steps(), so it has to be set before the sequence starts to affect
  // the first wait.
  double waitSeconds = 1.0;

  void start() override { note("start"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void update() override { ++updates; }
  void fixedUpdate() override { ++fixedUpdates; }

  // Counts before it waits, so steps is one more than the number of waits that have ended. It has
  // no end of its own; it runs until something stops it.
  lw::Sequence Steps() {
    for (;;) {
      ++steps;
      co_await lw::wait(waitSeconds);
    }
  }
  // The marker shows how far it got: 1 as soon as it starts, 2 after the half-second wait.
  lw::Sequence Child(int* marker) {
    *marker = 1;
    co_await lw::wait(0.5);
    *marker = 2;
  }
  lw::Sequence Parent(int* marker, int* after) {
    // Control comes back here only when Child has finished, so a nonzero after proves that the
    // marker had already reached 2.
    co_await Child(marker);
    *after = 1;
  }
  lw::Sequence SelfStop() {
    ++steps;
    stopAllSequences();
    ++steps;  // the running step still finishes
    // The stopped sequence is suspended here for good. If it were resumed, the next line would
    // make steps 3 instead of 2.
    co_await lw::wait(0.0);
    ++steps;
  }
  lw::Sequence Throws() {
    // The wait moves the throw out of startSequence() and into a later frame, where the engine and
    // not the test is the caller.
    co_await lw::wait(0.0);
    throw lw::CheckedError("missing thing");
  }

 protected:
  // One action without an argument and one that takes an int, so that tests can call each with the
  // right and the wrong kind.
  void declareActions(lw::ActionTable& t) override {
    t.add("Ping", [this] { ++pings; });
    t.addInt("PingN", [this](int n) { pings += n; });
  }

 private:
  void note(const char* what) {
    if (log) log->push_back(gameObject().name() + "." + what);
  }
};

TEST(Sequence, WaitOfZeroLastsOneFrame) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->waitSeconds = 0.0;
  p->startSequence(p->Steps());
  EXPECT_EQ(p->steps, 1);  // first step runs at once
  f.frames(1);
  EXPECT_EQ(p->steps, 2);
  // One step at the start, one in the first frame and three more here make five: a zero wait costs
  // exactly one frame each time.
  f.frames(3);
  EXPECT_EQ(p->steps, 5);
}

TEST(Sequence, WaitResumesAfterItsSeconds) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->waitSeconds = 1.0;
  p->startSequence(p->Steps());
  // 59 frames are about 0.983 seconds, just short of the wait; the next frame completes it.
  f.frames(59);
  EXPECT_EQ(p->steps, 1);
  f.frames(1);
  EXPECT_EQ(p->steps, 2);
}

TEST(Sequence, StopsWhenItsObjectIsDeactivatedButNotForASibling) {
  SceneFixture f;
  Probe *mine = nullptr, *sibling = nullptr;
  lw::GameObject* parent = nullptr;
  f.start([&](lw::Scene& s) {
    parent = &s.create("parent");
    mine = &s.create("mine", parent).add<Probe>();
    sibling = &s.create("sibling", parent).add<Probe>();
  });
  mine->waitSeconds = sibling->waitSeconds = 0.0;
  mine->startSequence(mine->Steps());
  sibling->startSequence(sibling->Steps());
  f.frames(2);
  // Both stand at 3 here: one step at the start and two frames. The sibling stays at 3, while the
  // other goes on to 6 in the three frames that follow.
  sibling->gameObject().setActive(false);
  f.frames(3);
  EXPECT_EQ(mine->steps, 6);
  EXPECT_EQ(sibling->steps, 3);
  EXPECT_EQ(sibling->runningSequences(), 0u);
  // Re-activating does not bring it back.
  sibling->gameObject().setActive(true);
  f.frames(2);
  EXPECT_EQ(sibling->steps, 3);
  // Deactivating the parent stops the child's sequences too.
  parent->setActive(false);
  // The count was 6 and rose to 8 in the two frames before the parent went off, so it must not
  // move during these two.
  f.frames(2);
  EXPECT_EQ(mine->steps, 8);
  EXPECT_EQ(mine->runningSequences(), 0u);
}

TEST(Sequence, StopAllFinishesTheRunningStepOnly) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->startSequence(p->SelfStop());
  EXPECT_EQ(p->steps, 2);
  f.frames(3);
  EXPECT_EQ(p->steps, 2);
}

TEST(Sequence, ChildSequenceRunsInlineAndParentContinuesAfterIt) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  int marker = 0, after = 0;
  p->startSequence(p->Parent(&marker, &after));
  EXPECT_EQ(marker, 1);
  // At 0.4 seconds the child's half-second wait is still running. At 0.6 it has ended, and the
  // parent's next line has run as well.
  f.seconds(0.4);
  EXPECT_EQ(marker, 1);
  f.seconds(0.2);
  EXPECT_EQ(marker, 2);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(p->runningSequences(), 0u);
}

TEST(Sequence, DestroyingAParentMidChildFreesBoth) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  int marker = 0, after = 0;
  p->startSequence(p->Parent(&marker, &after));
  // The child sequence is in the middle of its wait at this point. The 60 frames that follow go
  // well past its half second, so a sequence still alive would set marker to 2 and after to 1.
  p->gameObject().destroy();
  f.frames(60);
  EXPECT_EQ(marker, 1);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(f.scene->find("a"), nullptr);
}

TEST(Sequence, AFailureEndsTheSequenceNotTheGame) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->startSequence(p->Throws());
  // The wait ends within these frames and the exception is thrown. Reaching the next line shows
  // that it did not escape from the frame loop.
  f.frames(2);
  EXPECT_EQ(p->runningSequences(), 0u);
}

// Fails in every update while `message` is set.
class Breaks : public lw::Behaviour {
  LW_BEHAVIOUR(Breaks)
 public:
  // Empty means that the update succeeds; changing the text changes which failure is reported.
  std::string message;
  void update() override {
    if (!message.empty()) throw lw::CheckedError(message);
  }
};

TEST(Failures, TheSameFailureFrameAfterFrameIsLoggedOnce) {
  std::vector<std::string> lines;
  // The log is global, so this callback outlives the scene, and it holds a reference to the local
  // list. It has to be removed before the test returns.
  lw::Log::global().setEcho([&](const std::string& l) {
    if (l.find("error in") != std::string::npos) lines.push_back(l);
  });
  SceneFixture f;
  Breaks* b = nullptr;
  f.start([&](lw::Scene& s) { b = &s.create("a").add<Breaks>(); });
  b->message = "no wheel";
  f.frames(30);
  EXPECT_EQ(lines.size(), 1u);
  b->message = "no road";  // a new failure is news
  f.frames(5);
  EXPECT_EQ(lines.size(), 2u);
  // Two good updates lie between the failures, so the same text counts as new again and makes the
  // third line.
  b->message.clear();
  f.frames(2);
  b->message = "no road";  // it came back after working again
  f.frames(3);
  // Removed ahead of the ASSERT below, which returns from the test at once if it fails.
  lw::Log::global().setEcho({});
  ASSERT_EQ(lines.size(), 3u);
  // The line names the behaviour, the method, the object and the message, in that order.
  EXPECT_NE(lines[0].find("Breaks.update on a: no wheel"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("no road"), std::string::npos) << lines[2];
}

TEST(Sequence, StartingOnAnInactiveObjectDoesNothing) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->gameObject().setActive(false);
  // 0 stands for no sequence started. steps staying at 0 also shows that calling Steps() by itself
  // does not run its body.
  EXPECT_EQ(p->startSequence(p->Steps()), 0u);
  EXPECT_EQ(p->steps, 0);
}

TEST(TimeScale, ZeroFreezesWaitsWhileUnscaledFramesGoOn) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->waitSeconds = 1.0;
  p->startSequence(p->Steps());
  // Uses up half of the one-second wait before time stops, leaving 0.5 seconds for the end of the
  // test.
  f.seconds(0.5);
  f.rt.time().timeScale = 0.f;
  const double gameTime = f.rt.time().time;
  const int fixed = p->fixedUpdates;
  f.seconds(5);
  EXPECT_EQ(p->steps, 1);
  EXPECT_DOUBLE_EQ(f.rt.time().time, gameTime);
  // Unscaled time adds 0.5 and 5 seconds whatever the scale, while the game time above has not
  // moved.
  EXPECT_NEAR(f.rt.time().unscaledTime, 5.5, 1e-6);
  EXPECT_EQ(p->fixedUpdates, fixed);  // no physics steps either
  EXPECT_GT(p->updates, 300);         // frames go on
  f.rt.time().timeScale = 1.f;
  // The wait goes on from where it froze: 0.5 seconds before the stop and 0.5 after it make the
  // full second.
  f.seconds(0.5);
  EXPECT_EQ(p->steps, 2);
}

TEST(TimeScale, FixedStepIsTwoHundredthsOfScaledTime) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  f.seconds(1.0);
  // One second divided by 0.02 gives 50 steps. At double scale the next second holds 100 more,
  // hence 150.
  EXPECT_EQ(p->fixedUpdates, 50);
  f.rt.time().timeScale = 2.f;
  f.seconds(1.0);
  EXPECT_EQ(p->fixedUpdates, 150);
}

TEST(DelayedCall, RunsOnInactiveObjectsAndCancelsByName) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->invoke("Ping", 1.f);
  // PingN needs a number and a delayed call passes none, so pings stays untouched when the half
  // second is up.
  p->invoke("PingN", 0.5f);  // wrong kind: logged, nothing else happens
  p->invoke("Ping", 2.f);
  // Unlike a sequence, a delayed call outlives deactivation: the one due at 1 second still runs.
  p->gameObject().setActive(false);
  f.seconds(1.05);
  EXPECT_EQ(p->pings, 1);
  // The call due at 2 seconds is still waiting. Cancelling by name removes it, so pings remains 1
  // after 3.05 seconds.
  EXPECT_TRUE(p->isInvoking("Ping"));
  p->cancelInvoke("Ping");
  f.seconds(2);
  EXPECT_EQ(p->pings, 1);
}

TEST(DelayedCall, CancelAllAndFrozenByTimeScale) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->invoke("Ping", 0.5f);
  f.rt.time().timeScale = 0.f;
  // Two seconds pass for the player but none for the game, so a call due in 0.5 seconds does not
  // run.
  f.seconds(2);
  EXPECT_EQ(p->pings, 0);
  f.rt.time().timeScale = 1.f;
  f.seconds(0.6);
  EXPECT_EQ(p->pings, 1);
  p->invoke("Ping", 0.5f);
  p->invoke("Ping", 0.7f);
  // Without a name, both waiting calls are dropped, not just the nearer one.
  p->cancelInvoke();
  f.seconds(1);
  EXPECT_EQ(p->pings, 1);
}

TEST(Lifecycle, StartRunsOnFirstActivationAndEnableFollowsHierarchy) {
  SceneFixture f;
  std::vector<std::string> log;
  lw::GameObject *root = nullptr, *child = nullptr;
  f.start([&](lw::Scene& s) {
    root = &s.create("root");
    child = &s.create("child", root);
    child->add<Probe>().log = &log;
    // Switched off while the scene is still being built, so the child has neither been enabled nor
    // started when the first frame runs.
    root->setActive(false);
  });
  f.frames(1);
  EXPECT_TRUE(log.empty());
  root->setActive(true);
  f.frames(1);
  // Off and on again without a frame between. The child gets one disable and one enable but no
  // second start, since start belongs to the first activation.
  root->setActive(false);
  root->setActive(true);
  f.frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"child.enable", "child.start", "child.disable", "child.enable"}));
  // A child switched off itself stays off when the parent comes back.
  log.clear();
  child->setActive(false);
  root->setActive(false);
  root->setActive(true);
  // Read without running a frame, so the notice must arrive inside setActive() itself. The root's
  // two changes add nothing for a child that is off by its own flag.
  EXPECT_EQ(log, (std::vector<std::string>{"child.disable"}));
  EXPECT_FALSE(child->activeInHierarchy());
}

TEST(Objects, DestroyHappensAtTheEndOfTheFrame) {
  SceneFixture f;
  std::vector<std::string> log;
  lw::GameObject* a = nullptr;
  f.start([&](lw::Scene& s) {
    a = &s.create("a");
    s.create("kid", a).add<Probe>().log = &log;
  });
  a->destroy();
  // Still found by path straight after destroy(): code later in the same frame can go on using the
  // object.
  EXPECT_EQ(f.scene->find("a/kid")->name(), "kid");
  f.frames(1);
  EXPECT_EQ(f.scene->find("a"), nullptr);
  EXPECT_EQ(f.scene->find("kid"), nullptr);
  // The child goes with its parent and is told so through onDisable.
  EXPECT_EQ(log.back(), "kid.disable");
}

TEST(Objects, FindByNamePathAndSceneOrder) {
  SceneFixture f;
  f.start([&](lw::Scene& s) {
    auto& a = s.create("A");
    s.create("x", &a).setTag("first");
    auto& b = s.create("B");
    s.create("x", &s.create("inner", &b)).setTag("second");
  });
  EXPECT_EQ(f.scene->find("x")->tag(), "first");
  // This x lies under inner, not directly under B, so a part of a path may match a deeper
  // descendant.
  EXPECT_EQ(f.scene->find("B/x")->tag(), "second");
  EXPECT_EQ(f.scene->find("B/inner/x")->tag(), "second");
  EXPECT_EQ(f.scene->find("A/nothing"), nullptr);
  // find() answers null for a missing object, whereas require() throws; a child index past the end
  // throws as well.
  EXPECT_THROW(f.scene->require("nothing"), lw::CheckedError);
  EXPECT_THROW(f.scene->find("A")->child(3), lw::CheckedError);
}

TEST(Objects, ReparentingKeepsTheWorldPose) {
  SceneFixture f;
  lw::GameObject *a = nullptr, *b = nullptr;
  f.start([&](lw::Scene& s) {
    a = &s.create("a");
    a->setLocalPosition({10, 0, 0});
    // The turn and the double scale make the two frames of reference differ, so the world position
    // can be kept only if new local values are worked out.
    a->setLocalEuler({0, 90, 0});
    a->setLocalScale({2, 2, 2});
    b = &s.create("b");
    b->setLocalPosition({1, 2, 3});
  });
  b->setParent(a, true);
  const glm::vec3 p = b->position();
  EXPECT_NEAR(p.x, 1, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);
  EXPECT_NEAR(p.z, 3, 1e-4);
  // Under a parent scaled by 2, a world scale of 1 means that the local scale has become one half.
  EXPECT_NEAR(b->lossyScale().x, 1, 1e-4);
  EXPECT_EQ(b->siblingIndex(), 0);
  // b is already a child of a, so this would close a loop in the tree.
  EXPECT_THROW(a->setParent(b), lw::CheckedError);
}

// The world pose below a change, worked out from the local poses alone.
glm::mat4 chainMatrix(const lw::GameObject& o) {
  // Multiplies from the root down, the root's matrix leftmost. It asks for local matrices alone,
  // so a stale world pose inside the engine cannot leak into the expected value.
  return o.parent() ? chainMatrix(*o.parent()) * o.localMatrix() : o.localMatrix();
}

// Checks the same pose through four getters, because the matrix, position, rotation and scale
// could each be out of date separately. Column 3 of the matrix holds the position, and the length
// of column 0 is the x scale.
void expectPoseMatchesChain(const lw::GameObject& o) {
  const glm::mat4 want = chainMatrix(o);
  const glm::mat4 got = o.worldMatrix();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], 1e-4f) << "column " << c << " row " << r;
  const glm::vec3 p = o.position();
  EXPECT_NEAR(p.x, want[3][0], 1e-4f);
  EXPECT_NEAR(p.y, want[3][1], 1e-4f);
  EXPECT_NEAR(p.z, want[3][2], 1e-4f);
  const glm::vec3 axis = o.rotation() * glm::vec3(0, 0, 1);
  // A fourth component of 0 leaves the translation out, and normalising takes the scale out, so
  // only the direction is compared. Two unit vectors that agree have a dot product of 1.
  const glm::vec3 wantAxis = glm::normalize(glm::vec3(want * glm::vec4(0, 0, 1, 0)));
  EXPECT_NEAR(glm::dot(axis, wantAxis), 1.f, 1e-4f);
  EXPECT_NEAR(o.lossyScale().x, glm::length(glm::vec3(want[0])), 1e-4f);
}

TEST(Objects, WorldPoseFollowsEveryChangeAboveIt) {
  // top > mid > leaf, with `other` beside them; the leaf's pose is read before
  // each change so a stale copy would show.
  struct Case {
    const char* name;
    std::function<void(lw::GameObject& top, lw::GameObject& mid, lw::GameObject& other)> change;
  };
  // Each row makes one kind of change to the object above the leaf or to the one above that; the
  // leaf itself is never touched.
  const Case cases[] = {
      {"top moved", [](auto& top, auto&, auto&) { top.setLocalPosition({4, 5, 6}); }},
      {"top turned", [](auto& top, auto&, auto&) { top.setLocalRotation(glm::quat(glm::radians(glm::vec3(0, 30, 0)))); }},
      {"top scaled", [](auto& top, auto&, auto&) { top.setLocalScale({3, 3, 3}); }},
      {"top turned by Euler angles", [](auto& top, auto&, auto&) { top.setLocalEuler({10, 20, 30}); }},
      {"mid placed in world space", [](auto&, auto& mid, auto&) { mid.setPosition({-7, 0, 2}); }},
      {"mid turned in world space", [](auto&, auto& mid, auto&) { mid.setRotation(glm::quat(glm::radians(glm::vec3(0, 0, 45)))); }},
      {"mid rotated", [](auto&, auto& mid, auto&) { mid.rotate({0, 90, 0}); }},
      {"mid turned about a point", [](auto&, auto& mid, auto&) { mid.rotateAround({0, 0, 0}, {0, 1, 0}, 60); }},
      {"mid made to look", [](auto&, auto& mid, auto&) { mid.lookAt({5, 0, 5}); }},
      {"mid moved under other", [](auto&, auto& mid, auto& other) { mid.setParent(&other, false); }},
      {"mid moved under other keeping its pose", [](auto&, auto& mid, auto& other) { mid.setParent(&other, true); }},
      {"mid made a root", [](auto&, auto& mid, auto&) { mid.setParent(nullptr, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scene for each row, so changes do not pile up and a failure points to a single kind
    // of change.
    SceneFixture f;
    lw::GameObject *top = nullptr, *mid = nullptr, *leaf = nullptr, *other = nullptr;
    f.start([&](lw::Scene& s) {
      top = &s.create("top");
      top->setLocalPosition({1, 2, 3});
      top->setLocalScale({2, 2, 2});
      mid = &s.create("mid", top);
      mid->setLocalPosition({0, 1, 0});
      mid->setLocalEuler({0, 45, 0});
      leaf = &s.create("leaf", mid);
      leaf->setLocalPosition({1, 0, 0});
      other = &s.create("other");
      other->setLocalPosition({-10, 0, 0});
      other->setLocalEuler({0, -90, 0});
    });
    expectPoseMatchesChain(*leaf);
    const std::uint64_t before = leaf->poseVersion();
    c.change(*top, *mid, *other);
    // Only a difference is asked for, not a certain number. It must differ even in the row where
    // mid keeps its world pose under a new parent.
    EXPECT_NE(leaf->poseVersion(), before);
    expectPoseMatchesChain(*leaf);
    expectPoseMatchesChain(*mid);
  }
}

TEST(Objects, PoseVersionStaysWhileNothingAboveMoves) {
  SceneFixture f;
  lw::GameObject *top = nullptr, *leaf = nullptr, *side = nullptr;
  f.start([&](lw::Scene& s) {
    top = &s.create("top");
    leaf = &s.create("leaf", top);
    side = &s.create("side", top);
  });
  const std::uint64_t v = leaf->poseVersion();
  side->setLocalPosition({1, 0, 0});  // a sibling
  EXPECT_EQ(leaf->poseVersion(), v);
  top->setLocalPosition({0, 1, 0});
  // No pose is read between these two moves, so an engine that marks the leaf as out of date just
  // once must still end up with the second value, y = 2.
  top->setLocalPosition({0, 2, 0});  // twice before anyone looks
  const std::uint64_t moved = leaf->poseVersion();
  EXPECT_NE(moved, v);
  EXPECT_NEAR(leaf->position().y, 2.f, 1e-6f);
  // The leaf's position has been read since the last move, so this one has to mark it as changed
  // all over again.
  top->setLocalPosition({0, 3, 0});
  EXPECT_NE(leaf->poseVersion(), moved);
}

TEST(Objects, ActiveInHierarchyFollowsFlagsAndParents) {
  SceneFixture f;
  lw::GameObject *top = nullptr, *mid = nullptr, *leaf = nullptr, *off = nullptr;
  Probe* probe = nullptr;
  f.start([&](lw::Scene& s) {
    top = &s.create("top");
    mid = &s.create("mid", top);
    leaf = &s.create("leaf", mid);
    probe = &leaf->add<Probe>();
    off = &s.create("off");
    off->setActive(false);
  });
  struct Step {
    const char* name;
    std::function<void()> change;
    bool active;
  };
  // The steps build on one another and must stay in this order: each starts from the tree the one
  // before left. For example, mid hangs under off from the fourth step until the ninth row puts it
  // back under top.
  const Step steps[] = {
      {"as built", [] {}, true},
      {"top off", [&] { top->setActive(false); }, false},
      {"top on", [&] { top->setActive(true); }, true},
      {"mid under an inactive object", [&] { mid->setParent(off); }, false},
      {"that object on", [&] { off->setActive(true); }, true},
      {"that object off again", [&] { off->setActive(false); }, false},
      {"mid back under top", [&] { mid->setParent(top); }, true},
      {"leaf itself off", [&] { leaf->setActive(false); }, false},
      {"leaf on", [&] { leaf->setActive(true); }, true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    st.change();
    EXPECT_EQ(leaf->activeInHierarchy(), st.active);
    EXPECT_EQ(probe->isActiveAndEnabled(), st.active);
  }
  // The component has its own flag beside the object's: turning it off is enough to stop the
  // probe, though the leaf remains active.
  probe->setEnabled(false);
  EXPECT_FALSE(probe->isActiveAndEnabled());
  probe->setEnabled(true);
  EXPECT_TRUE(probe->isActiveAndEnabled());
  leaf->destroy();
  // destroy() takes effect on the component at once, while the object still reports itself active
  // until it is removed.
  EXPECT_FALSE(probe->isActiveAndEnabled());
  EXPECT_TRUE(leaf->activeInHierarchy());
}

// Runs a change once, from its own update.
class Switcher : public lw::Behaviour {
  LW_BEHAVIOUR(Switcher)
 public:
  std::function<void()> once;
  void update() override {
    // The function is taken out of the field before it is called, so it runs a single time, even
    // if the change it makes leads back here.
    if (once) std::exchange(once, nullptr)();
  }
};

// Counts its updates somewhere that outlives it.
class UpdateCounter : public lw::Behaviour {
  LW_BEHAVIOUR(UpdateCounter)
 public:
  // Has to be set before the first update, which dereferences it without a check. As it points
  // outside the scene, the count can still be read after the object is destroyed.
  int* count = nullptr;
  void update() override { ++*count; }
};

TEST(Lifecycle, UpdatesFollowChangesMadeByEarlierHandlersOfTheSameFrame) {
  struct Case {
    const char* name;
    std::function<void(lw::GameObject& victim, UpdateCounter& counter)> change;
    // 0 if the change must stop the victim's update in the very frame it is made, 1 if the update
    // must still come.
    int updatesThatFrame;
  };
  const Case cases[] = {
      {"disabled", [](lw::GameObject&, UpdateCounter& u) { u.setEnabled(false); }, 0},
      {"deactivated", [](lw::GameObject& v, UpdateCounter&) { v.setActive(false); }, 0},
      {"parent deactivated", [](lw::GameObject& v, UpdateCounter&) { v.parent()->setActive(false); }, 0},
      {"destroyed", [](lw::GameObject& v, UpdateCounter&) { v.destroy(); }, 0},
      {"moved under an inactive object",
       [](lw::GameObject& v, UpdateCounter&) { v.setParent(v.scene().find("shelf")); }, 0},
      {"left alone", [](lw::GameObject& v, UpdateCounter&) { v.setLocalPosition({1, 0, 0}); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture f;
    Switcher* sw = nullptr;
    lw::GameObject* victim = nullptr;
    UpdateCounter* counter = nullptr;
    int updates = 0;
    f.start([&](lw::Scene& s) {
      sw = &s.create("switcher").add<Switcher>();  // first in scene order
      // The victim has a parent of its own, so switching that parent off does not touch the
      // switcher.
      victim = &s.create("victim", &s.create("holder"));
      counter = &victim->add<UpdateCounter>();
      counter->count = &updates;
      s.create("shelf").setActive(false);
    });
    f.frames(2);
    ASSERT_EQ(updates, 2);
    // Only stored here. It runs inside the next frame, in the switcher's update, which comes
    // before the victim's.
    sw->once = [&] { c.change(*victim, *counter); };
    f.frames(1);
    // Two updates came before the change, so the total is 2 where the change stops the victim and
    // 3 where it just moves it.
    EXPECT_EQ(updates, 2 + c.updatesThatFrame);
  }
  // One added in an update runs from a later frame, after its start.
  SceneFixture f;
  Switcher* sw = nullptr;
  lw::GameObject* host = nullptr;
  f.start([&](lw::Scene& s) {
    sw = &s.create("switcher").add<Switcher>();
    host = &s.create("host");
  });
  f.frames(1);
  Probe* added = nullptr;
  sw->once = [&] { added = &host->add<Probe>(); };
  f.frames(1);
  ASSERT_NE(added, nullptr);
  // The probe already exists but has had no update in the frame that added it; the next frame
  // brings the first.
  EXPECT_EQ(added->updates, 0);
  f.frames(1);
  EXPECT_EQ(added->updates, 1);
}

TEST(Objects, CopyFromTemplateRemapsInnerReferences) {
  struct Holder : lw::Behaviour {
    LW_BEHAVIOUR(Holder)
   public:
    lw::GameObject* target = nullptr;
    // Passes the old reference through the map that comes with the copying, which turns the
    // template's child into the matching child of the copy.
    void remap(const lw::ObjectRemap& m) override { target = m(target); }
  };
  SceneFixture f;
  lw::GameObject* tmpl = nullptr;
  f.start([&](lw::Scene& s) {
    tmpl = &s.create("tmpl");
    auto& inner = s.create("inner", tmpl);
    tmpl->add<Holder>().target = &inner;
    // The template is switched off so that it takes no part in the scene; the copy is switched on
    // separately.
    tmpl->setActive(false);
  });
  lw::GameObject& copy = f.scene->instantiate(*tmpl);
  copy.setActive(true);
  EXPECT_EQ(copy.require<Holder>().target, &copy.child(0));
  EXPECT_NE(copy.require<Holder>().target, &tmpl->child(0));
}

TEST(Actions, TableCallsWithNoIntOrTextArgument) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->call("Ping");
  p->call("PingN", 4);
  // Ping adds 1 and PingN adds its argument 4, which makes 5.
  EXPECT_EQ(p->pings, 5);
  // A direct call with a missing argument throws, whereas a delayed call of the wrong kind is just
  // logged.
  EXPECT_THROW(p->call("PingN"), lw::ActionError);
  EXPECT_THROW(p->call("Nope"), lw::ActionError);
}

TEST(SceneChange, FirstRequestOfAFrameWinsAndInputWaits) {
  SceneFixture f;
  f.rt.scenes().add("B", 1, [](lw::Scene& s) { s.create("inB"); });
  f.rt.scenes().add("C", 2, [](lw::Scene& s) { s.create("inC"); });
  f.start([](lw::Scene& s) { s.create("inT"); });
  int clicks = 0;
  EXPECT_TRUE(f.rt.loadScene("B"));
  // The second request is refused, not queued: the frame ends in B, and C is not opened
  // afterwards.
  EXPECT_FALSE(f.rt.loadScene("C"));
  EXPECT_EQ(f.rt.scene()->name(), "T");  // not until the frame ends
  // Queued while a scene change is pending, so it must not reach the old scene's objects; clicks
  // is still 0 once B is there.
  f.rt.queueInput([&] { ++clicks; });
  f.frames(1);
  EXPECT_EQ(f.rt.scene()->name(), "B");
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(f.rt.reloadScene());
  f.frames(1);
  EXPECT_EQ(f.rt.scene()->name(), "B");
  // Here the scene is chosen by its number: 2 is C.
  EXPECT_TRUE(f.rt.loadScene(2));
  f.frames(1);
  EXPECT_NE(f.rt.scene()->find("inC"), nullptr);
}

TEST(SceneChange, BackgroundLoadReportsProgress) {
  SceneFixture f;
  f.rt.scenes().add("B", 1, [](lw::Scene&) {});
  f.start([](lw::Scene&) {});
  const lw::SceneLoad* load = f.rt.loadSceneAsync(1);
  ASSERT_NE(load, nullptr);
  std::vector<float> seen;
  while (f.rt.scene()->name() == "T") {
    // Read before the frame is run, while the load is certain to be pending because T is still the
    // current scene.
    seen.push_back(f.rt.pendingLoad()->progress);
    f.frames(1);
    // Bounds the loop, so a load that does not finish fails the test instead of hanging it.
    ASSERT_LT(seen.size(), 20u);
  }
  EXPECT_GT(seen.size(), 2u);
  // Progress may stand still between frames but must not go back.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(f.rt.loadSceneAsync(99), nullptr);
}

}  // namespace

#include "engine/audio.hpp"

namespace {

TEST(Sound, InactiveSourcesStaySilentAndPlaysAreTraced) {
  test::SceneFixture f;
  lw::SoundSource *a = nullptr, *b = nullptr;
  std::vector<std::string> trace;
  f.rt.trace().setSink([&](const std::string& l) { trace.push_back(l); });
  f.start([&](lw::Scene& s) {
    a = &s.create("horn").add<lw::SoundSource>();
    b = &s.create("siren").add<lw::SoundSource>();
    b->playOnAwake = true;
    // Switched off before the first frame, so playOnAwake has no chance to sound yet and is kept
    // for the later activation.
    s.find("siren")->setActive(false);
  });
  f.frames(1);
  a->play();
  b->play();
  b->playOneShot();
  EXPECT_TRUE(a->isPlaying());
  EXPECT_FALSE(b->isPlaying());
  // Neither play() nor playOneShot() counts on an inactive object, and the trace at the end has no
  // line for them either.
  EXPECT_EQ(b->timesPlayed(), 0);
  a->pause();
  EXPECT_TRUE(a->paused());
  a->gameObject().setActive(false);  // deactivating stops it
  EXPECT_FALSE(a->isPlaying());
  b->gameObject().setActive(true);   // plays on its first activation
  f.frames(1);
  EXPECT_TRUE(b->isPlaying());
  // Times are in seconds: the horn plays after one frame, 1/60 or 0.017, and the siren in the
  // second, 2/60 or 0.033. Pausing and stopping leave no line.
  EXPECT_EQ(trace, (std::vector<std::string>{"0.000 scene T", "0.017 sound horn", "0.033 sound siren"}));
}

}  // namespace
