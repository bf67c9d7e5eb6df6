// Script text as a script file: every line is split and checked the way a
// run checks it before starting. A syntax error is the only failure allowed.
// Each `put KEY VALUE` that passes the check is then carried out on a real
// store and must read back through `expect store KEY VALUE`.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "engine/automation/runner.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/services/store_format.hpp"
#include "scenes/registry.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

struct Bed {
  lw::Runtime rt;
  lw::ScriptRunner runner{rt, [](const std::string&) {}, [](const std::string&) {}};
  Bed() {
    fuzz::assets();
    registerScriptCommands(runner);
    rt.setStore(std::make_unique<lw::KeyValueStore>(fuzz::scratch() / "progress.db", rt.log()));
  }
};

std::string show(const lw::ScriptLine& l) {
  std::string s;
  for (const lw::ScriptWord& w : l.words) s += (s.empty() ? "" : " ") + (w.quoted ? "\"" + w.text + "\"" : w.text);
  return s;
}

// Half a unit of the last digit a printed number shows ("1.25" 0.005,
// "1e-05" 5e-06), the precision `expect` compares to.
double shownPrecision(const std::string& printed) {
  const std::size_t e = printed.find_first_of("eE");
  const std::string mantissa = printed.substr(0, e);
  const int exponent = e == std::string::npos ? 0 : std::atoi(printed.c_str() + e + 1);
  const std::size_t dot = mantissa.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// After `put KEY VALUE`, `expect store KEY VALUE` holds: always for text, and
// for a number whenever VALUE lies within the precision the stored value is
// printed to.
void putReadsBack(Bed& bed, const lw::ScriptLine& put) {
  try {
    bed.runner.execute(put);
  } catch (const lw::ScriptFailure& e) {
    fuzz::finding("checked line '" + show(put) + "' failed: " + e.what());
  }
  const lw::ScriptWord& key = put.arg(0);
  const lw::ScriptWord& value = put.arg(1);
  const auto stored = bed.rt.store().get(key.text);
  fuzz::require(stored.has_value(), "'" + show(put) + "' stored nothing");
  const std::string printed = lw::formatStoreValue(*stored);
  bool mustMatch = value.quoted;
  if (!value.quoted) {
    const double wanted = std::strtod(value.text.c_str(), nullptr);
    const double got = std::strtod(printed.c_str(), nullptr);
    mustMatch = std::isfinite(got) && std::fabs(wanted - got) <= shownPrecision(printed);
  }
  if (mustMatch) {
    lw::ScriptLine expect{put.number, {{"expect", false}, {"store", false}, key, value}};
    try {
      bed.runner.execute(expect);
    } catch (const lw::ScriptFailure& e) {
      fuzz::finding("'" + show(put) + "' does not read back: " + e.what());
    }
  }
  bed.runner.execute(lw::ScriptLine{put.number, {{"del", false}, key}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bed bed;
  std::istringstream in(fuzz::text(data, size));
  std::vector<lw::ScriptLine> lines;
  std::string raw;
  int number = 0;
  try {
    while (std::getline(in, raw)) {
      auto line = lw::tokenizeScriptLine(raw, ++number);
      if (!line) continue;
      fuzz::require(!line->words.empty(), "a line of no words at " + std::to_string(number));
      for (const lw::ScriptWord& w : line->words)
        fuzz::require(w.quoted || (!w.text.empty() && w.text.find_first_of(" \t") == std::string::npos),
                      "an unquoted word '" + w.text + "' that is empty or holds a space");
      bed.runner.check(*line);
      lines.push_back(std::move(*line));
    }
  } catch (const lw::ScriptSyntaxError& e) {
    fuzz::require(e.line == number, "a syntax error on line " + std::to_string(number) + " names line " +
                                        std::to_string(e.line));
    return 0;
  }
  for (const lw::ScriptLine& l : lines)
    if (l.verb() == "put") putReadsBack(bed, l);
  return 0;
}
