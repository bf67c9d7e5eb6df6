/*
 * Smooths drawing between fixed steps. fixedStep shifts the poses of tracked objects, update keeps
 * the time not yet consumed by steps, and drawMatrix blends with the resulting alpha. Drawing an
 * object starts its tracking; endDraw stops it for those left undrawn.
 */
#include "engine/render/render_state.hpp"

#include <algorithm>
#include <atomic>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/runtime.hpp"

namespace lw {

namespace {
std::atomic<std::uint64_t> nextSerial{1};
}

RenderSceneState::RenderSceneState(Scene& scene) : scene_(&scene), serial_(nextSerial++) {}

RenderSceneState::Pose RenderSceneState::poseOf(const GameObject& o) {
  return Pose{o.position(), o.rotation(), o.lossyScale()};
}

glm::mat4 RenderSceneState::matrixOf(const Pose& p) {
  glm::mat4 m = glm::translate(glm::mat4(1.f), p.position);
  m *= glm::mat4_cast(p.rotation);
  return glm::scale(m, p.scale);
}

void RenderSceneState::fixedStep() {
  ++stepsSinceUpdate_;
  for (auto& [o, t] : tracked_) {
    const Pose now = poseOf(*o);
    // After a teleport both poses are the new one, so no blend sweeps across the gap.
    t.previous = glm::distance(now.position, t.current.position) > kTeleportDistance ? now : t.current;
    t.current = now;
  }
}

void RenderSceneState::update() {
  const Time& time = scene_->time();
  accumulator_ += time.frameDeltaTime;
  // A frame 1.5 steps long in which one step ran leaves half a step, so alpha gives 0.5.
  accumulator_ -= stepsSinceUpdate_ * static_cast<double>(Time::kFixedStep);
  accumulator_ = std::clamp(accumulator_, 0.0, static_cast<double>(Time::kFixedStep));
  stepsSinceUpdate_ = 0;
}

float RenderSceneState::alpha() const {
  return static_cast<float>(std::clamp(accumulator_ / Time::kFixedStep, 0.0, 1.0));
}

glm::mat4 RenderSceneState::drawMatrix(const GameObject& o) {
  auto [it, added] = tracked_.try_emplace(&o);
  Track& t = it->second;
  t.used = true;
  if (added || scene_->time().timeScale <= 0.f) {
    // Equal poses keep the next blend from starting at a stale place.
    t.previous = t.current = poseOf(o);
    return o.worldMatrix();
  }
  const float a = alpha();
  Pose p;
  p.position = glm::mix(t.previous.position, t.current.position, a);
  p.rotation = glm::slerp(t.previous.rotation, t.current.rotation, a);
  p.scale = glm::mix(t.previous.scale, t.current.scale, a);
  return matrixOf(p);
}

void RenderSceneState::endDraw() {
  for (auto it = tracked_.begin(); it != tracked_.end();) {
    if (!it->second.used) {
      it = tracked_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

void RenderSceneState::objectDestroyed(GameObject& o) {
  // fixedStep dereferences these keys, so a destroyed object must leave the map.
  tracked_.erase(&o);
}

}  // namespace lw
