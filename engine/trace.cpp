/*
 * Builds trace lines and hands them to the sink, escaping each part so that one call stays one
 * line; without a clock the stamp reads 0.000.
 */
#include "engine/trace.hpp"

#include <fmt/format.h>

#include "engine/automation/script.hpp"

namespace lw {

void Trace::emit(std::string_view kind, std::string_view details) const {
  if (!sink_) return;
  const double t = clock_ ? clock_() : 0.0;
  if (details.empty())
    sink_(fmt::format("{:.3f} {}", t, escapeScriptControls(kind)));
  else
    sink_(fmt::format("{:.3f} {} {}", t, escapeScriptControls(kind), escapeScriptControls(details)));
}

void Trace::raw(const std::string& line) const {
  if (sink_) sink_(escapeScriptControls(line));
}

}  // namespace lw
