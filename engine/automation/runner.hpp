#pragma once
// Runs automation scripts against the runtime at a fixed frame step and
// prints the trace and the replies of `get`.
#include <functional>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/automation/script.hpp"

namespace lw {

class Runtime;

// A command that cannot be carried out (exit status 1).
class ScriptFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ScriptRunner {
 public:
  static constexpr float kFrameStep = 1.f / 60.f;
  enum class Outcome { Continue, Quit };

  struct Command {
    std::size_t minArgs = 0;
    std::size_t maxArgs = 0;
    // Extra syntax checks; throw ScriptSyntaxError.
    std::function<void(const ScriptLine&)> check;
    std::function<Outcome(const ScriptLine&)> run;
  };
  struct Reply {
    std::vector<std::string> lines;  // printed by `get`
    std::string value;               // compared by `expect`
  };
  struct Query {
    std::size_t minArgs = 0;  // words after the query name
    std::size_t maxArgs = 0;
    std::function<Reply(const std::vector<ScriptWord>&)> run;
  };

  using Sink = std::function<void(const std::string&)>;
  ScriptRunner(Runtime& runtime, Sink out, Sink err);

  void addCommand(const std::string& verb, Command c) { commands_[verb] = std::move(c); }
  void addQuery(const std::string& name, Query q) { queries_[name] = std::move(q); }

  // Checks a line's syntax; throws ScriptSyntaxError.
  void check(const ScriptLine& line) const;
  // Runs a checked line; throws ScriptFailure.
  Outcome execute(const ScriptLine& line);

  // Reads the whole script, checks it, then runs it. Returns the exit status.
  int runScript(std::istream& in);
  // Runs each line as it arrives, flushing every output line.
  int runInteractive(std::istream& in);

  // Runs n frames; stops early when the game quits.
  void runFrames(long long n);
  bool gameQuit() const;
  Runtime& runtime() { return rt_; }
  void print(const std::string& line) { out_(line); }

 private:
  void addBuiltins();
  Reply query(const std::vector<ScriptWord>& words, int line);
  int runLines(const std::vector<ScriptLine>& lines);

  Runtime& rt_;
  Sink out_;
  Sink err_;
  std::map<std::string, Command> commands_;
  std::map<std::string, Query> queries_;
};

// Compares an expected VALUE word with the value a reply printed: numbers as
// numbers to the precision printed, quoted texts by their content.
bool expectMatches(const ScriptWord& expected, const std::string& found);

}  // namespace lw
