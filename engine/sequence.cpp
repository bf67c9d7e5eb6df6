/*
 * Drives coroutine sequences from the frame loop. start() wraps a coroutine in a run and executes
 * its first step at once; tick() later resumes the runs whose frame and time conditions are met.
 * While step() resumes a run, it publishes that run and the clock through two static pointers,
 * which the awaiters use to push a child or set the wake-up point. A run stopped in the middle of
 * its own step is marked, and step() destroys its frame afterwards.
 */
#include "engine/sequence.hpp"

#include <algorithm>

#include "engine/behaviour.hpp"
#include "engine/log.hpp"
#include "engine/sequence_scheduler.hpp"

namespace lw {

namespace detail {
SequenceRun*& currentRun() {
  static SequenceRun* run = nullptr;
  return run;
}
}  // namespace detail

namespace {
// Shared clock of the scheduler whose run is being resumed.
const Time*& currentTime() {
  static const Time* t = nullptr;
  return t;
}
}  // namespace

bool Sequence::await_suspend(std::coroutine_handle<>) {
  detail::SequenceRun* run = detail::currentRun();
  if (!run) {
    // Not inside a scheduled sequence: run the child to completion here.
    while (!h_.done()) h_.resume();
    return false;
  }
  // Pushed before resuming, so that a grandchild awaited inside lands above this child. If the
  // child waits, it stays on top and step() resumes it, not the parent.
  run->stack.push_back(h_);
  h_.resume();
  if (h_.done()) {
    run->stack.pop_back();
    return false;
  }
  return true;
}

void Sequence::await_resume() {
  // Rethrown inside the parent, which may catch it; otherwise it lands in the parent's own promise
  // and climbs one level further.
  if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
}

bool WaitAwaiter::await_suspend(std::coroutine_handle<>) {
  detail::SequenceRun* run = detail::currentRun();
  const Time* t = currentTime();
  if (!run || !t) return false;
  // wait(6.0) called at time 10.0 in frame 100 gives wakeAt 16.0 and readyFrame 101; tick()
  // requires both.
  run->wakeAt = t->time + seconds;
  run->readyFrame = t->frameCount + 1;
  return true;
}

SequenceScheduler::~SequenceScheduler() {
  for (auto& run : runs_) {
    if (run->root) run->root.destroy();
  }
}

std::uint64_t SequenceScheduler::start(Behaviour* owner, Sequence seq, std::string name) {
  if (!seq.valid()) return 0;
  auto run = std::make_unique<detail::SequenceRun>();
  run->owner = owner;
  run->name = std::move(name);
  run->root = seq.release();
  run->stack.push_back(run->root);
  run->id = nextId_++;
  // The run is held by unique_ptr, so this reference survives runs_ growing when the step starts
  // further sequences.
  detail::SequenceRun& ref = *run;
  runs_.push_back(std::move(run));
  std::uint64_t id = ref.id;
  ++depth_;
  step(ref);
  --depth_;
  sweep();
  // Looked up by id, because sweep() may already have deleted the run.
  return isRunning(id) ? id : 0;
}

void SequenceScheduler::step(detail::SequenceRun& run) {
  // The old values are put back below, since a step can start another sequence and so nest a
  // second step().
  detail::SequenceRun* prevRun = std::exchange(detail::currentRun(), &run);
  const Time* prevTime = std::exchange(currentTime(), &time_);
  run.running = true;
  while (!run.stopped) {
    auto h = std::coroutine_handle<Sequence::promise_type>::from_address(run.stack.back().address());
    h.resume();
    if (!h.done()) break;  // waiting
    if (run.stack.size() > 1) {
      // A child finished: its parent goes on (and sees the child's error).
      run.stack.pop_back();
      continue;
    }
    if (h.promise().error) {
      try {
        std::rethrow_exception(h.promise().error);
      } catch (const std::exception& e) {
        logLine(std::string("error in sequence ") + (run.name.empty() ? "?" : run.name) + ": " + e.what());
      } catch (...) {
        logLine("error in sequence " + run.name);
      }
    }
    run.stopped = true;  // finished
  }
  run.running = false;
  detail::currentRun() = prevRun;
  currentTime() = prevTime;
  if (run.stopped && run.root) {
    run.root.destroy();
    run.root = {};
    run.stack.clear();
  }
}

void SequenceScheduler::tick() {
  ++depth_;
  // Runs added during this pass have already had their first step, so the count is fixed; depth_
  // keeps entries from being erased meanwhile.
  const std::size_t n = runs_.size();
  for (std::size_t i = 0; i < n; ++i) {
    detail::SequenceRun& run = *runs_[i];
    if (run.stopped || !run.root) continue;
    if (time_.frameCount < run.readyFrame) continue;
    if (time_.time + 1e-9 < run.wakeAt) continue;
    step(run);
  }
  --depth_;
  sweep();
}

template <class Pred>
void SequenceScheduler::stopWhere(Pred pred) {
  // Destroying a frame may stop further runs, so walk by index.
  ++depth_;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    detail::SequenceRun& run = *runs_[i];
    if (run.stopped || !pred(run)) continue;
    // Marked before the frame is destroyed, so a stop called from a destructor in that frame skips
    // this run.
    run.stopped = true;
    if (!run.running && run.root) {
      auto root = std::exchange(run.root, {});
      run.stack.clear();
      root.destroy();
    }
  }
  --depth_;
  sweep();
}

void SequenceScheduler::stopWhereAll() {
  stopWhere([](const detail::SequenceRun&) { return true; });
}

void SequenceScheduler::stop(std::uint64_t id) {
  stopWhere([&](const detail::SequenceRun& r) { return r.id == id; });
}

void SequenceScheduler::stopOwnedBy(const Behaviour* owner) {
  stopWhere([&](const detail::SequenceRun& r) { return r.owner == owner; });
}

void SequenceScheduler::stopNamed(const Behaviour* owner, const std::string& name) {
  stopWhere([&](const detail::SequenceRun& r) { return r.owner == owner && r.name == name; });
}

bool SequenceScheduler::isRunning(std::uint64_t id) const {
  return std::any_of(runs_.begin(), runs_.end(), [&](const auto& r) { return r->id == id && !r->stopped; });
}

std::size_t SequenceScheduler::countOwnedBy(const Behaviour* owner) const {
  return static_cast<std::size_t>(
      std::count_if(runs_.begin(), runs_.end(), [&](const auto& r) { return r->owner == owner && !r->stopped; }));
}

void SequenceScheduler::sweep() {
  if (depth_ > 0) return;
  std::erase_if(runs_, [](const auto& r) { return r->stopped && !r->root && !r->running; });
}

}  // namespace lw
