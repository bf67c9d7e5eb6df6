/*
 * Builds the front-end scenes, from splash and profile through menu, garage and mode selection to
 * loading. A builder loads a named layout through UiLayout, adds a manager component and registers
 * it with setManager. Where the manager needs layout objects, they are looked up by name and
 * stored in its fields as plain pointers. The load has to come first, because later lookups search
 * what it created. Screens with buttons then connect the layout to the manager and list which
 * buttons the Back key should try.
 */
#include "scenes/shell_scenes.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "ads/int_inliz.hpp"
#include "ads/main_ads.hpp"
#include "engine/audio.hpp"
#include "engine/render/renderable.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "props/auto_type_text.hpp"
#include "props/gif_file.hpp"
#include "props/rot_object.hpp"
#include "scenes/ui_layout.hpp"
#include "shell/loading_dp.hpp"
#include "shell/main_manu_dp.hpp"
#include "shell/modeselection_dp.hpp"
#include "shell/placeholder_screen.hpp"
#include "shell/profile.hpp"
#include "shell/splash_dp.hpp"
#include "shell/splashtwo.hpp"
#include "shell/vehicle_selection_n_dp.hpp"
#include "scenes/kit/mesh_objects.hpp"

namespace {

lw::SoundSource& clickSound(lw::Scene& s) {
  auto& src = s.create("btnsound").add<lw::SoundSource>();
  src.clip = "click";
  return src;
}

// A traffic light that cycles red, red and yellow, green, yellow.
void animateTrafficLight(lw::GameObject& light) {
  // The frame list gets 16 entries, four names repeated four times each. Each picture therefore
  // fills four frames in a row, and light_yellow appears twice per cycle, once on either side of
  // green. The object passed in must already carry a UiImage, since that is what the frames are
  // shown on.
  auto& gif = light.add<gifFile>();
  gif.animatedImageObj = &light.require<lw::UiImage>();
  for (const char* p : {"light_red", "light_yellow", "light_green", "light_yellow"})
    for (int i = 0; i < 4; ++i) gif.animatedImages.emplace_back(p);
}

// ---- Garage showroom ----

constexpr float kPlatformTop = 0.3f;

// Appends one object per spec to garage.Vehicle, in spec order. buildSpecs fills garage.Spec and
// garage.VehiclePrice in the same order, so one index means the same vehicle in all three lists;
// skipping or sorting entries in just one of the two functions would pair a model with another
// vehicle's price.
void buildShowroom(lw::Scene& s, const std::vector<lw::VehicleSpec>& specs, VehicleSelectionNDp& garage) {
  auto& env = s.system<lw::Environment>();
  env.skyTop = {0.05f, 0.09f, 0.26f};
  env.skyHorizon = {0.10f, 0.20f, 0.50f};
  // Fog shares the horizon colour so the distant floor melts into the sky. The floor's far edge
  // lies about 58 units from the camera, beyond fogEnd at 46, so it is fully fogged.
  env.fogColor = env.skyHorizon;
  env.fogStart = 14.f;
  env.fogEnd = 46.f;
  env.ambient = {0.50f, 0.54f, 0.66f};
  env.sunDirection = glm::normalize(glm::vec3(-0.35f, -1.f, 0.55f));
  env.sunIntensity = 1.05f;

  // Takes size before position, while kit::shapeObject takes position before size. Both are vec3,
  // so a swapped pair still compiles. The returned pointer lets a caller adjust the material
  // afterwards.
  auto mesh = [&s](const std::string& name, lw::MeshShape shape, glm::vec3 size, glm::vec3 pos, glm::vec3 colour) {
    auto& r = kit::shapeObject(s, name, shape, pos, size, colour);
    r.castShadows = false;
    return &r;
  };
  // Tiles rather than one plane: fog is worked out per vertex.
  constexpr int kTiles = 15;
  constexpr float kTile = 6.f;
  for (int x = 0; x < kTiles; ++x)
    for (int z = 0; z < kTiles; ++z) {
      // Centres the grid on the origin: with 15 tiles of 6 units, index 0 lands at -42, 7 at 0 and
      // 14 at 42.
      const glm::vec3 at{(static_cast<float>(x) - (kTiles - 1) * 0.5f) * kTile, 0.f,
                         (static_cast<float>(z) - (kTiles - 1) * 0.5f) * kTile};
      // Unlit, so no shadow-map edge shows on it.
      mesh(fmt::format("Floor[{}]", x * kTiles + z), lw::MeshShape::Plane, {kTile, 0.f, kTile}, at,
           {0.06f, 0.10f, 0.27f})
          ->material.unlit = true;
    }
  // The rim is wider than the platform but lower, 0.16 against 0.3, so it shows as a glowing ring
  // around the platform's foot.
  mesh("PlatformRim", lw::MeshShape::Cylinder, {7.2f, 0.16f, 7.2f}, {0.f, 0.08f, 0.f}, {1.f, 0.58f, 0.1f})
      ->material.emissive = {0.35f, 0.18f, 0.02f};
  mesh("Platform", lw::MeshShape::Cylinder, {6.8f, kPlatformTop, 6.8f}, {0.f, kPlatformTop * 0.5f, 0.f},
       {0.13f, 0.18f, 0.36f});

  auto& fleet = s.create("Vehicles");
  for (std::size_t i = 0; i < specs.size(); ++i) {
    // No body: the model stands still and only turns when dragged.
    auto& car = s.create(fmt::format("Vehicle[{}]", i), &fleet);
    // Height example: a body.y of 1.4 and a wheelRadius of 0.35 give 0.3 + 0.308 + 0.2 + 0.35 =
    // 1.158, which puts the wheels on the platform top.
    const lw::VehicleSpec& spec = specs[i];
    // The model's wheels rest this far below its origin.
    car.setLocalPosition({0.f, kPlatformTop + 0.22f * spec.body.y + 0.2f + spec.wheelRadius, 0.f});
    car.setLocalEuler({0.f, 145.f, 0.f});
    car.add<lw::VehicleController>().spec = spec;
    car.add<rotObject>();
    garage.Vehicle.push_back(&car);
  }

  auto& cam = s.create("MainCamera");
  cam.setLocalPosition({0.f, 3.9f, -13.2f});
  cam.lookAt({0.f, 0.95f, 0.f});
  auto& camera = cam.add<lw::Camera>();
  camera.fieldOfView = 38.f;
  camera.farClip = 200.f;
}

// One specification panel per vehicle, copied from the template.
void buildSpecs(lw::Scene& s, const UiLayout& ui, const std::vector<lw::VehicleSpec>& specs,
                VehicleSelectionNDp& garage) {
  const lw::GameObject& tmpl = ui.require("SpecTemplate");
  // A part the layout lacks is named with its file before anything is copied.
  for (const char* part : {"SpecName", "SpecNumber", "SpeedValue", "EngineValue", "MassValue", "SpeedBar/Fill",
                           "EngineBar/Fill", "MassBar/Fill"})
    ui.require(std::string("SpecTemplate/") + part);
  lw::GameObject& holder = ui.require("Specs");
  // Fleet-wide maxima scale the bars, so the best vehicle in each figure gets a full one: with top
  // speeds of 120 and 200 km/h the fills are 0.6 and 1.0. Starting at 1 keeps the divisions below
  // from dividing by zero when every figure is zero.
  float topSpeed = 1.f, engine = 1.f, mass = 1.f;
  for (const auto& v : specs) {
    topSpeed = std::max(topSpeed, v.topSpeedKmh);
    engine = std::max(engine, v.engineForce);
    mass = std::max(mass, v.mass);
  }
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const lw::VehicleSpec& v = specs[i];
    lw::GameObject& panel = s.instantiate(tmpl, &holder);
    panel.setName(fmt::format("Spec[{}]", i));
    // Looks only inside this copy, because every panel contains parts with the same names.
    auto text = [&panel](const char* name) -> lw::UiText& {
      return lw::checkedNotNull(panel.findDescendant(name), name).require<lw::UiText>();
    };
    // Finds the bar first and then its Fill, since all three bars have a child of that name.
    auto bar = [&panel](const char* name, float fill) {
      lw::GameObject& b = lw::checkedNotNull(panel.findDescendant(name), name);
      lw::checkedNotNull(b.findDescendant("Fill"), "Fill").require<lw::UiImage>().setFillAmount(fill);
    };
    text("SpecName").text = v.name;
    text("SpecNumber").text = fmt::format("VEHICLE {} OF {}", i + 1, specs.size());
    text("SpeedValue").text = fmt::format("{:.0f} km/h", v.topSpeedKmh);
    // Force is divided by 1000 for display, so 4500 reads "4.5 kN"; the bar below uses the
    // undivided value.
    text("EngineValue").text = fmt::format("{:.1f} kN", v.engineForce / 1000.f);
    text("MassValue").text = fmt::format("{:.0f} kg", v.mass);
    bar("SpeedBar", v.topSpeedKmh / topSpeed);
    bar("EngineBar", v.engineForce / engine);
    bar("MassBar", v.mass / mass);
    garage.Spec.push_back(&panel);
    garage.VehiclePrice.push_back(v.price);
  }
}

}  // namespace

void buildSplashtwo(lw::Scene& s) {
  UiLayout ui(s);
  ui.load("splashtwo");
  animateTrafficLight(ui.require("TrafficLight"));
  auto& mgr = s.create("GameStart");
  s.setManager(&mgr.add<splashtwo>());
  mgr.add<int_inliz>();
}

void buildProfile(lw::Scene& s) {
  UiLayout ui(s);
  // title() is a static call, made before the PROFILE component exists, because the layout needs
  // the text while loading.
  ui.load("profile", nullptr, {{"title", PROFILE::title()}});
  auto& p = s.create("ProfileManager").add<PROFILE>();
  s.setManager(&p);
  p.Fild = &ui.require("Fild");
  p.Save1 = &ui.require("Save1");
  p.Save2 = &ui.require("Save2");
  p.Fil_Dot = ui.requireList("Fil_Dot", kProfilePictures);
  p.NameMessage = &ui.require("NameMessage");
  p.CancelButton = &ui.require("CancelButton");
  ui.connect({{"", &p}});
  // Back cancels an edit; a first profile has to be saved.
  s.system<lw::SceneKeys>().setPressFirst(lw::GameKey::Back, {"CancelButton"});
}

void buildSplash(lw::Scene& s) {
  UiLayout ui(s);
  ui.load("splash");
  ui.require("Tagline").add<AutoTypeText>();
  s.setManager(&s.create("SplashManager").add<splashDP>());
}

void buildMainManu(lw::Scene& s) {
  UiLayout ui(s);
  ui.load("mainmanu");
  auto& music = s.create("music");
  auto& src = music.add<lw::SoundSource>();
  src.clip = "music0";
  src.loop = true;
  src.playOnAwake = true;

  auto& m = s.create("MenuManager").add<MainManuDP>();
  s.setManager(&m);
  m.Settingpnl = &ui.require("Settingpnl");
  m.MainManupnl = &ui.require("MainManupnl");
  m.Exitpnl = &ui.require("Exitpnl");
  // The manager receives the whole music object, not its SoundSource.
  m.music = &music;
  m.TotalCoins = &ui.require<lw::UiText>("TotalCoins");
  m.NAME = &ui.require<lw::UiText>("NAME");
  m.level1 = &ui.require<lw::UiText>("level1");
  m.Profile_Pic = ui.requireList("Profile_Pic", kProfilePictures);
  m.Volime_Slider = &ui.require<lw::UiSlider>("Volime_Slider");
  // In lw::MobileControl order: buttons, tilt, steering wheel.
  m.ControlMarks = {&ui.require("ButtonsSelected"), &ui.require("TiltSelected"), &ui.require("SteeringSelected")};
  m.LinkNotice = &ui.require("LinkNotice");
  // The pop-up panels swap the menu banner for the side one while they show.
  m.Settingpnl->add<Main_Ads>();
  m.Exitpnl->add<Main_Ads>();

  ui.connect({{"", &m}});
  // Esc closes an open panel, else asks whether to quit.
  s.system<lw::SceneKeys>().setPressFirst(lw::GameKey::Back, {"ExitNo", "SettingsBack", "ExitButton"});
}

void buildGarage(lw::Scene& s) {
  const std::vector<lw::VehicleSpec> specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  UiLayout ui(s);
  ui.load("garage");
  // The manager must exist before the next two builders run, as they append to its lists.
  auto& g = s.create("GarageManager").add<VehicleSelectionNDp>();
  s.setManager(&g);
  buildShowroom(s, specs, g);
  buildSpecs(s, ui, specs, g);
  // The count of two matches the Panel[0] and Panel[1] buttons named for the Back key below.
  g.Panel = ui.requireList("Panel", 2);
  g.buyButton = &ui.require("buyButton");
  g.selectButton = &ui.require("selectButton");
  g.totalCoins = &ui.require<lw::UiText>("totalCoins");
  g.price = &ui.require<lw::UiText>("price");
  g.NAME = &ui.require<lw::UiText>("NAME");
  g.level1 = &ui.require<lw::UiText>("level1");
  g.btnsound = &clickSound(s);
  g.Profile_Pic = ui.requireList("Profile_Pic", kProfilePictures);

  ui.connect({{"", &g}});
  s.system<lw::SceneKeys>().setPressFirst(lw::GameKey::Back, {"Panel[0]/Card/Ok", "Panel[1]/Card/Ok", "BackButton"});
}

void buildModeselection(lw::Scene& s) {
  UiLayout ui(s);
  ui.load("modeselection");
  auto& m = s.create("ModeManager").add<ModeselectionDP>();
  s.setManager(&m);
  m.btnsound = &clickSound(s);
  m.Profile_Pic = ui.requireList("Profile_Pic", kProfilePictures);
  m.TotalCoins = &ui.require<lw::UiText>("TotalCoins");
  m.NAME = &ui.require<lw::UiText>("NAME");
  m.level1 = &ui.require<lw::UiText>("level1");
  m.Loading = &ui.require("Loading");
  // This screen has a loading panel of its own, so the light is found by its path inside that
  // panel.
  animateTrafficLight(ui.require("Loading/LoadingLight"));

  ui.connect({{"", &m}});
  s.system<lw::SceneKeys>().setPressFirst(lw::GameKey::Back, {"BackButton"});
}

// Returns a builder and creates nothing yet. The target name is moved into the closure, so the
// caller's string need not outlive the call.
lw::SceneBuilder loadingScene(std::string target) {
  return [target = std::move(target)](lw::Scene& s) {
    UiLayout ui(s);
    ui.load("loading");
    animateTrafficLight(ui.require("LoadingLight"));
    auto& l = s.create("LoadingManager").add<LoadingDP>();
    s.setManager(&l);
    // The name becomes an index only when this scene is built, so the target need not be
    // registered when loadingScene is called.
    l.sceneIndex = s.runtime().scenes().buildIndexOf(target);
    l.slider = &ui.require<lw::UiSlider>("slider");
  };
}

// One layout serves every placeholder; just the title differs. The closure owns the title, which
// is substituted each time the scene is built.
lw::SceneBuilder placeholderScene(std::string title) {
  return [title = std::move(title)](lw::Scene& s) {
    UiLayout ui(s);
    ui.load("placeholder", nullptr, {{"title", title}});
    auto& p = s.create("PlaceholderManager").add<PlaceholderScreen>();
    s.setManager(&p);
    ui.connect({{"", &p}});
    s.system<lw::SceneKeys>().setPressFirst(lw::GameKey::Back, {"PlaceholderBack"});
  };
}
