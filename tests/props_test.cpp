/*
 * Runs small scene props frame by frame and checks what they leave on the objects: texts, turns,
 * positions, pictures, drag and visibility. A test builds its objects inside the start() callback,
 * advances a counted number of frames and then compares. A frame lasts 1/60 s, so waits turn into
 * exact frame counts: 0.05 s is 3 frames, 4 s is 240. The log echo, the statics and the pointer
 * are shared by the whole process, so they must be put back between tests, which PropsTest does
 * for its suites and the plain TEST cases do themselves where they touch them. Table-driven tests
 * create a new SceneFixture per case so that no scene state carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "props/auto_type_text.hpp"
#include "props/brake.hpp"
#include "props/car_list.hpp"
#include "props/gif_file.hpp"
#include "props/lookatcamera.hpp"
#include "props/object_hided_p.hpp"
#include "props/rot_object.hpp"
#include "props/rotate.hpp"
#include "props/rotate_around.hpp"
#include "props/rotate_around1.hpp"
#include "props/rotate_around2.hpp"
#include "props/text_increment.hpp"
#include "test_support.hpp"

namespace {

// Captures the log and resets the shared state the props read.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    // The callback holds this object's address, so a capture must stay where it was built. The
    // echo is a single global slot: a second capture takes it over, and the destructor of either
    // one empties it.
    lw::Log::global().setEcho([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() { lw::Log::global().setEcho({}); }
  bool has(const std::string& part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // Counts matching lines, not occurrences: a line that contains the part twice adds one. Tests
  // use it to prove that a message is logged once and not on every frame.
  int count(const std::string& part) const {
    int n = 0;
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
};

// Two released frames in a row leave both the previous and the current frame with the pointer up,
// so a test that ended while dragging hands no press or release on to the next one.
void resetPointer() {
  lw::PointerInput::shared().beginFrame(false, 0.f);
  lw::PointerInput::shared().beginFrame(false, 0.f);
}

// SceneFixture is a base class, so tests reach start(), frames(), rt and scene without a prefix.
// Resetting in SetUp as well as TearDown covers state left by plain TEST cases, and TearDown still
// runs when an ASSERT ends the body early.
struct PropsTest : ::testing::Test, test::SceneFixture {
  LogCapture log;
  void SetUp() override {
    resetStatics();
    resetPointer();
  }
  void TearDown() override {
    resetStatics();
    resetPointer();
  }
};

// Heading about world up, in degrees (forward +Z is 0, +X is 90).
float yawDegrees(const lw::GameObject& o) {
  const glm::vec3 f = o.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// The tolerance applies to each axis separately. A failure is reported at these lines and not at
// the caller, which is why looped callers add a SCOPED_TRACE.
void expectNear(glm::vec3 got, glm::vec3 want, float eps = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// ---- textIncrement ----

struct Counter {
  lw::GameObject* label = nullptr;
  lw::GameObject* next = nullptr;
  lw::UiText* text = nullptr;
  textIncrement* inc = nullptr;
};

// The next element starts hidden so that its appearance can be observed. nextElem may be set after
// add() because the whole build runs inside the start() callback, before the first frame.
Counter buildCounter(lw::Scene& s, const std::string& start) {
  Counter c;
  c.next = &s.create("Next");
  c.next->setActive(false);
  c.label = &s.create("Score");
  c.text = &c.label->add<lw::UiText>();
  c.text->text = start;
  c.inc = &c.label->add<textIncrement>();
  c.inc->nextElem = c.next;
  return c;
}

using PropsTextIncrement = PropsTest;

// The count goes up by 50 per wait, and the step that reaches or passes the target shows the
// target itself: 120 gives 50, 100, then 120 in place of 150. Targets up to 50, negative ones
// included, finish on the first step. The final text is the parsed number, so "+20" becomes "20".
// GoogleTest forbids mixing TEST and TEST_F in one suite, hence the separate suite name.
TEST(PropsTextIncrementSteps, CountsInFiftiesThenShowsTheNumberAndNextElement) {
  struct Case {
    std::string start;
    std::vector<std::string> shown;  // after each wait of 0.05 s (3 frames)
  } cases[] = {
      {"0", {"0"}},
      {"50", {"50"}},
      {"51", {"50", "51"}},
      {"120", {"50", "100", "120"}},
      {"175", {"50", "100", "150", "175"}},
      {"-5", {"-5"}},
      {"+20", {"20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    test::SceneFixture f;
    Counter k;
    f.start([&](lw::Scene& s) { k = buildCounter(s, c.start); });
    f.frames(2);
    EXPECT_EQ(k.text->text, c.start) << "changed before the first wait ended";
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      // Two of the three frames of the first wait have already run above, so the first step needs
      // one more and later steps need three.
      f.frames(i == 0 ? 1 : 3);
      EXPECT_EQ(k.text->text, c.shown[i]) << "step " << i;
      // The next element must stay hidden through the intermediate numbers and appear in the same
      // step as the final one.
      EXPECT_EQ(k.next->activeSelf(), i + 1 == c.shown.size()) << "step " << i;
    }
    f.frames(30);
    EXPECT_EQ(k.text->text, c.shown.back());
  }
}

TEST_F(PropsTextIncrement, ReEnablingContinuesFromTheLastNumber) {
  Counter k;
  start([&](lw::Scene& s) { k = buildCounter(s, "120"); });
  frames(9);
  ASSERT_EQ(k.text->text, "120");
  // Nine frames are three steps: 50, 100, 150. The text stops at 120 but the counter keeps the
  // overshoot, which is why the second run below starts at 200.
  EXPECT_EQ(k.inc->updateVal, 150);

  k.next->setActive(false);
  k.label->setActive(false);
  // The target is read from the text again when the label is shown, so the new text must be in
  // place before setActive(true).
  k.text->text = "300";
  k.label->setActive(true);
  for (const char* want : {"200", "250", "300"}) {
    frames(3);
    EXPECT_EQ(k.text->text, want);
  }
  EXPECT_TRUE(k.next->activeSelf());
}

TEST_F(PropsTextIncrement, HidingMidCountStopsIt) {
  Counter k;
  start([&](lw::Scene& s) { k = buildCounter(s, "175"); });
  frames(3);
  ASSERT_EQ(k.text->text, "50");
  k.label->setActive(false);
  frames(30);
  EXPECT_EQ(k.text->text, "50");
  EXPECT_FALSE(k.next->activeSelf());
}

TEST_F(PropsTextIncrement, HoldsWhileTimeIsPaused) {
  Counter k;
  start([&](lw::Scene& s) { k = buildCounter(s, "120"); });
  // The waits use scaled time: at scale 0 even 120 frames add nothing, and after the pause the
  // first step still takes its full three frames.
  rt.time().timeScale = 0.f;
  frames(120);
  EXPECT_EQ(k.text->text, "120");
  EXPECT_FALSE(k.next->activeSelf());
  rt.time().timeScale = 1.f;
  frames(3);
  EXPECT_EQ(k.text->text, "50");
}

TEST(PropsTextIncrementParse, BadTextsAreLoggedAndNeverShowTheNextElement) {
  // Parsing is strict: the whole text must be one optional sign followed by digits, so spaces, a
  // second sign, a lone sign, a decimal point or trailing letters are refused. 2147483648 is one
  // above the largest 32-bit value and must be refused too, not wrapped.
  for (const std::string bad : {"abc", "12x", "99999999999", "", " 12", "12 ", "+-3", "-", "1.5", "2147483648"}) {
    SCOPED_TRACE("\"" + bad + "\"");
    LogCapture log;
    test::SceneFixture f;
    Counter k;
    EXPECT_NO_THROW({
      f.start([&](lw::Scene& s) { k = buildCounter(s, bad); });
      f.frames(60);
    });
    EXPECT_EQ(k.text->text, bad);
    EXPECT_FALSE(k.next->activeSelf());
    EXPECT_TRUE(log.has("not a number"));
    EXPECT_FALSE(log.has("error in"));
  }
}

TEST(PropsTextIncrementParse, AcceptsTheWhole32BitRange) {
  EXPECT_EQ(textIncrement::parse("2147483647"), 2147483647);
  // The lowest value is written as a subtraction because the literal 2147483648 does not fit a
  // 32-bit int before the minus is applied.
  EXPECT_EQ(textIncrement::parse("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(textIncrement::parse("007"), 7);
  EXPECT_EQ(textIncrement::parse("-2147483649"), std::nullopt);
}

// ---- AutoTypeText ----

struct Typer {
  lw::GameObject* obj = nullptr;
  lw::UiText* text = nullptr;
  AutoTypeText* typer = nullptr;
};

Typer buildTyper(lw::Scene& s, const std::string& word) {
  Typer t;
  t.obj = &s.create("Caption");
  t.text = &t.obj->add<lw::UiText>();
  t.text->text = word;
  t.typer = &t.obj->add<AutoTypeText>();
  return t;
}

using PropsAutoType = PropsTest;

// The first letter appears on frame 1 without a wait. With the default pause each further letter
// takes 12 frames, or 0.2 s, so "Hi" is due on frame 13 and "Hi!" on frame 25.
TEST_F(PropsAutoType, TypesOneLetterPerPause) {
  Typer t;
  start([&](lw::Scene& s) { t = buildTyper(s, "Hi!"); });
  frames(1);
  EXPECT_EQ(t.text->text, "H");
  frames(11);
  EXPECT_EQ(t.text->text, "H");
  frames(1);
  EXPECT_EQ(t.text->text, "Hi");
  frames(12);
  EXPECT_EQ(t.text->text, "Hi!");
  frames(120);
  EXPECT_EQ(t.text->text, "Hi!");
}

TEST_F(PropsAutoType, NeverCutsAMultibyteCharacter) {
  Typer t;
  start([&](lw::Scene& s) {
    // The characters are 2, 3, 4 and 1 bytes long, so typing byte by byte would show broken UTF-8
    // in between. The final x can follow \x80 directly because it is not a hex digit; a letter
    // from a to f would be read as part of the escape.
    t = buildTyper(s, "\xC3\x9C\xE2\x82\xAC\xF0\x9F\x98\x80x");  // Ü € 😀 x
    t.typer->letterPause = 0.05f;
  });
  const std::vector<std::string> want = {"\xC3\x9C", "\xC3\x9C\xE2\x82\xAC", "\xC3\x9C\xE2\x82\xAC\xF0\x9F\x98\x80",
                                         "\xC3\x9C\xE2\x82\xAC\xF0\x9F\x98\x80x"};
  for (std::size_t i = 0; i < want.size(); ++i) {
    frames(i == 0 ? 1 : 3);
    EXPECT_EQ(t.text->text, want[i]) << "letter " << i;
  }
}

TEST_F(PropsAutoType, EmptyTextTypesNothing) {
  Typer t;
  start([&](lw::Scene& s) { t = buildTyper(s, ""); });
  frames(60);
  EXPECT_EQ(t.text->text, "");
  // The typing sequence must have ended, not merely be waiting with nothing to show.
  EXPECT_EQ(t.typer->runningSequences(), 0u);
  EXPECT_FALSE(log.has("error in"));
}

TEST_F(PropsAutoType, HidingClearsTheTextAndShowingAgainLeavesItEmpty) {
  Typer t;
  start([&](lw::Scene& s) { t = buildTyper(s, "Drive"); });
  frames(13);
  ASSERT_EQ(t.text->text, "Dr");
  t.obj->setActive(false);
  // No frame runs between hiding and this check, so the text has to be cleared within
  // setActive(false) itself.
  EXPECT_EQ(t.text->text, "");
  t.obj->setActive(true);
  frames(120);
  EXPECT_EQ(t.text->text, "");
}

TEST_F(PropsAutoType, StartsTypingWhenFirstShown) {
  Typer t;
  start([&](lw::Scene& s) {
    t = buildTyper(s, "ok");
    // Hidden before it ever ran, the caption keeps its full word until it is shown; the clearing
    // on hide applies to one that has already been active.
    t.obj->setActive(false);
  });
  frames(30);
  EXPECT_EQ(t.text->text, "ok");
  t.obj->setActive(true);
  frames(1);
  EXPECT_EQ(t.text->text, "o");
  frames(12);
  EXPECT_EQ(t.text->text, "ok");
}

TEST(PropsAutoTypeSound, ClicksPerLetterOnlyWhileTheLetterSoundIsOn) {
  test::TempDir dir;
  struct Case {
    const char* name;
    // The stored value works in reverse: 0 means the letter sound is on, 1 means off, and a
    // missing key counts as on.
    std::optional<int> music;  // "Music" in the store
    std::string sound;
    bool ownSource;  // the object already has a SoundSource
    int plays;
  } cases[] = {
      {"unset", std::nullopt, "click", false, 3},
      {"on", 0, "click", false, 3},
      {"off", 1, "click", false, 0},
      {"existing source", 0, "click", true, 3},
      {"no clip", 0, "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SceneFixture f;
    // Each case has its own database file, so a value stored by one case cannot turn up in another
    // and "unset" really has no key. The store is installed before SetInt so that the write goes
    // into it.
    f.rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / (std::string(c.name) + ".db")));
    if (c.music) ProgressStore::SetInt(keys::Music, *c.music);
    Typer t;
    f.start([&](lw::Scene& s) {
      t = buildTyper(s, "abc");
      t.typer->sound = c.sound;
      if (c.ownSource) t.obj->add<lw::SoundSource>().clip = "other";
    });
    f.frames(60);
    ASSERT_EQ(t.text->text, "abc");
    auto* source = t.obj->get<lw::SoundSource>();
    // Without a clip the prop adds no SoundSource at all, so the case ends here before the pointer
    // is used.
    if (c.sound.empty()) {
      EXPECT_EQ(source, nullptr);
      continue;
    }
    ASSERT_NE(source, nullptr);
    // With the sound off the source still exists but has played zero times; "abc" with the sound
    // on gives one play per letter, so 3.
    EXPECT_EQ(source->timesPlayed(), c.plays);
    if (c.plays > 0) {
      // In the "existing source" case this proves that the clip "other" was replaced on the source
      // the object already had.
      EXPECT_EQ(source->clip, c.sound);
    }
  }
}

// ---- rotObject ----

struct PropsRotObject : PropsTest {
  lw::GameObject* obj = nullptr;
  rotObject* rot = nullptr;
  void build() {
    start([&](lw::Scene& s) {
      obj = &s.create("Car");
      rot = &obj->add<rotObject>();
    });
  }
  // The pointer state is fed in before the frame runs, because the prop reads it during that
  // frame.
  void frameWith(bool held, float x) {
    lw::PointerInput::shared().beginFrame(held, x);
    rt.frame(test::kFrame);
  }
};

TEST_F(PropsRotObject, UntouchedItSpinsATenthOfADegreePerFrame) {
  build();
  EXPECT_EQ(rot->f_difX, 1.f);
  frameWith(false, 0.f);
  EXPECT_NEAR(yawDegrees(*obj), 0.1f, 1e-4f);
  for (int i = 0; i < 9; ++i) frameWith(false, 0.f);
  EXPECT_NEAR(yawDegrees(*obj), 1.f, 1e-3f);
  EXPECT_FLOAT_EQ(rot->f_difX, 0.1f);
}

// The first held frame is compared with 1, later ones with the negated X of the frame before, so
// holding a steady X keeps turning the object. For "right" that is 2 + 6 = 8 degrees, and five
// idle frames at 0.1 bring it to 8.5. For "left" it is -(3 + 4) = -7, then -7.5.
TEST(PropsRotObjectDrag, DragsTurnByThePointerMoveAndSetTheIdleDirection) {
  struct Case {
    const char* name;
    std::vector<float> held;  // mouse X of each held frame after the press
    float dragYaw;
    float idlePerFrame;
  } cases[] = {
      // |1 - 3| = 2, then |-3 - 3| = 6.
      {"right", {3.f, 3.f}, 8.f, 0.1f},
      // |1 + 2| = 3, then |2 + 2| = 4.
      {"left", {-2.f, -2.f}, -7.f, -0.1f},
      // A last difference of exactly 1 stops the idle spin.
      {"difference one", {2.f}, 1.f, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetPointer();
    test::SceneFixture f;
    lw::GameObject* o = nullptr;
    f.start([&](lw::Scene& s) { o = &s.create("Car"); o->add<rotObject>(); });
    auto frameWith = [&](bool held, float x) {
      lw::PointerInput::shared().beginFrame(held, x);
      f.rt.frame(test::kFrame);
    };
    frameWith(true, 0.f);  // the press itself does not turn
    EXPECT_NEAR(yawDegrees(*o), 0.f, 1e-4f);
    EXPECT_EQ(o->get<rotObject>()->f_difX, 0.f);
    for (float x : c.held) frameWith(true, x);
    EXPECT_NEAR(yawDegrees(*o), c.dragYaw, 1e-3f);
    for (int i = 0; i < 5; ++i) frameWith(false, 0.f);
    EXPECT_NEAR(yawDegrees(*o), c.dragYaw + 5 * c.idlePerFrame, 1e-3f);
  }
  resetPointer();
}

// ---- rotate, rotateAround2, lookatcamera ----

TEST(PropsRotate, TurnsAboutItsOwnZByScaledTime) {
  struct Case {
    float timeScale;
    int frames;
    glm::vec3 right;  // where its X axis points
  } cases[] = {
      {1.f, 30, {0, 1, 0}},
      {1.f, 60, {-1, 0, 0}},
      {0.5f, 60, {0, 1, 0}},
      {0.f, 60, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timeScale << " x " << c.frames);
    test::SceneFixture f;
    lw::GameObject* o = nullptr;
    f.start([&](lw::Scene& s) {
      o = &s.create("Wheel");
      o->setLocalEuler({0.f, 90.f, 0.f});  // own axes differ from the world's
      o->add<rotate>();
    });
    f.rt.time().timeScale = c.timeScale;
    f.frames(c.frames);
    const glm::quat base = glm::quat(glm::radians(glm::vec3(0.f, 90.f, 0.f)));
    // Undoing the starting rotation expresses the X axis in the object's original frame, where the
    // expected values are written. The forward axis is the spin axis, so it must not move.
    expectNear(glm::inverse(base) * o->right(), c.right);
    expectNear(o->forward(), base * glm::vec3(0, 0, 1));
  }
}

// The angle is added per frame and ignores the time scale: 2 degrees over 10 frames is 20, even at
// scale 0.
TEST(PropsRotateAround2, TurnsByFixedAnglesEveryFrameWhateverTheTimeScale) {
  for (float scale : {1.f, 0.25f, 0.f}) {
    SCOPED_TRACE(scale);
    test::SceneFixture f;
    lw::GameObject* o = nullptr;
    f.start([&](lw::Scene& s) {
      o = &s.create("Sign");
      o->add<rotateAround2>().y = 2.f;
    });
    f.rt.time().timeScale = scale;
    f.frames(10);
    EXPECT_NEAR(yawDegrees(*o), 20.f, 1e-3f);
  }
}

TEST_F(PropsTest, LookAtCameraFollowsTheCamera) {
  lw::GameObject* o = nullptr;
  lw::GameObject* cam = nullptr;
  start([&](lw::Scene& s) {
    cam = &s.create("Camera");
    cam->setPosition({5.f, 0.f, 5.f});
    o = &s.create("Board");
    o->setPosition({0.f, 0.f, 0.f});
    o->add<lookatcamera>().cameraobject = cam;
  });
  frames(1);
  expectNear(o->forward(), glm::normalize(glm::vec3(1, 0, 1)));
  cam->setPosition({-3.f, 4.f, 0.f});
  frames(1);
  // The camera is 5 units away at (-3, 4, 0), so the unit direction is (-0.6, 0.8, 0). The board
  // tilts upwards too and does not merely turn about the vertical.
  expectNear(o->forward(), glm::vec3(-0.6f, 0.8f, 0.f));
}

// ---- rotateAround, rotateAround1 ----

class CourseCars : public lw::Behaviour, public CarList {
  LW_BEHAVIOUR(CourseCars)
 public:
  std::vector<lw::GameObject*> cars;
  const std::vector<lw::GameObject*>& carObjects() const override { return cars; }
};

TEST_F(PropsTest, RotateAroundCirclesThePivotAboutWorldUp) {
  lw::GameObject* o = nullptr;
  lw::GameObject* pivot = nullptr;
  start([&](lw::Scene& s) {
    pivot = &s.create("Pivot");
    pivot->setPosition({10.f, 0.f, 0.f});
    pivot->setLocalEuler({90.f, 0.f, 0.f});  // its own axes do not matter
    o = &s.create("Cam");
    o->setPosition({12.f, 1.f, 0.f});
    auto& r = o->add<rotateAround>();
    r.pivotObj = pivot;
    r.rotationSpeed = 90.f;
  });
  frames(60);
  // 60 frames at 90 degrees per second make a quarter turn: the offset (2, 1, 0) becomes (0, 1,
  // -2). The height stays at 1, which it would not if the tilted pivot's own up axis were used.
  expectNear(o->position(), {10.f, 1.f, -2.f});
  // It follows the pivot where it is now.
  pivot->setPosition({0.f, 0.f, 0.f});
  frames(60);
  // The offset is now measured from the moved pivot: (10, 1, -2) turns into (-2, 1, -10). The
  // radius has grown from 2 to about 10, and rounding errors grow with it, so the tolerance is
  // wider.
  expectNear(o->position(), {-2.f, 1.f, -10.f}, 1e-2f);
}

TEST_F(PropsTest, RotateAround1CirclesTheSelectedCar) {
  lw::GameObject* o = nullptr;
  // Index 1 selects the car at x = 10. Circling car 0 at x = -50 would end far from the expected
  // point, so the check tells the two apart.
  statics().VehicleSelectionNDp_index = 1;
  start([&](lw::Scene& s) {
    auto& manager = s.create("Manager").add<CourseCars>();
    for (float x : {-50.f, 10.f}) {
      lw::GameObject& car = s.create("Car");
      car.setPosition({x, 0.f, 0.f});
      manager.cars.push_back(&car);
    }
    o = &s.create("Cam");
    o->setPosition({12.f, 0.f, 0.f});
    auto& r = o->add<rotateAround1>();
    r.manager = &manager;
    r.rotationSpeed = 90.f;
  });
  frames(60);
  expectNear(o->position(), {10.f, 0.f, -2.f});
}

TEST(PropsRotateAround1Errors, AMissingCarIsLoggedAtStartAndNothingMoves) {
  struct Case {
    const char* name;
    int index;
    bool withManager;
  } cases[] = {{"past the end", 2, true}, {"negative", -1, true}, {"no manager", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetStatics();
    statics().VehicleSelectionNDp_index = c.index;
    // The capture is created before the fixture, so it is listening when the scene starts and is
    // destroyed after it.
    LogCapture log;
    test::SceneFixture f;
    lw::GameObject* o = nullptr;
    f.start([&](lw::Scene& s) {
      auto& manager = s.create("Manager").add<CourseCars>();
      for (float x : {-50.f, 10.f}) {
        lw::GameObject& car = s.create("Car");
        car.setPosition({x, 0.f, 0.f});
        manager.cars.push_back(&car);
      }
      o = &s.create("Cam");
      o->setPosition({12.f, 0.f, 0.f});
      auto& r = o->add<rotateAround1>();
      r.manager = c.withManager ? &manager : nullptr;
      r.rotationSpeed = 90.f;
    });
    f.frames(60);
    expectNear(o->position(), {12.f, 0.f, 0.f});
    // One line after 60 frames shows that the missing car is reported once, not on every frame.
    EXPECT_EQ(log.count("rotateAround1"), 1);
  }
  resetStatics();
}

// ---- gifFile ----

TEST_F(PropsTest, GifShowsNinePicturesPerSecondOfGameTime) {
  lw::UiImage* image = nullptr;
  start([&](lw::Scene& s) {
    lw::GameObject& o = s.create("Gif");
    image = &o.add<lw::UiImage>();
    auto& g = o.add<gifFile>();
    g.animatedImages = {"a", "b", "c"};
    g.animatedImageObj = image;
  });
  // Frame n is at n/60 s; a picture lasts 1/9 s.
  struct Step {
    int frame;
    const char* picture;
  } steps[] = {{1, "a"}, {6, "a"}, {7, "b"}, {13, "b"}, {14, "c"}, {19, "c"}, {21, "a"}};
  // The picture index is the whole part of n * 9 / 60, modulo 3: frame 6 gives 0.9, so a; frame 7
  // gives 1.05, so b; frame 21 gives 3.15 and wraps to a. Frame 20 falls exactly on a change,
  // where rounding would decide, and is left out.
  int at = 0;
  for (const Step& st : steps) {
    frames(st.frame - at);
    at = st.frame;
    EXPECT_EQ(image->picture, st.picture) << "frame " << st.frame;
  }
  rt.time().timeScale = 0.f;
  frames(30);
  EXPECT_EQ(image->picture, "a");
}

TEST_F(PropsTest, GifWithNoPicturesLogsOnceAndLeavesTheImage) {
  lw::UiImage* image = nullptr;
  start([&](lw::Scene& s) {
    lw::GameObject& o = s.create("Gif");
    image = &o.add<lw::UiImage>();
    image->picture = "still";
    o.add<gifFile>().animatedImageObj = image;
  });
  frames(3);
  EXPECT_EQ(log.count("gifFile"), 1);
  EXPECT_EQ(image->picture, "still");
}

// ---- brake ----

struct PropsBrake : PropsTest {
  brake* b = nullptr;
  std::vector<lw::GameObject*> cars;
  // With bodies false only the last car lacks a Rigidbody, so the cars before it are valid. The
  // drag starts at 0, which differs from both values the brake sets.
  void build(int count, bool bodies = true) {
    start([&](lw::Scene& s) {
      for (int i = 0; i < count; ++i) {
        lw::GameObject& car = s.create("Car" + std::to_string(i));
        if (bodies || i < count - 1) car.add<lw::Rigidbody>().drag = 0.f;
        cars.push_back(&car);
      }
      b = &s.create("Brake").add<brake>();
      b->Car = cars;
    });
  }
  // Cars without a body are skipped, so the result can be shorter than the car list.
  std::vector<float> drags() const {
    std::vector<float> out;
    for (auto* c : cars)
      if (auto* rb = c->get<lw::Rigidbody>()) out.push_back(rb->drag);
    return out;
  }
};

TEST_F(PropsBrake, ButtonsSetAndRestoreTheDragOfAllFourCars) {
  build(4);
  lw::UiButton& down = scene->create("Down").add<lw::UiButton>();
  down.bindings = {{b, "BrakeStart", {}}};
  lw::UiButton& up = scene->create("Up").add<lw::UiButton>();
  up.bindings = {{b, "BrakeEnd", {}}};
  frames(1);
  ASSERT_TRUE(down.click());
  EXPECT_EQ(drags(), std::vector<float>(4, 2.5f));
  ASSERT_TRUE(up.click());
  // BrakeEnd sets a fixed 0.5; it does not bring back the 0 the cars started with.
  EXPECT_EQ(drags(), std::vector<float>(4, 0.5f));
}

TEST_F(PropsBrake, TooFewCarsIsACheckedError) {
  build(3);
  // Called directly, the error reaches the caller. Three cars have indices 0 to 2, so the failing
  // access is index 3, the number looked for in the log below.
  EXPECT_THROW(b->call("BrakeStart"), lw::CheckedError);
  // Through a button the engine logs it and goes on.
  lw::UiButton& down = scene->create("Down").add<lw::UiButton>();
  down.bindings = {{b, "BrakeEnd", {}}};
  frames(1);
  down.click();
  EXPECT_TRUE(log.has("Car index 3"));
  frames(1);
}

TEST_F(PropsBrake, ACarWithoutABodyIsACheckedError) {
  build(4, false);
  EXPECT_THROW(b->call("BrakeEnd"), lw::CheckedError);
  // The brake has its own copy of the list, so this leaves the fixture's cars unchanged. A null
  // entry must fail in the same checked way as a car without a body.
  b->Car[3] = nullptr;
  EXPECT_THROW(b->call("BrakeEnd"), lw::CheckedError);
}

// ---- ObjectHided_p ----

struct PropsHide : PropsTest {
  lw::GameObject* obj = nullptr;
  void build() {
    start([&](lw::Scene& s) {
      obj = &s.create("Hint");
      obj->add<ObjectHided_p>();
    });
  }
};

TEST_F(PropsHide, HidesFourSecondsAfterShowing) {
  build();
  frames(239);
  EXPECT_TRUE(obj->activeSelf());
  frames(1);
  EXPECT_FALSE(obj->activeSelf());
  // Shown again: another four seconds.
  obj->setActive(true);
  frames(239);
  EXPECT_TRUE(obj->activeSelf());
  frames(1);
  EXPECT_FALSE(obj->activeSelf());
}

TEST_F(PropsHide, PauseHoldsIt) {
  build();
  rt.time().timeScale = 0.f;
  frames(600);
  EXPECT_TRUE(obj->activeSelf());
  rt.time().timeScale = 1.f;
  frames(240);
  EXPECT_FALSE(obj->activeSelf());
}

TEST_F(PropsHide, HidingEarlierCancelsTheOldCountdown) {
  build();
  frames(120);
  obj->setActive(false);
  obj->setActive(true);
  // Both setActive calls happen at frame 120, so the new countdown ends 240 frames later. If the
  // old one had survived, the object would vanish after 120 of these frames.
  frames(239);  // the first countdown would have ended at 240
  EXPECT_TRUE(obj->activeSelf());
  frames(1);
  EXPECT_FALSE(obj->activeSelf());
}

TEST_F(PropsHide, DisablingTheComponentCancelsIt) {
  build();
  frames(60);
  // Switching off the component alone is enough to stop the countdown, even though the object
  // itself stays active.
  obj->get<ObjectHided_p>()->setEnabled(false);
  frames(600);
  EXPECT_TRUE(obj->activeSelf());
}

// ---- template copies ----

TEST_F(PropsTest, CopiesOfATemplatePointIntoTheCopy) {
  lw::GameObject* copy = nullptr;
  lw::GameObject* tmpl = nullptr;
  start([&](lw::Scene& s) {
    tmpl = &s.create("Template");
    // The props' targets all lie inside the template's tree, so instantiate() has to redirect each
    // pointer to the matching object or component of the copy.
    tmpl->setActive(false);
    lw::GameObject& next = s.create("Next", tmpl);
    lw::GameObject& pivot = s.create("Pivot", tmpl);
    auto& manager = tmpl->add<CourseCars>();
    tmpl->add<lw::UiText>().text = "5";
    tmpl->add<textIncrement>().nextElem = &next;
    tmpl->add<rotateAround>().pivotObj = &pivot;
    tmpl->add<lookatcamera>().cameraobject = &pivot;
    tmpl->add<rotateAround1>().manager = &manager;
    auto& image = tmpl->add<lw::UiImage>();
    tmpl->add<gifFile>().animatedImageObj = &image;
    lw::GameObject& car = s.create("Car", tmpl);
    car.add<lw::Rigidbody>();
    // The same car fills all four entries, so the check below shows that every element of a list
    // is redirected, repeated ones included.
    tmpl->add<brake>().Car = {&car, &car, &car, &car};
    copy = &s.instantiate(*tmpl);
  });
  lw::GameObject* next = copy->findDescendant("Next");
  lw::GameObject* pivot = copy->findDescendant("Pivot");
  lw::GameObject* car = copy->findDescendant("Car");
  ASSERT_TRUE(next && pivot && car);
  EXPECT_EQ(copy->get<textIncrement>()->nextElem, next);
  EXPECT_EQ(copy->get<rotateAround>()->pivotObj, pivot);
  EXPECT_EQ(copy->get<lookatcamera>()->cameraobject, pivot);
  // manager is a CarList pointer, while get() returns a CourseCars pointer. The cast yields the
  // address of the CarList base part, so both sides are compared as the same type.
  EXPECT_EQ(copy->get<rotateAround1>()->manager, static_cast<CarList*>(copy->get<CourseCars>()));
  EXPECT_EQ(copy->get<gifFile>()->animatedImageObj, copy->get<lw::UiImage>());
  EXPECT_EQ(copy->get<brake>()->Car, std::vector<lw::GameObject*>(4, car));
  EXPECT_NE(copy->get<textIncrement>()->nextElem, tmpl->get<textIncrement>()->nextElem);
}

}  // namespace
