#pragma once
// Stand-in for the analytics service: each event becomes one JSON line, with
// its time, in analytics.jsonl.
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lw {

class Trace;

class AnalyticsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AnalyticsService {
 public:
  using Clock = std::function<double()>;

  void open(const std::filesystem::path& file);
  void setClock(Clock clock) { clock_ = std::move(clock); }
  void setTrace(const Trace* trace) { trace_ = trace; }
  // Dependency check at start: true when events can be sent.
  bool checkDependencies() const { return !failSends_; }

  // Sends an event. Throws AnalyticsError when sends are switched to fail or
  // the line cannot be written.
  void send(const std::string& event);
  // Test switch: every send throws.
  void setFailSends(bool fail) { failSends_ = fail; }
  const std::vector<std::string>& sent() const { return sent_; }

 private:
  std::ofstream file_;
  std::filesystem::path path_;
  Clock clock_;
  const Trace* trace_ = nullptr;
  bool failSends_ = false;
  std::vector<std::string> sent_;
};

}  // namespace lw
