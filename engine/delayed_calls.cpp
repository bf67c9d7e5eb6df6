/*
 * Queues named operations on behaviours and runs them once the scaled clock reaches their due
 * time. Cancelling only marks an entry; tick runs what is due and alone erases marked entries, so
 * size() still counts cancelled ones until then.
 */
#include "engine/delayed_calls.hpp"

#include <algorithm>

#include "engine/behaviour.hpp"
#include "engine/scene.hpp"

namespace lw {

void DelayedCalls::schedule(Behaviour& target, std::string action, double delay) {
  // A negative delay counts as zero: at time 10, a delay of -2 is due at 10.
  calls_.push_back(Call{&target, std::move(action), time_.time + std::max(0.0, delay), nextOrder_++, false});
}

void DelayedCalls::cancel(const Behaviour& target) {
  for (Call& c : calls_)
    if (c.target == &target) c.cancelled = true;
}

void DelayedCalls::cancel(const Behaviour& target, const std::string& action) {
  for (Call& c : calls_)
    if (c.target == &target && c.action == action) c.cancelled = true;
}

bool DelayedCalls::pending(const Behaviour& target, const std::string& action) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const Call& c) { return !c.cancelled && c.target == &target && c.action == action; });
}

void DelayedCalls::tick() {
  // Calls scheduled while running wait for a later frame.
  const double now = time_.time + 1e-9;
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < calls_.size(); ++i)
    if (!calls_[i].cancelled && calls_[i].due <= now) due.push_back(i);
  std::sort(due.begin(), due.end(), [&](std::size_t a, std::size_t b) {
    return calls_[a].due != calls_[b].due ? calls_[a].due < calls_[b].due : calls_[a].order < calls_[b].order;
  });
  // The indices hold only until the first call runs, since it may schedule more and reallocate
  // calls_; each entry is found again by its unique order.
  std::vector<std::uint64_t> orders;
  for (std::size_t i : due) orders.push_back(calls_[i].order);
  for (std::uint64_t order : orders) {
    auto it = std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.order == order; });
    if (it == calls_.end() || it->cancelled) continue;
    Behaviour* target = it->target;
    const std::string action = it->action;
    // Marked before running, so the action may schedule itself again: the erase below drops only
    // this old entry.
    it->cancelled = true;
    target->scene().guarded(*target, action.c_str(), [&] { target->call(action); });
  }
  std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

}  // namespace lw
