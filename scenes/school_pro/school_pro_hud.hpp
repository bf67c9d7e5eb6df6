#pragma once
// The course's HUD: built from the course file's description, its parts
// given to the manager, the progress page filled with the levels, the HUD's
// own behaviour and every button bound.
#include <filesystem>
#include <vector>

#include "scenes/kit/town.hpp"
#include "scenes/school_pro/course.hpp"

namespace lw {
class GameObject;
class Scene;
}  // namespace lw
class demoManagerDP;
class gameManagerDP;

struct SchoolProHudLinks {
  // The traffic-light display the signals light.
  lw::GameObject* redLightUi = nullptr;
  lw::GameObject* yellowLightUi = nullptr;
  lw::GameObject* greenLightUi = nullptr;
  // The demo lessons' panels under tutorialPanel, shrunk to a sliver.
  std::vector<lw::GameObject*> lessonPanels;
};

SchoolProHudLinks wireSchoolProHud(lw::Scene& s, gameManagerDP& mgr, const SchoolProCourse& course,
                                   const TownLayout& town, const std::filesystem::path& file);
// Hands the demo lessons their panels.
void giveLessonPanels(const SchoolProHudLinks& hud, demoManagerDP& demo);
