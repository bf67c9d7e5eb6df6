// The UI layout loader: what a screen file builds, how faults in it are
// reported, and the calls its buttons make once connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/content.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/ui_map.hpp"
#include "scenes/ui_layout.hpp"
#include "test_support.hpp"

namespace {

using Files = std::map<std::string, std::string>;

// Each stream is a temporary that closes at the end of its statement, so the text is on disk
// before a loader reads it. The directory must exist already.
void writeFiles(const std::filesystem::path& dir, const Files& files) {
  for (const auto& [name, text] : files) std::ofstream(dir / name) << text;
}

// Builds `screen` (with `files` beside it) into a fresh scene of `rt`.
lw::Scene& buildLayout(lw::Runtime& rt, const std::filesystem::path& dir, const std::string& screen,
                       const Files& files = {}) {
  // The files go first because startScene runs the builder, which reads them. The lambda holds its
  // own copies of dir and screen, as the runtime keeps it after this function returns.
  // "screen.json" is only the name used in error messages; the screen's text is passed in
  // directly.
  writeFiles(dir, files);
  rt.scenes().add("T", 0, [dir, screen](lw::Scene& s) {
    UiLayout ui(s);
    ui.setScreenDir(dir);
    ui.build(screen, "screen.json");
  });
  return rt.startScene("T");
}

// The message of the ContentError building `screen` throws, or "" if none.
std::string layoutError(const std::string& screen, const Files& files = {}) {
  // Every call gets a new directory and runtime, so no theme or include from one case reaches the
  // next. The directory is declared first and therefore outlives the runtime.
  test::TempDir dir;
  lw::Runtime rt;
  try {
    buildLayout(rt, dir.path, screen, files);
  } catch (const lw::ContentError& e) {
    // Only a ContentError is turned into text; any other exception leaves the helper and fails the
    // test.
    return e.what();
  }
  return "";
}

// Takes a path such as "Canvas/Panel" as well as the bare name of a nested object such as "Title".
lw::GameObject& get(const lw::Scene& s, const std::string& name) { return s.require(name); }

// Direct children only, in their stored order, which the tests compare because later siblings are
// drawn over earlier ones.
std::vector<std::string> childNames(const lw::GameObject& o) {
  std::vector<std::string> out;
  for (const lw::GameObject* c : o.children()) out.push_back(c->name());
  return out;
}

// ---- Layout files ----

TEST(UiLayoutFile, BuildsTheDescribedTree) {
  test::TempDir dir;
  lw::Runtime rt;
  lw::Scene& s = buildLayout(rt, dir.path, R"({"nodes": [
    {"name": "Panel", "rect": {"anchor": [0, 1], "pivot": [0, 1], "pos": [20, -30], "size": [400, 300]},
     "image": {"colour": "#FF800080", "radius": 12, "raycast": false},
     "children": [
       {"name": "Title", "rect": {"size": [300, 60]},
        "text": {"text": "Hi", "size": 48, "colour": [0, 1, 0], "align": "left", "valign": "top", "bold": true}},
       {"name": "Locked", "rect": {"size": [100, 50]}, "button": {"interactable": false}},
       {"name": "Volume", "rect": {"size": [200, 40]}, "slider": {"min": 0, "max": 2, "value": 0.5}},
       {"name": "Field", "rect": {"size": [200, 40]}, "input": {"placeholder": "Name", "limit": 8}},
       {"name": "Hidden", "active": false}
     ]}]})");
  // The canvas is 1080 high with y pointing up. Anchor and pivot are both the top left corner, so
  // the top edge is 1080 - 30 = 1050 and the bottom 1050 - 300 = 750; x runs from 20 to 420.
  lw::GameObject& panel = get(s, "Canvas/Panel");
  const lw::UiBounds r = panel.require<lw::UiRect>().canvasRect();
  EXPECT_EQ(r.min, glm::vec2(20.f, 750.f));
  EXPECT_EQ(r.max, glm::vec2(420.f, 1050.f));
  const auto& img = panel.require<lw::UiImage>();
  // Eight hex digits are red, green, blue, alpha: FF, 80, 00, 80 gives 1, 128/255, 0 and 128/255.
  EXPECT_EQ(img.colour, glm::vec4(1.f, 128.f / 255.f, 0.f, 128.f / 255.f));
  EXPECT_FLOAT_EQ(img.cornerRadius, 12.f);
  EXPECT_FALSE(img.raycastTarget);
  // The order is that of the file, and the inactive node is built along with the others.
  EXPECT_EQ(childNames(panel), (std::vector<std::string>{"Title", "Locked", "Volume", "Field", "Hidden"}));

  const auto& title = get(s, "Title").require<lw::UiText>();
  EXPECT_EQ(title.text, "Hi");
  EXPECT_FLOAT_EQ(title.fontSize, 48.f);
  // A colour of three numbers gets an alpha of 1.
  EXPECT_EQ(title.colour, glm::vec4(0.f, 1.f, 0.f, 1.f));
  EXPECT_EQ(title.alignX, lw::UiAlignX::Left);
  EXPECT_EQ(title.alignY, lw::UiAlignY::Top);
  EXPECT_TRUE(title.bold);
  EXPECT_FALSE(get(s, "Locked").require<lw::UiButton>().interactable);
  const auto& volume = get(s, "Volume").require<lw::UiSlider>();
  // Packed into vectors so that one check compares and prints minimum, maximum and value together.
  EXPECT_EQ(glm::vec3(volume.minValue, volume.maxValue, volume.value), glm::vec3(0.f, 2.f, 0.5f));
  const auto& field = get(s, "Field").require<lw::UiInputField>();
  EXPECT_EQ(field.placeholder, "Name");
  EXPECT_EQ(field.characterLimit, 8);
  // Without a rect a node fills its parent.
  lw::GameObject& hidden = get(s, "Hidden");
  EXPECT_FALSE(hidden.activeSelf());
  EXPECT_TRUE(hidden.require<lw::UiRect>().stretch);
}

TEST(UiLayoutFile, StylesMergeMemberByMemberAndIncludesAndRepeatsFillInVariables) {
  test::TempDir dir;
  lw::Runtime rt;
  // The style "base" comes from theme.json, which the screen does not name, while "big" is its
  // own. The include "part" is read from part.json.
  lw::Scene& s = buildLayout(
      rt, dir.path,
      R"({"styles": {"big": {"text": {"size": 90, "bold": true}}},
          "nodes": [
            {"name": "A", "style": ["base", "big"], "rect": {"size": [10, 10]}, "image": {"colour": "#FFFFFF"},
             "text": {"text": "a"}},
            {"name": "Row[{i}]", "repeat": {"count": 3, "step": [100, -10]},
             "rect": {"pos": [5, 0], "size": [50, 50]}, "image": {"picture": "avatar{i}"}},
            {"include": "part", "vars": {"who": "Ana"}}
          ]})",
      {{"theme.json", R"({"styles": {"base": {"image": {"colour": "#000000", "radius": 5}, "text": {"size": 20}}}})"},
       {"part.json", R"({"nodes": [{"name": "Hello{who}", "style": "base", "text": {"text": "hi {who}"}}]})"}});
  // Three layers apply in turn: base sets black, radius 5 and size 20; big sets size 90 and bold;
  // the node itself sets white. The node's colour replaces only the colour, so the radius of 5
  // survives.
  const auto& aImage = get(s, "A").require<lw::UiImage>();
  EXPECT_EQ(aImage.colour, glm::vec4(1.f));
  EXPECT_FLOAT_EQ(aImage.cornerRadius, 5.f);
  const auto& aText = get(s, "A").require<lw::UiText>();
  EXPECT_FLOAT_EQ(aText.fontSize, 90.f);
  EXPECT_TRUE(aText.bold);
  // The step is added once per repeat to the node's own position: row 0 sits at (5, 0), row 2 at
  // (205, -20). "{i}" is filled in both in the name and in the picture.
  for (int i = 0; i < 3; ++i) {
    lw::GameObject& row = get(s, "Row[" + std::to_string(i) + "]");
    EXPECT_EQ(row.require<lw::UiImage>().picture, "avatar" + std::to_string(i));
    EXPECT_EQ(row.require<lw::UiRect>().anchoredPosition, glm::vec2(5.f + 100.f * i, -10.f * i));
  }
  // A count of 3 gives the indices 0 to 2.
  EXPECT_EQ(s.find("Row[3]"), nullptr);
  // "{who}" is replaced in the name and in the text alike, and the included file can use the
  // theme's base style, which gives the size of 20.
  const auto& hello = get(s, "HelloAna").require<lw::UiText>();
  EXPECT_EQ(hello.text, "hi Ana");
  EXPECT_FLOAT_EQ(hello.fontSize, 20.f);
}

TEST(UiLayoutFile, FacesGradientsAndShadowsAreDrawnInTheRightOrder) {
  test::TempDir dir;
  lw::Runtime rt;
  lw::Scene& s = buildLayout(rt, dir.path, R"({"nodes": [
    {"name": "Go", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [200, 100]},
     "image": {"colour": "#FF9F1A", "edge": {"colour": "#C2560A", "bottom": 10}}, "text": {"text": "GO", "shadow": true},
     "children": [{"name": "Icon", "rect": {"size": [20, 20]}}]},
    {"name": "Solid", "image": {"gradient": {"top": "#FFFFFF", "bottom": "#000000", "steps": 4}}},
    {"name": "Shade", "image": {"gradient": {"top": "#00000080", "bottom": "#00000000", "steps": 4}}},
    {"name": "Title", "rect": {"size": [300, 80]}, "text": {"text": "T", "size": 50, "shadow": true}}
  ]})");
  // The button is the lip; its text sits on the face, over its shadow, and
  // the node's own children come after the face.
  lw::GameObject& go = get(s, "Go");
  // The text must not stay on the node: the face is its child and would be drawn over it.
  EXPECT_EQ(go.get<lw::UiText>(), nullptr);
  // The node itself takes the edge colour, C2 56 0A or 194, 86, 10, instead of its own, which
  // belongs to the face.
  EXPECT_EQ(go.require<lw::UiImage>().colour, glm::vec4(194.f, 86.f, 10.f, 255.f) / 255.f);
  EXPECT_EQ(childNames(go), (std::vector<std::string>{"face", "Icon"}));
  lw::GameObject& face = go.child(0);
  // The node is 200 by 100 at the canvas origin. An edge of 10 at the bottom lifts the face's
  // lower side to 10 and leaves the other sides alone.
  const lw::UiBounds f = face.require<lw::UiRect>().canvasRect();
  EXPECT_EQ(f.min, glm::vec2(0.f, 10.f));
  EXPECT_EQ(f.max, glm::vec2(200.f, 100.f));
  // The face covers most of the node, so if it took part in raycasts it would be hit in place of
  // the node.
  EXPECT_FALSE(face.require<lw::UiImage>().raycastTarget);
  EXPECT_EQ(childNames(face), (std::vector<std::string>{"shadow", "label"}));
  EXPECT_EQ(face.child(1).require<lw::UiText>().text, "GO");
  // The shadow reaches below the face's lower side, which is what makes it show as a drop.
  EXPECT_LT(face.child(0).require<lw::UiRect>().canvasRect().min.y, f.min.y);

  // Opaque bands each reach half a band into the next, which covers the
  // overlap: no seam, and the node is filled about twice, not once per band.
  // Translucent ones tile the node without overlapping, so their alphas do
  // not add up.
  const auto expectSpans = [&](const char* name, const std::vector<std::pair<float, float>>& spans) {
    const auto& bands = get(s, name).children();
    ASSERT_EQ(bands.size(), spans.size()) << name;
    for (std::size_t k = 0; k < spans.size(); ++k) {
      const lw::UiBounds r = bands[k]->require<lw::UiRect>().canvasRect();
      EXPECT_NEAR(r.min.y, spans[k].first, 0.01f) << name << " band " << k;
      EXPECT_NEAR(r.max.y, spans[k].second, 0.01f) << name << " band " << k;
    }
  };
  // The canvas height of 1080 in 4 steps gives bands of 270. The node's own image is the first, so
  // only three are children. The second band, 540 to 810, reaches 135 further down to 405, and the
  // last has nothing beneath it to reach into. Together they fill 1080 + 405 + 405 + 270 = 2160,
  // twice the node.
  expectSpans("Solid", {{405.f, 810.f}, {135.f, 540.f}, {0.f, 270.f}});
  EXPECT_EQ(get(s, "Solid").require<lw::UiImage>().colour, glm::vec4(1.f));
  // All four bands are children here and meet edge to edge. The node's own image has to be fully
  // transparent, or it would add to the alpha of each band.
  expectSpans("Shade", {{810.f, 1080.f}, {540.f, 810.f}, {270.f, 540.f}, {0.f, 270.f}});
  EXPECT_EQ(get(s, "Shade").require<lw::UiImage>().colour.a, 0.f);

  // A plain text's shadow is the sibling just before it, a little lower.
  const auto& roots = get(s, "Canvas").children();
  // Looks the title up by address among the canvas's children, as its place among the siblings is
  // what matters.
  const auto title = std::find(roots.begin(), roots.end(), &get(s, "Title"));
  // Guards the steps back to title - 1 below, which would leave the list if the title came first.
  ASSERT_NE(title, roots.begin());
  EXPECT_EQ((*(title - 1))->name(), "Title.shadow");
  // The title gives no position of its own, so a negative y means that the shadow sits lower than
  // the text.
  EXPECT_LT((*(title - 1))->require<lw::UiRect>().anchoredPosition.y, 0.f);
  EXPECT_LT((*(title - 1))->require<lw::UiText>().colour.a, 1.f);
}

TEST(UiLayoutFile, MapNodesCarryTheirSpanAndLooks) {
  test::TempDir dir;
  lw::Runtime rt;
  lw::Scene& s = buildLayout(rt, dir.path, R"({"nodes": [
    {"name": "Plain", "rect": {"size": [200, 200]}, "map": true},
    {"name": "Set", "rect": {"size": [200, 200]},
     "map": {"span": 300, "headingUp": true, "arrow": false, "background": "#102030", "road": [1, 0, 0], "route": "#00FF00"}}]})");
  // Compared with a default-constructed map rather than with a fixed number, so the default span
  // can change without touching this test.
  const lw::UiMap defaults;
  const auto& plain = get(s, "Plain").require<lw::UiMap>();
  EXPECT_FLOAT_EQ(plain.span, defaults.span);
  // "map": true asks for a map with no settings, so these are the values a file gets by leaving
  // the keys out.
  EXPECT_FALSE(plain.headingUp);
  EXPECT_TRUE(plain.showArrow);
  const auto& set = get(s, "Set").require<lw::UiMap>();
  EXPECT_FLOAT_EQ(set.span, 300.f);
  EXPECT_TRUE(set.headingUp);
  EXPECT_FALSE(set.showArrow);
  // Two hex digits per channel: 10, 20, 30 are 16, 32, 48 of 255, and the alpha left out becomes
  // 1. The road is given as a list instead, so both ways to write a colour are covered.
  EXPECT_EQ(set.background, glm::vec4(16.f / 255.f, 32.f / 255.f, 48.f / 255.f, 1.f));
  EXPECT_EQ(set.roadColour, glm::vec4(1.f, 0.f, 0.f, 1.f));
  EXPECT_EQ(set.routeColour, glm::vec4(0.f, 1.f, 0.f, 1.f));
}

TEST(UiLayoutFile, BadFilesNameTheFileThePlaceAndTheProblem) {
  // Each expected error is a part of the message, some with the file name and some from the path
  // on. The path counts list entries from 0, and a missing key is reported at the place where it
  // would stand. A new case is just a new row, as the array takes its size from the list.
  const struct {
    std::string screen;
    // Written beside the screen before it is built. A theme.json is checked even if the screen
    // uses none of its styles, as the case with empty nodes shows.
    Files files;
    std::string error;
  } cases[] = {
      {"{\"nodes\": [", {}, "screen.json: /: not valid JSON"},
      {"{}", {}, "screen.json: /nodes: missing"},
      {R"({"nodes": [], "extra": 1})", {}, "screen.json: /extra: unknown key"},
      {R"({"nodes": [{"rect": {"stretch": true}}]})", {}, "screen.json: /nodes/0/name: missing"},
      {R"({"nodes": [{"name": "A", "colour": "#FFFFFF"}]})", {}, "screen.json: /nodes/0/colour: unknown key"},
      {R"({"nodes": [{"name": "A", "image": {"colour": "#12345"}}]})", {}, "/nodes/0/image/colour: expected a colour"},
      {R"({"nodes": [{"name": "A", "image": {"colour": [1, 2, 0]}}]})",
       {},
       "/nodes/0/image/colour/1: expected a number from 0 to 1"},
      {R"({"nodes": [{"name": "A", "image": {"picture": "nope"}}]})",
       {},
       "/nodes/0/image/picture: unknown picture nope"},
      {R"({"nodes": [{"name": "A", "rect": {"anchor": [1.5, 0], "size": [1, 1]}}]})", {}, "/nodes/0/rect/anchor/0:"},
      {R"({"nodes": [{"name": "A", "rect": {"pos": [1, 1]}}]})", {}, "/nodes/0/rect/size: missing"},
      {R"({"nodes": [{"name": "A", "style": "big"}]})", {}, "/nodes/0/style: unknown style big"},
      {R"({"nodes": [{"name": "A", "children": [{"name": "B"}, {"name": "C", "text": {"align": "middle"}}]}]})",
       {},
       "/nodes/0/children/1/text/align: expected left, centre or right"},
      {R"({"nodes": [{"name": "A", "repeat": {"count": 0}}]})", {}, "/nodes/0/repeat/count: expected a whole number"},
      {R"({"nodes": [{"name": "A", "rect": {"size": [100, 20]}, "image": {"edge": {"bottom": 30}}}]})",
       {},
       "/nodes/0/image/edge: leaves no room inside the rect"},
      {R"({"nodes": [{"name": "A", "image": {"edge": {"width": 2}}}]})", {}, "/nodes/0/image/edge: needs a rect"},
      {R"({"nodes": [{"name": "A", "active": false, "rect": {"size": [9, 9]}, "text": {"shadow": true}}]})",
       {},
       "/nodes/0/text/shadow: not allowed on a node built hidden"},
      {R"({"nodes": [{"name": "A", "slider": {"min": 1, "max": 1}}]})", {}, "/nodes/0/slider/max: must be above min"},
      {R"({"nodes": [{"name": "A", "input": {"limit": -1}}]})", {}, "/nodes/0/input/limit: expected a whole number"},
      {R"({"nodes": [{"name": "A", "map": {"span": 5}}]})", {}, "/nodes/0/map/span: expected a number from 10"},
      {R"({"nodes": [{"name": "A", "map": {"zoom": 2}}]})", {}, "/nodes/0/map/zoom: unknown key"},
      {R"({"nodes": [{"name": "A", "map": false}]})", {}, "/nodes/0/map: expected true or an object"},
      {R"({"nodes": [{"include": "missing"}]})", {}, "/nodes/0/include: cannot read"},
      {R"({"nodes": [{"include": "../theme"}]})", {}, "/nodes/0/include: expected a screen name"},
      // An include sees the theme but not the including file's own styles,
      // and its errors name the included file.
      {R"({"styles": {"big": {}}, "nodes": [{"name": "A"}, {"include": "part"}]})",
       {{"part.json", R"({"nodes": [{"name": "P", "style": "big"}]})"}},
       "part.json: /nodes/0/style: unknown style big"},
      {R"({"nodes": [{"include": "loop"}]})",
       {{"loop.json", R"({"nodes": [{"include": "loop"}]})"}},
       "includes nest too deep"},
      {R"({"nodes": []})",
       {{"theme.json", R"({"styles": {"a": {"name": "x"}}})"}},
       "theme.json: /styles/a/name: not allowed in a style"},
      // A fault in what a style gives a repeated child points at the child.
      {R"({"styles": {"s": {"text": {"size": 0}}},
           "nodes": [{"name": "A", "children": [{"name": "B{i}", "repeat": {"count": 2}, "style": "s"}]}]})",
       {},
       "screen.json: /nodes/0/children/0/text/size: expected a number from 1 to 1000, found 0"},
  };
  for (const auto& c : cases) {
    const std::string error = layoutError(c.screen, c.files);
    // A screen that builds without complaint gives "", in which no expected text can be found, so
    // a fault that goes unnoticed fails here too.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.screen << "\n  gave: " << error;
  }
}

// ---- Bindings ----

class Recorder : public lw::Behaviour {
  LW_BEHAVIOUR(Recorder)
 public:
  // Keeps growing until a test clears it; an entry is the operation's name, followed by its
  // argument if it has one, such as "Add 3".
  std::vector<std::string> calls;

 protected:
  // The actions capture this, so two recorders in one scene keep separate lists, which is how the
  // tests tell one target from another.
  void declareActions(lw::ActionTable& t) override {
    t.add("Ping", [this] { calls.push_back("Ping"); });
    t.addInt("Add", [this](int n) { calls.push_back("Add " + std::to_string(n)); });
    t.addText("Open", [this](const std::string& s) { calls.push_back("Open " + s); });
  }
};

TEST(UiLayoutBind, WiresButtonsAndSlidersAndRefusesWhatCannotWork) {
  test::TempDir dir;
  // Written to a file because this test goes through load("b"), which reads b.json from the screen
  // directory, while buildLayout passes the text itself.
  writeFiles(dir.path, {{"b.json", R"({"nodes": [
    {"name": "Go", "rect": {"size": [10, 10]}, "button": true},
    {"name": "Vol", "rect": {"size": [10, 10]}, "slider": true},
    {"name": "Label", "rect": {"size": [10, 10]}, "text": {"text": "x"}}]})"}});
  lw::Runtime rt;
  // Set by the scene builder, so it is null until startScene has run. The object belongs to the
  // scene; this is only a view of it.
  Recorder* rec = nullptr;
  rt.scenes().add("T", 0, [&](lw::Scene& s) {
    UiLayout ui(s);
    ui.setScreenDir(dir.path);
    ui.load("b");
    // The recorder must exist before anything is bound to it, and the screen must be loaded before
    // its objects can be found. The leading :: on bind matters: with a std::string argument an
    // unqualified call would also consider std::bind.
    rec = &s.create("Rec").add<Recorder>();
    ::bind(s, "Go", *rec, "Ping");
    ::bind(s, "Go", *rec, "Add", 3);
    ::bind(s, "Canvas/Vol", *rec, "Open", std::string("volume"));
  });
  lw::Scene& s = rt.startScene("T");
  rt.frame(test::kFrame);
  // One click runs both bindings of the button in the order they were made. The slider passes on
  // the argument fixed when it was bound, "volume", and not its new value.
  ASSERT_TRUE(get(s, "Go").require<lw::UiButton>().click());
  ASSERT_TRUE(get(s, "Vol").require<lw::UiSlider>().setValue(0.7f));
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"Ping", "Add 3", "Open volume"}));

  // The last three rows cover both directions of a misfit: an argument missing where the operation
  // needs one, and one given where it takes none.
  const struct {
    const char* object;
    const char* action;
    // An empty argument means that the call passes none.
    lw::ActionArg arg;
    const char* error;
  } bad[] = {
      {"Nope", "Ping", {}, "binding Ping to Nope: no such object"},
      {"Label", "Ping", {}, "binding Ping to Label: the object has no button or slider"},
      {"Go", "Jump", {}, "Recorder has no operation Jump"},
      {"Go", "Add", {}, "the argument does not fit"},
      {"Go", "Ping", 1, "the argument does not fit"},
      {"Go", "Open", {}, "the argument does not fit"},
  };
  for (const auto& b : bad) {
    try {
      ::bind(s, b.object, *rec, b.action, b.arg);
      // Reached only if bind raised nothing. It records a failure without leaving the test, so the
      // remaining rows are still tried.
      ADD_FAILURE() << b.object << " " << b.action << " was bound";
    } catch (const lw::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(b.error), std::string::npos) << e.what();
      // The message must also say which scene was being bound, whatever the fault was.
      EXPECT_NE(std::string(e.what()).find("scene T"), std::string::npos) << e.what();
    }
  }
}

// A screen whose "on" calls go to a Recorder by the names given.
struct OnScreen {
  // Declared before the runtime and so destroyed after it: the screen files remain for as long as
  // the runtime lives.
  test::TempDir dir;
  lw::Runtime rt;
  Recorder* rec = nullptr;
  // A second recorder, reached only through "target": "other", so calls sent to the wrong object
  // show up in the wrong list.
  Recorder* other = nullptr;
  lw::Scene* scene = nullptr;

  // Takes the extra files by value, as it adds the screen itself to them as s.json. That name is
  // the one errors are expected to give.
  explicit OnScreen(const std::string& screen, bool withDefault = true, Files beside = {}) {
    beside["s.json"] = screen;
    writeFiles(dir.path, beside);
    // The builder captures this and fills in the members while startScene runs, inside the
    // constructor. The runtime keeps the lambda, so the object has to stay where it was built.
    rt.scenes().add("T", 0, [this, withDefault](lw::Scene& s) {
      UiLayout ui(s);
      ui.setScreenDir(dir.path);
      ui.load("s");
      rec = &s.create("Rec").add<Recorder>();
      other = &s.create("Other").add<Recorder>();
      // The empty name stands for the default target, used by calls that name none. Without it
      // such a call has to fail.
      if (withDefault)
        ui.connect({{"", rec}, {"other", other}});
      else
        ui.connect({{"other", other}});
      // Connecting again must add nothing; a second binding would show as calls recorded twice in
      // the tests that compare whole lists.
      ui.connect({{"", rec}});  // everything is bound already
    });
    // A ContentError from loading or connecting comes out of startScene and so out of the
    // constructor, where the tests catch it.
    scene = &rt.startScene("T");
  }
  lw::UiButton& button(const std::string& name) const { return get(*scene, name).require<lw::UiButton>(); }
};

TEST(UiLayoutOn, ConnectBindsEachCallToItsTargetInOrder) {
  // Both ways to write a call appear here: a bare operation name, and an object with call, arg and
  // target. The button itself comes from the style, so "on" must be checked against the merged
  // node.
  OnScreen t(R"({"styles": {"go": {"rect": {"size": [10, 10]}, "button": true}},
    "nodes": [
      {"name": "Go", "style": "go", "on": ["Ping", {"call": "Add", "arg": 3}, {"call": "Open", "arg": "menu", "target": "other"}]},
      {"name": "Pick[{i}]", "style": "go", "repeat": {"count": 3}, "on": [{"call": "Add", "arg": "{i}"}, {"call": "Open", "arg": "{i}"}]},
      {"name": "Vol", "rect": {"size": [10, 10]}, "slider": true, "on": ["Ping"]}]})");
  ASSERT_TRUE(t.button("Go").click());
  // Each recorder sees only its own calls, so the order is checked within a target, not between
  // the two.
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"Ping", "Add 3"}));
  EXPECT_EQ(t.other->calls, (std::vector<std::string>{"Open menu"}));

  // "{i}" reaches an operation taking a whole number as one, a text one as text.
  t.rec->calls.clear();
  const lw::UiButton& pick = t.button("Pick[2]");
  ASSERT_EQ(pick.bindings.size(), 2u);
  // In the file both arguments are the same text "{i}", which becomes "2". The operation decides
  // the type: Add gets the number 2, Open keeps the text.
  EXPECT_EQ(pick.bindings[0].arg, lw::ActionArg(2));
  EXPECT_EQ(pick.bindings[1].arg, lw::ActionArg(std::string("2")));
  // Clicks a different repeat from the one inspected above, which shows that each copy holds its
  // own index.
  ASSERT_TRUE(t.button("Pick[1]").click());
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"Add 1", "Open 1"}));

  t.rec->calls.clear();
  // A slider has no click; its "on" calls run when its value is set. Ping takes no argument, so
  // the value is not passed along.
  ASSERT_TRUE(get(*t.scene, "Vol").require<lw::UiSlider>().setValue(0.5f));
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"Ping"}));
}

TEST(UiLayoutOn, HeldButtonsAndIncludedNodesTakeTheirOwnCalls) {
  // Resume brings a call of its own that the including screen overrides. Quit takes its argument
  // from a variable which that screen supplies.
  const Files beside = {{"panel.json", R"({"nodes": [
      {"name": "Resume", "rect": {"size": [10, 10]}, "button": true, "on": ["Ping"]},
      {"name": "Quit", "rect": {"size": [10, 10]}, "button": true, "on": [{"call": "Open", "arg": "{where}"}]}]})"}};
  OnScreen t(R"({"nodes": [
      {"name": "Brake", "rect": {"size": [10, 10]}, "button": true, "onPress": [{"call": "Add", "arg": 1}],
       "onRelease": [{"call": "Add", "arg": 2}, {"call": "Open", "arg": "up", "target": "other"}]},
      {"include": "panel", "vars": {"where": "menu"}, "on": {"Resume": [{"call": "Add", "arg": 7}]}}]})",
             true, beside);
  const lw::UiButton& brake = t.button("Brake");
  // Calls for pressing and releasing have their own lists, so a button with only those does
  // nothing on a click.
  EXPECT_TRUE(brake.bindings.empty());
  ASSERT_EQ(brake.pressBindings.size(), 1u);
  EXPECT_EQ(brake.pressBindings[0].arg, lw::ActionArg(1));
  ASSERT_EQ(brake.releaseBindings.size(), 2u);
  // Compares the target itself, since a call bound to the wrong recorder could carry the same
  // argument.
  EXPECT_EQ(brake.releaseBindings[1].target, t.other);
  // The include's calls replace the node's own; the others keep theirs.
  ASSERT_TRUE(t.button("Resume").click());
  ASSERT_TRUE(t.button("Quit").click());
  // "Ping" is absent because the include's list replaces the node's list instead of being added to
  // it.
  EXPECT_EQ(t.rec->calls, (std::vector<std::string>{"Add 7", "Open menu"}));

  // Stays empty if the misspelt name is accepted, and the check at the end then fails.
  std::string error;
  try {
    // The object is not used: its constructor is expected to throw. The include sits one level
    // down, so the path must lead through the children.
    OnScreen bad(R"({"nodes": [{"name": "P", "children": [{"include": "panel", "vars": {"where": "x"},
                                                          "on": {"Resum": ["Ping"]}}]}]})",
                 true, beside);
  } catch (const lw::ContentError& e) {
    error = e.what();
  }
  // The fault lies in the include's "on", so the error names s.json, the file that includes, and
  // not panel.json.
  EXPECT_NE(error.find("s.json: /nodes/0/children/0/on/Resum: no node Resum in panel"), std::string::npos) << error;
}

TEST(UiLayoutOn, BadCallsNameTheFileAndThePlace) {
  // Wraps the value of an "on" key into a full screen with one button, so node("[5]") gives a
  // button whose calls are the list [5]. The button is a child, which makes its path
  // /nodes/0/children/0.
  const auto node = [](const std::string& on) {
    return R"({"nodes": [{"name": "P", "children": [{"name": "Go", "button": true, "on": )" + on + "}]}]}";
  };
  const struct {
    std::string screen;
    // False in a single row, where a call without a target has to fail because no default was
    // given.
    bool withDefault;
    // A call written as a bare name is blamed as a whole, at /on/0. One written as an object is
    // blamed at the key at fault, such as /on/0/call or /on/0/arg. The row with " 1" shows that a
    // text counts as a number only without stray spaces.
    std::string error;
  } cases[] = {
      // While building.
      {R"({"nodes": [{"name": "A", "on": ["Ping"]}]})", true, "s.json: /nodes/0/on: needs a button or a slider"},
      {node("[5]"), true, "s.json: /nodes/0/children/0/on/0: expected an operation name or"},
      {node("[]"), true, "s.json: /nodes/0/children/0/on: expected a non-empty list"},
      {node(R"([{"call": "Ping", "args": 1}])"), true, "/nodes/0/children/0/on/0/args: unknown key"},
      {node(R"([{"arg": 1}])"), true, "/nodes/0/children/0/on/0/call: missing"},
      {node(R"([{"call": "Add", "arg": [1]}])"), true, "/on/0/arg: expected a text or a whole number"},
      {node(R"([{"call": "Add", "arg": 1.5}])"), true, "/on/0/arg: expected a whole number"},
      {R"({"nodes": [{"name": "A", "slider": true, "onPress": ["Ping"]}]})", true, "s.json: /nodes/0/onPress: needs a button"},
      {R"({"nodes": [{"include": "s", "on": ["Ping"]}]})", true, "s.json: /nodes/0/on: expected an object of node names"},
      // While connecting.
      {node(R"(["Ping", {"call": "Ping", "target": "nope"}])"), true, "s.json: /nodes/0/children/0/on/1/target: unknown target nope"},
      {node(R"(["Ping"])"), false, "s.json: /nodes/0/children/0/on/0: no default target for Ping"},
      {node(R"(["Jump"])"), true, "s.json: /nodes/0/children/0/on/0: Recorder has no operation Jump"},
      {node(R"([{"call": "Jump", "target": "other"}])"), true, "/on/0/call: Recorder has no operation Jump"},
      {node(R"([{"call": "Ping", "arg": 1}])"), true, "/on/0/arg: the argument does not fit the operation: Ping takes no argument"},
      {node(R"([{"call": "Add", "arg": "x"}])"), true, "/on/0/arg: the argument does not fit the operation: Add takes a whole number"},
      {node(R"([{"call": "Add", "arg": " 1"}])"), true, "Add takes a whole number"},
      {node(R"(["Add"])"), true, "/on/0: the argument does not fit the operation: Add takes a whole number"},
      {node(R"(["Open"])"), true, "/on/0: the argument does not fit the operation: Open takes a text"},
  };
  for (const auto& c : cases) {
    std::string error;
    try {
      // Loading and connecting both happen in this constructor, so one loop serves the faults of
      // either stage.
      OnScreen t(c.screen, c.withDefault);
    } catch (const lw::ContentError& e) {
      error = e.what();
    }
    // The screen is printed with the message because many rows share the same path and differ only
    // in their calls.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.screen << "\n  gave: " << error;
  }
}

}  // namespace
