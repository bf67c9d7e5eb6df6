/*
 * Builds the HUD's objects from the course's description, then looks them up by name and hands
 * them to the manager, the HUD's own component and the minimap feed. wireSchoolProHud does the
 * work in that order, since the lookups need the built objects and the later steps reuse fields
 * already set on the manager. What the rest of the scene needs comes back in SchoolProHudLinks:
 * the signal lamps and the lesson panels. The demo manager is filled separately by
 * giveLessonPanels, and both functions walk the same table, so the table's order ties each panel
 * to its field.
 */
#include "scenes/school_pro/school_pro_hud.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "engine/animator.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "school_pro/demo_manager_dp.hpp"
#include "school_pro/game_manager_dp.hpp"
#include "school_pro/hud_controls.hpp"
#include "school_pro/level_page_progress.hpp"
#include "school_pro/school_pro_minimap.hpp"
#include "scenes/kit/drive_controls.hpp"
#include "scenes/kit/minimap_roads.hpp"
#include "scenes/ui_layout.hpp"

namespace {

// The lesson panels under tutorialPanel, by the demo manager's field.
const std::pair<lw::GameObject* demoManagerDP::*, const char*> kLessonPanels[] = {
    {&demoManagerDP::leftTurnSignPanel, "leftTurnSignPanel"},
    {&demoManagerDP::rightTurnSignPanel, "rightTurnSignPanel"},
    {&demoManagerDP::trafficLightSignPanel, "trafficLightSignPanel"},
    {&demoManagerDP::speedLimitSignPanel, "speedLimitSignPanel"},
    {&demoManagerDP::stopSignPanel, "stopSignPanel"},
    {&demoManagerDP::uTurnSignPanel, "uTurnSignPanel"},
    {&demoManagerDP::noUTurnSignPanel, "noUTurnSignPanel"},
    {&demoManagerDP::overTakeSignPanel, "overTakeSignPanel"},
    {&demoManagerDP::speedBumpSignPanel, "speedBumpSignPanel"},
    {&demoManagerDP::testPanel, "testPanel"},
    {&demoManagerDP::zebraCrossingPanel, "zebraCrossingPanel"},
    {&demoManagerDP::schoolBusWaitPanel, "schoolBusWaitPanel"}};

lw::GameObject& need(const UiLayout& ui, const char* name) { return ui.require(name); }

// Lays the levels out in a grid centred on its parent, one plate per level with its number, name
// and two marks.
void progressEntries(lw::Scene& s, lw::GameObject& grid, const SchoolProCourse& course) {
  const int columns = 4;
  const glm::vec2 cell{270.f, 170.f};
  // Rounds up so that a part-filled row counts: 10 levels give (10 + 3) / 4 = 3 rows.
  const int rows = (static_cast<int>(course.levels.size()) + columns - 1) / columns;
  for (std::size_t i = 0; i < course.levels.size(); ++i) {
    const int n = static_cast<int>(i);
    auto& e = s.create(fmt::format("progressEntry[{}]", n), &grid);
    auto& r = e.add<lw::UiRect>();
    // The plate is 20 smaller than its cell each way, which makes the gap between neighbours.
    r.size = cell - glm::vec2(20.f);
    // Columns and rows are counted from the grid's middle, with the first row at the highest y.
    // With 10 levels, n = 5 is column 1 of row 1, giving x = (1 - 1.5) * 270 = -135 and y = (1 -
    // 1) * 170 = 0.
    r.anchoredPosition = {(static_cast<float>(n % columns) - (columns - 1) * 0.5f) * cell.x,
                          ((rows - 1) * 0.5f - static_cast<float>(n / columns)) * cell.y};
    auto& plate = e.add<lw::UiImage>();
    plate.colour = {0.16f, 0.27f, 0.46f, 1.f};
    plate.cornerRadius = 20.f;
    // Plates and marks are only for show, so they are kept from catching the pointer.
    plate.raycastTarget = false;
    // Anchor and pivot both sit at the middle of the plate's left edge, so pos is where the text's
    // left edge starts.
    auto text = [&](const std::string& name, const std::string& value, glm::vec2 pos, glm::vec2 size, float font, bool bold) {
      auto& t = s.create(name, &e);
      auto& tr = t.add<lw::UiRect>();
      tr.anchor = {0.f, 0.5f};
      tr.pivot = {0.f, 0.5f};
      tr.anchoredPosition = pos;
      tr.size = size;
      auto& tt = t.add<lw::UiText>();
      tt.text = value;
      tt.fontSize = font;
      tt.bold = bold;
      tt.colour = glm::vec4(1.f);
      tt.alignX = lw::UiAlignX::Left;
    };
    text("levelLabel", fmt::format("LEVEL {}", n + 1), {16.f, 26.f}, {170.f, 50.f}, 32.f, true);
    text("levelName", course.levels[i].name, {18.f, -28.f}, {230.f, 40.f}, 24.f, false);
    // Both marks go to the same spot at the plate's right edge. The object is returned so that
    // levelPageProgress can hold the pair and choose between them.
    auto mark = [&](const char* name, const char* picture) -> lw::GameObject& {
      auto& o = s.create(name, &e);
      auto& mr = o.add<lw::UiRect>();
      mr.anchor = {1.f, 0.5f};
      mr.pivot = {1.f, 0.5f};
      mr.anchoredPosition = {-12.f, 24.f};
      mr.size = {56.f, 56.f};
      auto& img = o.add<lw::UiImage>();
      img.picture = picture;
      img.raycastTarget = false;
      return o;
    };
    auto& page = e.add<levelPageProgress>();
    page.levelNo = n;
    page.trueImg = &mark("trueImg", "tick");
    page.falseImg = &mark("falseImg", "lock");
  }
}

// The rules' numbers, for the HUD's texts and pictures.
UiLayout::Vars ruleVars(const SchoolProRules& rules) {
  // These are printed as they stand, without the cast to int used for the speed limit signs. The
  // keys are the names the HUD's description refers to.
  return {{"speedLimitKmh", fmt::format("{}", rules.speedLimitKmh)}, {"bumpKmh", fmt::format("{}", rules.bumpKmh)}};
}

}  // namespace

SchoolProHudLinks wireSchoolProHud(lw::Scene& s, gameManagerDP& mgr, const SchoolProCourse& course,
                                   const TownLayout& town, const std::filesystem::path& file) {
  UiLayout ui(s, "Canvas");
  // Has to run before any lookup below, because the named objects are created here.
  ui.build(course.hud, file.string() + " (hud)", nullptr, ruleVars(course.rules));
  // Flattened to no width, ready to open sideways; the progress page below is flattened in height
  // instead.
  for (const char* name : {"panelInfo", "warning"}) need(ui, name).setLocalScale({0.f, 1.f, 0.f});
  mgr.panelInfo = &need(ui, "panelInfo");
  mgr.infoText = &ui.require<lw::UiText>("infoText");
  mgr.warning = &need(ui, "warning");
  mgr.warningText = &ui.require<lw::UiText>("warningText");
  mgr.startEngineButton = &need(ui, "startEngineButton");
  mgr.speedBoard = &need(ui, "speedBoard");
  mgr.progressPage = &need(ui, "progressPage");
  mgr.progressPage->setLocalScale({1.f, 0.f, 0.f});
  mgr.fadeImage = &need(ui, "fadeImage");
  mgr.controllerButtons = &need(ui, "controllerButtons");
  mgr.tutorialPanel = &need(ui, "tutorialPanel");
  mgr.redWarn = &need(ui, "redWarn");
  mgr.redWarnLoop = &need(ui, "redWarnLoop");
  mgr.greenWarn = &need(ui, "greenWarn");
  mgr.completePanel = &need(ui, "completePanel");
  mgr.loadingPanel = &need(ui, "loadingPanel");
  mgr.checkPointScreen = &need(ui, "checkPointScreen");
  mgr.trafficLightUi = &need(ui, "trafficLightUi");
  mgr.driveCanvas = &need(ui, "driveCanvas");
  mgr.victoeyPanel = &need(ui, "victoeyPanel");
  mgr.screenSpaceCanvas = &need(ui, "screenSpaceCanvas");
  mgr.warningPanel = &need(ui, "warningPanel");
  mgr.rulesFollowed = &ui.require<lw::UiText>("rulesFollowed");
  mgr.fine = &ui.require<lw::UiText>("fine");
  mgr.totalEarned = &ui.require<lw::UiText>("totalEarned");
  mgr.KMHBar = &ui.require<lw::UiImage>("KMHBar");
  mgr.RPMBar = &ui.require<lw::UiImage>("RPMBar");
  mgr.startbtn = &need(ui, "startbtn");
  mgr.engineStartSprite = "engine_start";
  mgr.engineOffSprite = "engine_start";
  // Each pair holds the address of a manager's field, so the loop stores the new animator straight
  // into mgr. The animators start disabled, so the indicators are still until one is switched on.
  for (auto [field, name] : {std::pair{&mgr.leftIndButton, "leftIndButton"}, {&mgr.rightIndButton, "rightIndButton"}}) {
    *field = &need(ui, name).add<lw::Animator>();
    (*field)->setEnabled(false);
  }
  need(ui, "fadeImage").add<FadeOverlay>();
  need(ui, "redWarnLoop").add<PulseOverlay>();
  progressEntries(s, need(ui, "progressGrid"), course);

  SchoolProHudLinks links;
  links.redLightUi = &need(ui, "redLightUi");
  links.yellowLightUi = &need(ui, "yellowLightUi");
  links.greenLightUi = &need(ui, "greenLightUi");
  // Panels are pushed in the table's order, one per row. giveLessonPanels matches them by index,
  // so skipping a row here would shift the later panels onto the wrong fields.
  for (const auto& panel : kLessonPanels) {
    // Panels grow in from a sliver.
    lw::GameObject* p = &ui.require(std::string("tutorialPanel/") + panel.second);
    p->setLocalScale({0.f, 1.f, 0.f});
    links.lessonPanels.push_back(p);
  }

  // The HUD's own behaviour and the controls' operations.
  auto& hud = ui.canvas().add<SchoolProHud>();
  hud.manager = &mgr;
  hud.controls = kit::driveControls(ui);
  hud.engineGlow = &need(ui, "engineGlow");
  hud.startButton = mgr.startbtn;
  hud.musicIcon = &ui.require<lw::UiImage>("musicIcon");
  hud.controlIcon = &ui.require<lw::UiImage>("controlIcon");
  hud.speedText = &ui.require<lw::UiText>("speedText");
  // Collects the panels that were given a zero scale above, so the manager's fields and the lesson
  // panels must be set by now.
  hud.squashPanels = {mgr.panelInfo, mgr.warning, mgr.progressPage};
  hud.squashPanels.insert(hud.squashPanels.end(), links.lessonPanels.begin(), links.lessonPanels.end());

  // The map: the town's roads, a board per level and the running level's route.
  kit::Minimap& minimap = kit::addMinimap(ui, "minimap", kit::minimapRoads(town));
  auto& feed = minimap.gameObject().add<schoolProMinimap>();
  feed.minimap = &minimap;
  feed.manager = &mgr;
  // Both lists grow together, so boards[i] and routes[i] belong to level i.
  for (const SchoolProLevel& l : course.levels) {
    feed.boards.push_back(l.levelZone);
    feed.routes.push_back(l.route);
  }

  // The buttons' operations are bound to these three objects, so this waits until all of them
  // exist.
  ui.connect({{"", &mgr}, {"hud", &hud}, {"map", &minimap}});

  // The driving screen's own buttons never take the keyboard's focus; Esc
  // closes the pause panel, the progress page or a warning, else pauses.
  for (const char* name : {"pauseButton", "musicButton", "controlButton", "progressButton", "startEngineButton",
                           "leftIndButton", "rightIndButton"})
    need(ui, name).require<lw::UiButton>().focusable = false;
  // The order is the priority: pauseButton must stay last, or it would be tried before the buttons
  // that close something.
  s.system<lw::SceneKeys>().setPressFirst(
      lw::GameKey::Back, {"pausePanel/resumeButton", "progressCloseButton", "closeWarningButton", "pauseButton"});
  return links;
}

// Writes each panel through its pointer to member. The loop ends at the shorter of the table and
// the list, so with too few panels the remaining fields keep their values.
void giveLessonPanels(const SchoolProHudLinks& hud, demoManagerDP& demo) {
  for (std::size_t i = 0; i < std::size(kLessonPanels) && i < hud.lessonPanels.size(); ++i)
    demo.*kLessonPanels[i].first = hud.lessonPanels[i];
}
