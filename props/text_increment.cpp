/*
 * Reads the label's number on enable, then runs Count(), which overwrites the same label step by
 * step until updateVal reaches value. Text that does not parse is logged and left as it is, and no
 * count starts. Disabling stops the count.
 */
#include "props/text_increment.hpp"

#include <charconv>
#include <limits>
#include <string_view>

#include "engine/log.hpp"
#include "engine/ui.hpp"

std::optional<int> textIncrement::parse(const std::string& text) {
  // One sign at most, then digits only.
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative || (!digits.empty() && digits.front() == '+')) digits.remove_prefix(1);
  // Without the digit test a second sign could slip through: "+-5" leaves "-5", which from_chars
  // accepts.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  // from_chars takes a minus but not a plus, so the sign stays only if negative.
  const char* first = negative ? text.data() : digits.data();
  const char* last = text.data() + text.size();
  int v = 0;
  const auto [end, err] = std::from_chars(first, last, v);
  // A number beyond 32 bits sets err, while trailing text leaves end short of last, as in "12a".
  if (err != std::errc() || end != last) return std::nullopt;
  return v;
}

void textIncrement::onEnable() {
  lw::UiText& label = gameObject().require<lw::UiText>();
  const std::optional<int> v = parse(label.text);
  if (!v) {
    lw::logLine("textIncrement on " + gameObject().name() + ": \"" + label.text + "\" is not a number");
    return;
  }
  value = *v;
  startSequence(Count(), "Count");
}

void textIncrement::onDisable() { stopAllSequences(); }

lw::Sequence textIncrement::Count() {
  lw::UiText& label = gameObject().require<lw::UiText>();
  for (;;) {
    // The wait comes first, so the label keeps its full number for one interval before the first
    // step shows.
    co_await lw::wait(speeed);
    // Saturates rather than overflow next to the 32-bit limit.
    updateVal = updateVal > std::numeric_limits<int>::max() - 50 ? std::numeric_limits<int>::max() : updateVal + 50;
    label.text = std::to_string(updateVal);
    if (updateVal < value) continue;
    // Replaces an overshoot before the next wait: from 0 towards 120 the label shows 50, 100 and
    // then 120, never 150. A value of 50 or less is done after one step.
    label.text = std::to_string(value);
    lw::checkedNotNull(nextElem, "nextElem").setActive(true);
    co_return;
  }
}

void textIncrement::remap(const lw::ObjectRemap& map) { nextElem = map(nextElem); }
