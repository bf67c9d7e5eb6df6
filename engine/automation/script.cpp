#include "engine/automation/script.hpp"

#include <cerrno>
#include <cstdlib>

namespace lw {

ScriptSyntaxError::ScriptSyntaxError(int line_, std::string word_, const std::string& why)
    : std::runtime_error("line " + std::to_string(line_) + ": " + why + " at '" + word_ + "'"),
      line(line_),
      word(std::move(word_)) {}

std::optional<ScriptLine> tokenizeScriptLine(const std::string& raw, int number) {
  std::string text = raw;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size() || text[i] == '#') return std::nullopt;
  ScriptLine line;
  line.number = number;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    ScriptWord w;
    if (text[i] == '"') {
      w.quoted = true;
      const std::size_t start = i++;
      bool closed = false;
      while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
          if (i + 1 >= text.size() || (text[i + 1] != '"' && text[i + 1] != '\\'))
            throw ScriptSyntaxError(number, text.substr(start), "bad escape in quoted text");
          w.text += text[i + 1];
          i += 2;
        } else if (c == '"') {
          ++i;
          closed = true;
          break;
        } else {
          w.text += c;
          ++i;
        }
      }
      if (!closed) throw ScriptSyntaxError(number, text.substr(start), "unterminated quoted text");
      if (i < text.size() && text[i] != ' ' && text[i] != '\t')
        throw ScriptSyntaxError(number, text.substr(start), "text after closing quote");
    } else {
      while (i < text.size() && text[i] != ' ' && text[i] != '\t') w.text += text[i++];
    }
    line.words.push_back(std::move(w));
  }
  return line;
}

bool parseScriptNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size();
}

bool parseScriptInt(const std::string& text, long long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end == text.c_str() + text.size();
}

}  // namespace lw
