/*
 * Builds the level picker's scene from a screen layout and hands its widgets to one LevelSelection
 * component. The layout is loaded first, since the steps after it look objects up by name; the
 * shared picker helper comes last, when the button list is complete. Lesson names come from a JSON
 * file and replace the texts of the cards' labels.
 */
#include "scenes/school/level_driving_scene.hpp"

#include <fmt/format.h>

#include <filesystem>

#include "ads/iter.hpp"
#include "ads/loding.hpp"
#include "core/keys.hpp"
#include "engine/content.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "props/gif_file.hpp"
#include "scenes/kit/level_picker.hpp"
#include "scenes/ui_layout.hpp"
#include "school/level_selection.hpp"

namespace {

constexpr int kLevels = 10;

}  // namespace

std::vector<std::string> drivingSchoolLessonNames() {
  const std::filesystem::path file = lw::assetDir() / "driving_school.json";
  std::vector<std::string> names;
  if (!std::filesystem::exists(file)) return names;
  const lw::JsonDocument doc = lw::JsonDocument::load(file);
  for (const lw::JsonValue& level : doc.root().member("levels").list()) names.push_back(level.member("name").text());
  return names;
}

void buildLevelDriving(lw::Scene& s) {
  UiLayout ui(s);
  ui.load("level_driving");
  // The parking courses' counter has no place here.
  ui.require("ProgressChip").setActive(false);

  auto& m = s.create("LevelManager").add<LevelSelection>();
  s.setManager(&m);
  // With kLevels at 10 this gathers LevelButton[0] to LevelButton[8], one entry fewer than there
  // are levels.
  for (int k = 0; k + 1 < kLevels; ++k) m.LevelButton.push_back(&ui.require(fmt::format("LevelButton[{}]", k)));
  m.totalCoins = &ui.require<lw::UiText>("totalCoins");
  m.NAME = &ui.require<lw::UiText>("NAME");
  // Hidden until the start shows the player's own.
  m.Profile_Pic = ui.requireList("Profile_Pic", kProfilePictures);
  for (lw::GameObject* pic : m.Profile_Pic) pic->setActive(false);
  m.Loading = &ui.require("Loading");
  m.Loading->add<loding>();
  // An interstitial while the lesson loads.
  m.Loading->add<iter>();
  kit::animateLoadingLight(ui.require("Loading/LoadingLight"));

  const std::vector<std::string> names = drivingSchoolLessonNames();
  // The shorter of the two counts ends the loop: a twelve-name file fills ten labels, and without
  // names the labels keep the layout's text.
  for (std::size_t n = 0; n < names.size() && n < kLevels; ++n)
    ui.require<lw::UiText>(fmt::format("LessonName{}", n)).text = names[n];

  kit::finishLevelPicker(s, ui, m, m.LevelButton, *m.Loading);
}
