#pragma once
// Timed sequences: C++20 coroutines that run in steps separated by waits.
//
//   Sequence Dlay() { co_await wait(6.f); load(); }
//   startSequence(Dlay());
//
// A sequence belongs to the behaviour that started it. It ends at its next
// wait when that behaviour's object is deactivated or destroyed, or when the
// behaviour stops its sequences; the step already running finishes. Waits are
// in scaled game time, so a time scale of 0 freezes them; a wait of 0 lasts
// one frame. A sequence may co_await another Sequence, which runs inline as
// its child.
#include <coroutine>
#include <exception>
#include <utility>

namespace lw {

class Sequence;

namespace detail {
struct SequenceRun;
// The run being resumed right now (main thread only).
SequenceRun*& currentRun();
}  // namespace detail

class Sequence {
 public:
  struct promise_type {
    std::exception_ptr error;
    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

  // Awaiting a sequence runs it as a child of the awaiting one. The child is
  // resumed inline (no symmetric transfer), and the scheduler resumes the
  // parent once the child has finished.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  bool await_suspend(std::coroutine_handle<> parent);
  void await_resume();

 private:
  explicit Sequence(Handle h) : h_(h) {}
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

struct WaitAwaiter {
  double seconds;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

// Waits `seconds` of scaled game time (at least one frame).
inline WaitAwaiter wait(double seconds) { return WaitAwaiter{seconds}; }
// Waits one frame.
inline WaitAwaiter nextFrame() { return WaitAwaiter{0.0}; }

}  // namespace lw
