/*
 * Starts scale and move tweens in the scene's Tweens system, all lasting kDuration. The two
 * tutorial bars get opposite y targets, so one value sets both. The same operations are registered
 * as text actions, which find their objects by name and then call the ordinary methods.
 */
#include "school_pro/tween_anims_dp.hpp"

#include <string>
#include <utility>

#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/scene.hpp"
#include "engine/tween.hpp"
#include "engine/ui.hpp"

namespace {

void playSound(lw::GameObject& panel) {
  if (auto* sound = panel.get<lw::SoundSource>()) sound->play();
}

lw::TweenHandle barTo(lw::Tweens& tweens, lw::GameObject* bar, float y, lw::Ease e) {
  auto& rect = lw::checkedNotNull(bar, "tutorial bar").require<lw::UiRect>();
  return tweens.anchoredY(rect, y, tweenAnimsDP::kDuration).ease(e);
}

// "a,b" -> the two objects named so.
std::pair<lw::GameObject*, lw::GameObject*> pairOf(lw::Scene& s, const std::string& names) {
  // Splits at the first comma and trims nothing: "a,b" finds "a" and "b", but "a, b" looks for a
  // second name that starts with a space.
  const auto comma = names.find(',');
  if (comma == std::string::npos) throw lw::CheckedError("expected two object names, got \"" + names + "\"");
  return {&s.require(names.substr(0, comma)), &s.require(names.substr(comma + 1))};
}

}  // namespace

void tweenAnimsDP::panelFadeIn(lw::GameObject* panel) {
  lw::GameObject& p = lw::checkedNotNull(panel, "panel");
  // Activated first, so the panel is already showing while it grows and when its sound starts.
  p.setActive(true);
  scene().system<lw::Tweens>().scale(p, {1.f, 1.f, 1.f}, kDuration).ease(lw::Ease::OutBounce);
  playSound(p);
}

void tweenAnimsDP::panelFadeOut(lw::GameObject* panel) {
  lw::GameObject& p = lw::checkedNotNull(panel, "panel");
  // Height stays at 1 while x and z go to 0, so the panel closes sideways into a line.
  scene().system<lw::Tweens>().scale(p, {0.f, 1.f, 0.f}, kDuration).ease(lw::Ease::OutBounce);
  playSound(p);
}

void tweenAnimsDP::positionObj(lw::GameObject* objectPos, lw::GameObject* othrePosRot) {
  lw::GameObject& obj = lw::checkedNotNull(objectPos, "object to move");
  const glm::vec3 to = lw::checkedNotNull(othrePosRot, "target").position();
  scene().system<lw::Tweens>().move(obj, to, kDuration).ease(lw::Ease::Linear);
}

void tweenAnimsDP::tutDown(lw::GameObject* top, lw::GameObject* bottom) {
  auto& tweens = scene().system<lw::Tweens>();
  barTo(tweens, top, kTutDownY, lw::Ease::InBounce);
  barTo(tweens, bottom, -kTutDownY, lw::Ease::InBounce);
}

void tweenAnimsDP::tutUp(lw::GameObject* top, lw::GameObject* bottom) {
  auto& tweens = scene().system<lw::Tweens>();
  barTo(tweens, top, kTutUpY, lw::Ease::InBack);
  barTo(tweens, bottom, -kTutUpY, lw::Ease::InBack);
}

void tweenAnimsDP::declareActions(lw::ActionTable& t) {
  // Names are looked up when an action runs, not when it is registered, so the objects need not
  // exist yet at this point.
  t.addText("panelFadeIn", [this](const std::string& name) { panelFadeIn(&scene().require(name)); });
  t.addText("panelFadeOut", [this](const std::string& name) { panelFadeOut(&scene().require(name)); });
  // The first name is the object that moves; the second only supplies the position.
  t.addText("positionObj", [this](const std::string& names) {
    auto [obj, target] = pairOf(scene(), names);
    positionObj(obj, target);
  });
  // Order matters: the first name is taken as the top bar, and swapped names would send each bar
  // to the other's side.
  t.addText("tutDown", [this](const std::string& names) {
    auto [top, bottom] = pairOf(scene(), names);
    tutDown(top, bottom);
  });
  t.addText("tutUp", [this](const std::string& names) {
    auto [top, bottom] = pairOf(scene(), names);
    tutUp(top, bottom);
  });
}
