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
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
  }
  return quoteText(std::get<std::string>(v));
}

}  // namespace lw
