#include "scenes/school/driving_school_hud.hpp"

#include <fmt/format.h>

#include <utility>

#include "ads/dlyint.hpp"
#include "ads/game_play.hpp"
#include "ads/gameplay_ads.hpp"
#include "engine/audio.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "kit/driving_hud.hpp"
#include "props/object_hided_p.hpp"
#include "props/text_increment.hpp"
#include "scenes/kit/drive_controls.hpp"
#include "scenes/kit/level_picker.hpp"
#include "scenes/school/level_driving_scene.hpp"
#include "scenes/ui_layout.hpp"
#include "school/gameplay.hpp"
#include "school/rule_zones.hpp"

namespace {

// The course's sounds, by the field's own name; the cues are spoken.
struct Sound {
  lw::SoundSource* Gameplay::*field;
  const char* name;
  const char* clip;
};
const Sound kSounds[] = {{&Gameplay::Checkpoint, "Checkpoint", "chime"},
                         {&Gameplay::turn_Left, "turn_Left", "voice:Turn left"},
                         {&Gameplay::turn_Right, "turn_Right", "voice:Turn right"},
                         {&Gameplay::good_Job, "good_Job", "voice:Good job"},
                         {&Gameplay::stop, "stop", "voice:Stop"},
                         {&Gameplay::signal, "signal", "voice:Wait for the green light"},
                         {&Gameplay::slowDown, "slowDown", "voice:Slow down"},
                         {&Gameplay::engine_Sound, "engine_Sound", "engine"},
                         {&Gameplay::click, "click", "seatbelt"},
                         {&Gameplay::wrong_way, "wrong_way", "voice:Wrong way"}};

// The screen objects of the manager, by the field's own name.
const std::pair<lw::GameObject* Gameplay::*, const char*> kObjects[] = {
    {&Gameplay::Checkpoint_img, "Checkpoint_img"}, {&Gameplay::red_img, "red_img"},
    {&Gameplay::uturn_img, "uturn_img"},           {&Gameplay::yield_img, "yield_img"},
    {&Gameplay::warning, "warning"},               {&Gameplay::SeatBelt, "SeatBelt"},
    {&Gameplay::Engine_Satrt, "Engine_Satrt"},     {&Gameplay::signalimg, "signalimg"},
    {&Gameplay::slowDown1, "slowDown1"},           {&Gameplay::victory, "victory"},
    {&Gameplay::loading, "loading"},               {&Gameplay::ui, "ui"}};

constexpr int kRewardCountPerSecond = 250;

}  // namespace

DrivingSchoolHudLinks wireDrivingSchoolHud(lw::Scene& s, Gameplay& mgr, const std::vector<std::string>& instructions) {
  UiLayout ui(s, "Canvas");
  ui.load("driving_school_hud");
  ui.load("control_choice", &ui.require("pausePanel"));
  const std::vector<std::string> lessons = drivingSchoolLessonNames();
  lw::GameObject& instructionHolder = ui.require("instructions");
  for (std::size_t n = 0; n < instructions.size(); ++n) {
    std::string title = fmt::format("LESSON {}", n + 1);
    if (n < lessons.size()) title += " - " + lessons[n];
    ui.load("school_instruction", &instructionHolder,
            {{"n", std::to_string(n)}, {"title", title}, {"text", instructions[n]}});
    lw::GameObject& panel = ui.require(fmt::format("lvl_inst[{}]", n));
    auto& voice = panel.add<lw::SoundSource>();
    voice.clip = "voice:" + instructions[n];
    voice.playOnAwake = true;
    mgr.lvl_inst.push_back(&panel);
  }

  for (const auto& [field, name] : kObjects) mgr.*field = &ui.require(name);
  mgr.totalCoins = &ui.require<lw::UiText>("totalCoins");
  mgr.panels = {&ui.require("levelComplete"), &ui.require("pausePanel")};

  auto& sounds = s.create("DrivingSchoolSounds");
  for (const Sound& sound : kSounds) {
    auto& src = s.create(sound.name, &sounds).add<lw::SoundSource>();
    src.clip = sound.clip;
    mgr.*sound.field = &src;
  }

  // The driving HUD and its banners.
  DrivingHud& hud = kit::courseDrivingHud(*mgr.ui, ui);
  hud.startButton = mgr.Engine_Satrt;
  mgr.ui->add<GameplayAds>();

  // The yield zone's pop-ups go by themselves: the zone may switch off while
  // one is up. The warning stays until a rule hides it.
  for (const char* name : {"yieldOnImage", "yieldOffImage"}) ui.require(name).add<ObjectHided_p>();
  auto& count = ui.require("rewardCount").add<CountingScriptD_p>();
  count.targetNumber = Gameplay::kCompletionPay;
  count.countSpeed = static_cast<float>(kRewardCountPerSecond);
  mgr.panels[0]->add<dlyint>();
  // The finish counts the lesson's pay up, then its coin shows.
  auto& pay = ui.require("victoryCash").add<textIncrement>();
  pay.nextElem = &ui.require("victoryCoin");
  // Paused, the game's banner takes the top-left corner; resuming gives the
  // top back.
  mgr.panels[1]->add<game_play>();
  kit::animateLoadingLight(ui.require("loading/LoadingLight"));

  DrivingSchoolHudLinks links;
  links.indicatorOnImage = &ui.require("indicatorOnImage");
  links.indicatorOffImage = &ui.require("indicatorOffImage");
  links.yieldOnImage = &ui.require("yieldOnImage");
  links.yieldOffImage = &ui.require("yieldOffImage");
  links.canvas = &ui.canvas();

  ui.connect({{"", &mgr}, {"hud", &hud}});

  // Esc pauses and resumes; nothing while loading or once the level is done.
  auto& keys = s.system<lw::SceneKeys>();
  keys.setPressFirst(lw::GameKey::Back, {"pausePanel/resumeButton", "pauseButton"});
  keys.blockWhileShown(*mgr.loading);
  return links;
}
