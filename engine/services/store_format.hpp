#pragma once
#include <string>

#include "engine/services/kv_store.hpp"

namespace lw {

// Text form of a stored value as the trace and `get store` print it: ints in
// decimal, floats always with a decimal point, strings quoted.
std::string formatStoreValue(const StoreValue& v);
// Quotes text with \" and \\ escapes.
std::string quoteText(const std::string& text);
// Why writes cannot be saved, in plain words ("the disk is full").
std::string unsavedReason(StoreError::Cause cause);
// What the player is told meanwhile: "Progress cannot be saved: " + reason.
std::string unsavedNotice(StoreError::Cause cause);

}  // namespace lw
