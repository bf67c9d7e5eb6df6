#pragma once
// Delayed calls by name: a behaviour's own operation run after a delay in
// scaled seconds, also while its object is inactive.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/time.hpp"

namespace lw {

class Behaviour;

class DelayedCalls {
 public:
  explicit DelayedCalls(const Time& time) : time_(time) {}

  void schedule(Behaviour& target, std::string action, double delay);
  void cancel(const Behaviour& target);
  void cancel(const Behaviour& target, const std::string& action);
  bool pending(const Behaviour& target, const std::string& action) const;
  std::size_t size() const { return calls_.size(); }

  // Runs every call that is due, in due order (ties in scheduling order).
  void tick();

 private:
  struct Call {
    Behaviour* target;
    std::string action;
    double due;
    std::uint64_t order;
    bool cancelled;
  };
  const Time& time_;
  std::vector<Call> calls_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace lw
