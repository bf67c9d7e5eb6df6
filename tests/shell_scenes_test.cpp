// The UI layout loader, the shell scenes built from it, and scripted runs of
// the game binary through them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/statics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "props/rot_object.hpp"
#include "scenes/registry.hpp"
#include "scenes/ui_layout.hpp"
#include "shell/vehicle_selection_n_dp.hpp"
#include "test_support.hpp"

namespace {

using Files = std::map<std::string, std::string>;

void writeFiles(const std::filesystem::path& dir, const Files& files) {
  for (const auto& [name, text] : files) std::ofstream(dir / name) << text;
}

// Builds `screen` (with `files` beside it) into a fresh scene of `rt`.
lw::Scene& buildLayout(lw::Runtime& rt, const std::filesystem::path& dir, const std::string& screen,
                       const Files& files = {}) {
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
  test::TempDir dir;
  lw::Runtime rt;
  try {
    buildLayout(rt, dir.path, screen, files);
  } catch (const lw::ContentError& e) {
    return e.what();
  }
  return "";
}

lw::GameObject& get(const lw::Scene& s, const std::string& name) { return s.require(name); }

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
  lw::GameObject& panel = get(s, "Canvas/Panel");
  const lw::UiBounds r = panel.require<lw::UiRect>().canvasRect();
  EXPECT_EQ(r.min, glm::vec2(20.f, 750.f));
  EXPECT_EQ(r.max, glm::vec2(420.f, 1050.f));
  const auto& img = panel.require<lw::UiImage>();
  EXPECT_EQ(img.colour, glm::vec4(1.f, 128.f / 255.f, 0.f, 128.f / 255.f));
  EXPECT_FLOAT_EQ(img.cornerRadius, 12.f);
  EXPECT_FALSE(img.raycastTarget);
  EXPECT_EQ(childNames(panel), (std::vector<std::string>{"Title", "Locked", "Volume", "Field", "Hidden"}));

  const auto& title = get(s, "Title").require<lw::UiText>();
  EXPECT_EQ(title.text, "Hi");
  EXPECT_FLOAT_EQ(title.fontSize, 48.f);
  EXPECT_EQ(title.colour, glm::vec4(0.f, 1.f, 0.f, 1.f));
  EXPECT_EQ(title.alignX, lw::UiAlignX::Left);
  EXPECT_EQ(title.alignY, lw::UiAlignY::Top);
  EXPECT_TRUE(title.bold);
  EXPECT_FALSE(get(s, "Locked").require<lw::UiButton>().interactable);
  const auto& volume = get(s, "Volume").require<lw::UiSlider>();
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
  const auto& aImage = get(s, "A").require<lw::UiImage>();
  EXPECT_EQ(aImage.colour, glm::vec4(1.f));
  EXPECT_FLOAT_EQ(aImage.cornerRadius, 5.f);
  const auto& aText = get(s, "A").require<lw::UiText>();
  EXPECT_FLOAT_EQ(aText.fontSize, 90.f);
  EXPECT_TRUE(aText.bold);
  for (int i = 0; i < 3; ++i) {
    lw::GameObject& row = get(s, "Row[" + std::to_string(i) + "]");
    EXPECT_EQ(row.require<lw::UiImage>().picture, "avatar" + std::to_string(i));
    EXPECT_EQ(row.require<lw::UiRect>().anchoredPosition, glm::vec2(5.f + 100.f * i, -10.f * i));
  }
  EXPECT_EQ(s.find("Row[3]"), nullptr);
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
  EXPECT_EQ(go.get<lw::UiText>(), nullptr);
  EXPECT_EQ(go.require<lw::UiImage>().colour, glm::vec4(194.f, 86.f, 10.f, 255.f) / 255.f);
  EXPECT_EQ(childNames(go), (std::vector<std::string>{"face", "Icon"}));
  lw::GameObject& face = go.child(0);
  const lw::UiBounds f = face.require<lw::UiRect>().canvasRect();
  EXPECT_EQ(f.min, glm::vec2(0.f, 10.f));
  EXPECT_EQ(f.max, glm::vec2(200.f, 100.f));
  EXPECT_FALSE(face.require<lw::UiImage>().raycastTarget);
  EXPECT_EQ(childNames(face), (std::vector<std::string>{"shadow", "label"}));
  EXPECT_EQ(face.child(1).require<lw::UiText>().text, "GO");
  EXPECT_LT(face.child(0).require<lw::UiRect>().canvasRect().min.y, f.min.y);

  // Opaque bands stack from the bottom edge; translucent ones tile the node
  // without overlapping, so their alphas do not add up.
  const auto expectSpans = [&](const char* name, const std::vector<std::pair<float, float>>& spans) {
    const auto& bands = get(s, name).children();
    ASSERT_EQ(bands.size(), spans.size()) << name;
    for (std::size_t k = 0; k < spans.size(); ++k) {
      const lw::UiBounds r = bands[k]->require<lw::UiRect>().canvasRect();
      EXPECT_NEAR(r.min.y, spans[k].first, 0.01f) << name << " band " << k;
      EXPECT_NEAR(r.max.y, spans[k].second, 0.01f) << name << " band " << k;
    }
  };
  expectSpans("Solid", {{0.f, 810.f}, {0.f, 540.f}, {0.f, 270.f}});
  EXPECT_EQ(get(s, "Solid").require<lw::UiImage>().colour, glm::vec4(1.f));
  expectSpans("Shade", {{810.f, 1080.f}, {540.f, 810.f}, {270.f, 540.f}, {0.f, 270.f}});
  EXPECT_EQ(get(s, "Shade").require<lw::UiImage>().colour.a, 0.f);

  // A plain text's shadow is the sibling just before it, a little lower.
  const auto& roots = get(s, "Canvas").children();
  const auto title = std::find(roots.begin(), roots.end(), &get(s, "Title"));
  ASSERT_NE(title, roots.begin());
  EXPECT_EQ((*(title - 1))->name(), "Title.shadow");
  EXPECT_LT((*(title - 1))->require<lw::UiRect>().anchoredPosition.y, 0.f);
  EXPECT_LT((*(title - 1))->require<lw::UiText>().colour.a, 1.f);
}

TEST(UiLayoutFile, BadFilesNameTheFileThePlaceAndTheProblem) {
  const struct {
    std::string screen;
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
  };
  for (const auto& c : cases) {
    const std::string error = layoutError(c.screen, c.files);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.screen << "\n  gave: " << error;
  }
}

// ---- Bindings ----

class Recorder : public lw::Behaviour {
  LW_BEHAVIOUR(Recorder)
 public:
  std::vector<std::string> calls;

 protected:
  void declareActions(lw::ActionTable& t) override {
    t.add("Ping", [this] { calls.push_back("Ping"); });
    t.addInt("Add", [this](int n) { calls.push_back("Add " + std::to_string(n)); });
    t.addText("Open", [this](const std::string& s) { calls.push_back("Open " + s); });
  }
};

TEST(UiLayoutBind, WiresButtonsAndSlidersAndRefusesWhatCannotWork) {
  test::TempDir dir;
  writeFiles(dir.path, {{"b.json", R"({"nodes": [
    {"name": "Go", "rect": {"size": [10, 10]}, "button": true},
    {"name": "Vol", "rect": {"size": [10, 10]}, "slider": true},
    {"name": "Label", "rect": {"size": [10, 10]}, "text": {"text": "x"}}]})"}});
  lw::Runtime rt;
  Recorder* rec = nullptr;
  rt.scenes().add("T", 0, [&](lw::Scene& s) {
    UiLayout ui(s);
    ui.setScreenDir(dir.path);
    ui.load("b");
    rec = &s.create("Rec").add<Recorder>();
    ::bind(s, "Go", *rec, "Ping");
    ::bind(s, "Go", *rec, "Add", 3);
    ::bind(s, "Canvas/Vol", *rec, "Open", std::string("volume"));
  });
  lw::Scene& s = rt.startScene("T");
  rt.frame(test::kFrame);
  ASSERT_TRUE(get(s, "Go").require<lw::UiButton>().click());
  ASSERT_TRUE(get(s, "Vol").require<lw::UiSlider>().setValue(0.7f));
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"Ping", "Add 3", "Open volume"}));

  const struct {
    const char* object;
    const char* action;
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
      ADD_FAILURE() << b.object << " " << b.action << " was bound";
    } catch (const lw::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(b.error), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("scene T"), std::string::npos) << e.what();
    }
  }
}

// ---- The shell scenes ----

struct ShellScenes : ::testing::Test {
  test::TempDir dir;
  lw::Runtime rt;
  std::filesystem::path previousAssets;

  void SetUp() override {
    previousAssets = lw::assetDir();
    lw::setAssetDir(LANEWISE_ASSET_DIR);
    resetStatics();
    rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / "progress.db"));
    registerScenes(rt.scenes());
  }
  void TearDown() override {
    lw::setAssetDir(previousAssets);
    resetStatics();
  }
  lw::Scene& open(const std::string& name) {
    lw::Scene& s = rt.startScene(name);
    rt.frame(test::kFrame);
    return s;
  }
};

TEST_F(ShellScenes, EveryScreenShowsTheProfilePicturesInTheProfileOrder) {
  lw::Scene& profile = open("Profile");
  int pictures = 0;
  while (profile.find("Pick[" + std::to_string(pictures) + "]")) ++pictures;
  EXPECT_GE(pictures, 4);
  for (int i = 0; i < pictures; ++i) {
    const std::string n = std::to_string(i);
    lw::GameObject& pick = get(profile, "Pick[" + n + "]");
    EXPECT_TRUE(pick.require<lw::UiButton>().bindsTo("Get_profile", i)) << i;
    EXPECT_EQ(get(profile, "Pick[" + n + "]/Avatar").require<lw::UiImage>().picture, "avatar" + n);
    EXPECT_TRUE(get(profile, "Fil_Dot[" + n + "]").isDescendantOf(pick)) << i;
  }
  for (const char* screen : {"MainManu", "Garage", "Modeselection"}) {
    lw::Scene& s = open(screen);
    for (int i = 0; i < pictures; ++i) {
      const std::string n = std::to_string(i);
      EXPECT_EQ(get(s, "Profile_Pic[" + n + "]").require<lw::UiImage>().picture, "avatar" + n) << screen;
    }
    EXPECT_EQ(s.find("Profile_Pic[" + std::to_string(pictures) + "]"), nullptr) << screen;
  }
}

TEST_F(ShellScenes, GarageShowsEveryVehicleOfTheDataFileStandingStill) {
  const std::vector<lw::VehicleSpec> specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  lw::Scene& s = open("Garage");
  auto& garage = *s.findComponent<VehicleSelectionNDp>();
  ASSERT_EQ(garage.Vehicle.size(), specs.size());
  ASSERT_EQ(garage.Spec.size(), specs.size());
  std::vector<glm::vec3> before;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(garage.VehiclePrice.at(i), specs[i].price);
    EXPECT_EQ(get(s, "Spec[" + n + "]/SpecName").require<lw::UiText>().text, specs[i].name);
    lw::GameObject& car = *garage.Vehicle[i];
    EXPECT_EQ(car.name(), "Vehicle[" + n + "]");
    EXPECT_EQ(car.require<lw::VehicleController>().spec.name, specs[i].name);
    EXPECT_NE(car.get<rotObject>(), nullptr);
    EXPECT_EQ(car.get<lw::Rigidbody>(), nullptr) << "a display model must not drive";
    before.push_back(car.position());
  }
  for (int f = 0; f < 60; ++f) rt.frame(test::kFrame);
  for (std::size_t i = 0; i < specs.size(); ++i) EXPECT_EQ(garage.Vehicle[i]->position(), before[i]) << i;
}

// The control the pointer reaches at a pixel, as the UI passes a hit up.
const lw::GameObject* controlAt(const lw::Scene& s, glm::vec2 pixel) {
  for (lw::GameObject* o = lw::uiHitTest(s, pixel); o; o = o->parent())
    if (o->get<lw::UiButton>() || o->get<lw::UiSlider>() || o->get<lw::UiInputField>()) return o;
  return nullptr;
}

// Every control that can be reached at its centre lies on the screen and
// overlaps no other reachable control. Returns how many there are.
int checkControls(lw::Scene& s, glm::vec2 screen, const std::string& what) {
  lw::setUiScreenSize(s, screen.x, screen.y);
  std::vector<std::pair<const lw::GameObject*, lw::UiBounds>> reachable;
  s.forEachObject([&](lw::GameObject& o) {
    const bool control = o.get<lw::UiButton>() || o.get<lw::UiSlider>() || o.get<lw::UiInputField>();
    if (!control || !o.activeInHierarchy()) return;
    const lw::UiBounds r = o.require<lw::UiRect>().screenRect();
    if (controlAt(s, r.centre()) != &o) return;  // covered by a panel on top
    reachable.emplace_back(&o, r);
  });
  const lw::UiBounds whole{{0.f, 0.f}, screen};
  for (std::size_t i = 0; i < reachable.size(); ++i) {
    const auto& [o, r] = reachable[i];
    EXPECT_TRUE(r.min.x >= whole.min.x && r.min.y >= whole.min.y && r.max.x <= whole.max.x && r.max.y <= whole.max.y)
        << what << ": " << o->name() << " is cut off";
    for (std::size_t k = i + 1; k < reachable.size(); ++k) {
      const auto& [p, q] = reachable[k];
      const bool apart = r.max.x <= q.min.x || q.max.x <= r.min.x || r.max.y <= q.min.y || q.max.y <= r.min.y;
      EXPECT_TRUE(apart) << what << ": " << o->name() << " overlaps " << p->name();
    }
  }
  return static_cast<int>(reachable.size());
}

TEST_F(ShellScenes, ControlsFitTheScreenAndDoNotOverlapInEveryState) {
  const struct {
    const char* scene;
    std::function<void(lw::Scene&)> state;
    int controls;  // reachable in that state
  } cases[] = {
      {"Profile", {}, 8},
      {"Profile", [](lw::Scene& s) { s.manager()->call("Get_profile", 5); }, 9},
      {"MainManu", {}, 8},
      {"MainManu", [](lw::Scene& s) { s.manager()->call("Setting"); }, 5},
      {"MainManu", [](lw::Scene& s) { s.manager()->call("Exit"); }, 2},
      {"Garage", {}, 4},
      {"Garage", [](lw::Scene& s) { get(s, "Panel[0]").setActive(true); }, 1},
      {"Garage", [](lw::Scene& s) { get(s, "Panel[1]").setActive(true); }, 1},
      // The loading overlay takes every press.
      {"Modeselection", {}, 5},
      {"Modeselection", [](lw::Scene& s) { s.manager()->call("Pro_Driving"); }, 0},
      {"Loading", {}, 1},
      {"level_Driving", {}, 1},
  };
  for (const auto& c : cases) {
    lw::Scene& s = open(c.scene);
    if (c.state) c.state(s);
    for (glm::vec2 screen : {glm::vec2(1280.f, 720.f), glm::vec2(1920.f, 1080.f)}) {
      const std::string what = std::string(c.scene) + " at " + std::to_string(static_cast<int>(screen.x));
      EXPECT_EQ(checkControls(s, screen, what), c.controls) << what;
    }
  }
}

// ---- The game binary ----

struct GameRun {
  int status = -1;
  std::string out;
  std::string err;
  bool has(const std::string& s) const { return out.find(s) != std::string::npos; }
  long count(const std::string& s) const {
    long n = 0;
    for (std::size_t at = out.find(s); at != std::string::npos; at = out.find(s, at + 1)) ++n;
    return n;
  }
};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

GameRun lanewise(const test::TempDir& dir, const std::string& args) {
  const auto out = dir.path / "out.txt";
  const auto err = dir.path / "err.txt";
  const std::string cmd = std::string("'") + LANEWISE_BINARY + "' " + args + " < /dev/null > '" + out.string() +
                          "' 2> '" + err.string() + "'";
  GameRun r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

TEST(ShellGame, EveryRegisteredSceneStartsHeadlessWithoutErrors) {
  lw::SceneRegistry registry;
  registerScenes(registry);
  ASSERT_EQ(registry.nameOf(0), "splashtwo");
  for (const std::string& name : registry.names()) {
    test::TempDir dir;
    std::ofstream(dir.path / "s.lws") << "frames 2\nget scene\nwait 1\n";
    const GameRun r =
        lanewise(dir, "--data-dir '" + (dir.path / "data").string() + "' --scene '" + name +
                          "' --memory-mb 4096 --trace-log --script '" + (dir.path / "s.lws").string() + "'");
    EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
    EXPECT_TRUE(r.has("= scene " + name + "\n")) << name << "\n" << r.out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(lowered(line).find("error"), std::string::npos) << name << ": " << line;
  }
}

TEST(ShellGame, FreshInstallWalksTheWholeChain) {
  const struct {
    int memoryMb;
    bool ads;
  } cases[] = {{4096, true}, {2048, false}};
  for (const auto& c : cases) {
    test::TempDir dir;
    const GameRun r =
        lanewise(dir, "--data-dir '" + (dir.path / "data").string() + "' --memory-mb " + std::to_string(c.memoryMb) +
                          " --trace-log --script '" + LANEWISE_SCRIPT_DIR + "/shell_chain.lws'");
    ASSERT_EQ(r.status, 0) << c.memoryMb << " MB\n" << r.err << r.out;

    // The screens in order, with what each reports and the ads it places.
    std::vector<std::string> expected = {" scene splashtwo\n", " event Game_Started\n", "6.017 scene Profile\n"};
    const std::vector<std::string> withAds = {" ad banner top-left\n",
                                              " scene Splash\n",
                                              " ad banner top-left\n",
                                              " ad interstitial\n",
                                              " ad hide top-left\n",
                                              " scene MainManu\n",
                                              " ad banner top\n",
                                              " ad banner top-left\n",
                                              " ad hide top\n",
                                              " ad hide top-left\n",
                                              " ad banner top\n",
                                              " event MAIN_PLAY\n",
                                              " scene Garage\n",
                                              " ad interstitial\n",
                                              " scene Modeselection\n",
                                              " ad interstitial\n",
                                              " event sCHOOL_DRIVING_ONE\n",
                                              " scene level_Driving\n",
                                              " ad interstitial\n",
                                              " event PARKING_ONE\n",
                                              " scene LevelSelection\n",
                                              " ad interstitial\n",
                                              " event PARKING_TWO\n",
                                              " scene Levels_secoend\n",
                                              " ad interstitial\n",
                                              " event sCHOOL_DRIVING_TWO\n",
                                              " scene School_Pro\n"};
    for (const std::string& line : withAds)
      if (c.ads || line.find(" ad ") == std::string::npos) expected.push_back(line);
    std::size_t pos = 0;
    for (const std::string& line : expected) {
      const std::size_t at = r.out.find(line, pos);
      ASSERT_NE(at, std::string::npos) << c.memoryMb << " MB: missing or out of order: " << line << r.out;
      pos = at + line.size();
    }
    for (const char* event :
         {"Game_Started", "MAIN_PLAY", "sCHOOL_DRIVING_ONE", "PARKING_ONE", "PARKING_TWO", "sCHOOL_DRIVING_TWO"})
      EXPECT_EQ(r.count(std::string(" event ") + event + "\n"), 1) << event;
    EXPECT_EQ(r.count(" ad "), c.ads ? 14 : 0) << c.memoryMb << " MB";
    EXPECT_EQ(r.count(" log error"), 0) << r.out;
    EXPECT_NE(slurp(dir.path / "data" / "analytics.jsonl").find("\"event\":\"sCHOOL_DRIVING_TWO\""), std::string::npos);
  }
}

}  // namespace
