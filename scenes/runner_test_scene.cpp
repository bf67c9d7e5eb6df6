// A small scene of the runner's own: a counter, a button, a slider, an input
// field, a timed sequence and a sound, used by the scripted tests until the
// game's own first scene exists.
#include "scenes/runner_test_scene.hpp"

#include "engine/audio.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "props/runner_test_manager.hpp"

namespace {

// Attaches the UiRect that places an object. The returned reference is there for further layout
// changes; the calls below don't need it.
lw::UiRect& rect(lw::GameObject& o, glm::vec2 pos, glm::vec2 size) {
  auto& r = o.add<lw::UiRect>();
  r.anchoredPosition = pos;
  r.size = size;
  return r;
}

// Both registered scenes are built here with the same object names and differ only in the title,
// so a script that looks objects up by name fits either one.
void buildRunnerTest(lw::Scene& s, const char* title) {
  auto& canvas = s.create("Canvas");
  canvas.add<lw::UiCanvas>();
  rect(canvas, {0, 0}, {1920, 1080});
  // The manager comes before the widgets because the bindings below store its address, and its own
  // pointers are filled in as each widget is made.
  auto& mgrObj = s.create("Manager");
  auto& mgr = mgrObj.add<RunnerTestManager>();
  s.setManager(&mgr);

  auto& titleObj = s.create("title", &canvas);
  rect(titleObj, {0, 400}, {800, 100});
  titleObj.add<lw::UiText>().text = title;

  auto& counter = s.create("counter", &canvas);
  rect(counter, {0, 200}, {400, 100});
  mgr.counterText = &counter.add<lw::UiText>();
  mgr.counterText->text = std::string(1, '0');

  auto& status = s.create("status", &canvas);
  rect(status, {0, 100}, {400, 100});
  mgr.statusText = &status.add<lw::UiText>();
  mgr.statusText->text = "waiting";

  auto& panel = s.create("panel", &canvas);
  rect(panel, {0, -100}, {600, 300});
  panel.add<lw::UiImage>();
  mgr.panel = &panel;

  auto& addButton = s.create("addButton", &panel);
  rect(addButton, {-150, 0}, {250, 100});
  addButton.add<lw::UiImage>();
  // The binding names the method as a string and carries its argument, here the number 1. Renaming
  // the method in the manager means changing the string here too.
  addButton.add<lw::UiButton>().bindings.push_back({&mgr, "Add", 1});

  auto& saveButton = s.create("saveButton", &panel);
  rect(saveButton, {150, 0}, {250, 100});
  saveButton.add<lw::UiImage>();
  // Save takes no value, so the argument is left empty.
  saveButton.add<lw::UiButton>().bindings.push_back({&mgr, "Save", {}});

  auto& lockedButton = s.create("lockedButton", &canvas);
  rect(lockedButton, {0, -300}, {250, 100});
  auto& locked = lockedButton.add<lw::UiButton>();
  locked.interactable = false;
  // Bound to the same method as addButton but with 100 instead of 1, so a call that came from this
  // disabled button can be told from an ordinary one.
  locked.bindings.push_back({&mgr, "Add", 100});

  auto& slider = s.create("volumeSlider", &canvas);
  rect(slider, {0, -400}, {600, 40});
  mgr.volumeSlider = &slider.add<lw::UiSlider>();
  mgr.volumeSlider->changeBindings.push_back({&mgr, "Volume", {}});

  auto& field = s.create("nameField", &canvas);
  rect(field, {0, 300}, {600, 80});
  mgr.nameField = &field.add<lw::UiInputField>();

  auto& sound = s.create("clickSound");
  mgr.click = &sound.add<lw::SoundSource>();
  mgr.click->clip = "click";
}

}  // namespace

// Takes two consecutive build indices: with firstBuildIndex 5 the scenes get 5 and 6, so the
// caller must keep both free.
void registerRunnerTestScenes(lw::SceneRegistry& registry, int firstBuildIndex) {
  registry.add("RunnerTest", firstBuildIndex, [](lw::Scene& s) { buildRunnerTest(s, "Runner test"); });
  registry.add("RunnerTest2", firstBuildIndex + 1, [](lw::Scene& s) { buildRunnerTest(s, "Runner test 2"); });
}
