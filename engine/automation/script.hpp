#pragma once
// The automation script language: one command per line, words separated by
// spaces, TEXT words optionally in double quotes with \" and \\ escapes.
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

}  // namespace lw
