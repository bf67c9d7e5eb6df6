#pragma once
#include <string>

// Sends an analytics event by name. A failed send is written to the log and
// never reaches the caller.
void EventCall(const std::string& eventToCall);
