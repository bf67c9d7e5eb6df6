/*
 * Exercises the engine's UI on small scenes built in code: layout, canvas scaling, hit-testing,
 * pointer handling, buttons, sliders and text fields. Scene builders hand raw pointers to
 * components out of the start callback, and the tests then drive those components directly or
 * through the scene's UiPointer with pixel positions. Bindings lead from the widgets to a
 * Recorder, whose list of strings shows which operations ran, in which order and with which
 * argument. Table-driven tests that change state build a fresh scene for each case, so no log,
 * focus or held button carries over; the slider steps instead share one slider on purpose.
 */
#include "engine/ui.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

using test::SceneFixture;

// Records the operations the UI calls on it.
class Recorder : public lw::Behaviour {
  LW_BEHAVIOUR(Recorder)
 public:
  std::vector<std::string> calls;
  // Set by the scene builder before any change can occur: ReadSlider and ReadField dereference
  // these pointers without a null check.
  const lw::UiSlider* slider = nullptr;
  const lw::UiInputField* field = nullptr;

 protected:
  // Binds each operation name to a lambda that appends one line to calls. The argument is part of
  // the line, so Add with 2 gives "Add 2". ReadSlider and ReadField look at the widget at the
  // moment they are called, which shows whether a handler already sees the new value.
  void declareActions(lw::ActionTable& t) override {
    t.add("Ping", [this] { calls.push_back("Ping"); });
    t.addInt("Add", [this](int n) { calls.push_back("Add " + std::to_string(n)); });
    t.addText("Load", [this](const std::string& s) { calls.push_back("Load " + s); });
    // Throws on purpose and records nothing, so a test can check that the bindings after it still
    // run.
    t.add("Fail", [] { throw lw::CheckedError("deliberate"); });
    t.add("ReadSlider", [this] { calls.push_back("slider " + std::to_string(slider->value)); });
    t.add("ReadField", [this] { calls.push_back("field " + field->text); });
  }
};

// With the default anchor and pivot, pos is the offset of the element's centre from its parent's
// centre, y upwards. On a 1920x1080 canvas, pos {-300, 0} and size {200, 100} give 560..760 x
// 490..590.
lw::UiRect& place(lw::GameObject& o, glm::vec2 pos, glm::vec2 size, glm::vec2 anchor = glm::vec2(0.5f),
                  glm::vec2 pivot = glm::vec2(0.5f)) {
  auto& r = o.add<lw::UiRect>();
  r.anchoredPosition = pos;
  r.size = size;
  r.anchor = anchor;
  r.pivot = pivot;
  return r;
}

lw::GameObject& makeCanvas(lw::Scene& s) {
  auto& c = s.create("Canvas");
  c.add<lw::UiCanvas>();
  return c;
}

// Elements created later under the same parent lie on top, so the order of calls decides which of
// two overlapping buttons gets the pointer.
lw::UiButton& makeButton(lw::Scene& s, lw::GameObject& parent, const char* name, glm::vec2 pos, glm::vec2 size) {
  auto& o = s.create(name, &parent);
  place(o, pos, size);
  o.add<lw::UiImage>();
  return o.add<lw::UiButton>();
}

// The tolerance is absolute, in pixels or canvas units, and leaves room for scales such as 2/3
// that a float cannot hold exactly.
void expectBounds(const lw::UiBounds& b, glm::vec2 min, glm::vec2 max) {
  EXPECT_NEAR(b.min.x, min.x, 1e-3f);
  EXPECT_NEAR(b.min.y, min.y, 1e-3f);
  EXPECT_NEAR(b.max.x, max.x, 1e-3f);
  EXPECT_NEAR(b.max.y, max.y, 1e-3f);
}

// Turns a miss into "(none)", so hits and misses can share one table and a failed check prints
// names instead of addresses.
std::string nameOf(const lw::GameObject* o) { return o ? o->name() : "(none)"; }

// ---- Layout ----

// Canvas (1920x1080) > outer (stretch) > panel (800x400, centred) > child.
TEST(UiLayout, RectsFollowAnchorPivotAndScalesUpTheChain) {
  // Each row gives the scales of the chain, the child's own layout values and the bounds expected
  // in canvas units.
  struct Case {
    const char* what;
    float outerScale;
    glm::vec2 panelScale;
    glm::vec2 anchor, pivot, pos, size;
    glm::vec2 childScale;
    bool stretch;
    glm::vec2 min, max;
  };
  const glm::vec2 c(0.5f), one(1.f);
  // Unscaled, the panel covers 560..1360 x 340..740. For "bottom-left" the anchor is the corner
  // 560,340, and the offset 10,20 puts the child's pivot at 570,360. With a panel scale of 0.5 the
  // panel shrinks about its centre to 760..1160 x 440..640; offset 100,40 counts as 50,20 and size
  // 100x50 as 50x25, giving 810,460 to 860,485.
  const Case cases[] = {
      {"centred", 1, one, c, c, {0, 0}, {100, 50}, one, false, {910, 515}, {1010, 565}},
      {"bottom-left", 1, one, {0, 0}, {0, 0}, {10, 20}, {100, 50}, one, false, {570, 360}, {670, 410}},
      {"top-right", 1, one, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, one, false, {1250, 680}, {1350, 730}},
      {"top-left", 1, one, {0, 1}, {0, 1}, {10, -10}, {100, 50}, one, false, {570, 680}, {670, 730}},
      {"stretch ignores pos and size", 1, one, c, c, {50, 50}, {10, 10}, one, true, {560, 340}, {1360, 740}},
      {"stretch scaled about its pivot", 1, one, c, {0, 0}, {0, 0}, {0, 0}, glm::vec2(0.5f), true, {560, 340},
       {960, 540}},
      {"own scale about the pivot", 1, one, c, c, {0, 0}, {100, 100}, {2, 0.5f}, false, {860, 515}, {1060, 565}},
      {"parent scale scales offsets too", 1, glm::vec2(0.5f), {0, 0}, {0, 0}, {100, 40}, {100, 50}, one, false,
       {810, 460}, {860, 485}},
      {"grandparent scale", 0.5f, one, {0, 0}, {0, 0}, {100, 40}, {100, 50}, one, false, {810, 460}, {860, 485}},
      {"scales multiply", 0.5f, glm::vec2(2.f), {0, 0}, {0, 0}, {100, 40}, {100, 50}, one, false, {660, 380},
       {760, 430}},
      {"zero-width parent", 1, {0, 1}, c, c, {30, 0}, {100, 50}, one, false, {960, 515}, {960, 565}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SceneFixture f;
    lw::UiRect* child = nullptr;
    f.start([&](lw::Scene& s) {
      auto& canvas = makeCanvas(s);
      auto& outer = s.create("outer", &canvas);
      // The stretched outer element fills the canvas, so it adds nothing to the chain but its
      // scale.
      outer.add<lw::UiRect>().stretch = true;
      outer.setLocalScale({k.outerScale, k.outerScale, 1});
      auto& panel = s.create("panel", &outer);
      place(panel, {0, 0}, {800, 400});
      panel.setLocalScale({k.panelScale, 1});
      auto& o = s.create("child", &panel);
      child = &place(o, k.pos, k.size, k.anchor, k.pivot);
      child->stretch = k.stretch;
      o.setLocalScale({k.childScale, 1});
      // UI layout does not use positions.
      o.setLocalPosition({500, -300, 7});
      panel.setLocalPosition({-200, 100, 0});
    });
    // canvasRect is in canvas units, before the canvas scale that screenRect applies.
    expectBounds(child->canvasRect(), k.min, k.max);
  }
}

TEST(UiCanvas, ScalesSoTheReferenceRectFits) {
  // The scale is the smaller of w/1920 and h/1080, and the size in units is the window divided by
  // it. For 1440x1080 that is min(0.75, 1) = 0.75, so the canvas is 1920x1440 units and a 200x100
  // element takes 150x75 pixels. Corner anchors must follow the enlarged canvas, not the reference
  // rect.
  struct Case {
    float w, h;
    float scale;
    glm::vec2 units;
    glm::vec2 cornerMin, cornerMax;  // 200x100 at the bottom-right, in pixels
    glm::vec2 topLeftMin, topLeftMax;  // 200x100 at the top-left, in pixels
  };
  const float third = 1.f / 3.f;
  const Case cases[] = {
      {1920, 1080, 1.f, {1920, 1080}, {1720, 0}, {1920, 100}, {0, 980}, {200, 1080}},
      {1280, 720, 2.f / 3.f, {1920, 1080}, {1146 + 2 * third, 0}, {1280, 66 + 2 * third}, {0, 653 + third},
       {133 + third, 720}},
      // 4:3 and 21:9: the longer axis gets the extra room.
      {1440, 1080, 0.75f, {1920, 1440}, {1290, 0}, {1440, 75}, {0, 1005}, {150, 1080}},
      {2560, 1080, 1.f, {2560, 1080}, {2360, 0}, {2560, 100}, {0, 980}, {200, 1080}},
      {2880, 1620, 1.5f, {1920, 1080}, {2580, 0}, {2880, 150}, {0, 1470}, {300, 1620}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h);
    SceneFixture f;
    lw::UiCanvas* canvas = nullptr;
    lw::UiRect *corner = nullptr, *topLeft = nullptr;
    f.start([&](lw::Scene& s) {
      auto& c = makeCanvas(s);
      canvas = c.get<lw::UiCanvas>();
      corner = &place(s.create("corner", &c), {0, 0}, {200, 100}, {1, 0}, {1, 0});
      topLeft = &place(s.create("topLeft", &c), {0, 0}, {200, 100}, {0, 1}, {0, 1});
    });
    // The window size changes after the scene has started, so the rects read below must reflect
    // the new size and not the one used at start.
    lw::setUiScreenSize(*f.scene, k.w, k.h);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), k.scale);
    EXPECT_NEAR(canvas->size().x, k.units.x, 1e-3f);
    EXPECT_NEAR(canvas->size().y, k.units.y, 1e-3f);
    expectBounds(corner->screenRect(), k.cornerMin, k.cornerMax);
    expectBounds(topLeft->screenRect(), k.topLeftMin, k.topLeftMax);
  }
}

// A size with a zero or negative axis is refused as a whole and the last good size stays. Taking
// 0x0 would give a scale of zero and collapse every rect on the canvas.
TEST(UiCanvas, IgnoresAMinimisedWindow) {
  SceneFixture f;
  lw::UiCanvas* canvas = nullptr;
  f.start([&](lw::Scene& s) { canvas = &makeCanvas(s).require<lw::UiCanvas>(); });
  canvas->setScreenSize(1280, 720);
  canvas->setScreenSize(0, 0);
  // One bad axis is enough to refuse the call, even though the width is valid.
  canvas->setScreenSize(1280, -5);
  EXPECT_EQ(canvas->screenSize(), glm::vec2(1280, 720));
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.f / 3.f);
}

// ---- Hit-testing ----

TEST(UiHitTest, FindsTheTopmostRaycastTarget) {
  // Children and later siblings lie above parents and earlier siblings. The numbers beside the
  // elements are pixels, which equal canvas units here because the scale is 1.
  SceneFixture f;
  f.start([&](lw::Scene& s) {
    auto& canvas = makeCanvas(s);
    auto& panel = s.create("panel", &canvas);
    place(panel, {0, 0}, {1000, 600});  // 460,240 .. 1460,840
    panel.add<lw::UiImage>();
    makeButton(s, panel, "a", {-100, 0}, {400, 200});                // 660..1060 x 440..640
    auto& b = makeButton(s, panel, "b", {100, 0}, {400, 200});       // 860..1260
    auto& badge = s.create("badge", &b.gameObject());
    place(badge, {150, 50}, {60, 60});  // 1180..1240 x 560..620
    badge.add<lw::UiImage>();
    // Neither text nor a non-target image takes the pointer.
    auto& label = s.create("label", &panel);
    place(label, {0, 0}, {1000, 600});
    // The label and the ghost image are created last and cover the whole panel, so either one
    // would win at every point inside it if it counted as a target.
    label.add<lw::UiText>().text = "over everything";
    auto& ghost = s.create("ghost", &panel);
    place(ghost, {0, 0}, {1000, 600});
    ghost.add<lw::UiImage>().raycastTarget = false;
  });
  struct Case {
    glm::vec2 pixel;
    const char* expected;
  };
  const Case cases[] = {
      {{960, 540}, "b"},       // a and b overlap: the later one
      {{700, 540}, "a"},
      {{1210, 590}, "badge"},  // a child above its parent
      {{500, 300}, "panel"},
      {{100, 100}, "(none)"},
      {{1460, 540}, "(none)"},  // the max edge is outside
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.pixel.x << "," << k.pixel.y);
    EXPECT_EQ(nameOf(lw::uiHitTest(*f.scene, k.pixel)), k.expected);
  }
}

TEST(UiHitTest, WorksInPixelsOfAScaledCanvas) {
  SceneFixture f;
  f.start([&](lw::Scene& s) { makeButton(s, makeCanvas(s), "button", {0, 0}, {300, 150}); });
  // At a scale of 2/3 the 300x150 button spans 540..740 x 310..410. The point 739,409 is just
  // inside; 745 and 415 are outside, but would hit if the unscaled size were used.
  lw::setUiScreenSize(*f.scene, 1280, 720);
  // The button is 200x100 pixels about the window's centre.
  EXPECT_EQ(nameOf(lw::uiHitTest(*f.scene, {640, 360})), "button");
  EXPECT_EQ(nameOf(lw::uiHitTest(*f.scene, {739, 409})), "button");
  EXPECT_EQ(nameOf(lw::uiHitTest(*f.scene, {745, 360})), "(none)");
  EXPECT_EQ(nameOf(lw::uiHitTest(*f.scene, {640, 415})), "(none)");
}

TEST(UiHitTest, HiddenDisabledAndZeroSizedElementsAreMissed) {
  SceneFixture f;
  lw::GameObject *panel = nullptr, *loose = nullptr;
  lw::UiButton* button = nullptr;
  f.start([&](lw::Scene& s) {
    auto& canvas = makeCanvas(s);
    panel = &s.create("panel", &canvas);
    place(*panel, {0, 0}, {800, 400});
    panel->add<lw::UiImage>();
    button = &makeButton(s, *panel, "button", {0, 0}, {200, 100});
    // A UI element under no canvas is not on screen.
    loose = &s.create("loose");
    // Covers the full screen, so it would be found in the checks below that expect nullptr if
    // elements without a canvas took part.
    place(*loose, {0, 0}, {1920, 1080});
    loose->add<lw::UiImage>();
  });
  const glm::vec2 centre(960, 540);
  EXPECT_EQ(nameOf(lw::uiHitTest(*f.scene, centre)), "button");

  // An inactive panel takes its button with it. The canvas has no image of its own, so nothing is
  // left to hit.
  panel->setActive(false);
  EXPECT_EQ(lw::uiHitTest(*f.scene, centre), nullptr);
  panel->setActive(true);

  // A zero x scale on the parent makes the child's width zero as well, and an empty rect takes no
  // pointer.
  panel->setLocalScale({0, 1, 0});
  EXPECT_EQ(lw::uiHitTest(*f.scene, centre), nullptr);
  EXPECT_TRUE(button->gameObject().require<lw::UiRect>().screenRect().empty());
  // Each state is put back before the next one is tried, so every miss has a single cause.
  panel->setLocalScale({1, 1, 1});

  // With its button and image disabled the element passes the pointer on.
  button->setEnabled(false);
  // Both components are switched off because the test is about an element with nothing left to
  // take the pointer; the panel behind it is then found.
  button->gameObject().require<lw::UiImage>().setEnabled(false);
  EXPECT_EQ(nameOf(lw::uiHitTest(*f.scene, centre)), "panel");

  f.scene->require("Canvas").require<lw::UiCanvas>().setEnabled(false);
  EXPECT_EQ(lw::uiHitTest(*f.scene, centre), nullptr);
}

// ---- Pointer ----

struct ButtonScene {
  // Owns the scene. The pointers below refer to components inside it and are valid only while
  // those objects exist.
  SceneFixture f;
  Recorder* rec = nullptr;
  lw::UiButton *a = nullptr, *b = nullptr;

  // The two buttons record different lines, "Ping" for a and "Add 2" for b, so the log tells which
  // one was clicked. The icon is a raycast target with no button of its own, so a press on it has
  // to find the button on its parent.
  ButtonScene() {
    f.start([&](lw::Scene& s) {
      rec = &s.create("Manager").add<Recorder>();
      auto& canvas = makeCanvas(s);
      a = &makeButton(s, canvas, "a", {-300, 0}, {200, 100});  // 560..760 x 490..590
      a->bindings.push_back({rec, "Ping", {}});
      b = &makeButton(s, canvas, "b", {300, 0}, {200, 100});  // 1160..1360
      b->bindings.push_back({rec, "Add", 2});
      auto& icon = s.create("icon", &a->gameObject());
      place(icon, {0, 0}, {50, 50});
      icon.add<lw::UiImage>();
    });
  }
  lw::UiPointer& pointer() { return f.scene->system<lw::UiPointer>(); }
};

// The icon covers 635..685 x 515..565, so kOnA at x 700 lies on the button but beside the icon.
// kOff hits nothing.
constexpr glm::vec2 kOnA{700, 540}, kOnIcon{660, 540}, kOnB{1300, 540}, kOff{100, 100};

TEST(UiPointer, ClicksOnlyWhenPressAndReleaseAreOnTheSameButton) {
  // The button under the press is the only candidate for a click. What the pointer crosses in
  // between does not matter, only where it is released.
  struct Case {
    const char* what;
    std::vector<glm::vec2> path;  // down, moves..., up
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"press and release on a", {kOnA, kOnA}, {"Ping"}},
      {"press outside, release inside", {kOff, kOnA}, {}},
      {"press inside, release outside", {kOnA, kOff}, {}},
      {"drag off and back", {kOnA, kOff, kOnB, kOnA}, {"Ping"}},
      {"press a, release on b", {kOnA, kOnB}, {}},
      {"an icon passes to its button", {kOnIcon, kOnIcon}, {"Ping"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ButtonScene t;
    lw::UiPointer& p = t.pointer();
    p.pointerDown(k.path.front());
    // The first and last points are the press and the release, so only those between them are
    // moves. Writing the test as i + 1 < size gives no moves for a path of two points; a path of
    // four moves to points 1 and 2.
    for (std::size_t i = 1; i + 1 < k.path.size(); ++i) p.pointerMove(k.path[i]);
    p.pointerUp(k.path.back());
    EXPECT_EQ(t.rec->calls, k.calls);
  }
}

// The press bindings run on pointer down. The release bindings run on pointer up wherever the
// pointer is, and the click bindings follow them only if it is still on the button. A held control
// can thus rely on getting its release.
TEST(UiPointer, AHeldButtonHearsThePressAndEveryRelease) {
  struct Case {
    const char* what;
    std::vector<glm::vec2> path;  // down, moves..., up
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"press and release on a", {kOnA, kOnA}, {"Add 1", "Add 2", "Ping"}},
      {"released off it", {kOnA, kOff}, {"Add 1", "Add 2"}},
      {"dragged off and back", {kOnA, kOff, kOnA}, {"Add 1", "Add 2", "Ping"}},
      {"pressed off it", {kOff, kOnA}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ButtonScene t;
    t.a->pressBindings.push_back({t.rec, "Add", 1});
    t.a->releaseBindings.push_back({t.rec, "Add", 2});
    lw::UiPointer& p = t.pointer();
    p.pointerDown(k.path.front());
    for (std::size_t i = 1; i + 1 < k.path.size(); ++i) p.pointerMove(k.path[i]);
    p.pointerUp(k.path.back());
    EXPECT_EQ(t.rec->calls, k.calls);
  }
  // A second press without a release first lets go of the first button.
  ButtonScene t;
  // Button b also records "Add 2", but only when clicked, and b is never released here. The single
  // entry expected below is therefore a's release.
  t.a->releaseBindings.push_back({t.rec, "Add", 2});
  t.pointer().pointerDown(kOnA);
  t.pointer().pointerDown(kOnB);
  // There is no "Ping" either: letting go of a button this way is a release, not a click.
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"Add 2"}));
}

// pressed() is true only while the button is held and the pointer is over it. Leaving the button
// clears it without ending the hold, so coming back sets it again.
TEST(UiPointer, PressedFollowsThePointerWhileHeld) {
  ButtonScene t;
  lw::UiPointer& p = t.pointer();
  // pointerDown returns the element that was hit, here the icon, while the button that reacts is
  // the icon's parent.
  EXPECT_EQ(nameOf(p.pointerDown(kOnIcon)), "icon");
  EXPECT_TRUE(t.a->pressed());
  p.pointerMove(kOff);
  EXPECT_FALSE(t.a->pressed());
  p.pointerMove(kOnA);
  EXPECT_TRUE(t.a->pressed());
  EXPECT_FALSE(t.b->pressed());
  p.pointerUp(kOnA);
  EXPECT_FALSE(t.a->pressed());
  EXPECT_EQ(p.pressedButton(), nullptr);
}

TEST(UiPointer, ADestroyedButtonIsForgotten) {
  ButtonScene t;
  t.pointer().pointerDown(kOnA);
  t.a->gameObject().destroy();
  // A frame runs after the destroy before the pointer is asked again. From here on t.a refers to a
  // destroyed component and is not used.
  t.f.frames(1);
  EXPECT_EQ(t.pointer().pressedButton(), nullptr);
  // The release finds no element, since the icon went with its parent, and runs no binding.
  EXPECT_EQ(t.pointer().pointerUp(kOnA), nullptr);
  EXPECT_TRUE(t.rec->calls.empty());
}

TEST(UiPointer, ABlockingOverlayStopsClicksBelowIt) {
  ButtonScene t;
  auto& loading = t.f.scene->create("loading", t.f.scene->find("Canvas"));
  // Stretched over the canvas and created last, so it lies above both buttons. It has an image but
  // no button, so it absorbs the press.
  loading.add<lw::UiRect>().stretch = true;
  auto& img = loading.add<lw::UiImage>();
  img.colour = {0, 0, 0, 0.8f};
  lw::UiPointer& p = t.pointer();
  // Presses and releases at one point and returns the element under the release, which may be an
  // element that has no button.
  auto click = [&](glm::vec2 at) {
    p.pointerDown(at);
    return p.pointerUp(at);
  };

  EXPECT_EQ(nameOf(click(kOnA)), "loading");
  EXPECT_TRUE(t.rec->calls.empty());

  // The overlay is still shown but no longer takes the pointer, so the click reaches a. Hiding it
  // with raycastTarget back on opens the way to b as well.
  img.raycastTarget = false;
  EXPECT_EQ(nameOf(click(kOnA)), "a");
  img.raycastTarget = true;
  loading.setActive(false);
  click(kOnB);
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"Ping", "Add 2"}));
}

// ---- Buttons ----

TEST(UiButton, RunsItsBindingsInOrderAndSurvivesAFailingOne) {
  ButtonScene t;
  // Replaces the Ping binding from the fixture. Fail throws, Nope is not declared and one target
  // is null; these three are skipped while the rest run in order. The last entry passes the int 3
  // to an operation that takes text, which arrives as "3".
  t.a->bindings = {{t.rec, "Add", 7}, {t.rec, "Fail", {}}, {t.rec, "Load", std::string("Garage")},
                   {t.rec, "Nope", {}}, {nullptr, "Ping", {}}, {t.rec, "Load", 3}};
  // The result says that the button accepted the click, not that each binding succeeded.
  EXPECT_TRUE(t.a->click());
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"Add 7", "Load Garage", "Load 3"}));
}

TEST(UiButton, DoesNothingUnlessClickable) {
  struct Case {
    const char* what;
    // Brings one condition of a working button to failure. The lambdas capture nothing, so they
    // convert to a plain function pointer.
    void (*spoil)(lw::UiButton&);
  };
  const Case cases[] = {
      {"not interactable", [](lw::UiButton& b) { b.interactable = false; }},
      {"inactive", [](lw::UiButton& b) { b.gameObject().setActive(false); }},
      {"parent inactive", [](lw::UiButton& b) { b.gameObject().parent()->setActive(false); }},
      {"disabled", [](lw::UiButton& b) { b.setEnabled(false); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ButtonScene t;
    k.spoil(*t.a);
    EXPECT_FALSE(t.a->clickable());
    // The direct call and the pointer route are both tried, because either could miss the
    // condition on its own.
    EXPECT_FALSE(t.a->click());
    t.pointer().pointerDown(kOnA);
    t.pointer().pointerUp(kOnA);
    EXPECT_TRUE(t.rec->calls.empty());
  }
}

TEST(UiButton, FindsTheFirstButtonBoundToAnOperation) {
  SceneFixture f;
  lw::UiButton *hidden = nullptr, *shop = nullptr, *garage = nullptr;
  // The search goes by scene order and bindings, not by position, so the buttons may share one
  // place.
  f.start([&](lw::Scene& s) {
    auto& rec = s.create("Manager").add<Recorder>();
    auto& canvas = makeCanvas(s);
    hidden = &makeButton(s, canvas, "hidden", {0, 0}, {100, 100});
    hidden->bindings.push_back({&rec, "Add", 1});
    hidden->gameObject().setActive(false);
    shop = &makeButton(s, canvas, "shop", {0, 0}, {100, 100});
    shop->bindings = {{&rec, "Add", 1}, {&rec, "Add", 3}, {&rec, "Load", std::string("5")}};
    garage = &makeButton(s, canvas, "garage", {0, 0}, {100, 100});
    garage->bindings.push_back({&rec, "Load", std::string("Garage")});
  });
  struct Case {
    std::string action;
    // An empty optional accepts any argument. An ActionArg{} asks for a binding that has no
    // argument, and every binding here has one.
    std::optional<lw::ActionArg> arg;
    lw::UiButton* expected;
    bool usable;
  };
  // The table copies the button pointers, so it has to be built after the scene has started and
  // filled them. "Add" with 3 skips hidden, whose only argument is 1, and matches shop's second
  // binding. "Load" with the int 5 matches the text "5".
  const Case cases[] = {
      {"Add", std::nullopt, hidden, false},  // first in scene order, even if hidden
      {"Add", 3, shop, true},
      {"Add", std::string("3"), shop, true},  // text of an int matches
      {"Load", 5, shop, true},
      {"Load", std::string("Garage"), garage, true},
      {"Load", std::string("Town"), nullptr, false},
      {"Add", lw::ActionArg{}, nullptr, false},  // no binding without an argument
      {"Save", std::nullopt, nullptr, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.action);
    // Starts as the opposite of the expected value, so the check also fails if the search leaves
    // it unwritten, including when no button is found.
    bool usable = !k.usable;
    EXPECT_EQ(lw::findButtonBoundTo(*f.scene, k.action, k.arg, &usable), k.expected);
    EXPECT_EQ(usable, k.usable);
  }
}

// A binding whose target lies inside the copied hierarchy must point to the copy's own component,
// and one whose target lies outside must keep it. Otherwise a click in a copied row would act on
// the original row.
TEST(UiButton, ACopyIsBoundIntoTheCopiedHierarchy) {
  SceneFixture f;
  lw::GameObject* prefab = nullptr;
  Recorder *inner = nullptr, *outer = nullptr;
  f.start([&](lw::Scene& s) {
    outer = &s.create("Manager").add<Recorder>();
    auto& canvas = makeCanvas(s);
    prefab = &s.create("row", &canvas);
    place(*prefab, {0, 0}, {400, 100});
    inner = &prefab->add<Recorder>();
    auto& b = makeButton(s, *prefab, "buy", {0, 0}, {100, 100});
    // One target of each kind: inner sits on the prefab's root, outer on an object that is not
    // copied.
    b.bindings = {{inner, "Ping", {}}, {outer, "Add", 1}};
    b.focusable = false;
    b.focusFirst = true;
  });
  lw::GameObject& copy = f.scene->instantiate(*prefab, f.scene->find("Canvas"));
  auto& button = copy.child(0).require<lw::UiButton>();
  auto& copiedRec = copy.require<Recorder>();
  EXPECT_FALSE(button.focusable);
  EXPECT_TRUE(button.focusFirst);
  ASSERT_EQ(button.bindings.size(), 2u);
  EXPECT_EQ(button.bindings[0].target, &copiedRec);
  EXPECT_EQ(button.bindings[1].target, outer);
  // Ping must reach the copy's recorder only; the original's log is checked to be empty.
  button.click();
  EXPECT_EQ(copiedRec.calls, (std::vector<std::string>{"Ping"}));
  EXPECT_TRUE(inner->calls.empty());
}

// ---- Sliders ----

struct SliderScene {
  SceneFixture f;
  Recorder* rec = nullptr;
  lw::UiSlider* slider = nullptr;

  // The slider is 600 units wide for a range of 10, so 60 pixels make one unit of value, starting
  // at x 660.
  SliderScene() {
    f.start([&](lw::Scene& s) {
      rec = &s.create("Manager").add<Recorder>();
      auto& o = s.create("volume", &makeCanvas(s));
      place(o, {0, 0}, {600, 40});  // 660..1260 x 520..560
      slider = &o.add<lw::UiSlider>();
      slider->setRange(0, 10);
      slider->changeBindings.push_back({rec, "ReadSlider", {}});
      // ReadSlider reads through this pointer, so it is set before the tests make any change.
      rec->slider = slider;
    });
  }
};

TEST(UiSlider, ClampsAndNotifiesOnlyWhenTheValueChanges) {
  SliderScene t;
  // The steps run in order on one slider, and each depends on the value the last one left.
  struct Step {
    float set;
    float value;
    bool notified;
  };
  // Setting 20 clamps to 10 and notifies. Setting 30 also clamps to 10, which is no change, so
  // nothing is called. NaN is refused and leaves 0 in place; a plain clamp could let it through,
  // since comparisons with NaN are false.
  const Step steps[] = {
      {5, 5, true}, {5, 5, false}, {20, 10, true}, {30, 10, false}, {-1, 0, true}, {std::nanf(""), 0, false}, {2.5f, 2.5f, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.set);
    t.rec->calls.clear();
    EXPECT_EQ(t.slider->setValue(s.set), s.notified);
    EXPECT_FLOAT_EQ(t.slider->value, s.value);
    // The handler sees the new value.
    EXPECT_EQ(t.rec->calls, s.notified ? std::vector<std::string>{"slider " + std::to_string(s.value)}
                                       : std::vector<std::string>{});
  }
}

// The quiet setter and a narrower range still clamp, 42 to 10 and then 10 to 4, but call no
// binding. setValue is refused while the slider is not interactable or is inactive.
TEST(UiSlider, QuietAndRefusedChanges) {
  SliderScene t;
  t.slider->setValueWithoutNotify(42);
  EXPECT_FLOAT_EQ(t.slider->value, 10);
  t.slider->setRange(0, 4);
  EXPECT_FLOAT_EQ(t.slider->value, 4);
  t.slider->interactable = false;
  EXPECT_FALSE(t.slider->setValue(1));
  EXPECT_FLOAT_EQ(t.slider->value, 4);
  t.slider->interactable = true;
  t.slider->gameObject().setActive(false);
  EXPECT_FALSE(t.slider->setValue(1));
  EXPECT_TRUE(t.rec->calls.empty());
}

TEST(UiSlider, DraggingSetsTheValueFromThePointerX) {
  // The value is the pointer's share of the width: (960 - 660) / 600 = 0.5 gives 5, and 1110 gives
  // 0.75, so 7.5. Positions past either end clamp.
  SliderScene t;
  lw::UiPointer& p = t.f.scene->system<lw::UiPointer>();
  p.pointerDown({960, 540});
  EXPECT_FLOAT_EQ(t.slider->value, 5);
  p.pointerMove({1110, 900});  // off the slider vertically: still dragging
  EXPECT_FLOAT_EQ(t.slider->value, 7.5f);
  p.pointerMove({2000, 540});
  EXPECT_FLOAT_EQ(t.slider->value, 10);
  // The release also sets the value from its own position: 600 is left of the slider, so it
  // becomes 0.
  p.pointerUp({600, 540});
  EXPECT_FLOAT_EQ(t.slider->value, 0);
  // Released: moving no longer drags.
  p.pointerMove({960, 540});
  EXPECT_FLOAT_EQ(t.slider->value, 0);
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"slider " + std::to_string(5.f), "slider " + std::to_string(7.5f),
                                                    "slider " + std::to_string(10.f), "slider " + std::to_string(0.f)}));
}

// ---- Input fields ----

struct FieldScene {
  SceneFixture f;
  Recorder* rec = nullptr;
  lw::UiInputField* field = nullptr;

  FieldScene() {
    f.start([&](lw::Scene& s) {
      rec = &s.create("Manager").add<Recorder>();
      auto& canvas = makeCanvas(s);
      auto& o = s.create("name", &canvas);
      place(o, {0, 0}, {600, 80});  // 660..1260 x 500..580
      field = &o.add<lw::UiInputField>();
      // A change records "field" with the new text and the end of an edit records "Ping", so the
      // log shows both events and their order.
      field->changeBindings.push_back({rec, "ReadField", {}});
      field->endEditBindings.push_back({rec, "Ping", {}});
      rec->field = field;
    });
  }
};

TEST(UiInputField, BackspaceRemovesOneWholeCharacter) {
  // Text is UTF-8 and the caret is a byte offset, but editing works on whole characters. In the
  // case with caret 2, the offset falls inside the two bytes of é and moves back to 1; backspace
  // then removes the "a" before it, leaving é with the caret at 0.
  struct Case {
    std::string text;
    std::size_t caret;  // bytes
    std::string expected;
    std::size_t expectedCaret;
  };
  const Case cases[] = {
      {"h\xC3\xA9llo", 6, "h\xC3\xA9ll", 5},                 // héllo
      {"h\xC3\xA9", 3, "h", 1},                               // é is two bytes
      {"a\xF0\x9F\x98\x80", 5, "a", 1},                       // an emoji is four
      {"\xE6\x97\xA5\xE6\x9C\xAC", 6, "\xE6\x97\xA5", 3},     // 日本
      {"a\xC3\xA9 b", 3, "a b", 1},                           // in the middle
      {"a\xC3\xA9", 2, "\xC3\xA9", 0},                        // a caret inside é sits before it
      {"", 0, "", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    FieldScene t;
    t.field->text = k.text;
    t.field->setCaret(k.caret);
    // The result tells whether anything was removed, so it is false for the empty text.
    EXPECT_EQ(t.field->backspace(), k.text != k.expected);
    EXPECT_EQ(t.field->text, k.expected);
    EXPECT_EQ(t.field->caret(), k.expectedCaret);
  }
}

TEST(UiInputField, InsertKeepsWholeCharactersWithinTheLimit) {
  // The limit counts characters, not bytes, and 0 means no limit. With a limit of 3, four
  // three-byte characters are cut to three, which is 9 bytes. Malformed bytes and control
  // characters are dropped and the valid ones around them kept.
  struct Case {
    int limit;
    std::string start;
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {3, "", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},  // 日本語の
      {3, "ab", "\xC3\xA9\xC3\xA9", "ab\xC3\xA9"},
      {2, "ab", "c", "ab"},
      {0, "x", "\xE6\x97", "x"},                   // a cut-off character
      {0, "x", "\xC0\xAF" "y\x80", "xy"},          // overlong and stray bytes
      {0, "", "a\nb\tc", "abc"},                   // control characters
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    FieldScene t;
    t.field->characterLimit = k.limit;
    t.field->text = k.start;
    t.field->setCaret(k.start.size());
    // An insert that adds nothing returns false and calls no binding. One that adds several
    // characters notifies once, with the final text.
    const bool grew = k.expected != k.start;
    EXPECT_EQ(t.field->insert(k.typed), grew);
    EXPECT_EQ(t.field->text, k.expected);
    EXPECT_EQ(t.field->caret(), k.expected.size());
    EXPECT_EQ(t.rec->calls, grew ? std::vector<std::string>{"field " + k.expected} : std::vector<std::string>{});
  }
}

TEST(UiInputField, CaretMovesByCharacters) {
  FieldScene t;
  // The literal is split because a hex escape takes in every hex digit that follows, and b would
  // be read as part of it. The text is 5 bytes: a at 0, 日 at 1 to 3 and b at 4.
  t.field->text = "a\xE6\x97\xA5" "b";  // a日b
  t.field->setCaret(t.field->text.size());
  t.field->caretLeft();
  EXPECT_EQ(t.field->caret(), 4u);
  t.field->caretLeft();
  EXPECT_EQ(t.field->caret(), 1u);
  // Inserts two bytes at offset 1 and leaves the caret at 3, so the step right over the three-byte
  // character ends at 6, just before b.
  t.field->insert("\xC3\xA9");
  EXPECT_EQ(t.field->text, "a\xC3\xA9\xE6\x97\xA5" "b");
  t.field->caretRight();
  EXPECT_EQ(t.field->caret(), 6u);
  EXPECT_TRUE(t.field->deleteForward());
  EXPECT_EQ(t.field->text, "a\xC3\xA9\xE6\x97\xA5");
  EXPECT_FALSE(t.field->deleteForward());
  EXPECT_EQ(t.field->characterCount(), 3u);
}

// Acts as a whole edit by the player: cut to the limit, notify if the text changed, then end the
// edit. The result keeps 4 characters in 5 bytes, the last one the space.
TEST(UiInputField, SetTextAsPlayerCutsToTheLimitAndEndsTheEdit) {
  FieldScene t;
  t.field->characterLimit = 4;
  EXPECT_TRUE(t.field->setTextAsPlayer("Zo\xC3\xAB Smith"));  // Zoë Smith
  EXPECT_EQ(t.field->text, "Zo\xC3\xAB ");
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"field Zo\xC3\xAB ", "Ping"}));

  t.rec->calls.clear();
  // The same text again is no change, so only the end of the edit is reported.
  EXPECT_TRUE(t.field->setTextAsPlayer("Zo\xC3\xAB "));
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"Ping"}));

  t.rec->calls.clear();
  // A field that is not interactable refuses the player's edits, and neither the text nor the log
  // changes.
  t.field->interactable = false;
  EXPECT_FALSE(t.field->setTextAsPlayer("Bob"));
  EXPECT_FALSE(t.field->insert("x"));
  EXPECT_FALSE(t.field->backspace());
  EXPECT_EQ(t.field->text, "Zo\xC3\xAB ");
  EXPECT_TRUE(t.rec->calls.empty());
}

// A press on the field gives it focus, and another press on it keeps the edit open. Only the press
// at 100,100, which hits nothing, ends it and runs the end-edit binding once.
TEST(UiInputField, PointerFocusesAndAPressElsewhereEndsTheEdit) {
  FieldScene t;
  lw::UiPointer& p = t.f.scene->system<lw::UiPointer>();
  p.pointerDown({960, 540});
  p.pointerUp({960, 540});
  EXPECT_TRUE(t.field->focused());
  t.field->insert("Al");
  p.pointerDown({960, 540});  // again on the field: still editing
  EXPECT_TRUE(t.field->focused());
  p.pointerDown({100, 100});
  EXPECT_FALSE(t.field->focused());
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"field Al", "Ping"}));
}

}  // namespace
