#pragma once
#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sequence.hpp"
#include "engine/time.hpp"

namespace lw {

class Behaviour;

namespace detail {
struct SequenceRun {
  Behaviour* owner = nullptr;
  std::string name;
  Sequence::Handle root;
  // Innermost running coroutine last; children are owned by their parents.
  std::vector<std::coroutine_handle<>> stack;
  double wakeAt = 0.0;
  std::uint64_t readyFrame = 0;  // earliest frame it may resume in
  bool stopped = false;
  bool running = false;
  std::uint64_t id = 0;
};
}  // namespace detail

class SequenceScheduler {
 public:
  explicit SequenceScheduler(const Time& time) : time_(time) {}
  ~SequenceScheduler();
  SequenceScheduler(const SequenceScheduler&) = delete;
  SequenceScheduler& operator=(const SequenceScheduler&) = delete;

  // Runs the first step at once; returns an id (0 if it finished already).
  std::uint64_t start(Behaviour* owner, Sequence seq, std::string name);
  void stopOwnedBy(const Behaviour* owner);
  void stopNamed(const Behaviour* owner, const std::string& name);
  void stop(std::uint64_t id);
  void stopWhereAll();
  bool isRunning(std::uint64_t id) const;
  std::size_t countOwnedBy(const Behaviour* owner) const;
  std::size_t size() const { return runs_.size(); }

  // Resumes every sequence whose wait is over.
  void tick();

 private:
  // Resumes the innermost coroutine until the run waits, finishes or fails.
  void step(detail::SequenceRun& run);
  void sweep();
  template <class Pred>
  void stopWhere(Pred pred);

  const Time& time_;
  std::vector<std::unique_ptr<detail::SequenceRun>> runs_;
  std::uint64_t nextId_ = 1;
  int depth_ = 0;
};

}  // namespace lw
