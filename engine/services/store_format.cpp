/*
 * Turns stored values into text that shows their type, and store failures into a plain reason that
 * the player's notice is built from.
 */
#include "engine/services/store_format.hpp"

#include <fmt/format.h>

namespace lw {

std::string quoteText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string formatStoreValue(const StoreValue& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  if (const auto* f = std::get_if<float>(&v)) {
    std::string s = fmt::format("{}", *f);
    // A whole float can print as bare digits, so 3 becomes "3.0" and cannot be mistaken for an
    // int. The e and n in the search leave forms such as 1e+20, inf and nan unchanged.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
  }
  return quoteText(std::get<std::string>(v));
}

std::string unsavedReason(StoreError::Cause cause) {
  switch (cause) {
    case StoreError::Cause::DiskFull:
      return "the disk is full";
    case StoreError::Cause::NoAccess:
      return "the data folder cannot be written";
    case StoreError::Cause::Busy:
      return "another program is using the progress file";
    case StoreError::Cause::NewerFormat:
    case StoreError::Cause::Other:
      break;
  }
  return "the disk reported an error";
}

std::string unsavedNotice(StoreError::Cause cause) { return "Progress cannot be saved: " + unsavedReason(cause); }

}  // namespace lw
