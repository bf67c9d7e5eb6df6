/*
 * Converts between raw script text and words. The tokenizer walks a line once and hands every
 * backslash inside quotes to the escape reader, which appends the decoded bytes to the word; the
 * control escaper goes the other way and uses the UTF-8 decoder to decide which bytes may stay.
 * The number parsers take the text of a single word. Malformed quoting throws ScriptSyntaxError,
 * whereas the number parsers just return false and leave the reaction to the caller.
 */
#include "engine/automation/script.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace lw {

// The base class is initialised first, so the message is built from word_ before word_ is moved
// into the member.
ScriptSyntaxError::ScriptSyntaxError(int line_, std::string word_, const std::string& why)
    : std::runtime_error("line " + std::to_string(line_) + ": " + why + " at '" + word_ + "'"),
      line(line_),
      word(std::move(word_)) {}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Does no range check; readEscape rejects surrogates and values above 0x10FFFF beforehand. For
// example, 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The escape at text[i] (a backslash) appended to out; the length it took,
// or 0 when it is not one.
std::size_t readEscape(const std::string& text, std::size_t i, std::string& out) {
  if (i + 1 >= text.size()) return 0;
  switch (text[i + 1]) {
    case '"': out += '"'; return 2;
    case '\\': out += '\\'; return 2;
    case 'n': out += '\n'; return 2;
    case 'r': out += '\r'; return 2;
    case 't': out += '\t'; return 2;
    case 'x': {
      // Both digits must exist before they are read. The result is one raw byte, 4 and 1 giving 4
      // * 16 + 1 = 65, so a word can hold bytes that are not valid UTF-8.
      if (i + 3 >= text.size()) return 0;
      const int hi = hexDigit(text[i + 2]), lo = hexDigit(text[i + 3]);
      if (hi < 0 || lo < 0) return 0;
      out += static_cast<char>(hi * 16 + lo);
      return 4;
    }
    case 'u': {
      if (i + 2 >= text.size() || text[i + 2] != '{') return 0;
      char32_t cp = 0;
      std::size_t j = i + 3, digits = 0;
      for (; j < text.size() && text[j] != '}'; ++j, ++digits) {
        const int d = hexDigit(text[j]);
        // Refusing a seventh digit keeps cp at or below 0xFFFFFF, so the multiplication cannot
        // overflow. Leading zeros count as digits.
        if (d < 0 || digits == 6) return 0;
        cp = cp * 16 + static_cast<char32_t>(d);
      }
      // Reaching the end of the text means the closing brace is absent. Nothing has been appended
      // to out at this point.
      if (j == text.size() || digits == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
      appendUtf8(out, cp);
      return j + 1 - i;
    }
    default: return 0;
  }
}

// The code point of the UTF-8 sequence at s[i] and its length; 0 when the
// bytes there are not UTF-8.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  // Going through unsigned char keeps bytes from 0x80 up from turning negative in the comparisons
  // and shifts.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  std::size_t n = 0;
  char32_t min = 0;
  // Leads 80 to BF are continuation bytes, and C0 and C1 could only start an overlong form, so all
  // of them fall through to the final else.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The minimum rejects overlong forms: E0 80 80 has the right shape but decodes to 0, below
  // 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::optional<ScriptLine> tokenizeScriptLine(const std::string& raw, int number) {
  std::string text = raw;
  // A file with CRLF line ends leaves one carriage return here, which would otherwise become part
  // of the last word.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // A # starts a comment only as the first non-blank character; later in the line it is ordinary
  // word text.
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
      // Remembers the opening quote so that errors can show everything from there to the end of
      // the line.
      const std::size_t start = i++;
      bool closed = false;
      while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
          // Escapes are consumed whole, so an escaped quote never reaches the test for the closing
          // one.
          const std::size_t used = readEscape(text, i, w.text);
          if (used == 0) throw ScriptSyntaxError(number, text.substr(start), "bad escape in quoted text");
          i += used;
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
    // An empty pair of quotes still adds a word, with empty text and quoted set.
    line.words.push_back(std::move(w));
  }
  // Holds at least one word, because blank lines returned earlier; ScriptLine::verb() depends on
  // that.
  return line;
}

std::string escapeScriptControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    char32_t cp = 0;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\x{:02x}", c);
    } else if (c < 0x80) {
      out += s[i];
    } else if ((n = decodeUtf8(s, i, cp)) == 0) {
      // Only the bad byte is escaped and decoding resumes at the next one, so valid text after it
      // survives.
      n = 1;
      out += fmt::format("\\x{:02x}", c);
    } else if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
      // Written as a code point, since a byte escape would read back as one lone byte instead of
      // the full sequence.
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
    } else {
      out += s.substr(i, n);
    }
    i += n;
  }
  return out;
}

bool parseScriptNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  // This filter shuts out forms strtod would accept, such as exponents, hex, inf, nan and leading
  // spaces.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The end check catches what the filter lets through, such as 1.2.3 or a lone minus. out may
  // have been overwritten even when the result is false.
  return errno == 0 && end == text.c_str() + text.size();
}

// A number too large for long long returns false here while isScriptInteger returns true, so a
// caller can tell overflow from malformed text.
bool parseScriptInt(const std::string& text, long long& out) {
  if (!isScriptInteger(text)) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end == text.c_str() + text.size();
}

bool isScriptInteger(const std::string& text) {
  std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

}  // namespace lw
