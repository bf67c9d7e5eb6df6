/*
 * Runs automation scripts against a live Runtime: a line is split into words, checked against the
 * command table and executed, with replies and errors going to two sinks. check must pass before
 * execute, because the handlers parse their words again without testing the result. runScript
 * checks the whole script before its first command runs, while runInteractive checks and runs line
 * by line. Commands that act as the player queue their input and run one frame to deliver it. The
 * status is 0 for a normal end or a quit, 1 for a failed command and 2 for a syntax error.
 */
#include "engine/automation/runner.hpp"

#include <fmt/format.h>

#include <cfloat>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/audio.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/services/store_format.hpp"
#include "engine/ui.hpp"

namespace lw {

namespace {

// Narrowing first makes the shortest text of the float come out: 0.1 held as a float prints as
// 0.1, not with the extra digits it shows as a double.
std::string shortFloat(double v) { return fmt::format("{}", static_cast<float>(v)); }

// Decimal places a printed number carries; a reply may print a float in
// exponent form (1e-05, -7.1e+16), whose places count from its exponent.
int decimalsOf(const std::string& s) {
  // Without an exponent the position is npos, and the mantissa is then the whole text.
  const auto exp = s.find_first_of("eE");
  const std::string mantissa = s.substr(0, exp);
  const auto dot = mantissa.find('.');
  int n = 0;
  if (dot != std::string::npos)
    for (std::size_t i = dot + 1; i < mantissa.size() && std::isdigit(static_cast<unsigned char>(mantissa[i])); ++i) ++n;
  // 1.25e-05 has two places in its mantissa and gives 2 + 5 = 7; -7.1e+16 gives 1 - 16 = -15, a
  // precision coarser than units.
  if (exp != std::string::npos) n -= std::atoi(s.c_str() + exp + 1);
  return n;
}

// A number as a reply prints it: a script number, or one in exponent form.
bool parseReplyNumber(const std::string& text, double& out) {
  if (parseScriptNumber(text, out)) return true;
  const auto exp = text.find_first_of("eE");
  if (exp == std::string::npos || exp == 0) return false;
  double mantissa = 0;
  // Both halves are checked on their own, so the wider forms strtod accepts, such as hex or inf,
  // do not get through.
  if (!parseScriptNumber(text.substr(0, exp), mantissa) || !isScriptInteger(text.substr(exp + 1))) return false;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // look like a failure.
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size();
}

std::string unquote(const std::string& s) {
  // Text without quotes at both ends comes back unchanged. The length test stops a single quote
  // mark from counting as both ends.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
  std::string out;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    // The backslash is dropped and the character after it kept, so an escaped quote becomes a
    // plain one. The bound keeps the closing quote from being taken as escaped content.
    if (s[i] == '\\' && i + 2 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// For the check step: a quoted "5" is text and is refused like a word that is no number.
double requireNumber(const ScriptLine& l, std::size_t i) {
  double d = 0;
  if (!parseScriptNumber(l.arg(i).text, d) || l.arg(i).quoted)
    throw ScriptSyntaxError(l.number, l.arg(i).text, "expected a number");
  return d;
}

bool fitsInt(long long n) { return n >= INT_MIN && n <= INT_MAX; }
// Also false for NaN and infinity, since neither compares as at most FLT_MAX.
bool fitsFloat(double d) { return std::fabs(d) <= FLT_MAX; }

// An unquoted integer word that is no int.
bool outOfIntRange(const ScriptWord& w) {
  long long n = 0;
  // A failed parse counts as out of range too, which covers digit strings too long even for 64
  // bits.
  return !w.quoted && isScriptInteger(w.text) && !(parseScriptInt(w.text, n) && fitsInt(n));
}

// Beyond a 64-bit frame count a wait cannot run.
constexpr double kMaxWaitFrames = 9.2e18;

// ARG of press and call: an int when it reads as one, else text.
ActionArg argOf(const ScriptLine& l, std::size_t i) {
  // A missing word gives the empty variant, meaning no argument.
  if (l.argc() <= i) return {};
  long long n = 0;
  // 7 becomes an int, while a quoted "7" and 99999999999 stay text.
  if (!l.arg(i).quoted && parseScriptInt(l.arg(i).text, n) && fitsInt(n)) return static_cast<int>(n);
  return l.arg(i).text;
}

}  // namespace

// Compares numbers as far as the reply's printed digits allow, and everything else as exact text.
// Quotes on the expected word force the text comparison.
bool expectMatches(const ScriptWord& expected, const std::string& found) {
  if (!expected.quoted) {
    double e = 0, f = 0;
    if (parseScriptNumber(expected.text, e) && parseReplyNumber(found, f)) {
      // Half a unit of the last printed place: a reply of 0.33 allows 0.005, so an expected 0.333
      // matches, and a reply of 3 allows 0.5. The small extra term absorbs binary rounding at the
      // edge.
      const double tol = 0.5 * std::pow(10.0, -decimalsOf(found)) + 1e-9;
      return std::fabs(e - f) <= tol;
    }
  }
  // A reply in quotes is compared by its content, so the script may leave the quotes off a single
  // word.
  if (expected.quoted || (!found.empty() && found.front() == '"')) return expected.text == unquote(found);
  return expected.text == found;
}

ScriptRunner::ScriptRunner(Runtime& runtime, Sink out, Sink err)
    : rt_(runtime),
      // Replies and errors stay one line each, whatever text they carry.
      out_([out = std::move(out)](const std::string& line) { out(escapeScriptControls(line)); }),
      err_([err = std::move(err)](const std::string& line) { err(escapeScriptControls(line)); }) {
  addBuiltins();
}

bool ScriptRunner::gameQuit() const { return rt_.device().quitRequested(); }

// The quit flag is tested before each frame, so a long wait ends as soon as the game asks to quit,
// and no frame runs after that.
void ScriptRunner::runFrames(long long n) {
  for (long long i = 0; i < n && !gameQuit(); ++i) rt_.frame(kFrameStep);
}

// Tests a line without running it. The word count comes before the command's own check, which can
// then index its arguments freely.
void ScriptRunner::check(const ScriptLine& line) const {
  auto it = commands_.find(line.verb());
  if (it == commands_.end()) throw ScriptSyntaxError(line.number, line.verb(), "unknown command");
  const Command& c = it->second;
  if (line.argc() < c.minArgs || line.argc() > c.maxArgs) {
    // Blames the first surplus word, or the command itself when words are missing.
    const std::string word = line.argc() > c.maxArgs ? line.arg(c.maxArgs).text : line.verb();
    throw ScriptSyntaxError(line.number, word, "wrong number of words for " + line.verb());
  }
  if (c.check) c.check(line);
  if (line.verb() == "get" || line.verb() == "expect") {
    // The last word of expect is the expected value, not part of the query. In "expect store
    // TotalCash 50" three arguments leave two query words, and so one argument for store. The
    // minimum counts of get and expect keep words at 1 or more, so the unsigned subtraction below
    // cannot wrap.
    const std::size_t words = line.argc() - (line.verb() == "expect" ? 1 : 0);
    const std::string& name = line.arg(0).text;
    auto q = queries_.find(name);
    if (q == queries_.end()) throw ScriptSyntaxError(line.number, name, "unknown query");
    if (words - 1 < q->second.minArgs || words - 1 > q->second.maxArgs)
      throw ScriptSyntaxError(line.number, name, "wrong number of words for " + name);
  }
}

// Relies on check having found the verb; the std::out_of_range that at would throw is not caught
// by runLines.
ScriptRunner::Outcome ScriptRunner::execute(const ScriptLine& line) { return commands_.at(line.verb()).run(line); }

// The first word names the query and the rest are its arguments. Their count is not tested here,
// so check must have done it.
ScriptRunner::Reply ScriptRunner::query(const std::vector<ScriptWord>& words, int line) {
  auto it = queries_.find(words.at(0).text);
  if (it == queries_.end()) throw ScriptSyntaxError(line, words[0].text, "unknown query");
  std::vector<ScriptWord> args(words.begin() + 1, words.end());
  return it->second.run(args);
}

// Registers the built-in commands and queries. Their handlers capture this, so the runner must
// stay at one address while they are in use.
void ScriptRunner::addBuiltins() {
  // Fetched anew for each command, since an earlier line may have changed the scene.
  auto scene = [this]() -> Scene& {
    if (!rt_.scene()) throw ScriptFailure("no scene is running");
    return *rt_.scene();
  };
  auto object = [scene](const std::string& name) -> GameObject& {
    GameObject* o = scene().find(name);
    if (!o) throw ScriptFailure("no object named " + name);
    return *o;
  };

  addCommand("wait", {1, 1,
                      [](const ScriptLine& l) {
                        const double s = requireNumber(l, 0);
                        if (s < 0) throw ScriptSyntaxError(l.number, l.arg(0).text, "expected a time of 0 or more");
                        // Tested before the conversion, as llround has no defined result for a
                        // value outside the range of long long.
                        if (s / kFrameStep >= kMaxWaitFrames)
                          throw ScriptSyntaxError(l.number, l.arg(0).text, "wait too long to run");
                      },
                      [this](const ScriptLine& l) {
                        double s = 0;
                        parseScriptNumber(l.arg(0).text, s);
                        // Rounds to the nearest whole frame, so a wait shorter than half a frame
                        // runs none.
                        runFrames(std::llround(s / kFrameStep));
                        return gameQuit() ? Outcome::Quit : Outcome::Continue;
                      }});
  addCommand("frames", {1, 1,
                        [](const ScriptLine& l) {
                          long long n = 0;
                          const ScriptWord& w = l.arg(0);
                          // The integer test comes first and the sign is read from the text, so -0
                          // is refused as well.
                          if (w.quoted || !isScriptInteger(w.text) || w.text[0] == '-')
                            throw ScriptSyntaxError(l.number, w.text, "expected a frame count");
                          // The word is a well-formed integer by now, so a failure here means it
                          // is too large.
                          if (!parseScriptInt(w.text, n))
                            throw ScriptSyntaxError(l.number, w.text, "frame count too large");
                        },
                        [this](const ScriptLine& l) {
                          long long n = 0;
                          parseScriptInt(l.arg(0).text, n);
                          runFrames(n);
                          return gameQuit() ? Outcome::Quit : Outcome::Continue;
                        }});
  addCommand("quit", {0, 0, {}, [](const ScriptLine&) { return Outcome::Quit; }});

  addCommand("press", {1, 2, {}, [this, scene](const ScriptLine& l) {
                         const std::string action = l.arg(0).text;
                         std::optional<ActionArg> arg;
                         // Left empty when the line gives no argument, which is not the same as an
                         // ActionArg that holds nothing.
                         if (l.argc() > 1) arg = argOf(l, 1);
                         // The first usable button bound to it, in scene order.
                         UiButton* button = nullptr;
                         for (UiButton* b : scene().findComponents<UiButton>())
                           if (b->bindsTo(action, arg) && b->clickable()) {
                             button = b;
                             break;
                           }
                         if (!button) {
                           // Searches again without asking for a clickable button, just to choose
                           // between the two messages.
                           if (!findButtonBoundTo(scene(), action, arg))
                             throw ScriptFailure("no button bound to " + action);
                           throw ScriptFailure("the button bound to " + action + " is not active and interactable");
                         }
                         // The queued click holds a plain pointer into the current scene, so it
                         // must not be queued when that scene is about to be replaced.
                         if (rt_.sceneChangePending()) throw ScriptFailure("a scene change is pending");
                         rt_.queueInput([button] { button->click(); });
                         // The click is only queued above; this frame delivers it before the next
                         // script line runs.
                         runFrames(1);
                         return gameQuit() ? Outcome::Quit : Outcome::Continue;
                       }});
  addCommand("call", {1, 2, {}, [scene](const ScriptLine& l) {
                        std::string action = l.arg(0).text;
                        Scene& s = scene();
                        Behaviour* target = s.manager();
                        const auto dot = action.find('.');
                        // A name with a dot, such as Shop.buy, selects a component up to the first
                        // dot and an operation after it. Without a dot the scene's manager is the
                        // target.
                        if (dot != std::string::npos) {
                          target = s.findBehaviour(action.substr(0, dot));
                          if (!target) throw ScriptFailure("no component " + action.substr(0, dot));
                          action = action.substr(dot + 1);
                        }
                        if (!target) throw ScriptFailure("the scene has no manager");
                        if (!target->actions().has(action))
                          throw ScriptFailure(std::string(target->typeName()) + " has no operation " + action);
                        ActionArg arg = argOf(l, 1);
                        const auto kind = target->actions().kind(action);
                        // A text operation gets the word as written; going through an int and back
                        // could turn 007 into 7.
                        if (kind == ActionTable::Kind::Text && l.argc() > 1) arg = l.arg(1).text;
                        // argOf leaves an oversized number as text, which the table would report
                        // as a missing int argument. This gives the real reason.
                        if (kind == ActionTable::Kind::Int && l.argc() > 1 && outOfIntRange(l.arg(1)))
                          throw ScriptFailure(l.arg(1).text + " does not fit an int");
                        // ActionError is itself a std::exception, so its handler has to stand
                        // first. A misfitting argument fails the script, while other standard
                        // exceptions are logged and the script goes on.
                        try {
                          target->call(action, arg);
                        } catch (const ActionError& e) {
                          throw ScriptFailure(e.what());
                        } catch (const std::exception& e) {
                          // The game's own failure ends the handler, not the run.
                          logLine(std::string("error in ") + action + ": " + e.what());
                        }
                        // No frame runs here, unlike press; work the operation leaves for later
                        // needs a wait or frames line.
                        return Outcome::Continue;
                      }});
  addCommand("slider", {2, 2,
                        [](const ScriptLine& l) {
                          // Converting a double beyond the float range is undefined, so the
                          // handler's cast depends on this test.
                          if (!fitsFloat(requireNumber(l, 1)))
                            throw ScriptSyntaxError(l.number, l.arg(1).text, "number too large");
                        },
                        [this, object](const ScriptLine& l) {
                          auto* slider = object(l.arg(0).text).get<UiSlider>();
                          if (!slider) throw ScriptFailure(l.arg(0).text + " is not a slider");
                          double v = 0;
                          parseScriptNumber(l.arg(1).text, v);
                          // The value is copied into the closure, which runs inside the frame
                          // below.
                          rt_.queueInput([slider, v] { slider->setValue(static_cast<float>(v)); });
                          runFrames(1);
                          return gameQuit() ? Outcome::Quit : Outcome::Continue;
                        }});
  addCommand("type", {2, 2, {}, [this, object](const ScriptLine& l) {
                        auto* field = object(l.arg(0).text).get<UiInputField>();
                        if (!field) throw ScriptFailure(l.arg(0).text + " is not a text input field");
                        const std::string text = l.arg(1).text;
                        rt_.queueInput([field, text] { field->setTextAsPlayer(text); });
                        runFrames(1);
                        return gameQuit() ? Outcome::Quit : Outcome::Continue;
                      }});
  // The spelling chooses the stored type: 5 is an int, 5.0 a float and a quoted "5" a string.
  addCommand("put", {2, 2,
                     [](const ScriptLine& l) {
                       const ScriptWord& v = l.arg(1);
                       double d = 0;
                       if (v.quoted) return;
                       // Has to come before the general number test, which 3000000000 could pass.
                       // The handler would then cut it to 32 bits.
                       if (outOfIntRange(v))
                         throw ScriptSyntaxError(l.number, v.text, "integer out of the store's int range");
                       if (!parseScriptNumber(v.text, d))
                         throw ScriptSyntaxError(l.number, v.text, "expected a number or quoted text");
                       if (!fitsFloat(d))
                         throw ScriptSyntaxError(l.number, v.text, "number out of the store's float range");
                     },
                     [this](const ScriptLine& l) {
                       const std::string& key = l.arg(0).text;
                       const ScriptWord& v = l.arg(1);
                       long long n = 0;
                       double d = 0;
                       if (v.quoted)
                         rt_.store().setString(key, v.text);
                       else if (parseScriptInt(v.text, n))
                         rt_.store().setInt(key, static_cast<std::int32_t>(n));
                       else if (parseScriptNumber(v.text, d))
                         rt_.store().setFloat(key, static_cast<float>(d));
                       rt_.commitStore();
                       return Outcome::Continue;
                     }});
  addCommand("del", {1, 1, {}, [this](const ScriptLine& l) {
                       rt_.store().remove(l.arg(0).text);
                       rt_.commitStore();
                       return Outcome::Continue;
                     }});
  // One word fewer at most than expect, whose extra word is the expected value.
  addCommand("get", {1, 8, {}, [this](const ScriptLine& l) {
                       std::vector<ScriptWord> words(l.words.begin() + 1, l.words.end());
                       // A reply holds full lines for printing and a bare value for comparing; get
                       // uses the lines and expect the value. Binding to the member keeps the
                       // temporary reply alive for the whole loop.
                       for (const auto& line : query(words, l.number).lines) out_(line);
                       return Outcome::Continue;
                     }});
  addCommand("expect", {2, 9, {}, [this](const ScriptLine& l) {
                          std::vector<ScriptWord> words(l.words.begin() + 1, l.words.end() - 1);
                          const ScriptWord& expected = l.words.back();
                          Reply r = query(words, l.number);
                          // The message quotes the expected text again, so a text and a number
                          // that look alike can be told apart.
                          if (!expectMatches(expected, r.value))
                            throw ScriptFailure("expected " + (expected.quoted ? quoteText(expected.text) : expected.text) +
                                                " but found " + r.value);
                          return Outcome::Continue;
                        }});
  addCommand("screenshot", {1, 1, {}, [](const ScriptLine&) -> Outcome {
                              // The line passes check, so the script fails with status 1 when it
                              // gets here, after the earlier lines have run.
                              throw ScriptFailure("screenshot needs a renderer");
                            }});

  addQuery("scene", {0, 0, [scene](const std::vector<ScriptWord>&) {
                       const std::string name = scene().name();
                       return Reply{{"= scene " + name}, name};
                     }});
  addQuery("store", {1, 1, [this](const std::vector<ScriptWord>& a) {
                       const std::string& key = a[0].text;
                       auto v = rt_.store().get(key);
                       // A key without a value answers with a bare word, so "expect store SomeKey
                       // missing" tests for absence.
                       const std::string value = v ? formatStoreValue(*v) : "missing";
                       return Reply{{"= store " + key + " " + value}, value};
                     }});
  addQuery("active", {1, 1, [object](const std::vector<ScriptWord>& a) {
                        // Takes the parents into account: an active object under an inactive one
                        // answers false.
                        const std::string value = object(a[0].text).activeInHierarchy() ? "true" : "false";
                        return Reply{{"= active " + a[0].text + " " + value}, value};
                      }});
  addQuery("text", {1, 1, [object](const std::vector<ScriptWord>& a) {
                      auto* text = object(a[0].text).get<UiText>();
                      if (!text) throw ScriptFailure(a[0].text + " has no text");
                      // Quoting makes a label that shows digits compare as text: a label 5 matches
                      // an expected 5 but not 5.0.
                      const std::string value = quoteText(text->text);
                      return Reply{{"= text " + a[0].text + " " + value}, value};
                    }});
  addQuery("timescale", {0, 0, [this](const std::vector<ScriptWord>&) {
                           const std::string value = shortFloat(rt_.time().timeScale);
                           return Reply{{"= timescale " + value}, value};
                         }});
  addQuery("volume", {0, 0, [this](const std::vector<ScriptWord>&) {
                        const std::string value = shortFloat(rt_.audio().masterVolume());
                        return Reply{{"= volume " + value}, value};
                      }});
}

// Stops at the first failure and leaves the remaining lines unrun. The lines must have passed
// check.
int ScriptRunner::runLines(const std::vector<ScriptLine>& lines) {
  for (const ScriptLine& l : lines) {
    try {
      if (execute(l) == Outcome::Quit) return 0;
    } catch (const ScriptFailure& e) {
      err_(fmt::format("line {}: {}: {}", l.number, l.verb(), e.what()));
      return 1;
    } catch (const ScriptSyntaxError& e) {
      err_(e.what());
      return 2;
    }
    // Catches a quit caused by a command that itself reports Continue, such as call.
    if (gameQuit()) return 0;
  }
  return 0;
}

int ScriptRunner::runScript(std::istream& in) {
  std::vector<ScriptLine> lines;
  std::string text;
  int number = 0;
  try {
    while (std::getline(in, text)) {
      // The counter moves for each line read, including those that yield no command, so error
      // numbers match the script's text.
      if (auto l = tokenizeScriptLine(text, ++number)) {
        check(*l);
        lines.push_back(std::move(*l));
      }
    }
  } catch (const ScriptSyntaxError& e) {
    err_(e.what());
    // Nothing has run at this point, so a mistake in the last line leaves the game and its store
    // untouched.
    return 2;
  }
  return runLines(lines);
}

// Earlier lines have already taken effect when a bad one is met, and that bad line ends the
// session with status 2.
int ScriptRunner::runInteractive(std::istream& in) {
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    std::optional<ScriptLine> l;
    try {
      l = tokenizeScriptLine(text, ++number);
      if (!l) continue;
      check(*l);
    } catch (const ScriptSyntaxError& e) {
      err_(e.what());
      return 2;
    }
    const int status = runLines({*l});
    // runLines gives 0 both for a quit and for a line that simply succeeded, so the verb is tested
    // to tell them apart.
    if (status != 0 || gameQuit() || l->verb() == "quit") return status;
  }
  return 0;
}

}  // namespace lw
