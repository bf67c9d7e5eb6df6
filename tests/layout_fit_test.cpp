// Every screen and HUD fits every window from 4:3 to 21:9: what is on screen
// together stays inside the screen, clear of each other and of the banners
// shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/statics.hpp"
#include "engine/content.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "scenes/registry.hpp"
#include "driving_school_hud_bed.hpp"
#include "parking_hud_bed.hpp"
#include "parking_two_hud_bed.hpp"
#include "game_fixture.hpp"
#include "test_support.hpp"

namespace {

// What a player sees: buttons, sliders, input fields, texts, pictures and
// panels, each with what is drawn on it (a button's label and icons, a
// text's shadow) counted as part of it. A full-screen backdrop is none of
// them, and what comes before it (under a modal's dim) is not on screen.
struct Element {
  // Points into the scene without owning anything, so an Element is good only while that scene
  // lives; the list is built afresh for each screen size.
  const lw::GameObject* object;
  // Measured when the element is collected, for the screen size set at that moment; a later resize
  // does not update it.
  lw::UiBounds rect;
};

// Holding one of the three components is enough. collect() counts such an object whatever its
// image looks like, then folds everything drawn below it into it.
bool isControl(const lw::GameObject& o) {
  return o.get<lw::UiButton>() || o.get<lw::UiSlider>() || o.get<lw::UiInputField>();
}

// Matches "shadow" itself or a name such as "title.shadow". The length test asks for at least one
// character before the suffix, so a bare ".shadow" is not taken. collect() uses this for texts
// alone: a shadow is offset from its text and would otherwise be reported as overlapping it.
bool isShadow(const lw::GameObject& o) {
  const std::string& n = o.name();
  return n == "shadow" || (n.size() > 7 && n.ends_with(".shadow"));
}

// True for a plain colour image, at least half opaque, that reaches all four screen edges to
// within half a unit. On 1280x720 a rect from (0.3,0) to (1279.6,720) still covers the screen,
// while one that starts at x = 1 does not.
bool coversScreen(const lw::GameObject& o, glm::vec2 screen) {
  const auto* img = o.get<lw::UiImage>();
  const auto* r = o.get<lw::UiRect>();
  // An image with a picture is never a backdrop, even at full size: it stays an element and does
  // not wipe what was collected before it. A dim fainter than half opacity leaves the things under
  // it on screen too.
  if (!img || !img->enabled() || !r || img->colour.a < 0.5f || !img->picture.empty()) return false;
  const lw::UiBounds b = r->screenRect();
  return b.min.x <= 0.5f && b.min.y <= 0.5f && b.max.x >= screen.x - 0.5f && b.max.y >= screen.y - 0.5f;
}

// Walks the tree depth first, parent before children, appending to one shared list. The order
// matters: a backdrop removes whatever was collected before it, so the walk has to follow the
// order in which things are drawn. underControl says that an ancestor was already counted and
// stands for everything below it.
void collect(const lw::GameObject& o, bool underControl, glm::vec2 screen, std::vector<Element>& out) {
  // Leaves out the whole subtree, not just this object. Only the object's own flag is read, since
  // the walk got here through active parents.
  if (!o.activeSelf() || o.destroyPending()) return;
  const auto* r = o.get<lw::UiRect>();
  // The canvas object itself is not an element, and an object without a rect is passed through; in
  // both cases the children are still walked, with underControl unchanged.
  if (r && !o.get<lw::UiCanvas>()) {
    const lw::UiBounds b = r->screenRect();
    // Returning here skips the children as well, so a panel at zero scale hides all it holds until
    // open() restores its scale.
    if (b.empty()) return;  // scaled shut
    const bool backdrop = coversScreen(o, screen);
    // The list is shared by all canvases, so this also drops what earlier canvases put in. The
    // backdrop's own children are visited afterwards and stay.
    if (backdrop) out.clear();
    // May be null, for instance on a bare text; each later use tests it or relies on drawn being
    // true.
    const auto* img = o.get<lw::UiImage>();
    // A picture, or a card that takes clicks (a panel, not a decoration).
    const bool drawn = img && img->enabled() && (!img->picture.empty() || (img->raycastTarget && img->colour.a >= 0.5f));
    // The backdrop test applies to the image alone: a control or a text that happens to fill the
    // screen is still an element.
    const bool seen = isControl(o) || (o.get<lw::UiText>() && !isShadow(o)) || (drawn && !backdrop);
    if (seen && !underControl) out.push_back({&o, b});
    // What is inside a panel is laid out on it and checked on its own.
    const bool panel = drawn && img->picture.empty() && !isControl(o) && !o.get<lw::UiText>();
    // A panel leaves the flag as it was, so a card holding a button with a label gives two
    // elements, the card and the button. The label is swallowed because the button sets the flag.
    // Once set, it holds for the rest of that branch.
    underControl = underControl || (seen && !panel);
  }
  // The flag is passed by value, so what one child sets does not reach its siblings.
  for (const lw::GameObject* c : o.children()) collect(*c, underControl, screen, out);
}

std::vector<Element> onScreen(const lw::Scene& s, glm::vec2 screen) {
  std::vector<Element> out;
  // Inactive ancestors must be ruled out here, because collect() reads only each object's own flag
  // from the canvas downwards.
  for (const lw::UiCanvas* c : s.findComponents<lw::UiCanvas>())
    if (c->enabled() && c->gameObject().activeInHierarchy()) collect(c->gameObject(), false, screen, out);
  return out;
}

bool overlap(const lw::UiBounds& a, const lw::UiBounds& b) {
  return a.min.x < b.max.x - 0.5f && b.min.x < a.max.x - 0.5f && a.min.y < b.max.y - 0.5f && b.min.y < a.max.y - 0.5f;
}

// Climbs from the parent up to the root, so an object is not inside itself and any depth of
// nesting counts.
bool inside(const lw::GameObject& o, const lw::GameObject& ancestor) {
  for (const lw::GameObject* p = o.parent(); p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

// Siblings on the very same rect are alternatives shown one at a time.
bool stacked(const Element& a, const Element& b) {
  // Both corners must agree to within half a unit on both axes. Two siblings of the same size that
  // are shifted by one unit are still compared as separate elements.
  return a.object->parent() == b.object->parent() && glm::all(glm::lessThan(glm::abs(a.rect.min - b.rect.min), glm::vec2(0.5f))) &&
         glm::all(glm::lessThan(glm::abs(a.rect.max - b.rect.max), glm::vec2(0.5f)));
}

// A readout drawn on a picture (a gauge's figure) sits wholly inside it.
bool labelOn(const Element& text, const Element& picture) {
  // The picture is required: a text laid over a plain coloured card is not excused here, and
  // passes only if it is a descendant of that card. The text may stick out by up to half a unit on
  // each side. The arguments have fixed roles, so the caller tries both orders.
  const auto* img = picture.object->get<lw::UiImage>();
  return text.object->get<lw::UiText>() && img && !img->picture.empty() &&
         glm::all(glm::greaterThanEqual(text.rect.min, picture.rect.min - 0.5f)) &&
         glm::all(glm::lessThanEqual(text.rect.max, picture.rect.max + 0.5f));
}

// Gives the two corners, such as "(0,0)-(100,50)", so that a failure message shows where the
// element ended up.
std::string describe(const lw::UiBounds& b) {
  std::ostringstream s;
  s << "(" << b.min.x << "," << b.min.y << ")-(" << b.max.x << "," << b.max.y << ")";
  return s.str();
}

// The faults of one state at one screen size, one line each.
std::vector<std::string> layoutFaults(const lw::Scene& s, const lw::AdService& ads, glm::vec2 screen) {
  // An empty list means that the state fits. Faults are gathered rather than stopping at the
  // first, so one run shows them all.
  std::vector<std::string> faults;
  const std::vector<Element> all = onScreen(s, screen);
  // Asked for at the same screen size as the elements, as the two sets of bounds are compared
  // directly.
  const std::vector<lw::UiBounds> banners = lw::shownBannerBounds(ads, screen);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Element& e = all[i];
    const lw::UiBounds& b = e.rect;
    // The edges have the same half unit of slack: at 800x600 a right edge at 800.4 passes and one
    // at 800.6 is reported.
    if (b.min.x < -0.5f || b.min.y < -0.5f || b.max.x > screen.x + 0.5f || b.max.y > screen.y + 0.5f)
      faults.push_back(e.object->name() + " leaves the screen " + describe(b));
    // No pair is excused here, unlike below: a panel, a picture or a text under a banner is a
    // fault alike.
    for (const lw::UiBounds& banner : banners)
      if (overlap(b, banner)) faults.push_back(e.object->name() + " sits under a banner " + describe(b));
    // Starting at i + 1 compares each pair once, which is why the label and nesting tests are made
    // in both directions. An overlap is accepted for alternatives on one rect, a readout on its
    // picture, or an element and its own descendant. So a child that sticks out of its panel is
    // caught only if it meets something else or leaves the screen.
    for (std::size_t k = i + 1; k < all.size(); ++k)
      if (overlap(b, all[k].rect) && !stacked(e, all[k]) && !labelOn(e, all[k]) && !labelOn(all[k], e) &&
          !inside(*all[k].object, *e.object) && !inside(*e.object, *all[k].object))
        faults.push_back(e.object->name() + " overlaps " + all[k].object->name() + " " + describe(b) + " " +
                         describe(all[k].rect));
  }
  return faults;
}

struct LayoutFit : test::GameFixture {
  void SetUp() override {
    // The base set-up comes first, and the three HUD beds are registered with the runtime before
    // the test starts scenes by their names.
    GameFixture::SetUp();
    test::registerDrivingSchoolHudBed(rt);
    test::registerParkingHudBed(rt);
    test::registerParkingTwoHudBed(rt);
    lw::AdService::ram_ok = true;  // banners on, all three in play
    rt.device().setMemoryMb(8192);
  }
};

using Slots = std::vector<lw::BannerSlot>;
constexpr lw::BannerSlot kTop = lw::BannerSlot::Top, kTopLeft = lw::BannerSlot::TopLeft,
                         kTopRight = lw::BannerSlot::TopRight, kBottomLeft = lw::BannerSlot::BottomLeft;
// What a driving screen shows over its HUD: the gameplay banners, or the
// top one after a pause.
const Slots kGameplay = {kTopLeft, kTopRight, kBottomLeft};
const Slots kResumed = {kTop};

// Runs the scene manager's own operation, so the state is the one the game's code produces, not
// one put together by switching objects.
void call(lw::Scene& s, const char* op) { s.manager()->call(op); }
// Turns an object on but leaves its scale alone; a panel kept shut by zero scale would still be
// skipped by collect().
void show(lw::Scene& s, const char* name) { s.require(name).setActive(true); }
// The counterpart for panels that are shut by scale: it does not activate them. Each state below
// has to use the helper that matches how its panel is hidden, or the panel goes unchecked.
void open(lw::Scene& s, const char* name) { s.require(name).setLocalScale(glm::vec3(1.f)); }
void hide(lw::Scene& s, const char* name) { s.require(name).setActive(false); }

// The first driving school's HUD once loaded, with the engine prompt gone.
void schoolDriving(lw::Scene& s) {
  hide(s, "loading");
  // Objects are looked up by their exact names, so the spellings in these helpers and in the table
  // must match those in the scenes.
  hide(s, "Engine_Satrt");
}
// Every rule image and warning at once.
void schoolImages(lw::Scene& s) {
  // Warnings that share one rect under one parent are let through by stacked(); all others must
  // find room beside each other.
  schoolDriving(s);
  for (const char* name : {"warning", "Checkpoint_img", "indicatorOffImage", "yieldOffImage", "red_img", "signalimg",
                           "uturn_img", "yield_img", "slowDown1"})
    show(s, name);
}

// The parking HUD once the create button has started the drive.
void parkingDriving(lw::Scene& s) {
  // The two are alternatives: leaving the building panel up would set its contents against the
  // driving controls.
  hide(s, "buildPanel");
  show(s, "Gameplaybuttons");
}
// The building phase at its end: every segment laid, the create button up.
void parkingBuilt(lw::Scene& s) {
  // The three calls run back to back without a frame between them; the test runs one frame after
  // the state is entered.
  for (int j = 0; j < 3; ++j) s.manager()->call("Levels");
}

// The second parking course's HUD once the engine prompt is pressed.
void parkingTwoDriving(lw::Scene& s) { hide(s, "EngineStart"); }
// Its HUD with the driving controls put away and `name` shown.
std::function<void(lw::Scene&)> parkingTwoOver(const char* name) {
  // The lambda keeps the pointer, not a copy of the text, so name must outlive the table. The
  // callers pass string literals, which do.
  return [name](lw::Scene& s) {
    parkingTwoDriving(s);
    hide(s, "UI");
    show(s, name);
  };
}

TEST_F(LayoutFit, EveryScreenFitsEveryWindowClearOfTheBanners) {
  // A level's demo as it stops at its lesson: the badge, the skip button
  // and the longest lesson card, the driving controls put away.
  const auto demo = [](lw::Scene& s) {
    show(s, "tutorialPanel");
    show(s, "leftTurnSignPanel");
    // Without this the controls would still be collected and compared with the lesson card.
    s.require("controllerButtons").setActive(false);
  };
  enum Hud { None, Course, Bed };
  const struct {
    const char* scene;
    const char* state;
    lw::MobileControl control;
    // Brings the freshly started scene into the state under test; left empty, the scene is checked
    // as it starts.
    std::function<void(lw::Scene&)> enter;
    Hud hud = None;
    Slots banners = {};  // shown on top of the screen's own
    // Even with 0 here, one frame runs before the check.
    int settle = 3;      // frames before the state is entered
  } cases[] = {
      {"splashtwo", "", lw::MobileControl::Buttons, {}},
      {"Profile", "", lw::MobileControl::Buttons, {}},
      {"Splash", "", lw::MobileControl::Buttons, {}},
      {"Loading", "", lw::MobileControl::Buttons, {}, None, {}, 0},  // it moves on once its load is done
      {"MainManu", "", lw::MobileControl::Buttons, {}},
      {"MainManu", "settings", lw::MobileControl::Buttons, [](lw::Scene& s) { call(s, "Setting"); }},
      {"MainManu", "exit", lw::MobileControl::Buttons, [](lw::Scene& s) { call(s, "Exit"); }},
      {"Garage", "", lw::MobileControl::Buttons, {}},
      {"Garage", "panel 0", lw::MobileControl::Buttons, [](lw::Scene& s) { show(s, "Panel[0]"); }},
      {"Garage", "panel 1", lw::MobileControl::Buttons, [](lw::Scene& s) { show(s, "Panel[1]"); }},
      {"Modeselection", "", lw::MobileControl::Buttons, {}},
      {"Modeselection", "loading", lw::MobileControl::Buttons, [](lw::Scene& s) { call(s, "Pro_Driving"); }},
      {"level_Driving", "", lw::MobileControl::Buttons, {}, None, {kTop}},
      {"level_Driving", "loading", lw::MobileControl::Buttons,
       [](lw::Scene& s) { s.manager()->call("SelectLevel", 4); }},
      {"School_Pro", "buttons", lw::MobileControl::Buttons, {}, Course, kGameplay},
      {"School_Pro", "buttons resumed", lw::MobileControl::Buttons, {}, Course, kResumed},
      {"School_Pro", "wheel", lw::MobileControl::SteeringWheel, {}, Course, kGameplay},
      {"School_Pro", "joystick", lw::MobileControl::Joystick, {}, Course, kGameplay},
      {"School_Pro", "tilt", lw::MobileControl::Tilt, {}, Course, kGameplay},
      {"School_Pro", "panels", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         open(s, "panelInfo");
         open(s, "warning");
       },
       Course, kGameplay},
      {"School_Pro", "panels resumed", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         open(s, "panelInfo");
         open(s, "warning");
       },
       Course, kResumed},
      {"School_Pro", "progress", lw::MobileControl::Buttons, [](lw::Scene& s) { open(s, "progressPage"); }, Course,
       kGameplay},
      {"School_Pro", "pause", lw::MobileControl::Buttons, [](lw::Scene& s) { show(s, "pausePanel"); }, Course,
       kGameplay},
      {"School_Pro", "demo", lw::MobileControl::Buttons, demo, Course, kGameplay},
      {"School_Pro", "demo resumed", lw::MobileControl::Buttons, demo, Course, kResumed},
      {"School_Pro", "level done", lw::MobileControl::Buttons, [](lw::Scene& s) { show(s, "completePanel"); }, Course,
       kResumed},
      {"School_Pro", "course done", lw::MobileControl::Buttons, [](lw::Scene& s) { show(s, "victoeyPanel"); }, Course,
       kResumed},
      {"School_Pro", "replay warning", lw::MobileControl::Buttons, [](lw::Scene& s) { show(s, "warningPanel"); },
       Course, kResumed},
      {"DrivingSchoolHudBed", "loading", lw::MobileControl::Buttons, {}, Course, kGameplay},
      {"DrivingSchoolHudBed", "opening", lw::MobileControl::Buttons, [](lw::Scene& s) { hide(s, "loading"); }, Course,
       kGameplay},
      {"DrivingSchoolHudBed", "seat belt", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         schoolDriving(s);
         show(s, "SeatBelt");
       },
       Course, kGameplay},
      {"DrivingSchoolHudBed", "instruction", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         schoolDriving(s);
         show(s, "Checkpoint_img");
         show(s, "lvl_inst[0]");
       },
       Course, kGameplay},
      {"DrivingSchoolHudBed", "images", lw::MobileControl::Buttons, schoolImages, Course, kGameplay},
      {"DrivingSchoolHudBed", "images resumed", lw::MobileControl::Buttons, schoolImages, Course, kResumed},
      {"DrivingSchoolHudBed", "images wheel", lw::MobileControl::SteeringWheel, schoolImages, Course, kGameplay},
      {"DrivingSchoolHudBed", "images joystick", lw::MobileControl::Joystick, schoolImages, Course, kGameplay},
      {"DrivingSchoolHudBed", "images tilt", lw::MobileControl::Tilt, schoolImages, Course, kGameplay},
      {"DrivingSchoolHudBed", "zone successes", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         schoolDriving(s);
         show(s, "indicatorOnImage");
         show(s, "yieldOnImage");
       },
       Course, kGameplay},
      {"DrivingSchoolHudBed", "pause", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         schoolDriving(s);
         // The HUD is left on under the pause panel. It drops out of the check only if a
         // full-screen dim comes after it in the walk; otherwise the two must be clear of each
         // other.
         show(s, "pausePanel");
       },
       Course, kGameplay},
      {"DrivingSchoolHudBed", "victory", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         schoolDriving(s);
         hide(s, "ui");
         show(s, "victory");
       },
       Course, kResumed},
      {"DrivingSchoolHudBed", "completion", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         schoolDriving(s);
         hide(s, "ui");
         // The completion card is tested with the victory screen still active beneath it, not in
         // its place.
         show(s, "victory");
         show(s, "levelComplete");
       },
       Course, kResumed},
      {"LevelSelection", "", lw::MobileControl::Buttons, {}, None, {kTop}},
      {"LevelSelection", "loading", lw::MobileControl::Buttons, [](lw::Scene& s) { s.manager()->call("Level", 4); }},
      {"ParkingHudBed", "building", lw::MobileControl::Buttons, {}, Course, kGameplay},
      {"ParkingHudBed", "building resumed", lw::MobileControl::Buttons, {}, Course, kResumed},
      {"ParkingHudBed", "built", lw::MobileControl::Buttons, parkingBuilt, Course, kGameplay},
      {"ParkingHudBed", "building pause", lw::MobileControl::Buttons, [](lw::Scene& s) { show(s, "pausePanel"); },
       Course, kGameplay},
      {"ParkingHudBed", "buttons", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         parkingDriving(s);
         show(s, "coinimg3");
       },
       Course, kGameplay},
      {"ParkingHudBed", "buttons resumed", lw::MobileControl::Buttons, parkingDriving, Course, kResumed},
      {"ParkingHudBed", "wheel", lw::MobileControl::SteeringWheel, parkingDriving, Course, kGameplay},
      {"ParkingHudBed", "joystick", lw::MobileControl::Joystick, parkingDriving, Course, kGameplay},
      {"ParkingHudBed", "tilt", lw::MobileControl::Tilt, parkingDriving, Course, kGameplay},
      {"ParkingHudBed", "pause", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         parkingDriving(s);
         show(s, "pausePanel");
       },
       Course, kGameplay},
      {"ParkingHudBed", "lost", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         parkingDriving(s);
         // parkingDriving() has just turned these buttons on, so they must be turned off after it,
         // not before. What remains of the helper's work is the hidden building panel.
         hide(s, "Gameplaybuttons");
         hide(s, "Heart1");
         show(s, "youlos");
       },
       Course, kGameplay},
      {"ParkingHudBed", "fail", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         parkingDriving(s);
         hide(s, "Gameplaybuttons");
         show(s, "failPanel");
       },
       Course, kResumed},
      {"ParkingHudBed", "victory", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         parkingDriving(s);
         hide(s, "Gameplaybuttons");
         show(s, "vectory");
       },
       Course, kGameplay},
      {"ParkingHudBed", "completion", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         parkingDriving(s);
         hide(s, "Gameplaybuttons");
         show(s, "vectory");
         show(s, "completePanel");
       },
       Course, kResumed},
      {"ParkingHudBed", "loading", lw::MobileControl::Buttons, [](lw::Scene& s) { show(s, "loding"); }, Course,
       kGameplay},
      {"Levels_secoend", "", lw::MobileControl::Buttons, {}, None, {kTop}},
      {"Levels_secoend", "loading", lw::MobileControl::Buttons,
       [](lw::Scene& s) { s.manager()->call("SLevel", 4); }},
      {"ParkingTwoHudBed", "engine prompt", lw::MobileControl::Buttons, {}, Course, kGameplay},
      {"ParkingTwoHudBed", "buttons", lw::MobileControl::Buttons, parkingTwoDriving, Course, kGameplay},
      {"ParkingTwoHudBed", "buttons resumed", lw::MobileControl::Buttons, parkingTwoDriving, Course, kResumed},
      {"ParkingTwoHudBed", "wheel", lw::MobileControl::SteeringWheel, parkingTwoDriving, Course, kGameplay},
      {"ParkingTwoHudBed", "joystick", lw::MobileControl::Joystick, parkingTwoDriving, Course, kGameplay},
      {"ParkingTwoHudBed", "tilt", lw::MobileControl::Tilt, parkingTwoDriving, Course, kGameplay},
      {"ParkingTwoHudBed", "pause", lw::MobileControl::Buttons,
       [](lw::Scene& s) {
         parkingTwoDriving(s);
         show(s, "pausePanel");
       },
       Course, kGameplay},
      {"ParkingTwoHudBed", "lost", lw::MobileControl::Buttons, parkingTwoOver("youlos"), Course, kGameplay},
      {"ParkingTwoHudBed", "fail", lw::MobileControl::Buttons, parkingTwoOver("failPanel"), Course, kResumed},
      {"ParkingTwoHudBed", "champion", lw::MobileControl::Buttons, parkingTwoOver("champion"), Course, kGameplay},
      {"ParkingTwoHudBed", "completion", lw::MobileControl::Buttons, parkingTwoOver("completePanel"), Course,
       kResumed},
      {"ParkingTwoHudBed", "loading", lw::MobileControl::Buttons, [](lw::Scene& s) { show(s, "loding"); }, Course,
       kGameplay},
      {"TestDrive", "buttons", lw::MobileControl::Buttons, {}, Bed, kGameplay},
      {"TestDrive", "tilt", lw::MobileControl::Tilt, {}, Bed, kGameplay},
      {"TestDrive", "wheel", lw::MobileControl::SteeringWheel, {}, Bed, kGameplay},
      {"TestDrive", "joystick", lw::MobileControl::Joystick, {}, Bed, kGameplay},
  };
  // The ratios run from 800/600 = 1.33 to 2560/1080 = 2.37. The other three are all 16:9 and
  // differ only in size, which shows up anything that does not scale with the window.
  const glm::vec2 screens[] = {{800, 600}, {1280, 720}, {1920, 1080}, {2560, 1080}, {3840, 2160}};
  for (const auto& c : cases) {
    // Set before the scene starts, and for every case, so that no case inherits the control scheme
    // of the one before.
    lw::MobileControls::set(c.control);
    // Must come before startScene(): called later, it would also remove the banners that the new
    // scene shows by itself.
    rt.ads().hideAll();  // each screen shows its own
    rt.startScene(c.scene);
    for (int i = 0; i < c.settle; ++i) rt.frame(test::kFrame);
    // Calling an empty std::function throws, and many cases leave it empty.
    if (c.enter) c.enter(*rt.scene());
    // Added after the state is entered, on top of the banners already showing.
    for (lw::BannerSlot b : c.banners) rt.ads().showBanner(b);
    // Lets the scene act on the changes just made. This frame may also switch scenes, hence the
    // name check that follows; that check ends the whole test on failure, whereas a layout fault
    // is recorded and the loop goes on.
    rt.frame(test::kFrame);
    // The state must still be on screen: a scene that moved on has nothing to check.
    ASSERT_EQ(rt.scene()->name(), c.scene) << c.state;
    // Taken after the last frame, since a scene change would leave an earlier reference dangling.
    // No frame runs in the loop below, so it stays good.
    lw::Scene& s = *rt.scene();
    for (glm::vec2 screen : screens) {
      // The same state is laid out again for each size without restarting the scene. It has to
      // come before layoutFaults(), which reads the rects and is given the same size to compare
      // them with.
      lw::setUiScreenSize(s, screen.x, screen.y);
      for (const std::string& f : layoutFaults(s, rt.ads(), screen))
        ADD_FAILURE() << c.scene << " " << c.state << " at " << screen.x << "x" << screen.y << ": " << f;
    }
  }
}

}  // namespace
