/*
 * Runs waypoint followers and animators for set lengths of game time and compares where they end
 * up with distances worked out by hand. The follower tests mostly use one walker built from a list
 * of points, starting at the origin; the target and copy tests build their objects themselves.
 * Time only passes in the calls to seconds(), so changes made between two calls take effect in the
 * later one, and later checks in a test build on the time already run. Both halves also cover
 * disabling, time scale and copying, where settings must carry over but progress must not.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animator.hpp"
#include "engine/waypoint_follower.hpp"
#include "test_support.hpp"

namespace {

using test::SceneFixture;

// The tolerance applies to each component by itself, not to the distance between the two points.
void expectVec(glm::vec3 got, glm::vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Yaw is 0 along +Z and 90 along +X: forward (1, 0, 0) gives atan2(1, 0) = 90. Results lie from
// -180 to 180, so facings on either side of straight back differ in sign.
float yawDegrees(const lw::GameObject& o) {
  const glm::vec3 f = o.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// One walker on a path given as points.
struct Walk : SceneFixture {
  lw::GameObject* walker = nullptr;
  lw::WaypointFollower* follower = nullptr;

  // The lambda takes the parameters by reference and moves the points out, so it has to run once,
  // before the constructor returns.
  explicit Walk(std::vector<glm::vec3> points, float speed = 5.f, bool loop = false) {
    start([&](lw::Scene& s) {
      walker = &s.create("walker");
      follower = &walker->add<lw::WaypointFollower>();
      follower->points = std::move(points);
      follower->speed = speed;
      follower->loop = loop;
      // A tight arrival radius keeps the times exact: at 5 m/s, 0.01 m is 2 ms of travel. A wider
      // one would finish the walk early and upset the checks below.
      follower->closeEnough = 0.01f;
    });
  }
};

// ---- waypoint follower ----

TEST(WaypointFollower, ReachesEachPointOnTimeFacingTheWayAndStopsAtTheLast) {
  // 5.04 m north then 5 m east at 5 m/s; the corner falls inside a frame.
  Walk w({{0, 0, 5.04f}, {5, 0, 5.04f}});
  w.seconds(0.5);
  expectVec(w.walker->position(), {0, 0, 2.5f});
  EXPECT_NEAR(yawDegrees(*w.walker), 0.f, 0.01f);
  EXPECT_EQ(w.follower->currentIndex(), 0u);
  // The corner is reached at 5.04 / 5 = 1.008 s. At 1.05 s the walker has gone 5.25 m, which
  // leaves 0.21 m on the eastward leg.
  w.seconds(0.55);
  EXPECT_EQ(w.follower->currentIndex(), 1u);
  // 5.25 m along the path: the rest of the corner frame was not lost.
  expectVec(w.walker->position(), {0.21f, 0, 5.04f});
  EXPECT_NEAR(yawDegrees(*w.walker), 90.f, 0.01f);
  // The whole path is 10.04 m, or 2.008 s. The clock reads 1.95 s here and 2.05 s after the next
  // step, so the two checks bracket the arrival.
  w.seconds(0.9);
  EXPECT_FALSE(w.follower->finished());
  w.seconds(0.1);
  EXPECT_TRUE(w.follower->finished());
  EXPECT_EQ(w.walker->position(), glm::vec3(5, 0, 5.04f));  // the last point exactly
  w.seconds(1);
  EXPECT_EQ(w.walker->position(), glm::vec3(5, 0, 5.04f));
  // The index stays on the last point after finishing and does not run past the end.
  EXPECT_EQ(w.follower->currentIndex(), 1u);
}

TEST(WaypointFollower, ArrivalTimeMatchesSpeed) {
  struct Case {
    float speed;
    float distance;
  };
  for (Case c : {Case{2.f, 10.f}, Case{8.f, 4.f}, Case{1.5f, 3.f}}) {
    SCOPED_TRACE(c.speed);
    Walk w({{c.distance, 0, 0}}, c.speed);
    const double t = c.distance / c.speed;
    w.seconds(t - 0.05);
    EXPECT_FALSE(w.follower->finished());
    // At 0.05 s before arrival the walker is short by 0.05 * speed. The tolerance is 0.02 s of
    // travel, so it grows with the speed too.
    EXPECT_NEAR(w.walker->position().x, c.distance - 0.05f * c.speed, 0.02f * c.speed);
    w.seconds(0.06);
    EXPECT_TRUE(w.follower->finished());
    EXPECT_NEAR(yawDegrees(*w.walker), 90.f, 0.01f);
  }
}

TEST(WaypointFollower, FacesByYawOnlyAndTurnsAtRotationSpeed) {
  // Climbing toward -X: the walker stays upright and faces -X.
  Walk climb({{-4, 3, 0}});
  climb.seconds(0.2);
  EXPECT_NEAR(yawDegrees(*climb.walker), -90.f, 0.01f);
  expectVec(climb.walker->up(), {0, 1, 0}, 1e-5f);

  // 90 deg/s turn from +Z to +X: halfway round after half a second.
  Walk turn({{20, 0, 0}}, 1.f);
  turn.follower->rotationSpeed = 90.f;
  turn.seconds(0.5);
  // 0.5 s at 90 degrees per second is 45. The full 90 takes 1 s, so after 1.1 s the turn has ended
  // and must not have gone past.
  EXPECT_NEAR(yawDegrees(*turn.walker), 45.f, 0.5f);
  turn.seconds(0.6);
  EXPECT_NEAR(yawDegrees(*turn.walker), 90.f, 0.01f);
  // The turn only limits facing; it moved at full speed all along.
  EXPECT_NEAR(turn.walker->position().x, 1.1f, 0.02f);

  // From 170 degrees to -170 the short way, through 180.
  const float to = glm::radians(-170.f);
  Walk across({{20 * std::sin(to), 0, 20 * std::cos(to)}}, 1.f);
  // Yaw 170 to -170 is 20 degrees through 180 but 340 the other way. After 0.1 s it has turned 9,
  // to 179; another 0.2 s would add 18, but the turn stops at the target.
  across.walker->setLocalEuler({0, 170, 0});
  across.follower->rotationSpeed = 90.f;
  across.seconds(0.1);
  EXPECT_NEAR(std::abs(yawDegrees(*across.walker)), 179.f, 0.05f);
  across.seconds(0.2);
  EXPECT_NEAR(yawDegrees(*across.walker), -170.f, 0.05f);
}

TEST(WaypointFollower, DisabledInactiveOrFrozenItHoldsThenResumes) {
  Walk w({{0, 0, 10}}, 2.f);
  w.seconds(1);
  const glm::vec3 at = w.walker->position();
  EXPECT_NEAR(at.z, 2.f, 0.01f);

  w.follower->setEnabled(false);
  w.seconds(1);
  EXPECT_EQ(w.walker->position(), at);
  w.follower->setEnabled(true);
  w.seconds(1);
  // Time spent disabled is not made up: the walker has moved for 2 s in all, so it is at 4 m and
  // not at 6.
  EXPECT_NEAR(w.walker->position().z, 4.f, 0.01f);

  w.walker->setActive(false);
  w.seconds(1);
  EXPECT_NEAR(w.walker->position().z, 4.f, 0.01f);
  w.walker->setActive(true);

  w.rt.time().timeScale = 0.f;
  w.seconds(1);
  EXPECT_NEAR(w.walker->position().z, 4.f, 0.01f);
  // Double time scale makes one second worth two: 2 m/s * 2 s adds 4 m to the 4 already walked.
  w.rt.time().timeScale = 2.f;
  w.seconds(1);
  EXPECT_NEAR(w.walker->position().z, 8.f, 0.01f);
}

TEST(WaypointFollower, LoopsBackToTheFirstPoint) {
  // A 2 m square at 4 m/s: half a second per side, two seconds a lap.
  Walk w({{2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 0, 0}}, 4.f, true);
  // The walker starts on the last point of the square. One lap takes 2 s and the other 0.25 s
  // covers 1 m towards the first point, so the index is 0 again.
  w.seconds(2.25);
  EXPECT_FALSE(w.follower->finished());
  EXPECT_EQ(w.follower->currentIndex(), 0u);
  expectVec(w.walker->position(), {1, 0, 0}, 0.02f);
  w.seconds(2);
  expectVec(w.walker->position(), {1, 0, 0}, 0.04f);

  // Coincident points in a loop do not hang the frame.
  Walk still({{0, 0, 0}, {0, 0, 0}}, 1.f, true);
  // Stepping between points at no distance uses up none of the frame's travel, so going round
  // until the travel is spent would never end.
  still.seconds(0.1);
  EXPECT_EQ(still.walker->position(), glm::vec3(0));
}

TEST(WaypointFollower, ObjectsWinOverPointsAndAreFollowedAsTheyMove) {
  Walk w({{-10, 0, 0}}, 4.f);
  lw::GameObject& target = w.scene->create("target");
  target.setPosition({0, 0, 4});
  // With objects listed, the point at -10 is ignored. The target's position is read as the walk
  // goes on, so moving it halfway bends the path.
  w.follower->waypoints = {nullptr, &target};  // a null entry is skipped
  w.seconds(0.5);
  expectVec(w.walker->position(), {0, 0, 2});
  target.setPosition({2, 0, 2});
  w.seconds(0.55);
  EXPECT_TRUE(w.follower->finished());
  EXPECT_EQ(w.walker->position(), glm::vec3(2, 0, 2));

  // Reset clears the index and the finished state but leaves the walker at (2, 0, 2). The target
  // is then 4 m off, which takes 1 s at 4 m/s.
  w.follower->reset();
  EXPECT_FALSE(w.follower->finished());
  EXPECT_EQ(w.follower->currentIndex(), 0u);
  target.setPosition({2, 0, 6});
  w.seconds(1.1);
  EXPECT_EQ(w.walker->position(), glm::vec3(2, 0, 6));
}

TEST(WaypointFollower, CopyFollowsTheCopiedWaypointsAndStartsFresh) {
  SceneFixture f;
  lw::GameObject* route = nullptr;
  lw::GameObject* copy = nullptr;
  f.start([&](lw::Scene& s) {
    route = &s.create("route");
    lw::GameObject& a = s.create("a", route);
    a.setLocalPosition({0, 0, 3});
    lw::GameObject& walker = s.create("walker", route);
    auto& follower = walker.add<lw::WaypointFollower>();
    follower.waypoints = {&a};
    follower.speed = 10.f;
    copy = &s.instantiate(*route);
    // The waypoint is inside the copied tree, so the copy must aim at its own "a". Shifted by 100
    // in x, that one is at (100, 0, 3); a walker still tied to the first "a" would end at (0, 0,
    // 3).
    copy->setPosition({100, 0, 0});
  });
  lw::WaypointFollower& original = *route->getInChildren<lw::WaypointFollower>();
  lw::WaypointFollower& copied = *copy->getInChildren<lw::WaypointFollower>();
  ASSERT_NE(&original, &copied);
  ASSERT_EQ(copied.waypoints.size(), 1u);
  EXPECT_EQ(copied.waypoints[0], copy->findDescendant("a"));
  f.seconds(1);
  EXPECT_EQ(original.gameObject().position(), glm::vec3(0, 0, 3));
  EXPECT_EQ(copied.gameObject().position(), glm::vec3(100, 0, 3));

  // Progress is not copied.
  ASSERT_TRUE(original.finished());
  lw::GameObject& late = f.scene->instantiate(*route);
  EXPECT_FALSE(late.getInChildren<lw::WaypointFollower>()->finished());
}

// ---- animator ----

TEST(Animator, PhaseAdvancesOnlyWhileWalkingAndRunning) {
  SceneFixture f;
  lw::Animator* anim = nullptr;
  f.start([&](lw::Scene& s) { anim = &s.create("walker").add<lw::Animator>(); });
  EXPECT_FALSE(anim->getBool("walk"));
  f.seconds(0.5);
  EXPECT_EQ(anim->phase(), 0.f);

  anim->setBool("walk", true);
  f.seconds(0.25);
  EXPECT_NEAR(anim->phase(), 0.25f, 1e-4f);
  anim->setBool("run", true);  // other parameters do not drive it
  anim->setBool("walk", false);
  f.seconds(0.5);
  EXPECT_NEAR(anim->phase(), 0.25f, 1e-4f);
  // A bool set to false stays in the table: "walk" and "run" make two entries.
  EXPECT_EQ(anim->bools().size(), 2u);
  EXPECT_TRUE(anim->bools().at("run"));

  anim->setBool("walk", true);
  anim->setEnabled(false);
  f.seconds(0.5);
  EXPECT_NEAR(anim->phase(), 0.25f, 1e-4f);
  anim->setEnabled(true);
  f.rt.time().timeScale = 0.f;
  f.seconds(0.5);
  EXPECT_NEAR(anim->phase(), 0.25f, 1e-4f);
  f.rt.time().timeScale = 2.f;
  f.seconds(0.25);
  // 0.25 s at double time adds 0.5 to 0.25. The next step reaches 1.25, which wraps to 0.25.
  EXPECT_NEAR(anim->phase(), 0.75f, 1e-4f);
  f.seconds(0.25);  // wraps past a whole cycle
  EXPECT_NEAR(anim->phase(), 0.25f, 1e-4f);
}

TEST(Animator, PhaseParamAndRateAreConfigurableAndCopiesStartFresh) {
  SceneFixture f;
  lw::Animator* anim = nullptr;
  f.start([&](lw::Scene& s) {
    anim = &s.create("horse").add<lw::Animator>();
    anim->phaseParam = "trot";
    anim->phaseRate = 2.f;
    anim->applyRootMotion = true;
  });
  // With phaseParam set to "trot", "walk" no longer moves the phase. At rate 2, 0.1 s of trotting
  // gives 0.2.
  anim->setBool("walk", true);
  f.seconds(0.1);
  EXPECT_EQ(anim->phase(), 0.f);
  anim->setBool("trot", true);
  f.seconds(0.1);
  EXPECT_NEAR(anim->phase(), 0.2f, 1e-4f);

  // The copy takes the settings and the current bools, yet its phase starts at 0 although the
  // first one stands at 0.2.
  lw::Animator& copy = f.scene->instantiate(anim->gameObject()).require<lw::Animator>();
  EXPECT_EQ(copy.phase(), 0.f);
  EXPECT_EQ(copy.phaseParam, "trot");
  EXPECT_TRUE(copy.applyRootMotion);
  EXPECT_TRUE(copy.getBool("trot"));
}

}  // namespace
