#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "test_support.hpp"

namespace {

using test::SceneFixture;

// Records what the engine calls, in order.
class Probe : public lw::Behaviour {
  LW_BEHAVIOUR(Probe)
 public:
  std::vector<std::string>* log = nullptr;
  int steps = 0;
  int updates = 0;
  int fixedUpdates = 0;
  int pings = 0;
  double waitSeconds = 1.0;

  void start() override { note("start"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void update() override { ++updates; }
  void fixedUpdate() override { ++fixedUpdates; }

  lw::Sequence Steps() {
    for (;;) {
      ++steps;
      co_await lw::wait(waitSeconds);
    }
  }
  lw::Sequence Child(int* marker) {
    *marker = 1;
    co_await lw::wait(0.5);
    *marker = 2;
  }
  lw::Sequence Parent(int* marker, int* after) {
    co_await Child(marker);
    *after = 1;
  }
  lw::Sequence SelfStop() {
    ++steps;
    stopAllSequences();
    ++steps;  // the running step still finishes
    co_await lw::wait(0.0);
    ++steps;
  }
  lw::Sequence Throws() {
    co_await lw::wait(0.0);
    throw lw::CheckedError("missing thing");
  }

 protected:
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
  f.frames(3);
  EXPECT_EQ(p->steps, 5);
}

TEST(Sequence, WaitResumesAfterItsSeconds) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->waitSeconds = 1.0;
  p->startSequence(p->Steps());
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
  f.frames(2);
  EXPECT_EQ(p->runningSequences(), 0u);
}

TEST(Sequence, StartingOnAnInactiveObjectDoesNothing) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->gameObject().setActive(false);
  EXPECT_EQ(p->startSequence(p->Steps()), 0u);
  EXPECT_EQ(p->steps, 0);
}

TEST(TimeScale, ZeroFreezesWaitsWhileUnscaledFramesGoOn) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  p->waitSeconds = 1.0;
  p->startSequence(p->Steps());
  f.seconds(0.5);
  f.rt.time().timeScale = 0.f;
  const double gameTime = f.rt.time().time;
  const int fixed = p->fixedUpdates;
  f.seconds(5);
  EXPECT_EQ(p->steps, 1);
  EXPECT_DOUBLE_EQ(f.rt.time().time, gameTime);
  EXPECT_NEAR(f.rt.time().unscaledTime, 5.5, 1e-6);
  EXPECT_EQ(p->fixedUpdates, fixed);  // no physics steps either
  EXPECT_GT(p->updates, 300);         // frames go on
  f.rt.time().timeScale = 1.f;
  f.seconds(0.5);
  EXPECT_EQ(p->steps, 2);
}

TEST(TimeScale, FixedStepIsTwoHundredthsOfScaledTime) {
  SceneFixture f;
  Probe* p = nullptr;
  f.start([&](lw::Scene& s) { p = &s.create("a").add<Probe>(); });
  f.seconds(1.0);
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
  p->invoke("PingN", 0.5f);  // wrong kind: logged, nothing else happens
  p->invoke("Ping", 2.f);
  p->gameObject().setActive(false);
  f.seconds(1.05);
  EXPECT_EQ(p->pings, 1);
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
  f.seconds(2);
  EXPECT_EQ(p->pings, 0);
  f.rt.time().timeScale = 1.f;
  f.seconds(0.6);
  EXPECT_EQ(p->pings, 1);
  p->invoke("Ping", 0.5f);
  p->invoke("Ping", 0.7f);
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
    root->setActive(false);
  });
  f.frames(1);
  EXPECT_TRUE(log.empty());
  root->setActive(true);
  f.frames(1);
  root->setActive(false);
  root->setActive(true);
  f.frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"child.enable", "child.start", "child.disable", "child.enable"}));
  // A child switched off itself stays off when the parent comes back.
  log.clear();
  child->setActive(false);
  root->setActive(false);
  root->setActive(true);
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
  EXPECT_EQ(f.scene->find("a/kid")->name(), "kid");
  f.frames(1);
  EXPECT_EQ(f.scene->find("a"), nullptr);
  EXPECT_EQ(f.scene->find("kid"), nullptr);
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
  EXPECT_EQ(f.scene->find("B/x")->tag(), "second");
  EXPECT_EQ(f.scene->find("B/inner/x")->tag(), "second");
  EXPECT_EQ(f.scene->find("A/nothing"), nullptr);
  EXPECT_THROW(f.scene->require("nothing"), lw::CheckedError);
  EXPECT_THROW(f.scene->find("A")->child(3), lw::CheckedError);
}

TEST(Objects, ReparentingKeepsTheWorldPose) {
  SceneFixture f;
  lw::GameObject *a = nullptr, *b = nullptr;
  f.start([&](lw::Scene& s) {
    a = &s.create("a");
    a->setLocalPosition({10, 0, 0});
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
  EXPECT_NEAR(b->lossyScale().x, 1, 1e-4);
  EXPECT_EQ(b->siblingIndex(), 0);
  EXPECT_THROW(a->setParent(b), lw::CheckedError);
}

TEST(Objects, CopyFromTemplateRemapsInnerReferences) {
  struct Holder : lw::Behaviour {
    LW_BEHAVIOUR(Holder)
   public:
    lw::GameObject* target = nullptr;
    void remap(const lw::ObjectRemap& m) override { target = m(target); }
  };
  SceneFixture f;
  lw::GameObject* tmpl = nullptr;
  f.start([&](lw::Scene& s) {
    tmpl = &s.create("tmpl");
    auto& inner = s.create("inner", tmpl);
    tmpl->add<Holder>().target = &inner;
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
  EXPECT_EQ(p->pings, 5);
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
  EXPECT_FALSE(f.rt.loadScene("C"));
  EXPECT_EQ(f.rt.scene()->name(), "T");  // not until the frame ends
  f.rt.queueInput([&] { ++clicks; });
  f.frames(1);
  EXPECT_EQ(f.rt.scene()->name(), "B");
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(f.rt.reloadScene());
  f.frames(1);
  EXPECT_EQ(f.rt.scene()->name(), "B");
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
    seen.push_back(f.rt.pendingLoad()->progress);
    f.frames(1);
    ASSERT_LT(seen.size(), 20u);
  }
  EXPECT_GT(seen.size(), 2u);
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
    s.find("siren")->setActive(false);
  });
  f.frames(1);
  a->play();
  b->play();
  b->playOneShot();
  EXPECT_TRUE(a->isPlaying());
  EXPECT_FALSE(b->isPlaying());
  EXPECT_EQ(b->timesPlayed(), 0);
  a->pause();
  EXPECT_TRUE(a->paused());
  a->gameObject().setActive(false);  // deactivating stops it
  EXPECT_FALSE(a->isPlaying());
  b->gameObject().setActive(true);   // plays on its first activation
  f.frames(1);
  EXPECT_TRUE(b->isPlaying());
  EXPECT_EQ(trace, (std::vector<std::string>{"0.000 scene T", "0.017 sound horn", "0.033 sound siren"}));
}

}  // namespace
