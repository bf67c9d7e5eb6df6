#include "ads/int_inliz.hpp"

#include "core/event_call.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"

namespace {

void logUnavailable() { lw::logLine("Could not resolve all analytics dependencies: unavailable"); }

}  // namespace

void int_inliz::start() {
  // Two checks, each answered by its own handler.
  const lw::AnalyticsService& analytics = runtime().analytics();
  crashReportingReady(analytics.checkDependencies());
  analyticsReady(analytics.checkDependencies());
  runtime().ads().start(runtime().device().memoryMb());
}

// No crash reporter here: the switch is only noted.
void int_inliz::crashReportingReady(bool available) {
  if (available)
    lw::logLine("Crash reporting on");
  else
    logUnavailable();
}

void int_inliz::analyticsReady(bool available) {
  if (!available) {
    logUnavailable();
    return;
  }
  lw::logLine("Dependicies Found");
  EventCall("Game_Started");
}
