#pragma once
// The automation trace: every observable output, one line each (control
// characters written as the script language's escapes), stamped with the
// unscaled time.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace lw {

class Trace {
 public:
  using Sink = std::function<void(const std::string&)>;
  using Clock = std::function<double()>;

  void setSink(Sink sink) { sink_ = std::move(sink); }
  void setClock(Clock clock) { clock_ = std::move(clock); }
  bool enabled() const { return static_cast<bool>(sink_); }

  // "<time> <kind> <details>"
  void emit(std::string_view kind, std::string_view details = {}) const;
  // A line without the time stamp (replies of the script runner).
  void raw(const std::string& line) const;

 private:
  Sink sink_;
  Clock clock_;
};

}  // namespace lw
