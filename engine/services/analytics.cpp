/*
 * Appends events as JSON lines to a file, flushing each one, and keeps a list of those sent.
 */
#include "engine/services/analytics.hpp"

#include <nlohmann/json.hpp>

#include "engine/trace.hpp"

namespace lw {

void AnalyticsService::open(const std::filesystem::path& file) {
  path_ = file;
  file_.close();
  // Closing a stream that was not open sets failbit.
  file_.clear();
  file_.open(file, std::ios::app);
  if (!file_) throw AnalyticsError("cannot open " + file.string());
}

void AnalyticsService::send(const std::string& event) {
  if (failSends_) throw AnalyticsError("analytics send failed: " + event);
  if (file_.is_open()) {
    nlohmann::json line = {{"time", clock_ ? clock_() : 0.0}, {"event", event}};
    file_ << line.dump() << '\n';
    file_.flush();
    if (!file_) throw AnalyticsError("cannot write " + path_.string());
  }
  // Reached after a successful write, so failed events are not listed.
  sent_.push_back(event);
  if (trace_) trace_->emit("event", event);
}

}  // namespace lw
