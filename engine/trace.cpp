#include "engine/trace.hpp"

#include <fmt/format.h>

namespace lw {

void Trace::emit(std::string_view kind, std::string_view details) const {
  if (!sink_) return;
  const double t = clock_ ? clock_() : 0.0;
  if (details.empty())
    sink_(fmt::format("{:.3f} {}", t, kind));
  else
    sink_(fmt::format("{:.3f} {} {}", t, kind, details));
}

}  // namespace lw
