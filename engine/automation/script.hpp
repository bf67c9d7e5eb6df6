#pragma once
// The automation script language: one command per line, words separated by
// spaces, TEXT words optionally in double quotes with \" \\ \n \r \t \xHH
// (a byte) and \u{H..} (a code point) escapes.
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <string_view>

namespace lw {

struct ScriptWord {
  std::string text;
  bool quoted = false;
};

struct ScriptLine {
  int number = 0;
  std::vector<ScriptWord> words;  // words[0] is the command
  const std::string& verb() const { return words.front().text; }
  std::size_t argc() const { return words.size() - 1; }
  const ScriptWord& arg(std::size_t i) const { return words.at(i + 1); }
};

// A syntax error: names the line and the offending word.
class ScriptSyntaxError : public std::runtime_error {
 public:
  ScriptSyntaxError(int line, std::string word, const std::string& why);
  int line;
  std::string word;
};

// Splits a line into words; nullopt for blank and comment lines.
std::optional<ScriptLine> tokenizeScriptLine(const std::string& text, int number);

bool parseScriptNumber(const std::string& text, double& out);
bool parseScriptInt(const std::string& text, long long& out);
// An optional sign and decimal digits, whatever their size.
bool isScriptInteger(const std::string& text);

// Writes control characters (C0, DEL and C1), bytes that are not UTF-8 and
// the line and paragraph separators as the escapes a quoted word reads back,
// so the text stays on one line. Everything else is left as it is.
std::string escapeScriptControls(std::string_view text);

}  // namespace lw
