/*
 * Drives the tween system through hand-stepped frames and checks the easing curves, the values
 * written, the moment of completion, cancelling and target lifetime. Curve tests call the easing
 * function directly, while the others build a small scene, start tweens on its objects, advance
 * time and then read the objects or the variables their callbacks captured. Frame counts stand for
 * seconds at 60 frames each, so a half-second tween ends on frame 30. A tween advances during a
 * frame, never at the call that creates it, which is why assertions are placed just before and
 * just after an expected final frame.
 */
#include "engine/tween.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

using test::SceneFixture;

// ---- easing curves ----

struct EaseCase {
  lw::Ease ease;
  const char* name;
  // Expected curve values at t = 0.25, 0.5 and 0.75.
  float quarter, mid, threeQuarters;
};

// The bounce rows mirror each other, InBounce(t) = 1 - OutBounce(1 - t): 1 - 0.97265625 gives
// 0.02734375 at a quarter. Default is a quadratic ease in and out, so a quarter gives 2 * 0.25 *
// 0.25 = 0.125.
const EaseCase kEaseCases[] = {
    {lw::Ease::Default, "Default", 0.125f, 0.5f, 0.875f},
    {lw::Ease::Linear, "Linear", 0.25f, 0.5f, 0.75f},
    {lw::Ease::OutBounce, "OutBounce", 0.47265625f, 0.765625f, 0.97265625f},
    {lw::Ease::InBounce, "InBounce", 0.02734375f, 0.234375f, 0.52734375f},
    {lw::Ease::InBack, "InBack", -0.0641366f, -0.0876975f, 0.1825903f},
};

TEST(TweenEase, KnownValuesAndExactEndpoints) {
  for (const auto& c : kEaseCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(lw::ease(c.ease, 0.25f), c.quarter, 1e-5f);
    EXPECT_NEAR(lw::ease(c.ease, 0.5f), c.mid, 1e-5f);
    EXPECT_NEAR(lw::ease(c.ease, 0.75f), c.threeQuarters, 1e-5f);
    // The endpoints are compared exactly, unlike the points between, because a tween has to start
    // and land on its given values without drift.
    EXPECT_EQ(lw::ease(c.ease, 0.f), 0.f);
    EXPECT_EQ(lw::ease(c.ease, 1.f), 1.f);
    // Outside [0, 1] the curve is clamped.
    EXPECT_EQ(lw::ease(c.ease, -0.5f), 0.f);
    EXPECT_EQ(lw::ease(c.ease, 3.f), 1.f);
  }
}

TEST(TweenEase, BouncesStayInRangeAndInBackDipsBelowZero) {
  // Starts at the highest value allowed for InBack, so the first lower sample replaces it.
  float backMin = 1.f;
  for (int i = 0; i <= 1000; ++i) {
    const float t = i / 1000.f;
    for (lw::Ease e : {lw::Ease::OutBounce, lw::Ease::InBounce, lw::Ease::Default, lw::Ease::Linear}) {
      EXPECT_GE(lw::ease(e, t), 0.f) << t;
      EXPECT_LE(lw::ease(e, t), 1.f) << t;
    }
    const float b = lw::ease(lw::Ease::InBack, t);
    EXPECT_LE(b, 1.f) << t;
    backMin = std::min(backMin, b);
  }
  // The deepest point lies near t = 0.42, and steps of 0.001 come close enough to it for this
  // tolerance.
  EXPECT_NEAR(backMin, -0.1f, 0.002f);
  // The out-bounce touches 1 before the end (the first landing), then leaves it.
  EXPECT_NEAR(lw::ease(lw::Ease::OutBounce, 1.f / 2.75f), 1.f, 1e-5f);
  // Between landings the curve has dropped back, to about 0.766 here.
  EXPECT_LT(lw::ease(lw::Ease::OutBounce, 0.5f), 0.8f);
}

// ---- tweens in a running scene ----

struct Rect : lw::Behaviour {
  LW_BEHAVIOUR(Rect)
 public:
  // The anchoredY tween writes y here and must leave x alone.
  glm::vec2 anchoredPosition{0.f};
};

struct TweenScene : SceneFixture {
  lw::GameObject* box = nullptr;
  lw::GameObject* other = nullptr;
  lw::Tweens* tw = nullptr;

  TweenScene() {
    start([this](lw::Scene& s) {
      box = &s.create("box");
      other = &s.create("other");
    });
    tw = &scene->system<lw::Tweens>();
  }
};

// Compares axis by axis, so a failure names the component that is off.
void expectVec(glm::vec3 got, glm::vec3 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(TweenKinds, EachKindIsHalfwayAtMidpointAndExactAtEnd) {
  TweenScene f;
  // A moved, turned and scaled parent: move and rotate tweens work in world space.
  lw::GameObject& parent = f.scene->create("parent");
  parent.setLocalPosition({10, 0, 0});
  parent.setLocalEuler({0, 90, 0});
  parent.setLocalScale({2, 2, 2});
  // With no local offset the child starts at the parent's world position (10, 0, 0). Halfway to
  // (10, 4, 8) is therefore (10, 2, 4); reading the target as local coordinates would give another
  // point.
  lw::GameObject& child = f.scene->create("child", &parent);
  lw::GameObject& spinner = f.scene->create("spinner", &parent);
  Rect& rect = f.box->add<Rect>();
  rect.anchoredPosition = {5, 100};
  // Lies outside the 2 to 4 range of the tween, so a callback that never ran can't pass for a
  // result.
  float value = -1.f;

  f.box->setLocalScale({1, 1, 1});
  const glm::quat turned = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
  f.tw->scale(*f.box, {3, 5, 1}, 1.f).ease(lw::Ease::Linear);
  f.tw->move(child, {10, 4, 8}, 1.f).ease(lw::Ease::Linear);
  f.tw->rotateEuler(spinner, {0, 180, 0}, 1.f).ease(lw::Ease::Linear);
  f.tw->anchoredY(rect, 300.f, 1.f).ease(lw::Ease::Linear);
  f.tw->value(*f.other, 2.f, 4.f, 1.f, [&](float v) { value = v; }).ease(lw::Ease::Linear);

  f.frames(30);
  expectVec(f.box->localScale(), {2, 3, 1});
  expectVec(child.position(), {10, 2, 4});
  // From the parent's 90 degrees to 180: 135 degrees at the midpoint.
  const float yaw = glm::degrees(std::atan2(spinner.forward().x, spinner.forward().z));
  EXPECT_NEAR(yaw, 135.f, 0.05f);
  EXPECT_NEAR(rect.anchoredPosition.y, 200.f, 1e-3f);
  EXPECT_EQ(rect.anchoredPosition.x, 5.f);
  EXPECT_NEAR(value, 3.f, 1e-4f);

  f.frames(30);
  EXPECT_EQ(f.box->localScale(), glm::vec3(3, 5, 1));
  expectVec(child.position(), {10, 4, 8}, 1e-5f);
  // q and -q are the same rotation, so the absolute dot product is compared with 1. Two quarter
  // turns multiplied give the 180 degree target.
  EXPECT_NEAR(std::abs(glm::dot(spinner.rotation(), turned * turned)), 1.f, 1e-5f);
  EXPECT_EQ(rect.anchoredPosition.y, 300.f);
  EXPECT_EQ(value, 4.f);
  EXPECT_EQ(f.tw->count(), 0u);
}

TEST(TweenKinds, AnchoredYThroughAccessorsReadsStartWhenItStarts) {
  TweenScene f;
  float y = 0.f;
  f.tw->anchoredY(
          *f.box, [&] { return y; }, [&](float v) { y = v; }, 100.f, 0.5f)
      .ease(lw::Ease::Linear)
      .delay(0.5f);
  f.frames(10);
  y = 50.f;  // moved before the tween starts: it starts from here
  // Twenty frames use up the rest of the 30-frame delay, and 15 are half of the tween itself:
  // midway from 50 to 100 is 75.
  f.frames(20 + 15);
  EXPECT_NEAR(y, 75.f, 0.01f);
  f.frames(15);
  EXPECT_EQ(y, 100.f);
  // A missing getter is rejected at the call, since the start value could not be read later.
  EXPECT_THROW(f.tw->anchoredY(
                   *f.box, nullptr, [](float) {}, 1.f, 1.f),
               lw::CheckedError);
}

TEST(TweenKinds, LinearNeverPassesTheEndAndOtherEasesFollowTheirCurve) {
  for (const auto& c : kEaseCases) {
    SCOPED_TRACE(c.name);
    TweenScene f;
    std::vector<float> seen;
    f.tw->value(*f.box, 0.f, 10.f, 1.f, [&](float v) { seen.push_back(v); }).ease(c.ease);
    f.frames(15);
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back(), 10.f * c.quarter, 1e-3f);
    f.frames(50);
    // 65 frames have run but the callback fired 60 times: once per frame up to the end, then no
    // more.
    ASSERT_EQ(seen.size(), 60u);
    EXPECT_EQ(seen.back(), 10.f);
    if (c.ease == lw::Ease::Linear) {
      for (float v : seen) EXPECT_LE(v, 10.f);
    }
    // The dip below the start value must reach the callback, so the eased fraction may not be
    // clamped to 0..1.
    if (c.ease == lw::Ease::InBack) {
      EXPECT_LT(*std::min_element(seen.begin(), seen.end()), 0.f);
    }
  }
}

// ---- timing ----

TEST(TweenKinds, EndValueIsExactEvenWhereInterpolationRoundsOff) {
  // 0.02 + (0.1 - 0.02) * 1 is not 0.1 in floats.
  TweenScene f;
  float v = 0.f;
  f.tw->value(*f.box, 0.02f, 0.1f, 0.5f, [&](float x) { v = x; });
  f.box->setLocalScale({0.02f, 0.01f, 0.04f});
  f.tw->scale(*f.box, {0.1f, 0.05f, 0.17f}, 0.5f);
  f.frames(30);
  EXPECT_EQ(v, 0.1f);
  EXPECT_EQ(f.box->localScale(), glm::vec3(0.1f, 0.05f, 0.17f));
}

TEST(TweenTiming, CompletesOnceOnTheFrameItsDurationEnds) {
  TweenScene f;
  int done = 0;
  glm::vec3 scaleAtCompletion{0.f};
  f.tw->scale(*f.box, {2, 2, 2}, 0.5f).onComplete([&] {
    ++done;
    scaleAtCompletion = f.box->localScale();
  });
  // A tween counts as running from its creation, before its first step.
  EXPECT_TRUE(f.tw->isTweening(*f.box));
  f.frames(29);
  EXPECT_EQ(done, 0);
  f.frames(1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(scaleAtCompletion, glm::vec3(2, 2, 2));  // final value applied first
  f.frames(60);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(f.tw->isTweening(*f.box));
  EXPECT_EQ(f.tw->count(), 0u);
}

TEST(TweenTiming, CompletionFrameDoesNotSlipOnRounding) {
  struct Case {
    float dt, duration;
    int frames;
  };
  // 3 x 0.1f adds up to a hair under 0.3f.
  for (Case c : {Case{1.f / 60, 0.5f, 30}, Case{0.1f, 0.3f, 3}, Case{0.05f, 0.35f, 7}, Case{0.02f, 0.1f, 5}}) {
    SCOPED_TRACE(c.duration);
    TweenScene f;
    int done = 0;
    f.tw->scale(*f.box, {2, 2, 2}, c.duration).onComplete([&] { ++done; });
    // Stops one frame short of the end, for example after 2 frames of 0.1 s for a 0.3 s tween, so
    // that the next frame alone decides the result.
    for (int i = 1; i < c.frames; ++i) f.rt.frame(c.dt);
    EXPECT_EQ(done, 0);
    f.rt.frame(c.dt);
    EXPECT_EQ(done, 1);
  }
}

TEST(TweenTiming, ZeroDurationCompletesOnNextUpdateAndLongFramesDoNotOvershoot) {
  TweenScene f;
  int done = 0;
  f.tw->scale(*f.box, {4, 4, 4}, 0.f).onComplete([&] { ++done; });
  float v = 0.f;
  f.tw->value(*f.other, 0.f, 1.f, 0.5f, [&](float x) { v = x; }).ease(lw::Ease::Linear);
  // Even a zero duration waits for an update, so the callback never runs inside the call that sets
  // it up.
  EXPECT_EQ(done, 0);
  f.rt.frame(0.7f);  // one frame longer than the whole tween
  EXPECT_EQ(done, 1);
  EXPECT_EQ(f.box->localScale(), glm::vec3(4, 4, 4));
  EXPECT_EQ(v, 1.f);
}

TEST(TweenTiming, DelayPostponesStartAndCompletion) {
  TweenScene f;
  int done = 0;
  f.tw->scale(*f.box, {3, 3, 3}, 0.5f).ease(lw::Ease::Linear).delay(0.25f).onComplete([&] { ++done; });
  f.frames(15);
  expectVec(f.box->localScale(), {1, 1, 1});
  // A tween still waiting out its delay already counts as tweening.
  EXPECT_TRUE(f.tw->isTweening(*f.box));
  f.frames(15);
  // 15 frames of delay and 15 of the 30 tween frames have passed, so the scale is midway from 1 to
  // 3.
  expectVec(f.box->localScale(), {2, 2, 2}, 1e-3f);
  f.frames(14);
  EXPECT_EQ(done, 0);
  f.frames(1);
  EXPECT_EQ(done, 1);
}

TEST(TweenTiming, FollowsScaledTime) {
  TweenScene f;
  int done = 0;
  f.tw->scale(*f.box, {3, 3, 3}, 1.f).ease(lw::Ease::Linear).onComplete([&] { ++done; });
  f.frames(30);
  // Half of the tween is done here. The 120 frames at zero scale add nothing, and at double speed
  // each frame covers 1/30 s, so the remaining 0.5 s takes 15 frames.
  f.rt.time().timeScale = 0.f;
  f.frames(120);
  expectVec(f.box->localScale(), {2, 2, 2}, 1e-3f);  // frozen
  EXPECT_EQ(done, 0);
  f.rt.time().timeScale = 2.f;
  f.frames(14);
  EXPECT_EQ(done, 0);
  f.frames(1);  // the remaining half second in 15 frames
  EXPECT_EQ(done, 1);
  f.rt.time().timeScale = 1.f;
}

// ---- cancelling and callbacks ----

TEST(TweenCancel, CancelStopsWithoutCompleting) {
  TweenScene f;
  int done = 0;
  auto a = f.tw->scale(*f.box, {2, 2, 2}, 0.5f).onComplete([&] { ++done; });
  auto b = f.tw->move(*f.box, {1, 0, 0}, 0.5f).onComplete([&] { ++done; });
  auto c = f.tw->move(*f.other, {1, 0, 0}, 0.5f).onComplete([&] { ++done; });
  f.frames(10);
  const glm::vec3 held = f.box->localScale();
  EXPECT_TRUE(f.tw->cancel(a));
  // The id names the tween just cancelled, so a second cancel finds nothing and returns false.
  EXPECT_FALSE(f.tw->cancel(a.id()));
  EXPECT_FALSE(a.active());
  EXPECT_TRUE(b.active());
  EXPECT_EQ(f.tw->count(), 2u);
  // The scale tween is already gone, which leaves the move as the one tween on this object.
  EXPECT_EQ(f.tw->cancelAll(*f.box), 1u);
  EXPECT_FALSE(f.tw->isTweening(*f.box));
  EXPECT_TRUE(f.tw->isTweening(*f.other));
  f.frames(60);
  // Cancelling leaves the target at its partial value, neither reset nor moved to the end.
  EXPECT_EQ(f.box->localScale(), held);
  EXPECT_EQ(done, 1);  // only the other object's tween
  EXPECT_FALSE(c.active());
  EXPECT_FALSE(f.tw->cancel(0));
  // A handle to an ended tween is harmless.
  a.ease(lw::Ease::Linear).delay(1.f).onComplete([&] { ++done; });
  f.frames(5);
  EXPECT_EQ(done, 1);
}

TEST(TweenCallbacks, CompletionMayChainAndCancel) {
  TweenScene f;
  std::vector<std::string> log;
  // Declared ahead of the callbacks, which capture them by reference and read them on frame 30,
  // when both have been assigned.
  lw::TweenHandle first, later;
  first = f.tw->scale(*f.box, {2, 2, 2}, 0.5f).onComplete([&] {
    log.push_back("first");
    EXPECT_FALSE(f.tw->cancel(first));  // itself: already over
    EXPECT_TRUE(f.tw->cancel(later));   // later in the list, same update
    f.tw->scale(*f.box, {1, 1, 1}, 0.5f).onComplete([&] { log.push_back("second"); });
    EXPECT_TRUE(f.tw->isTweening(*f.box));
  });
  later = f.tw->move(*f.other, {5, 0, 0}, 0.5f).onComplete([&] { log.push_back("cancelled"); });
  f.frames(30);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  // The cancel took effect within the same update, before this tween could take its final step to
  // 5.
  EXPECT_LT(f.other->position().x, 5.f);
  // The chained tween takes its first step on the next frame, so it lasts its
  // whole half second.
  f.frames(29);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  f.frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(f.box->localScale(), glm::vec3(1, 1, 1));
}

TEST(TweenCallbacks, StepThatCancelsItselfOrThrowsEndsOnlyThatTween) {
  TweenScene f;
  int done = 0, steps = 0;
  lw::TweenHandle self;
  self = f.tw->value(*f.box, 0.f, 1.f, 0.5f,
                     [&](float) {
                       // Cancelling from inside its own step ends the tween there: no fourth step
                       // and no completion.
                       if (++steps == 3) f.tw->cancel(self);
                     })
             .onComplete([&] { ++done; });
  lw::TweenHandle last;
  last = f.tw->value(*f.box, 0.f, 1.f, 0.5f,
                     [&](float v) {
                       // The exact comparison works because the last step delivers the end value
                       // itself. A cancel at that point still suppresses the completion.
                       if (v == 1.f) f.tw->cancel(last);  // on its final step
                     })
             .onComplete([&] { ++done; });
  // The exception ends this tween without completing it and must not stop the tweens after it in
  // the same update.
  f.tw->value(*f.box, 0.f, 1.f, 0.5f, [](float) { throw std::runtime_error("boom"); }).onComplete([&] { ++done; });
  f.tw->scale(*f.other, {2, 2, 2}, 0.5f).onComplete([&] { ++done; });
  f.frames(60);
  EXPECT_EQ(steps, 3);
  // The one completion comes from the scale tween on the other object.
  EXPECT_EQ(done, 1);
  EXPECT_EQ(f.other->localScale(), glm::vec3(2, 2, 2));
  EXPECT_EQ(f.tw->count(), 0u);
}

// Tweens on one object don't replace each other. Both write the scale in creation order, so the
// second one's value stands until it ends at frame 30, after which the first carries on alone to
// 5.
TEST(TweenCallbacks, SameKindOnSameObjectBothRunAndTheLaterWrites) {
  TweenScene f;
  int done = 0;
  f.tw->scale(*f.box, {5, 5, 5}, 1.f).onComplete([&] { ++done; });
  f.tw->scale(*f.box, {2, 2, 2}, 0.5f).onComplete([&] { ++done; });
  f.frames(30);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(f.box->localScale(), glm::vec3(2, 2, 2));
  f.frames(30);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(f.box->localScale(), glm::vec3(5, 5, 5));
}

// ---- target lifetime ----

TEST(TweenLifetime, DestroyedTargetDropsItsTweensSilently) {
  TweenScene f;
  // Parented to the box, so destroying the box must also drop the tween that targets the child.
  lw::GameObject& child = f.scene->create("child", f.box);
  int done = 0;
  float last = 0.f;
  f.tw->scale(child, {2, 2, 2}, 0.5f).onComplete([&] { ++done; });
  f.tw->value(*f.box, 0.f, 1.f, 0.5f, [&](float v) { last = v; }).onComplete([&] { ++done; });
  f.tw->scale(*f.other, {2, 2, 2}, 0.5f).onComplete([&] { ++done; });
  f.frames(10);
  f.box->destroy();  // takes the child with it, at the end of the frame
  f.frames(1);
  // Read after the frame in which the destruction takes effect, because the tween may still step
  // once during that frame.
  const float atDestroy = last;
  f.frames(60);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(last, atDestroy);
  EXPECT_EQ(f.tw->count(), 0u);
}

TEST(TweenLifetime, InactiveTargetKeepsTweening) {
  TweenScene f;
  int done = 0;
  // Deactivating the target doesn't pause its tweens: this one still completes on frame 30.
  f.box->setActive(false);
  f.tw->scale(*f.box, {2, 2, 2}, 0.5f).onComplete([&] { ++done; });
  f.frames(30);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(f.box->localScale(), glm::vec3(2, 2, 2));
}

}  // namespace
