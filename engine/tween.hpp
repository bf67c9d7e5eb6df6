#pragma once
// Tweens: values of scene objects eased toward an end value over a duration
// of scaled frame time (time scale 0 freezes them, 2 runs them twice as fast).
//
//   tweens.scale(obj, {1, 1, 1}, 0.5f).ease(lw::Ease::OutBounce).delay(0.2f).onComplete([] { ... });
//
// - The start value is read when the tween starts: on its first update once
//   its delay has run out. Each update then applies the eased value; the last
//   one applies the end value exactly and then runs the completion callback
//   once. A duration of 0 completes on the first update after the delay.
// - A tween is tied to its target object: when the object is destroyed its
//   tweens are dropped without completing. Tweens keep running while their
//   object is inactive.
// - Tweens of the same kind on the same object do not cancel each other;
//   they all run and the latest started writes last. Cancel the old one first
//   if that is not wanted.
// - Callbacks may start and cancel tweens freely. A tween started during an
//   update takes its first step on the next one.
// - A callback that throws is logged and its tween dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/scene.hpp"

namespace lw {

// Easing curves over t in [0, 1] (clamped); every curve maps 0 to 0 and 1 to 1.
//   Default    ease-in-out quad: 2t² up to the midpoint, then mirrored.
//   Linear     t.
//   OutBounce  falls in and bounces three times at the end, staying in [0, 1].
//   InBounce   OutBounce reversed in time: the bounces come first.
//   InBack     pulls back below 0 (to about -0.1) before rushing to 1.
enum class Ease { Default, Linear, OutBounce, InBounce, InBack };

float ease(Ease e, float t);

class Tweens;
namespace detail {
struct Tween;
}

// Refers to a tween by id; calls on a tween that has ended do nothing.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(Tweens* owner, std::uint64_t id) : owner_(owner), id_(id) {}

  std::uint64_t id() const { return id_; }
  // Still waiting or running.
  bool active() const;

  TweenHandle ease(Ease e) const;
  // Seconds of scaled time before the tween starts. Only before it starts.
  TweenHandle delay(float seconds) const;
  // Replaces the completion callback.
  TweenHandle onComplete(std::function<void()> fn) const;

 private:
  Tweens* owner_ = nullptr;
  std::uint64_t id_ = 0;
};

class Tweens : public SceneSystem {
 public:
  explicit Tweens(Scene& scene);
  ~Tweens() override;

  // Local scale.
  TweenHandle scale(GameObject& target, glm::vec3 to, float duration);
  // World position, in a straight line.
  TweenHandle move(GameObject& target, glm::vec3 worldTo, float duration);
  // World rotation, slerped along the shorter arc.
  TweenHandle rotate(GameObject& target, glm::quat worldTo, float duration);
  // World rotation given as Euler degrees (as setLocalEuler reads them). It is
  // turned into a quaternion first, so it also takes the shorter arc: a turn
  // by a whole 360 degrees does nothing.
  TweenHandle rotateEuler(GameObject& target, glm::vec3 worldDegrees, float duration);
  // Any float the owner holds, through a getter and setter; the owner only
  // ties the tween's lifetime. Meant for a UI rect's anchored Y.
  TweenHandle anchoredY(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to,
                        float duration);
  // The same for any component with a glm::vec2 anchoredPosition.
  template <class Rect>
  requires requires(Rect& r) {
    r.anchoredPosition.y;
    r.gameObject();
  }
  TweenHandle anchoredY(Rect& rect, float to, float duration) {
    Rect* r = &rect;
    return anchoredY(
        rect.gameObject(), [r] { return r->anchoredPosition.y; }, [r](float y) { r->anchoredPosition.y = y; }, to,
        duration);
  }
  // A plain value from `from` to `to`, handed to `step` on every update.
  TweenHandle value(GameObject& owner, float from, float to, float duration, std::function<void(float)> step);

  // Stops a tween without completing it; false when it was not running.
  bool cancel(std::uint64_t id);
  bool cancel(const TweenHandle& h) { return cancel(h.id()); }
  // Stops every tween of an object; returns how many.
  std::size_t cancelAll(const GameObject& target);
  bool isTweening(const GameObject& target) const;
  bool isActive(std::uint64_t id) const;
  // Tweens waiting or running.
  std::size_t count() const;

  void update() override;
  void objectDestroyed(GameObject& o) override;

 private:
  friend class TweenHandle;
  using Tween = detail::Tween;

  TweenHandle add(std::unique_ptr<Tween> t, GameObject& target, float duration);
  Tween* find(std::uint64_t id) const;
  void step(Tween& t, double dt);
  // Runs a callback of `t`; one that throws is logged and ends the tween.
  bool run(Tween& t, const char* what, const std::function<void()>& fn);

  Scene* scene_;
  std::vector<std::unique_ptr<Tween>> tweens_;
  std::uint64_t nextId_ = 1;
  int updating_ = 0;
};

}  // namespace lw
