/*
 * Logs a standard exception by its own text, and anything else thrown by the event name.
 */
#include "core/event_call.hpp"

#include "engine/runtime.hpp"

void EventCall(const std::string& eventToCall) {
  try {
    lw::Runtime::current().analytics().send(eventToCall);
  } catch (const std::exception& e) {
    lw::logLine(e.what());
  } catch (...) {
    lw::logLine("analytics send failed: " + eventToCall);
  }
}
