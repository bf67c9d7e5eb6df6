#pragma once
// What a scene's game keys do. A scene (its builder or a behaviour) sets the
// entries it has; the window runs them for the keyboard and the gamepad and
// the script runner for `engine on|off`. An entry left unset does what the
// key does in every scene (see WindowApp), or nothing.
//
//   engine          Enter, pad X             the on-screen engine control
//   back            Esc, pad B and Start     go back a screen, or pause
//   reset           R, pad Back              put the car back on the road
//   indicatorLeft   Q, pad left shoulder
//   indicatorRight  E, pad right shoulder
//   hazard          H, pad Y
//   camera          C, pad right stick click
//   map             M, pad left stick click   turn the minimap north-up or heading-up
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/scene.hpp"

namespace lw {

enum class GameKey { Engine, Back, Reset, IndicatorLeft, IndicatorRight, Hazard, Camera, Map };
constexpr int kGameKeyCount = 8;

class SceneKeys : public SceneSystem {
 public:
  explicit SceneKeys(Scene& scene) : scene_(&scene) {}

  void set(GameKey key, std::function<void()> action) { actions_[index(key)] = std::move(action); }
  void clear(GameKey key) { actions_[index(key)] = nullptr; }
  bool has(GameKey key) const { return static_cast<bool>(actions_[index(key)]); }
  // Runs the entry, guarded; false when it is unset.
  bool run(GameKey key);

  // An entry that presses the first of these buttons (names or paths) that a
  // player could press now: clickable and shown with a size. Panels that close
  // go first, so one entry closes an open panel or else goes back.
  void setPressFirst(GameKey key, std::vector<std::string> buttons);

  // While `panel` is shown (a loading screen), every key does nothing, not
  // even what it does by default.
  void blockWhileShown(GameObject& panel) { blockers_.push_back(&panel); }
  bool blocked() const;

  void objectDestroyed(GameObject& o) override;

 private:
  static std::size_t index(GameKey key) { return static_cast<std::size_t>(key); }
  Scene* scene_;
  std::array<std::function<void()>, kGameKeyCount> actions_;
  std::vector<GameObject*> blockers_;
};

// Runs `key` of the scene's entries; false when the scene has none for it.
bool runSceneKey(Scene& scene, GameKey key);

}  // namespace lw
