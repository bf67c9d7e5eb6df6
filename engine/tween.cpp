/*
 * Animates an object's scale, position or rotation, or a caller's float, over game time. Tweens
 * sit in a list ordered by id, and update() takes each through its delay, start, eased steps,
 * exact end and completion callback. Handles keep only an id and look the tween up on every call.
 * Ending a tween just sets its dead flag; entries are erased once no update is running, because
 * callbacks may cancel tweens or destroy targets in mid-pass.
 */
#include "engine/tween.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/log.hpp"
#include "engine/time.hpp"

namespace lw {

namespace {

// Four parabolas that each reach 1 where they meet the next: at t = 1/2.75 the first gives 1, and
// the second then dips to 0.75 at 1.5/2.75 before rising to 1 again. Changing one offset alone
// would make the curve jump.
float outBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.f / d) return n * t * t;
  if (t < 2.f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Rounding in a step may leave a tween a hair short of its end.
constexpr double kTimeSlack = 1e-6;

}  // namespace

float ease(Ease e, float t) {
  if (!(t > 0.f)) return 0.f;  // also NaN
  if (t >= 1.f) return 1.f;
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::OutBounce:
      return outBounce(t);
    case Ease::InBounce:
      return 1.f - outBounce(1.f - t);
    // Dips below zero first: t = 0.5 gives 0.338 - 0.425, about -0.088, so the value backs away
    // from its target before moving toward it.
    case Ease::InBack: {
      constexpr float c1 = 1.70158f;
      constexpr float c3 = c1 + 1.f;
      return c3 * t * t * t - c1 * t * t;
    }
    case Ease::Default:
      break;
  }
  // Quadratic at both ends: 0.25 gives 0.125, 0.75 gives 1 - 0.5 * 0.5 / 2 = 0.875, and the halves
  // meet at 0.5.
  if (t < 0.5f) return 2.f * t * t;
  const float u = -2.f * t + 2.f;
  return 1.f - u * u / 2.f;
}

// One tween. Kinds read their start value in begin(), write the eased value
// in apply() and the exact end value in finish().
namespace detail {
struct Tween {
  virtual ~Tween() = default;
  virtual void begin() = 0;
  virtual void apply(float e) = 0;
  virtual void finish() = 0;

  GameObject* target = nullptr;
  std::uint64_t id = 0;
  Ease easing = Ease::Default;
  // Seconds still to wait; step() counts this down.
  double delay = 0.0;
  double duration = 0.0;
  double elapsed = 0.0;
  bool started = false;
  // Set when finished, cancelled or failed; lookups and updates then skip the entry.
  bool dead = false;
  std::function<void()> complete;
};
}  // namespace detail

namespace {

struct ScaleTween final : detail::Tween {
  glm::vec3 from{1.f}, to{1.f};
  void begin() override { from = target->localScale(); }
  void apply(float e) override { target->setLocalScale(glm::mix(from, to, e)); }
  void finish() override { target->setLocalScale(to); }
};

struct MoveTween final : detail::Tween {
  glm::vec3 from{0.f}, to{0.f};
  void begin() override { from = target->position(); }
  void apply(float e) override { target->setPosition(glm::mix(from, to, e)); }
  void finish() override { target->setPosition(to); }
};

struct RotateTween final : detail::Tween {
  glm::quat from{1.f, 0.f, 0.f, 0.f}, to{1.f, 0.f, 0.f, 0.f};
  void begin() override { from = target->rotation(); }
  void apply(float e) override { target->setRotation(glm::slerp(from, to, e)); }
  void finish() override { target->setRotation(to); }
};

struct FloatTween final : detail::Tween {
  std::function<float()> get;  // empty: `from` is given
  std::function<void(float)> set;
  float from = 0.f, to = 0.f;
  void begin() override {
    if (get) from = get();
  }
  void apply(float e) override { set(from + (to - from) * e); }
  void finish() override { set(to); }
};

// The order of the arguments matters: std::max returns the first when the comparison is false, as
// it is for NaN.
float nonNegative(float v) { return std::max(0.f, v); }  // NaN too

}  // namespace

bool TweenHandle::active() const { return owner_ && owner_->isActive(id_); }

// Also works in mid-run, where the value can jump because the elapsed time is kept.
TweenHandle TweenHandle::ease(Ease e) const {
  if (auto* t = owner_ ? owner_->find(id_) : nullptr) t->easing = e;
  return *this;
}

// Replaces the time left to wait rather than adding to it, and is ignored once the tween has
// started.
TweenHandle TweenHandle::delay(float seconds) const {
  if (auto* t = owner_ ? owner_->find(id_) : nullptr)
    if (!t->started) t->delay = nonNegative(seconds);
  return *this;
}

TweenHandle TweenHandle::onComplete(std::function<void()> fn) const {
  if (auto* t = owner_ ? owner_->find(id_) : nullptr) t->complete = std::move(fn);
  return *this;
}

Tweens::Tweens(Scene& scene) : scene_(&scene) {}

Tweens::~Tweens() = default;

TweenHandle Tweens::add(std::unique_ptr<Tween> t, GameObject& target, float duration) {
  t->target = &target;
  t->id = nextId_++;
  t->duration = nonNegative(duration);
  tweens_.push_back(std::move(t));
  return TweenHandle(this, tweens_.back()->id);
}

TweenHandle Tweens::scale(GameObject& target, glm::vec3 to, float duration) {
  auto t = std::make_unique<ScaleTween>();
  t->to = to;
  return add(std::move(t), target, duration);
}

TweenHandle Tweens::move(GameObject& target, glm::vec3 worldTo, float duration) {
  auto t = std::make_unique<MoveTween>();
  t->to = worldTo;
  return add(std::move(t), target, duration);
}

TweenHandle Tweens::rotate(GameObject& target, glm::quat worldTo, float duration) {
  auto t = std::make_unique<RotateTween>();
  // slerp needs unit quaternions.
  t->to = glm::normalize(worldTo);
  return add(std::move(t), target, duration);
}

// Going through a quaternion loses the number of turns, and slerp takes the shorter way: 270
// degrees from zero turns 90 degrees backwards.
TweenHandle Tweens::rotateEuler(GameObject& target, glm::vec3 worldDegrees, float duration) {
  return rotate(target, glm::quat(glm::radians(worldDegrees)), duration);
}

TweenHandle Tweens::anchoredY(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to,
                              float duration) {
  if (!get || !set) throw CheckedError("anchoredY tween on " + owner.name() + " needs a getter and a setter");
  auto t = std::make_unique<FloatTween>();
  t->get = std::move(get);
  t->set = std::move(set);
  t->to = to;
  return add(std::move(t), owner, duration);
}

// With no getter set, begin() keeps the given start value. The owner only ties the tween to an
// object's lifetime and to cancelAll().
TweenHandle Tweens::value(GameObject& owner, float from, float to, float duration, std::function<void(float)> step) {
  if (!step) throw CheckedError("value tween on " + owner.name() + " needs a step callback");
  auto t = std::make_unique<FloatTween>();
  t->set = std::move(step);
  t->from = from;
  t->to = to;
  return add(std::move(t), owner, duration);
}

// Returns null for a dead or erased tween, so calls through an old handle do nothing. The search
// relies on add() appending rising ids and on erasing keeping the order.
Tweens::Tween* Tweens::find(std::uint64_t id) const {
  // Ids rise in list order.
  auto it = std::lower_bound(tweens_.begin(), tweens_.end(), id,
                             [](const std::unique_ptr<Tween>& t, std::uint64_t v) { return t->id < v; });
  if (it == tweens_.end() || (*it)->id != id || (*it)->dead) return nullptr;
  return it->get();
}

bool Tweens::isActive(std::uint64_t id) const { return find(id) != nullptr; }

// Leaves the value where the last step put it and does not run the completion callback.
bool Tweens::cancel(std::uint64_t id) {
  Tween* t = find(id);
  if (!t) return false;
  t->dead = true;
  return true;
}

std::size_t Tweens::cancelAll(const GameObject& target) {
  std::size_t n = 0;
  for (const auto& t : tweens_)
    if (!t->dead && t->target == &target) {
      t->dead = true;
      ++n;
    }
  return n;
}

bool Tweens::isTweening(const GameObject& target) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](const std::unique_ptr<Tween>& t) { return !t->dead && t->target == &target; });
}

// The list size would be too high, since dead entries may still be waiting to be erased.
std::size_t Tweens::count() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const std::unique_ptr<Tween>& t) { return !t->dead; }));
}

// Runs caller code so that a std::exception ends only this tween, with a log line, and the others
// go on.
bool Tweens::run(Tween& t, const char* what, const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    logLine(std::string("error in tween ") + what + " on " + t.target->name() + ": " + e.what());
  }
  t.dead = true;
  return false;
}

void Tweens::step(Tween& t, double dt) {
  if (!t.started) {
    t.delay -= dt;
    if (t.delay > kTimeSlack) return;
    // With a delay of 0.05 and steps of 0.02, the third step leaves -0.01, so the tween starts
    // 0.01 s in. The start value is read only now, after the delay.
    dt = std::max(0.0, -t.delay);  // what is left of this step after the delay
    t.started = true;
    if (!run(t, "start", [&] { t.begin(); })) return;
  }
  t.elapsed += dt;
  // Three 0.1 s float steps add up to slightly less than a 0.3 s float duration; the slack ends
  // the tween on the third. Passing this test also means the duration is above zero, so the
  // division is valid.
  if (t.elapsed + kTimeSlack < t.duration) {
    const float e = lw::ease(t.easing, static_cast<float>(t.elapsed / t.duration));
    run(t, "step", [&] { t.apply(e); });
    return;
  }
  if (!run(t, "step", [&] { t.finish(); }) || t.dead) return;  // a step may cancel its own tween
  // Marked dead before the callback, which therefore sees its own tween as inactive.
  t.dead = true;
  if (auto done = std::move(t.complete)) run(t, "completion", done);
}

void Tweens::update() {
  const double dt = std::max(0.0, static_cast<double>(scene_->time().frameDeltaTime));
  // Restores the count even if a callback throws something run() does not catch; otherwise dead
  // tweens would never be erased.
  struct Depth {
    int& n;
    explicit Depth(int& v) : n(v) { ++n; }
    ~Depth() { --n; }
  };
  {
    Depth depth(updating_);
    // Tweens started by callbacks land past `n` and wait for the next update.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
      // The pointer stays valid if a callback adds tweens, as growing the vector moves the
      // unique_ptrs and not the tweens.
      Tween* t = tweens_[i].get();
      if (!t->dead) step(*t, dt);
    }
  }
  // Erasing inside a nested update would shift the outer loop's indices and free the tween whose
  // callback is running.
  if (updating_ == 0) std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->dead; });
}

// Must run while the object still exists, since tweens hold a plain pointer to it. Completion
// callbacks of the tweens ended here are not run.
void Tweens::objectDestroyed(GameObject& o) {
  for (const auto& t : tweens_)
    if (t->target == &o) t->dead = true;
  if (updating_ == 0) std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->dead; });
}

}  // namespace lw
